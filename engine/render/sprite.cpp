#include "engine/render/sprite.hpp"

#include <fstream>
#include <regex>
#include <sstream>

#include "engine/content/content_file.hpp"
#include "engine/util/log.hpp"

namespace heelwell::engine {
namespace {

// Reads width/height (or the viewBox) of the root <svg> element; enough for layout.
Vec2 ReadSvgSize(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  const size_t svg = head.find("<svg");
  if (svg == std::string::npos) return {};
  const std::string tag = head.substr(svg, head.find('>', svg) - svg);
  auto attr = [&](const char* name) -> float {
    std::smatch m;
    std::regex re(std::string("\\s") + name + "\\s*=\\s*\"([0-9.]+)");
    return std::regex_search(tag, m, re) ? std::stof(m[1]) : 0.0f;
  };
  Vec2 size{attr("width"), attr("height")};
  if (size.x <= 0 || size.y <= 0) {
    std::smatch m;
    std::regex re("viewBox\\s*=\\s*\"\\s*[-0-9.]+[ ,]+[-0-9.]+[ ,]+([0-9.]+)[ ,]+([0-9.]+)");
    if (std::regex_search(tag, m, re)) size = {std::stof(m[1]), std::stof(m[2])};
  }
  return size;
}

}  // namespace

void InstallSpriteFinder(AssetLibrary& assets, const std::filesystem::path& contentRoot) {
  assets.SetFinder(
      typeid(Sprite), [contentRoot](const std::string& name) -> std::unique_ptr<Asset> {
        if (name.empty() || name.find('/') != std::string::npos ||
            name.find("..") != std::string::npos)
          return nullptr;
        std::string outside;
        const std::filesystem::path file =
            ContentFilePath(contentRoot, "art/" + name + ".svg", &outside);
        if (file.empty()) return nullptr;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
        Vec2 size = ReadSvgSize(file);
        if (size.x <= 0 || size.y <= 0) {
          Log::Warning(Str("sprite '", name, "' has no readable size; drawn at 192x192"));
          size = {192, 192};
        }
        return std::make_unique<Sprite>(name, file, size);
      });
}

}  // namespace heelwell::engine
