/*
 * Maps a picture's source bytes and requested size to a 128-bit key, and keeps the pixels for that
 * key in one file under folder_. A caller takes the key from KeyFor, tries Load, and on null makes
 * the picture itself and hands it to Store with the same key. Both directions run the pixels
 * through Hash seeded with key.low, which is how Load recognises the bytes Store wrote. Store also
 * starts Trim, which goes by the modification time that Load renews on a hit. One failed write
 * sets writeFailed_ and turns Store off for the object's lifetime, while Load goes on working.
 */
#include "backend/render/picture_disk_cache.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "engine/util/log.hpp"

namespace heelwell::backend {
namespace {

constexpr std::array<char, 8> kMagic = {'H', 'W', 'P', 'I', 'C', 0, 0, 1};
constexpr char kSuffix[] = ".pic";

// Read and written as raw memory, so the order and width of the fields are the file format.
// `unused` fills bytes 36 to 39, which puts pixelHash on an 8-byte boundary without hidden
// padding.
struct Header {
  std::array<char, 8> magic;
  uint64_t keyHigh;
  uint64_t keyLow;
  uint32_t width;
  uint32_t height;
  uint32_t format;
  uint32_t unused;
  uint64_t pixelHash;
};
// A change of layout also needs a new first number in KeyFor's list, so that files of the old
// layout are no longer asked for by name.
static_assert(sizeof(Header) == 48);

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

// `by` must lie between 1 and 63: a shift by 64 is undefined.
uint64_t Rotl(uint64_t v, int by) {
  return (v << by) | (v >> (64 - by));
}

uint64_t Round(uint64_t lane, uint64_t word) {
  return Rotl(lane + word * kPrime2, 31) * kPrime1;
}

// Each step can be undone (the multipliers are odd), so two different values of h never merge
// here; the shifts bring the high bits down into the low ones.
uint64_t Finish(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

// unique_ptr skips the deleter for null, so a failed fopen needs no special case.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// Shared by all caches of the process; together with the process id it keeps two writers from
// picking the same temporary name.
std::atomic<uint64_t> tempCounter{0};

}  // namespace

std::string PictureDiskCache::Key::Hex() const {
  // 32 digits and the terminator. The zero padding keeps the two halves from running together:
  // high 1 and low 0xAB give fifteen zeros, 1, fourteen zeros, ab.
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(high),
                static_cast<unsigned long long>(low));
  return text;
}

PictureDiskCache::PictureDiskCache(std::filesystem::path folder, int maxSide, size_t byteBudget)
    : folder_(std::move(folder)), maxSide_(maxSide), byteBudget_(byteBudget) {}

// Takes blocks of 32 bytes through the four lanes, then single words of 8, then the rest as one
// word: 45 bytes are one block, one word and a tail of five. With size 0 nothing is read from
// `data`. Words are taken in the machine's byte order.
uint64_t PictureDiskCache::Hash(const void* data, size_t size, uint64_t seed) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t lanes[4] = {seed + kPrime1 + kPrime2, seed + kPrime2, seed, seed - kPrime1};
  size_t at = 0;
  for (; at + 32 <= size; at += 32) {
    for (int i = 0; i < 4; ++i) {
      uint64_t word;
      // memcpy because the input need not be aligned for a 64-bit read.
      std::memcpy(&word, p + at + 8 * static_cast<size_t>(i), 8);
      lanes[i] = Round(lanes[i], word);
    }
  }
  uint64_t h = Rotl(lanes[0], 1) + Rotl(lanes[1], 7) + Rotl(lanes[2], 12) + Rotl(lanes[3], 18);
  // The length tells apart inputs whose tails read alike: the bytes {1} and {1, 0} both give a
  // tail of 1.
  h += static_cast<uint64_t>(size);
  for (; at + 8 <= size; at += 8) {
    uint64_t word;
    std::memcpy(&word, p + at, 8);
    h = Rotl(h ^ Round(0, word), 27) * kPrime1 + kPrime2;
  }
  // At most seven bytes are left, so the largest shift is 48.
  uint64_t tail = 0;
  for (size_t i = 0; at < size; ++at, ++i) tail |= static_cast<uint64_t>(p[at]) << (8 * i);
  h = Rotl(h ^ Round(0, tail), 27) * kPrime1;
  return Finish(h);
}

