#pragma once
// A picture: an SVG file under the art folder, referenced by name (file name without ".svg"), or
// pixels decoded at run time (a downloaded cross-promotion picture).
// Two fields hold the same sprite exactly when they point to the same Sprite.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/assets.hpp"
#include "engine/core/math.hpp"

namespace heelwell::engine {

class Sprite : public Asset {
 public:
  static constexpr const char* kTypeName = "Sprite";
  // World units per pixel of the picture's authored size (1080x1920 reference: 192 px a unit).
  static constexpr float kPixelsPerUnit = 192.0f;

  Sprite(std::string name, std::filesystem::path file, Vec2 pixelSize)
      : Asset(std::move(name)), file_(std::move(file)), pixelSize_(pixelSize) {}
  // A picture held in memory: `rgba` is width * height * 4 bytes, rows from the top. Sprites made
  // from one decoded picture share the buffer, so a renderer can upload it once per buffer.
  Sprite(std::string name, int width, int height, std::shared_ptr<const std::vector<uint8_t>> rgba)
      : Asset(std::move(name)),
        pixelSize_{static_cast<float>(width), static_cast<float>(height)},
        pixels_(std::move(rgba)) {}
  // Empty for an in-memory picture.
  const std::filesystem::path& file() const { return file_; }
  // Null for a picture from a file.
  const std::shared_ptr<const std::vector<uint8_t>>& pixels() const { return pixels_; }
  // Authored size in pixels (the SVG's width and height).
  Vec2 pixelSize() const { return pixelSize_; }
  Vec2 worldSize() const { return {pixelSize_.x / kPixelsPerUnit, pixelSize_.y / kPixelsPerUnit}; }

 private:
  std::filesystem::path file_;
  Vec2 pixelSize_;
  std::shared_ptr<const std::vector<uint8_t>> pixels_;
};

// Makes the asset library find sprites by name under the content's art/ folder (reads the SVG's
// size); a sprite whose file leads outside the content folder is not found.
void InstallSpriteFinder(AssetLibrary& assets, const std::filesystem::path& contentRoot);

}  // namespace heelwell::engine
