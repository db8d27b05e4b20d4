#pragma once
// Rasterised sprites, one texture per (sprite, size bucket, flip), so an SVG is decoded once for
// each size it is drawn at and never once per frame.
//
// Design: a texture is rasterised at the exact size first asked for, and its bucket is every
// drawing within 6% of that scale. A resting sprite is thus copied pixel for pixel, and a pulsing
// one settles on a few neighbouring sizes after its first beat. A picture held in memory (a
// downloaded one) has no sizes: it is uploaded once per pixel buffer and flip, and scaled. Flipped
// pictures are flipped once at rasterisation, which keeps the software renderer on its plain blit
// path. Textures beyond the byte budget are dropped least recently used first, never within the
// frame that used them. With a disk cache (PictureDiskCache) a picture rasterised in an earlier
// run is read back instead of rasterised again, identical to the byte.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/render/painter.hpp"
#include "backend/render/picture_disk_cache.hpp"
#include "engine/render/sprite.hpp"

namespace heelwell::backend {

class SpriteCache {
 public:
  explicit SpriteCache(Painter& painter, size_t byteBudget = size_t{256} << 20);
  ~SpriteCache();
  SpriteCache(const SpriteCache&) = delete;
  SpriteCache& operator=(const SpriteCache&) = delete;

  // The texture for `sprite` drawn `drawnWidth` x `drawnHeight` output pixels, or null when the
  // picture cannot be decoded (logged once per sprite). Valid until the next call.
  const PaintTexture* Get(const engine::Sprite& sprite, float drawnWidth, float drawnHeight,
                          bool flipX, bool flipY);

  // Pictures are looked for in, and written to, `cache` from now on (null: none).
  void UseDiskCache(std::unique_ptr<PictureDiskCache> cache) { disk_ = std::move(cache); }
  const PictureDiskCache* diskCache() const { return disk_.get(); }

  // Marks the start of a frame (for least-recently-used eviction) and trims to the budget.
  void BeginFrame();
  void Clear();

  // Pictures made from SVG, rasterised or read back from the disk cache.
  size_t rasterizations() const { return rasterizations_; }
  size_t uploads() const { return uploads_; }  // in-memory pictures made into textures
  size_t textureCount() const;
  size_t bytes() const { return bytes_; }

 private:
  struct Variant {
    float scale = 1;  // drawn pixels per authored pixel
    uint8_t flips = 0;
    std::unique_ptr<PaintTexture> texture;
    uint64_t lastUsedFrame = 0;
  };
  struct Entry {
    std::string file;  // the picture's path; a different one at the same address is a new asset
    bool failed = false;
    std::vector<Variant> variants;
  };

  struct Upload {
    std::shared_ptr<const std::vector<uint8_t>> pixels;  // kept alive: the address stays its own
    uint8_t flips = 0;
    std::unique_ptr<PaintTexture> texture;  // null: the buffer does not fit its size
    uint64_t lastUsedFrame = 0;
  };

  const PaintTexture* GetUpload(const engine::Sprite& sprite, uint8_t flips);
  std::unique_ptr<PaintTexture> Rasterize(const engine::Sprite& sprite, float scale, bool byWidth,
                                          uint8_t flips, Entry& entry);
  void Trim();

  Painter& painter_;
  size_t byteBudget_;
  std::unique_ptr<PictureDiskCache> disk_;
  std::unordered_map<const engine::Sprite*, Entry> entries_;
  std::vector<Upload> uploadsCache_;
  size_t rasterizations_ = 0;
  size_t uploads_ = 0;
  size_t bytes_ = 0;
  uint64_t frame_ = 1;
};

}  // namespace heelwell::backend
