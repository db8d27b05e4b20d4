#pragma once
// Text labels rendered with DejaVu Sans, one texture per (string, pixel size, wrap width,
// alignment), kept for the frames that reuse them and bounded in count.
//
// Design: glyphs are rendered white and tinted when drawn (colour and alpha modulation give the
// same pixels as rendering in colour), so a label that fades or changes colour renders once.
// Fonts are looked up at run time; without them text is skipped with one logged error.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/render/painter.hpp"
#include "backend/render/sdl_fwd.hpp"
#include "backend/render/text_extent.hpp"

namespace heelwell::backend {

class TextCache {
 public:
  // `fontDirs`: folders searched first for DejaVuSans-Bold.ttf and DejaVuSans.ttf, before the
  // system's font folders.
  TextCache(Painter& painter, std::vector<std::filesystem::path> fontDirs = {},
            size_t maxEntries = 512);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  bool hasFont() const { return font_ != nullptr; }
  const std::filesystem::path& fontFile() const { return fontFile_; }

  // White text of `pixelSize` wrapped at `wrapWidth` pixels (0: only at line breaks), lines
  // aligned -1 left, 0 centre, 1 right; null for empty text or without a font. Valid until the
  // next call.
  const PaintTexture* Get(const std::string& text, int pixelSize, int wrapWidth, int align);

  // The size of what Get draws for these arguments; zero without a font or text. Renders
  // nothing into the cache.
  TextExtent Measure(const std::string& text, int pixelSize, int wrapWidth);

  void BeginFrame();
  void Clear();
  size_t renders() const { return renders_; }
  size_t size() const { return entries_.size(); }

 private:
  struct Key {
    std::string text;
    int pixelSize, wrapWidth, align;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Entry {
    std::unique_ptr<PaintTexture> texture;  // null: the text could not be rendered
    uint64_t lastUsedFrame = 0;
    std::list<const Key*>::iterator age;
  };
  // White `text` at `pixelSize` (already bounded) wrapped at `wrapWidth`, as the lines are
  // aligned now; null when it cannot be rendered. The caller frees it.
  SDL_Surface* RenderWrapped(const std::string& text, int pixelSize, int wrapWidth);

  Painter& painter_;
  size_t maxEntries_;
  bool ttfStarted_ = false;
  TTF_Font* font_ = nullptr;
  std::filesystem::path fontFile_;
  int fontPixelSize_ = 0;
  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::list<const Key*> ages_;  // most recently used first
  size_t renders_ = 0;
  uint64_t frame_ = 1;
};

}  // namespace heelwell::backend
