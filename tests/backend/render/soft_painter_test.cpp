// The headless compositor's textures: a picture reads the same whatever layout its pixels come in.
#include "backend/render/soft_painter.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace heelwell::backend {
namespace {

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Four by two: opaque colours in the first row; half, almost and fully transparent in the second,
// with channels that differ from each other so that a swapped red and blue shows.
constexpr int kWidth = 4, kHeight = 2;
constexpr Rgba kPixels[kHeight][kWidth] = {
    {{255, 0, 0, 255}, {10, 20, 30, 255}, {0, 0, 255, 255}, {250, 128, 3, 255}},
    {{200, 100, 50, 128}, {255, 255, 255, 1}, {90, 180, 20, 0}, {40, 160, 220, 200}},
};

// The picture as SDL_image and the picture cache hand it over: RGBA bytes in memory.
Surface RgbaPicture() {
  Surface surface(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      auto* p = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
      p[0] = kPixels[y][x].r;
      p[1] = kPixels[y][x].g;
      p[2] = kPixels[y][x].b;
      p[3] = kPixels[y][x].a;
    }
  return surface;
}

// The picture drawn at its own size over opaque black, read back.
Image DrawnOverBlack(SDL_Surface* picture) {
  SoftPainter painter(kWidth, kHeight);
  painter.Clear(Rgba{0, 0, 0, 255});
  std::unique_ptr<PaintTexture> texture = painter.MakeTexture(picture);
  EXPECT_NE(texture, nullptr);
  if (texture)
    painter.DrawTexture(*texture, nullptr, PixelRect{0, 0, kWidth, kHeight},
                        Rgba{255, 255, 255, 255});
  Image frame;
  EXPECT_TRUE(painter.ReadPixels(frame));
  return frame;
}

TEST(SoftPainterTextures, APictureDrawsTheSameInEveryPixelLayout) {
  const Surface rgba = RgbaPicture();
  ASSERT_NE(rgba, nullptr);
  const Image expected = DrawnOverBlack(rgba.get());
  ASSERT_EQ(expected.width, kWidth);
  // Premultiplied over black: each channel times its alpha.
  EXPECT_EQ(expected.At(0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(expected.At(1, 0), (Rgba{10, 20, 30, 255}));
  EXPECT_EQ(expected.At(0, 1), (Rgba{100, 50, 25, 255}));
  EXPECT_EQ(expected.At(2, 1), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(expected.At(3, 1), (Rgba{31, 125, 173, 255}));

  for (const uint32_t format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888,
                                SDL_PIXELFORMAT_BGRA8888, SDL_PIXELFORMAT_RGBA8888}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    const Surface converted(SDL_ConvertSurfaceFormat(rgba.get(), format, 0));
    ASSERT_NE(converted, nullptr);
    const Image drawn = DrawnOverBlack(converted.get());
    EXPECT_EQ(drawn.width, expected.width);
    EXPECT_EQ(drawn.height, expected.height);
    EXPECT_TRUE(drawn.rgba == expected.rgba);
  }
}

}  // namespace
}  // namespace heelwell::backend