PictureDiskCache::Key PictureDiskCache::KeyFor(std::span<const uint8_t> source, int request,
                                               bool byWidth) {
  // Everything the pixels depend on: a new rasteriser (or a new layout of these files) makes
  // other names, so an old file is never taken for a new picture.
  // SDL2_image's version as built against: asking the library itself would open it, which a
  // start that finds all its pictures here never does (and a distribution's fixes keep the
  // version it reports anyway).
  SDL_version sdl;
  SDL_GetVersion(&sdl);
  const std::array<uint32_t, 9> made = {1u,  // this file layout
                                        sdl.major,
                                        sdl.minor,
                                        sdl.patch,
                                        SDL_IMAGE_MAJOR_VERSION,
                                        SDL_IMAGE_MINOR_VERSION,
                                        SDL_IMAGE_PATCHLEVEL,
                                        static_cast<uint32_t>(request),
                                        byWidth ? 1u : 0u};
  // The nine numbers become the seed for the source's hash, so the same SVG at another size or by
  // another version gets an unrelated key.
  const uint64_t with = Hash(made.data(), sizeof made, 0x5EED);
  // Two passes over the source with different seeds give the two halves of the key.
  return {Hash(source.data(), source.size(), with),
          Hash(source.data(), source.size(), with ^ 0xA5A5A5A5A5A5A5A5ull)};
}

std::filesystem::path PictureDiskCache::FileOf(const Key& key) const {
  return folder_ / (key.Hex() + kSuffix);
}

// The checks run from cheap to costly: the header's numbers are bounded before they size any
// allocation, and the pixels are hashed before the surface is handed out. Each return before the
// end goes through `miss`, so a call counts as either one hit or one miss.
SDL_Surface* PictureDiskCache::Load(const Key& key) {
  const std::filesystem::path path = FileOf(key);
  // Returns null itself so a check can end with `return miss(...)`. A null reason stays out of the
  // log: a file that cannot be opened is the ordinary miss.
  auto miss = [&](const char* why) -> SDL_Surface* {
    ++misses_;
    if (why) engine::Log::Debug(engine::Str("picture cache: ", path.string(), " ", why));
    return nullptr;
  };
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) return miss(nullptr);
  struct stat info {};
  // Asks the open handle, not the path, so the size belongs to the file being read even if another
  // process renames a new one into place meanwhile.
  if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return miss("is no file");
  Header header{};
  if (std::fread(&header, sizeof header, 1, file.get()) != 1) return miss("is cut short");
  if (header.magic != kMagic) return miss("is not a picture of this cache");
  // Catches a file that was copied or renamed to another key's name.
  if (header.keyHigh != key.high || header.keyLow != key.low) return miss("holds another key");
  // The rasteriser may round the side asked for by a pixel, so the key (which holds it) is what
  // ties the picture to the request; the size only has to be one a picture can have.
  if (header.width == 0 || header.height == 0 || header.width > static_cast<uint32_t>(maxSide_) ||
      header.height > static_cast<uint32_t>(maxSide_))
    return miss("has the wrong size");
  // The row arithmetic below assumes four bytes a pixel.
  if (SDL_BYTESPERPIXEL(header.format) != 4 || SDL_ISPIXELFORMAT_FOURCC(header.format))
    return miss("has an unknown pixel format");
  // For 100 x 50 a row is 400 bytes and the pixels 20000, so the file must be 20048 bytes long.
  // The bound by maxSide_ above keeps the product small: 256 MiB at the default of 8192.
  const size_t row = static_cast<size_t>(header.width) * 4;
  const size_t bytes = row * header.height;
  if (static_cast<uint64_t>(info.st_size) != sizeof header + bytes)
    return miss("is not as long as its header says");
  std::unique_ptr<SDL_Surface, SurfaceFree> surface(SDL_CreateRGBSurfaceWithFormat(
      0, static_cast<int>(header.width), static_cast<int>(header.height), 32, header.format));
  if (!surface) return miss("could not be made into a surface");
  // Read straight into the surface when its rows lie end to end (they do for four bytes a
  // pixel), else through a buffer.
  auto* into = static_cast<uint8_t*>(surface->pixels);
  const bool packed = static_cast<size_t>(surface->pitch) == row;
  std::vector<uint8_t> buffer(packed ? 0 : bytes);
  uint8_t* read = packed ? into : buffer.data();
  if (std::fread(read, 1, bytes, file.get()) != bytes) return miss("is cut short");
  // Hashes the rows without gaps, as Store did, so the surface's pitch has no part in the result.
  if (Hash(read, bytes, key.low) != header.pixelHash) return miss("has changed pixels");
  if (!packed) {
    for (uint32_t y = 0; y < header.height; ++y)
      std::memcpy(into + static_cast<ptrdiff_t>(y) * surface->pitch, read + row * y, row);
  }
  ++hits_;
  // Used now: the trim keeps it over pictures not drawn for longer.
  std::error_code ignored;
  // A failure here only makes the file look older to Trim; the picture is still good.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), ignored);
  return surface.release();
}

