#include "backend/render/picture_disk_cache.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "backend/frame_fixture.hpp"
#include "backend/render/soft_painter.hpp"
#include "backend/render/sprite_cache.hpp"

namespace heelwell::backend::testing {
namespace {

// Soft edges, a gradient and a stroke: pixels whose every bit depends on the rasteriser.
const char* kBlurredArt =
    "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
    "<stop offset=\"0\" stop-color=\"#FF8040\"/><stop offset=\"1\" stop-color=\"#2040FF\" "
    "stop-opacity=\"0.5\"/></linearGradient></defs>"
    "<circle cx=\"47\" cy=\"53\" r=\"41.3\" fill=\"url(#g)\"/>"
    "<path d=\"M10 90 Q50 5 93 80\" stroke=\"#103010\" stroke-width=\"3.7\" fill=\"none\"/>";
const char* kTriangle = "<path d=\"M0 0 L100 13 L37 100 Z\" fill=\"#20C060\"/>";

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

std::vector<uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Rows without their padding, with the surface's pixel format in front.
std::vector<uint8_t> PixelsOf(SDL_Surface* s) {
  std::vector<uint8_t> out(4);
  std::memcpy(out.data(), &s->format->format, 4);
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    out.insert(out.end(), row, row + static_cast<size_t>(s->w) * 4);
  }
  return out;
}

class PictureDiskCacheTest : public FrameTest {
 protected:
  // The picture the rasteriser makes of a square `sprite` `side` pixels wide, as the sprite
  // cache stores it (the rasteriser's own functions are the backend's to open).
  Surface Rasterise(const engine::Sprite& sprite, int side) {
    const fs::path folder = dir_ / ("rasterised-" + std::to_string(side));
    SoftPainter painter(16, 16);
    SpriteCache sprites(painter);
    sprites.UseDiskCache(std::make_unique<PictureDiskCache>(folder));
    EXPECT_NE(sprites.Get(sprite, static_cast<float>(side), static_cast<float>(side), false, false),
              nullptr);
    EXPECT_EQ(sprites.diskCache()->writes(), 1u);
    return Surface(PictureDiskCache(folder).Load(
        PictureDiskCache::KeyFor(ReadBytes(sprite.file()), side, true)));
  }

  std::unique_ptr<Platform> HeadlessCached(const fs::path& folder) {
    PlatformOptions options;
    options.headless = true;
    options.headlessThroughSdlRenderer = throughSdl_;
    options.pictureCache = folder;
    std::string error;
    auto platform = Platform::Create(options, &error);
    EXPECT_TRUE(platform) << error;
    return platform;
  }

  RenderList Scene() {
    const engine::Sprite& art = WriteSvg("art", 100, 100, kBlurredArt);
    const engine::Sprite& triangle = WriteSvg("triangle", 100, 100, kTriangle);
    RenderList list;
    list.items.push_back(SpriteItem(art, {0, 0}, {2.3f, 2.3f}));
    list.items.push_back(SpriteItem(art, {-1, 2}, {1, 1}, Color{1, 1, 1, 0.6f}));
    list.items.push_back(SpriteItem(triangle, {1, -2}, {1.7f, 1.7f}));
    list.items.back().flipX = true;
    // Squeezed, so rasterised by its height, which the rasteriser may round by a pixel.
    const engine::Sprite& tall = WriteSvg("tall", 37, 101, kTriangle);
    list.items.push_back(SpriteItem(tall, {-2, -3}, {0.61f, 1.93f}));
    return list;
  }

  std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) files.push_back(entry.path());
    return files;
  }
};

// The frame is the same to the byte whether its pictures were rasterised, rasterised and
// written to a cold cache, or read back from the warm one.
TEST_F(PictureDiskCacheTest, AFrameFromTheWarmCacheIsTheRasterisedFrameToTheByte) {
  ForEachPainter([&] {
    const RenderList list = Scene();
    const Image rasterised = Shoot(*Headless(), list);
    const fs::path folder = dir_ / (throughSdl_ ? "sdl-cache" : "cache");

    auto cold = HeadlessCached(folder);
    const Image fromCold = Shoot(*cold, list);
    EXPECT_EQ(cold->pictureCache()->writes(), 4u) << "four pictures at their sizes";
    EXPECT_EQ(cold->pictureCache()->hits(), 0u);

    auto warm = HeadlessCached(folder);
    const Image fromWarm = Shoot(*warm, list);
    EXPECT_EQ(warm->pictureCache()->hits(), 4u);
    EXPECT_EQ(warm->pictureCache()->writes(), 0u);
    EXPECT_EQ(warm->rasterizations(), 4u) << "read back counts as made";

    EXPECT_EQ(fromCold.rgba, rasterised.rgba);
    EXPECT_EQ(fromWarm.rgba, rasterised.rgba);
    EXPECT_EQ(FilesIn(folder).size(), 4u) << "no temporary file left";
  });
}

