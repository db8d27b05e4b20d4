/*
 * Turns strings into textures through SDL_ttf. The constructor opens one font, and without it Get
 * and Measure return early with nothing. Get looks a label up by its normalised key and renders it
 * on a miss, while Measure renders to a throwaway surface. Both go through RenderWrapped, which
 * sets the size on the shared font. entries_ owns the textures and ages_ orders their keys by last
 * use. Get may exceed the entry bound during a frame, since eviction happens in BeginFrame.
 */
#include "backend/render/text_cache.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "engine/util/log.hpp"

namespace heelwell::backend {
namespace {

constexpr int kMaxPixelSize = 512;

// Where Debian's fonts-dejavu-core and common other layouts put the font.
std::vector<std::filesystem::path> SystemFontDirs() {
  std::vector<std::filesystem::path> dirs;
  if (const char* env = std::getenv("HEELWELL_FONT_DIR"); env && *env) dirs.emplace_back(env);
  for (const char* d : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu",
                        "/usr/share/fonts/TTF", "/usr/local/share/fonts", "/usr/share/fonts"})
    dirs.emplace_back(d);
  return dirs;
}

}  // namespace

// Folds the three numbers into the text's hash one after another, so the same numbers in other
// positions usually hash differently. Its fields must stay among those that Key's equality
// compares.
size_t TextCache::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<std::string>{}(k.text);
  for (int v : {k.pixelSize, k.wrapWidth, k.align})
    h ^= std::hash<int>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

TextCache::TextCache(Painter& painter, std::vector<std::filesystem::path> fontDirs,
                     size_t maxEntries)
    : painter_(painter), maxEntries_(std::max<size_t>(maxEntries, 1)) {
  if (TTF_Init() != 0) {
    engine::Log::Error(engine::Str("text cannot be drawn: ", TTF_GetError()));
    return;
  }
  ttfStarted_ = true;
  // Appended after the caller's folders, so those win for the same file name; HEELWELL_FONT_DIR
  // comes next, then the fixed paths.
  for (const auto& d : SystemFontDirs()) fontDirs.push_back(d);
  // Bold reads better on buttons and small labels; the regular face is the fallback.
  for (const char* name : {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"}) {
    // Folders are the inner loop, so a bold face in the last folder beats a regular one in the
    // first.
    for (const auto& dir : fontDirs) {
      // The error_code overload makes a missing or unreadable folder a plain "no" instead of an
      // exception.
      std::error_code ec;
      const std::filesystem::path file = dir / name;
      if (!std::filesystem::is_regular_file(file, ec)) continue;
      font_ = TTF_OpenFont(file.c_str(), 32);
      if (font_) {
        fontFile_ = file;
        fontPixelSize_ = 32;
        return;
      }
      engine::Log::Warning(
          engine::Str("font ", file.string(), " could not be opened: ", TTF_GetError()));
    }
  }
  engine::Log::Error("DejaVu Sans was not found (install fonts-dejavu-core); text is not drawn");
}

TextCache::~TextCache() {
  Clear();
  // The font must be closed before TTF_Quit shuts the library down.
  if (font_) TTF_CloseFont(font_);
  if (ttfStarted_) TTF_Quit();
}

// Both containers go together, because ages_ points at keys stored inside entries_.
void TextCache::Clear() {
  entries_.clear();
  ages_.clear();
}

void TextCache::BeginFrame() {
  ++frame_;
  // Labels used in the previous frame stay even over the bound; they are likely drawn again.
  while (entries_.size() > maxEntries_) {
    const Key* oldest = ages_.back();
    auto it = entries_.find(*oldest);
    // ages_ is ordered by use, so once the oldest label is recent, so are the others. With frame_
    // now 10, a label last used in frame 9 ends the loop and one from frame 8 is evicted.
    if (it->second.lastUsedFrame >= frame_ - 1) break;
    // The pointer leaves the list before erase destroys the key it points to.
    ages_.pop_back();
    entries_.erase(it);
  }
}

SDL_Surface* TextCache::RenderWrapped(const std::string& text, int pixelSize, int wrapWidth) {
  // The size is changed only when it differs, since SDL_ttf drops its cached glyphs on a change.
  if (fontPixelSize_ != pixelSize && TTF_SetFontSize(font_, pixelSize) == 0)
    fontPixelSize_ = pixelSize;
  return TTF_RenderUTF8_Blended_Wrapped(font_, text.c_str(), SDL_Color{255, 255, 255, 255},
                                        static_cast<Uint32>(wrapWidth));
}

TextExtent TextCache::Measure(const std::string& text, int pixelSize, int wrapWidth) {
  TextExtent extent;
  if (!font_ || text.empty() || pixelSize <= 0) return extent;
  if (SDL_Surface* surface =
          RenderWrapped(text, std::min(pixelSize, kMaxPixelSize), std::max(wrapWidth, 0))) {
    extent.width = surface->w;
    extent.height = surface->h;
    SDL_FreeSurface(surface);
  }
  // Words are measured at the size RenderWrapped just left on the font, so this must follow it. In
  // "Play again" the words are at 0 to 4 and 5 to 10, and start then becomes 11, which ends the
  // loop. Repeated spaces give empty words, which are skipped.
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find_first_of(" \n", start), text.size());
    int w = 0, h = 0;
    if (end > start && TTF_SizeUTF8(font_, text.substr(start, end - start).c_str(), &w, &h) == 0)
      extent.widestWord = std::max(extent.widestWord, w);
    start = end + 1;
  }
  return extent;
}

const PaintTexture* TextCache::Get(const std::string& text, int pixelSize, int wrapWidth,
                                   int align) {
  if (!font_ || text.empty() || pixelSize <= 0) return nullptr;
  pixelSize = std::min(pixelSize, kMaxPixelSize);
  align = std::clamp(align, -1, 1);
  // Built from the clamped values, so requests for 600 and 512 pixels share one entry.
  Key key{text, pixelSize, std::max(wrapWidth, 0), align};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsedFrame = frame_;
    // Splicing moves the node to the front without invalidating the iterator kept in the entry.
    ages_.splice(ages_.begin(), ages_, it->second.age);
    return it->second.texture.get();
  }

  ++renders_;
  // Alignment is state of the shared font, so it is set before each render here.
  TTF_SetFontWrappedAlign(font_, align < 0   ? TTF_WRAPPED_ALIGN_LEFT
                                 : align > 0 ? TTF_WRAPPED_ALIGN_RIGHT
                                             : TTF_WRAPPED_ALIGN_CENTER);
  SDL_Surface* surface = RenderWrapped(text, pixelSize, key.wrapWidth);
  std::unique_ptr<PaintTexture> made;
  if (surface) {
    made = painter_.MakeTexture(surface);
    SDL_FreeSurface(surface);
  }
  // A failure is kept like a label, so it is reported once and not retried every frame.
  if (!made)
    engine::Log::Error(engine::Str("text '", text, "' could not be rendered: ", SDL_GetError()));
  auto [it, inserted] = entries_.emplace(std::move(key), Entry{std::move(made), frame_, {}});
  // The map's keys keep their address through a rehash, so this pointer holds until the entry is
  // erased.
  ages_.push_front(&it->first);
  it->second.age = ages_.begin();
  return it->second.texture.get();
}

}  // namespace heelwell::backend