// Reads the surface and leaves it with the caller. After a failure, or for null or another pixel
// size, it does nothing.
void PictureDiskCache::Store(const Key& key, SDL_Surface* surface) {
  if (writeFailed_ || surface == nullptr || surface->format->BytesPerPixel != 4) return;
  auto fail = [&](const std::string& why) {
    writeFailed_ = true;
    engine::Log::Warning(engine::Str("picture cache: ", why, "; pictures are not kept this run"));
  };
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) return fail(engine::Str(folder_.string(), " cannot be made: ", error.message()));
  const size_t row = static_cast<size_t>(surface->w) * 4;
  // Rows are copied together first, because a surface may pad them and the file holds none of that
  // padding.
  std::vector<uint8_t> pixels(row * static_cast<size_t>(surface->h));
  SDL_LockSurface(surface);
  for (int y = 0; y < surface->h; ++y)
    std::memcpy(
        pixels.data() + row * static_cast<size_t>(y),
        static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch,
        row);
  SDL_UnlockSurface(surface);
  Header header{};
  header.magic = kMagic;
  header.keyHigh = key.high;
  header.keyLow = key.low;
  header.width = static_cast<uint32_t>(surface->w);
  header.height = static_cast<uint32_t>(surface->h);
  header.format = surface->format->format;
  header.pixelHash = Hash(pixels.data(), pixels.size(), key.low);

  const std::filesystem::path final = FileOf(key);
  // A name no other writer uses, made only if it does not exist ("x"): nothing planted there is
  // followed or written through.
  const std::filesystem::path temp =
      folder_ / engine::Str(key.Hex(), ".", getpid(), ".", tempCounter.fetch_add(1), ".tmp");
  {
    // The block ends before the rename, so the file is closed by then.
    const File file(std::fopen(temp.c_str(), "wbx"));
    if (!file)
      return fail(engine::Str(temp.string(), " cannot be written: ", std::strerror(errno)));
    const bool written = std::fwrite(&header, sizeof header, 1, file.get()) == 1 &&
                         std::fwrite(pixels.data(), 1, pixels.size(), file.get()) == pixels.size();
    // fwrite may only have filled the stream's buffer; a full disk can show first at the flush, so
    // it is checked before the file gets its final name.
    if (!written || std::fflush(file.get()) != 0) {
      std::filesystem::remove(temp, error);
      return fail(engine::Str(temp.string(), " could not be written whole"));
    }
  }
  // Replaces a file already under that name in one step, so a reader opens either the old one or
  // the new one.
  std::filesystem::rename(temp, final, error);
  if (error) {
    std::filesystem::remove(temp, error);
    return fail(engine::Str(final.string(), " could not be put in place"));
  }
  ++writes_;
  // Runs after the first successful write only; later stores of the same object do not scan the
  // folder again.
  if (!trimmed_) Trim();
}

void PictureDiskCache::Trim() {
  trimmed_ = true;
  struct Kept {
    std::filesystem::file_time_type used;
    uintmax_t size;
    std::filesystem::path path;
  };
  std::vector<Kept> files;
  uintmax_t total = 0;
  // With an error code, a folder that cannot be opened yields an empty listing instead of an
  // exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    std::error_code one;
    // Temporary files end in .tmp and are passed over, since another process may be writing them.
    if (!entry.is_regular_file(one) || entry.path().extension() != kSuffix) continue;
    const uintmax_t size = entry.file_size(one);
    // The file may have gone since it was listed, for instance trimmed by another process; it is
    // then left out of the total.
    if (one) continue;
    const auto used = entry.last_write_time(one);
    if (one) continue;
    files.push_back({used, size, entry.path()});
    total += size;
  }
  if (total <= byteBudget_) return;
  std::sort(files.begin(), files.end(),
            [](const Kept& a, const Kept& b) { return a.used < b.used; });
  // Goes below the budget so that the next run does not have to trim again at once: 128 MiB is cut
  // to 96. Dividing first keeps the product from overflowing.
  const uintmax_t target = byteBudget_ / 4 * 3;
  for (const Kept& file : files) {
    if (total <= target) break;
    std::error_code gone;
    // Only a file really removed lowers the total; if one cannot be, the loop makes up for it with
    // the next oldest.
    if (std::filesystem::remove(file.path, gone)) total -= file.size;
  }
}

}  // namespace heelwell::backend
