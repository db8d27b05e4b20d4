#pragma once
// Rasterised pictures kept on disk between runs, named by a hash of all they are made from (the
// SVG's bytes, the size asked for, the rasteriser's version), so that a start whose pictures
// were drawn before reads them instead of rasterising them again. A picture read back is the
// rasterised one, byte for byte.
//
// A file of the cache is outside input: it is used only when its size, header, key and the hash
// of its pixels all check out; anything else (missing, cut short, changed, another version's)
// is a miss, and the picture is rasterised as if there were no cache. A picture is written whole
// under a name of its own and renamed into place, so two games at once, or one killed while
// writing, leave either no file or a complete one. Once a run has written pictures the folder is
// trimmed to its byte budget, least recently used files first.
//
// A file: "HWPIC" 0 0 1 (8 bytes), the key (16), width, height and the SDL pixel format (4 each,
// the machine's byte order), the pixels' hash (8), then width * height * 4 bytes of pixels, rows
// without gaps.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "backend/render/sdl_fwd.hpp"

namespace heelwell::backend {

class PictureDiskCache {
 public:
  struct Key {
    uint64_t high = 0, low = 0;
    bool operator==(const Key&) const = default;
    // 32 hexadecimal digits: the file's name.
    std::string Hex() const;
  };

  static constexpr size_t kDefaultByteBudget = size_t{128} << 20;

  // Pictures in `folder` (made when first written), none wider or higher than `maxSide`.
  explicit PictureDiskCache(std::filesystem::path folder, int maxSide = 8192,
                            size_t byteBudget = kDefaultByteBudget);

  // The key of the picture made from `source` (an SVG's bytes) at `request` pixels wide
  // (`byWidth`) or high, by this build's rasteriser.
  static Key KeyFor(std::span<const uint8_t> source, int request, bool byWidth);
  // The picture stored under `key`, as a new surface the caller frees; null when there is none or
  // it does not check out.
  SDL_Surface* Load(const Key& key);
  // Stores `surface` (32 bits a pixel) under `key`. A failure is logged once; the game goes on.
  void Store(const Key& key, SDL_Surface* surface);

  const std::filesystem::path& folder() const { return folder_; }
  size_t hits() const { return hits_; }
  size_t misses() const { return misses_; }
  size_t writes() const { return writes_; }

  // The 64-bit hash the files use for their pixels (and, seeded twice, for keys): the same in
  // every run, four lanes wide so that megabytes hash in a fraction of a millisecond.
  static uint64_t Hash(const void* data, size_t size, uint64_t seed);

 private:
  std::filesystem::path FileOf(const Key& key) const;
  void Trim();

  std::filesystem::path folder_;
  int maxSide_;
  size_t byteBudget_;
  bool writeFailed_ = false;
  bool trimmed_ = false;
  size_t hits_ = 0, misses_ = 0, writes_ = 0;
};

}  // namespace heelwell::backend
