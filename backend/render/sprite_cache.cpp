/*
 * Finds or makes the texture for a sprite at the size it is drawn. Get is the way in: a sprite
 * with its own pixel buffer goes to GetUpload, which keeps one texture for each buffer and flip,
 * and a sprite with a file gets a variant for each scale and flip, made by Rasterize with the disk
 * cache tried first. BeginFrame advances frame_, by which the age of textures is measured, and
 * drops what has gone out of use. bytes_ counts the variants only, not the uploads. The cache owns
 * the textures it returns, so callers should ask again each frame and not keep the pointers.
 */
#include "backend/render/sprite_cache.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "backend/images/sdl_image_library.hpp"
#include "engine/util/log.hpp"

namespace heelwell::backend {
namespace {

// A texture serves every drawing within 6% of the scale it was rasterised at.
constexpr float kScaleTolerance = 1.06f;
// Separate bits, so both flips make 3 and one comparison of the byte tells whether a texture fits.
constexpr uint8_t kFlipX = 1, kFlipY = 2;

// Mirrors a 32-bit surface in place.
void FlipSurface(SDL_Surface* s, uint8_t flips) {
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  auto* pixels = static_cast<uint8_t*>(s->pixels);
  if (flips & kFlipX) {
    for (int y = 0; y < s->h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * s->pitch);
      // Reverses whole 32-bit pixels, so the channels within each keep their order.
      std::reverse(row, row + s->w);
    }
  }
  if (flips & kFlipY) {
    std::vector<uint8_t> tmp(static_cast<size_t>(s->pitch));
    // Swaps rows from the outside in; half the height is enough, and the middle row of an odd
    // height stays. Five rows swap 0 with 4 and 1 with 3.
    for (int y = 0; y < s->h / 2; ++y) {
      uint8_t* a = pixels + static_cast<ptrdiff_t>(y) * s->pitch;
      uint8_t* b = pixels + static_cast<ptrdiff_t>(s->h - 1 - y) * s->pitch;
      std::memcpy(tmp.data(), a, tmp.size());
      std::memcpy(a, b, tmp.size());
      std::memcpy(b, tmp.data(), tmp.size());
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

// The whole of a picture's file, up to a size no picture of the game comes near (a larger one is
// rasterised from the file as it stands, uncached).
bool ReadWhole(const std::filesystem::path& file, std::vector<uint8_t>& out) {
  // The limit also keeps the size within the int that Rasterize passes to SDL_RWFromConstMem.
  constexpr std::uintmax_t kLargest = std::uintmax_t{16} << 20;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size > kLargest) return false;
  std::ifstream in(file, std::ios::binary);
  out.resize(static_cast<size_t>(size));
  // A file that shrank since its size was taken fails the read, and one that grew fails the test
  // for the end, so half a picture is never used for a key.
  return in && in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size)) &&
         in.peek() == std::char_traits<char>::eof();
}

// Four bytes a texel. Adding to and subtracting from bytes_ both go through here, so the count
// comes out even.
size_t BytesOf(const PaintTexture& t) {
  return static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4;
}

}  // namespace

SpriteCache::SpriteCache(Painter& painter, size_t byteBudget)
    : painter_(painter), byteBudget_(byteBudget) {}

SpriteCache::~SpriteCache() {
  Clear();
}

void SpriteCache::Clear() {
  // Drops the failure marks along with the textures, so a sprite that could not be drawn is tried
  // again. The frame number and the statistics go on.
  entries_.clear();
  uploadsCache_.clear();
  bytes_ = 0;
}

size_t SpriteCache::textureCount() const {
  size_t n = 0;
  for (const auto& [sprite, entry] : entries_) n += entry.variants.size();
  return n;
}

void SpriteCache::BeginFrame() {
  // Counted first, so that frame_ - 1 below means the frame just finished. An upload last drawn in
  // frame 7 survives the start of frame 8 and may go at the start of frame 9.
  ++frame_;
  // A picture nobody holds any more and not drawn last frame will not be asked for again.
  std::erase_if(uploadsCache_, [&](const Upload& u) {
    // A count of 1 means that only this cache still holds the buffer.
    return u.pixels.use_count() == 1 && u.lastUsedFrame < frame_ - 1;
  });
  // Trimming waits for the start of a frame, so Get can exceed the budget meanwhile but does not
  // trim away a texture handed out earlier in the frame.
  if (bytes_ > byteBudget_) Trim();
}

