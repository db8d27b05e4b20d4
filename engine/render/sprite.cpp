#include "engine/render/sprite.hpp"

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/content/content_file.hpp"
#include "engine/util/log.hpp"

namespace heelwell::engine {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A small reader over the text of one tag.
struct TagReader {
  std::string_view text;
  size_t at = 0;

  void SkipSpace() {
    while (at < text.size() && IsSpace(text[at])) ++at;
  }
  bool Take(char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
  }
  // A run of the characters of `allowed`; empty when there is none.
  std::string_view Run(std::string_view allowed) {
    const size_t from = at;
    while (at < text.size() && allowed.find(text[at]) != std::string_view::npos) ++at;
    return text.substr(from, at - from);
  }
  // `name = "` with optional space around the equals sign.
  bool AttributeOpens(std::string_view name) {
    if (text.substr(at, name.size()) != name) return false;
    at += name.size();
    SkipSpace();
    if (!Take('=')) return false;
    SkipSpace();
    return Take('"');
  }
};

float NumberOf(std::string_view digits) {
  return std::strtof(std::string(digits).c_str(), nullptr);
}

// The first attribute `name` (after white space) whose value starts with a plain number.
float Attribute(std::string_view tag, std::string_view name) {
  for (size_t i = 1; i < tag.size(); ++i) {
    if (!IsSpace(tag[i - 1])) continue;
    TagReader r{tag, i};
    if (!r.AttributeOpens(name)) continue;
    if (const std::string_view digits = r.Run("0123456789."); !digits.empty())
      return NumberOf(digits);
  }
  return 0;
}

// The width and height of the first viewBox whose four numbers can be read.
Vec2 ViewBoxSize(std::string_view tag) {
  constexpr std::string_view kName = "viewBox";
  for (size_t i = tag.find(kName); i != std::string_view::npos; i = tag.find(kName, i + 1)) {
    TagReader r{tag, i};
    if (!r.AttributeOpens(kName)) continue;
    r.SkipSpace();
    if (r.Run("-0123456789.").empty() || r.Run(" ,").empty() || r.Run("-0123456789.").empty() ||
        r.Run(" ,").empty())
      continue;
    const std::string_view width = r.Run("0123456789.");
    if (width.empty() || r.Run(" ,").empty()) continue;
    const std::string_view height = r.Run("0123456789.");
    if (!height.empty()) return {NumberOf(width), NumberOf(height)};
  }
  return {};
}

// Reads width/height (or the viewBox) of the root <svg> element; enough for layout.
Vec2 ReadSvgSize(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  const size_t svg = head.find("<svg");
  if (svg == std::string::npos) return {};
  const std::string_view tag = std::string_view(head).substr(svg, head.find('>', svg) - svg);
  Vec2 size{Attribute(tag, "width"), Attribute(tag, "height")};
  if (size.x <= 0 || size.y <= 0) size = ViewBoxSize(tag);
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