// Every kind of damage to a stored picture reads as a miss, and the picture is rasterised
// again, the same as ever, and stored whole once more.
TEST_F(PictureDiskCacheTest, ADamagedFileIsAMissAndThePictureIsRasterisedAgain) {
  const engine::Sprite& art = WriteSvg("art", 100, 100, kBlurredArt);
  constexpr int kSide = 73;
  const Surface rasterised = Rasterise(art, kSide);
  ASSERT_TRUE(rasterised);
  const std::vector<uint8_t> expected = PixelsOf(rasterised.get());
  const std::vector<uint8_t> svg = ReadBytes(art.file());
  const PictureDiskCache::Key key = PictureDiskCache::KeyFor(svg, kSide, true);

  constexpr size_t kHeader = 48;
  auto setU32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
  };
  const Damage damages[] = {
      {"empty", [](auto& b) { b.clear(); }},
      {"cut in the header", [](auto& b) { b.resize(20); }},
      {"cut in the pixels", [](auto& b) { b.erase(b.end() - 7, b.end()); }},
      {"a byte more", [](auto& b) { b.push_back(0); }},
      {"one pixel changed", [](auto& b) { b[kHeader + 4 * 300 + 1] ^= 0x10; }},
      {"another magic", [](auto& b) { b[0] = 'X'; }},
      {"another layout version", [](auto& b) { b[7] = 2; }},
      {"another key", [](auto& b) { b[8] ^= 1; }},
      {"another width", [&](auto& b) { setU32(b, 24, kSide + 1); }},
      {"another height", [&](auto& b) { setU32(b, 28, 74); }},
      {"a huge picture",
       [&](auto& b) {
         setU32(b, 24, 1u << 30);
         setU32(b, 28, 1u << 30);
       }},
      {"no pixel format", [&](auto& b) { setU32(b, 32, 0); }},
      {"a 16-bit format", [&](auto& b) { setU32(b, 32, SDL_PIXELFORMAT_RGB565); }},
      {"another pixel hash", [](auto& b) { b[40] ^= 0x80; }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    const fs::path folder = dir_ / "damaged";
    fs::remove_all(folder);
    {
      PictureDiskCache cache(folder);
      cache.Store(key, rasterised.get());
      ASSERT_EQ(cache.writes(), 1u);
    }
    const fs::path file = folder / (key.Hex() + ".pic");
    std::vector<uint8_t> bytes = ReadBytes(file);
    ASSERT_EQ(bytes.size(), kHeader + expected.size() - 4);
    damage.apply(bytes);
    WriteBytes(file, bytes);

    PictureDiskCache cache(folder);
    EXPECT_EQ(Surface(cache.Load(key)), nullptr);
    EXPECT_EQ(cache.misses(), 1u);

    // Through the sprite cache: drawn as rasterised, and the file mended.
    SoftPainter painter(100, 100);
    SpriteCache sprites(painter);
    sprites.UseDiskCache(std::make_unique<PictureDiskCache>(folder));
    ASSERT_NE(sprites.Get(art, kSide, kSide, false, false), nullptr);
    EXPECT_EQ(sprites.diskCache()->writes(), 1u);
    const Surface mended(PictureDiskCache(folder).Load(key));
    ASSERT_TRUE(mended);
    EXPECT_EQ(PixelsOf(mended.get()), expected);
  }
  // A folder where the file should be is no picture either.
  const fs::path folder = dir_ / "folder-in-the-way";
  fs::create_directories(folder / (key.Hex() + ".pic"));
  PictureDiskCache cache(folder);
  EXPECT_EQ(Surface(cache.Load(key)), nullptr);
  cache.Store(key, rasterised.get());
  EXPECT_EQ(cache.writes(), 0u) << "not written over";
}