const PaintTexture* SpriteCache::Get(const engine::Sprite& sprite, float drawnWidth,
                                     float drawnHeight, bool flipX, bool flipY) {
  // Written this way to refuse NaN as well as zero and negative sizes.
  if (!(drawnWidth > 0) || !(drawnHeight > 0)) return nullptr;
  const uint8_t flips = static_cast<uint8_t>((flipX ? kFlipX : 0) | (flipY ? kFlipY : 0));
  if (sprite.pixels()) return GetUpload(sprite, flips);
  Entry& entry = entries_[&sprite];
  // Entries are found by the sprite's address, which may come to stand for another file. The old
  // variants then no longer fit, and their bytes are given back before they are dropped.
  if (entry.file != sprite.file().native()) {
    for (const Variant& v : entry.variants) bytes_ -= BytesOf(*v.texture);
    entry = Entry{sprite.file().native()};
  }
  // A failure is remembered, so it is not tried and logged again at every draw.
  if (entry.failed) return nullptr;

  // The picture keeps its proportions; it is rasterised for the larger of the two scales and a
  // stretched drawing squeezes the other side.
  const engine::Vec2 authored = sprite.pixelSize();
  // An authored size of zero counts as scale 1. A sprite of 100 x 50 drawn at 200 x 75 has scales
  // 2 and 1.5 and is rasterised at 2.
  const float sx = drawnWidth / (authored.x > 0 ? authored.x : drawnWidth);
  const float sy = drawnHeight / (authored.y > 0 ? authored.y : drawnHeight);
  const float scale = std::max(sx, sy);
  Variant* best = nullptr;
  float bestRatio = kScaleTolerance;
  for (Variant& v : entry.variants) {
    // The larger scale over the smaller, so it is at least 1 in either direction. With a variant
    // at 1.0, a wish for 1.05 reuses it and one for 1.1 makes another; among several that fit, the
    // closest wins.
    const float ratio = v.scale > scale ? v.scale / scale : scale / v.scale;
    if (v.flips == flips && ratio <= bestRatio) {
      best = &v;
      bestRatio = ratio;
    }
  }
  if (best) {
    best->lastUsedFrame = frame_;
    return best->texture.get();
  }
  // Passes on which side gave the larger scale, as that side's length is the one requested.
  std::unique_ptr<PaintTexture> made = Rasterize(sprite, scale, sx >= sy, flips, entry);
  if (!made) return nullptr;
  bytes_ += BytesOf(*made);
  entry.variants.push_back(Variant{scale, flips, std::move(made), frame_});
  return entry.variants.back().texture.get();
}

const PaintTexture* SpriteCache::GetUpload(const engine::Sprite& sprite, uint8_t flips) {
  const auto& pixels = sprite.pixels();
  for (Upload& u : uploadsCache_) {
    // Compares the buffers' addresses, not their contents. The entry holds the buffer too, so its
    // address cannot pass to another one while the entry lives.
    if (u.pixels == pixels && u.flips == flips) {
      u.lastUsedFrame = frame_;
      return u.texture.get();
    }
  }
  // Entered before anything can fail: a picture with a wrong size or no texture is then found with
  // a null texture next time, and its error is not logged at every draw.
  Upload& made = uploadsCache_.emplace_back(Upload{pixels, flips, nullptr, frame_});
  const int w = static_cast<int>(sprite.pixelSize().x), h = static_cast<int>(sprite.pixelSize().y);
  if (w <= 0 || h <= 0 || pixels->size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {
    engine::Log::Error(engine::Str("picture '", sprite.name(), "' has ", pixels->size(),
                                   " bytes for ", w, "x", h, " pixels; not drawn"));
    return nullptr;
  }
  ++uploads_;
  // A copy: flipping must not touch the shared buffer.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface) {
    SDL_LockSurface(surface);
    // Row by row, because the surface may pad its rows while the sprite's buffer has none.
    for (int y = 0; y < h; ++y)
      std::memcpy(
          static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch,
          pixels->data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4,
          static_cast<size_t>(w) * 4);
    SDL_UnlockSurface(surface);
    if (flips) FlipSurface(surface, flips);
    made.texture = painter_.MakeTexture(surface);
    SDL_FreeSurface(surface);
  }
  if (!made.texture)
    engine::Log::Error(
        engine::Str("picture '", sprite.name(), "' has no texture: ", SDL_GetError()));
  return made.texture.get();
}

