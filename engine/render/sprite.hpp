#pragma once
// A picture: an SVG file under the art folder, referenced by name (file name without ".svg").
// Two fields hold the same sprite exactly when they point to the same Sprite.
#include <filesystem>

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
  const std::filesystem::path& file() const { return file_; }
  // Authored size in pixels (the SVG's width and height).
  Vec2 pixelSize() const { return pixelSize_; }
  Vec2 worldSize() const { return {pixelSize_.x / kPixelsPerUnit, pixelSize_.y / kPixelsPerUnit}; }

 private:
  std::filesystem::path file_;
  Vec2 pixelSize_;
};

// Makes the asset library find sprites by name under `artFolder` (reads the SVG's size).
void InstallSpriteFinder(AssetLibrary& assets, const std::filesystem::path& artFolder);

}  // namespace heelwell::engine
