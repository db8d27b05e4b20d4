// The sprite finder reads a picture's authored size from its root <svg> element (pictures in the
// content folder's art/).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/assets.hpp"
#include "engine/render/sprite.hpp"

namespace heelwell::engine {
namespace {

namespace fs = std::filesystem;

// Each case is written as a real file and looked up by name. Width and height count only as a
// readable pair: with width="auto" and height="50" the 50 is dropped too, and the view box gives
// 90 by 45. With no readable view box either, the size falls back to 192 by 192.
TEST(SpriteFinderTest, SizeComesFromWidthAndHeightElseTheViewBox) {
  struct Case {
    const char* name;
    const char* head;
    Vec2 size;
  };
  const Case cases[] = {
      {"plain", R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="128">)", {256, 128}},
      {"spaced", "<svg\n  width = \"64.5\"\theight=\"32\" >", {64.5f, 32}},
      {"stroke width is no width",
       R"(<svg stroke-width="3" viewBox="0 0 90 45" width="auto" height="50">)",
       {90, 45}},
      {"view box with commas and negatives", R"(<svg viewBox=" -10,-20 , 300,150">)", {300, 150}},
      {"first readable view box", R"(<svg viewBox="a" viewBox="1 2 40 20">)", {40, 20}},
      {"height missing", R"(<svg width="100" viewBox="0 0 10 30">)", {10, 30}},
      {"a dot is no number", R"(<svg width="." height=".">)", {192, 192}},
      {"no size at all", R"(<svg xmlns="http://www.w3.org/2000/svg">)", {192, 192}},
      {"not a picture", "<html>", {192, 192}},
  };
  // The process id keeps test processes that run at the same time out of each other's folders.
  const fs::path folder =
      fs::temp_directory_path() / ("heelwell-sprite-finder-" + std::to_string(::getpid()));
  fs::create_directories(folder / "art");
  AssetLibrary assets;
  InstallSpriteFinder(assets, folder);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new name per case, so no lookup can be answered by an earlier case's picture.
    const std::string name = "picture" + std::to_string(n++);
    // The unnamed stream closes at the end of this statement, so the file is complete before Find
    // reads it. The inner rect's 9 by 9 must not be taken for the picture's size.
    std::ofstream(folder / "art" / (name + ".svg"))
        << c.head << "<rect width=\"9\" height=\"9\"/></svg>";
    const Sprite* sprite = assets.Find<Sprite>(name);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->pixelSize().x, c.size.x);
    EXPECT_EQ(sprite->pixelSize().y, c.size.y);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace heelwell::engine