std::unique_ptr<PaintTexture> SpriteCache::Rasterize(const engine::Sprite& sprite, float scale,
                                                     bool byWidth, uint8_t flips, Entry& entry) {
  ++rasterizations_;
  const engine::Vec2 authored = sprite.pixelSize();
  const float side = byWidth ? authored.x : authored.y;
  // At least one pixel, however small the drawing, and no more than the painter can hold.
  const int request =
      std::clamp(static_cast<int>(std::lround(side * scale)), 1, painter_.maxTextureSize());
  // With a disk cache the file is read once, for its key and, on a miss, for the rasteriser.
  std::vector<uint8_t> source;
  // Set only once the file has been read whole. It decides below whether the rasteriser reads from
  // memory and whether the result is stored.
  std::optional<PictureDiskCache::Key> key;
  SDL_Surface* surface = nullptr;
  if (disk_ && ReadWhole(sprite.file(), source)) {
    key = PictureDiskCache::KeyFor(source, request, byWidth);
    surface = disk_->Load(*key);
  }
  if (!surface) {
    // SDL2_image is opened by the first picture rasterised; without it no sprite is drawn, and
    // the library's one error line says why.
    const SdlImageLibrary* images = SdlImageLibrary::Open(nullptr);
    if (!images) {
      entry.failed = true;
      return {};
    }
    // The memory stream reads `source` in place, so the buffer must outlive it; the stream is
    // closed below, well before `source` goes.
    SDL_RWops* rw = key ? SDL_RWFromConstMem(source.data(), static_cast<int>(source.size()))
                        : SDL_RWFromFile(sprite.file().c_str(), "rb");
    if (rw) {
      surface =
          byWidth ? images->loadSizedSvg(rw, request, 0) : images->loadSizedSvg(rw, 0, request);
      SDL_RWclose(rw);
    }
    // Stored before any flip, so one file serves all four orientations; a loaded picture is
    // flipped below like a fresh one.
    if (surface && key) disk_->Store(*key, surface);
  }
  if (!surface) {
    engine::Log::Error(engine::Str("sprite '", sprite.name(), "' could not be drawn from ",
                                   sprite.file().filename().string(), ": ", SDL_GetError()));
    entry.failed = true;
    return {};
  }
  if (flips) FlipSurface(surface, flips);
  std::unique_ptr<PaintTexture> made = painter_.MakeTexture(surface);
  SDL_FreeSurface(surface);
  if (!made) {
    engine::Log::Error(
        engine::Str("sprite '", sprite.name(), "' has no texture: ", SDL_GetError()));
    entry.failed = true;
  }
  return made;
}

void SpriteCache::Trim() {
  // Oldest first, down to three quarters of the budget so that trimming is rare.
  struct Candidate {
    // Names the variant by its values, not by pointer or index, since each erase below shifts
    // those after it.
    uint64_t lastUsed;
    const engine::Sprite* sprite;
    float scale;
    uint8_t flips;
  };
  std::vector<Candidate> candidates;
  // Variants drawn in the last frame are spared, even if that leaves the total above the budget;
  // otherwise they would be rasterised again at once.
  for (const auto& [sprite, entry] : entries_)
    for (const Variant& v : entry.variants)
      if (v.lastUsedFrame < frame_ - 1)
        candidates.push_back({v.lastUsedFrame, sprite, v.scale, v.flips});
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.lastUsed < b.lastUsed; });
  const size_t target = byteBudget_ / 4 * 3;
  for (const Candidate& c : candidates) {
    if (bytes_ <= target) break;
    auto& variants = entries_[c.sprite].variants;
    // Always finds one, and the right one: Get adds a variant only when none with the same flips
    // is within the tolerance, so no two in an entry share both scale and flips.
    auto it = std::find_if(variants.begin(), variants.end(), [&](const Variant& v) {
      return v.scale == c.scale && v.flips == c.flips;
    });
    // Counted before the erase, which destroys the texture whose size is needed.
    bytes_ -= BytesOf(*it->texture);
    variants.erase(it);
  }
}

}  // namespace heelwell::backend