// Its bytes, the size asked for and which side it is asked by all name a different picture.
TEST_F(PictureDiskCacheTest, TheKeyFollowsEverythingThePixelsDependOn) {
  const std::vector<uint8_t> svg = ReadBytes(WriteSvg("art", 100, 100, kBlurredArt).file());
  std::vector<uint8_t> touched = svg;
  touched[touched.size() / 2] ^= 1;
  const PictureDiskCache::Key key = PictureDiskCache::KeyFor(svg, 80, true);
  EXPECT_EQ(PictureDiskCache::KeyFor(svg, 80, true), key) << "the same in every run";
  EXPECT_NE(PictureDiskCache::KeyFor(touched, 80, true), key);
  EXPECT_NE(PictureDiskCache::KeyFor(svg, 81, true), key);
  EXPECT_NE(PictureDiskCache::KeyFor(svg, 80, false), key);
  EXPECT_EQ(key.Hex().size(), 32u);
}

// Games writing and reading one picture at once (threads here; names are per process and per
// write) only ever read a complete picture and leave no half-written file.
TEST_F(PictureDiskCacheTest, WritersAndReadersAtOnceSeeWholePicturesOnly) {
  const engine::Sprite& art = WriteSvg("art", 100, 100, kBlurredArt);
  const Surface rasterised = Rasterise(art, 64);
  const std::vector<uint8_t> expected = PixelsOf(rasterised.get());
  const PictureDiskCache::Key key = PictureDiskCache::KeyFor(ReadBytes(art.file()), 64, true);
  const fs::path folder = dir_ / "shared";
  std::atomic<int> wrong{0}, read{0};
  std::vector<std::thread> games;
  for (int g = 0; g < 4; ++g) {
    games.emplace_back([&] {
      PictureDiskCache cache(folder);
      for (int i = 0; i < 40; ++i) {
        cache.Store(key, rasterised.get());
        const Surface back(cache.Load(key));
        if (back) ++read;
        if (back && PixelsOf(back.get()) != expected) ++wrong;
      }
    });
  }
  for (std::thread& game : games) game.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(read, 0);
  EXPECT_EQ(FilesIn(folder), std::vector<fs::path>{folder / (key.Hex() + ".pic")});
}

// Past its budget the folder loses the pictures used longest ago.
TEST_F(PictureDiskCacheTest, AFullFolderDropsThePicturesUsedLongestAgo) {
  const engine::Sprite& art = WriteSvg("art", 100, 100, kBlurredArt);
  const std::vector<uint8_t> svg = ReadBytes(art.file());
  const Surface picture = Rasterise(art, 50);
  const size_t fileSize = 48 + 50 * 50 * 4;
  const fs::path folder = dir_ / "full";
  std::vector<PictureDiskCache::Key> keys;
  {
    PictureDiskCache roomy(folder);
    for (int side = 1; side <= 4; ++side) {
      keys.push_back(PictureDiskCache::KeyFor(svg, side, true));  // four names, one picture
      roomy.Store(keys.back(), picture.get());
    }
  }
  const auto now = fs::file_time_type::clock::now();
  for (size_t i = 0; i < keys.size(); ++i)
    fs::last_write_time(folder / (keys[i].Hex() + ".pic"),
                        now - std::chrono::hours(10 - static_cast<int>(i)));
  // Room for four and a half: the fifth picture makes it trim to three of them.
  PictureDiskCache cache(folder, 8192, fileSize * 9 / 2);
  const PictureDiskCache::Key fifth = PictureDiskCache::KeyFor(svg, 5, true);
  cache.Store(fifth, picture.get());
  EXPECT_FALSE(fs::exists(folder / (keys[0].Hex() + ".pic")));
  EXPECT_FALSE(fs::exists(folder / (keys[1].Hex() + ".pic")));
  EXPECT_TRUE(fs::exists(folder / (keys[2].Hex() + ".pic")));
  EXPECT_TRUE(fs::exists(folder / (keys[3].Hex() + ".pic")));
  EXPECT_TRUE(fs::exists(folder / (fifth.Hex() + ".pic"))) << "the newest stays";
}

}  // namespace
}  // namespace heelwell::backend::testing
