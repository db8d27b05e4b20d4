#pragma once
// A picture in memory (a captured frame, a loaded PNG): 8-bit RGBA rows from the top.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace heelwell::backend {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(Rgba, Rgba) = default;
};

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes

  // The pixel at (x, y), origin top-left; transparent black outside the picture.
  Rgba At(int x, int y) const;
};

// PNG (or any format SDL_image reads); nullopt with the reason in `error` on failure.
std::optional<Image> LoadImageFile(const std::filesystem::path& file, std::string* error = nullptr);
// Writes a PNG; false with the reason in `error` on failure, a full disk included, and then no
// file (not even a part of one) is left at `file`.
bool SavePng(const Image& image, const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace heelwell::backend
