// Screenshots as files: what is read back is the picture that was written, pixel for pixel, and
// pictures handed to the worker thread are all on disk once it has finished, in any case.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "backend/images/image.hpp"
#include "backend/png_writer_thread.hpp"
#include "engine/util/random.hpp"

namespace heelwell::backend {
namespace {

namespace fs = std::filesystem;

class PngFilesTest : public ::testing::Test {
 protected:
  PngFilesTest()
      : dir_(fs::temp_directory_path() /
             ("heelwell-png-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~PngFilesTest() override { fs::remove_all(dir_); }

  // Flat areas as the game draws them, a gradient, noise and every alpha value.
  static Image Picture(int width, int height, uint64_t seed) {
    engine::Random random(seed);
    Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height) * 4)};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = &image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                                  static_cast<size_t>(x)) *
                                 4];
        const bool noisy = y > height / 2;
        p[0] = noisy ? static_cast<uint8_t>(random.Range(0, 256)) : static_cast<uint8_t>(x);
        p[1] = x < width / 3 ? 200 : static_cast<uint8_t>(y);
        p[2] = static_cast<uint8_t>((x + y) & 0xff);
        p[3] = static_cast<uint8_t>((x * 7 + y) & 0xff);
      }
    return image;
  }

  fs::path dir_;
};

TEST_F(PngFilesTest, WhatIsReadBackIsWhatWasWritten) {
  // Pictures of fewer, as many and more rows than the parts their rows are compressed in.
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{540, 960}, std::pair{257, 3},
                             std::pair{6, 4}, std::pair{7, 5}, std::pair{1, 1001}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Image written = Picture(w, h, static_cast<uint64_t>(w * h));
    const fs::path file = dir_ / "shot.png";
    std::string error;
    ASSERT_TRUE(SavePng(written, file, &error)) << error;
    const std::optional<Image> read = LoadImageFile(file, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->width, w);
    EXPECT_EQ(read->height, h);
    EXPECT_TRUE(read->rgba == written.rgba);
  }
}

TEST_F(PngFilesTest, AFileThatCannotBeWrittenIsAFailureAndLeavesNothing) {
  std::string error;
  EXPECT_FALSE(SavePng(Picture(4, 4, 1), dir_ / "missing" / "shot.png", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(SavePng(Image{}, dir_ / "empty.png", &error));
  EXPECT_FALSE(fs::exists(dir_ / "empty.png"));
}

TEST_F(PngFilesTest, TheWorkerWritesEveryPictureBeforeFinishOrItsEndReturns) {
  std::vector<Image> pictures;
  for (int i = 0; i < 6; ++i) pictures.push_back(Picture(64, 48, static_cast<uint64_t>(i)));
  {
    PngWriterThread writer;
    for (int i = 0; i < 3; ++i)
      writer.Write(pictures[static_cast<size_t>(i)], dir_ / (std::to_string(i) + ".png"));
    EXPECT_TRUE(writer.Finish());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(fs::exists(dir_ / (std::to_string(i) + ".png")));
    writer.Write(pictures[3], dir_ / "missing" / "3.png");
    writer.Write(pictures[4], dir_ / "4.png");
    EXPECT_FALSE(writer.Finish()) << "a picture that could not be written is a failure";
    EXPECT_TRUE(writer.Finish()) << "and only once";
    writer.Write(pictures[5], dir_ / "5.png");
  }  // the end waits for the last one
  for (int i : {0, 1, 2, 4, 5}) {
    const std::optional<Image> read = LoadImageFile(dir_ / (std::to_string(i) + ".png"));
    ASSERT_TRUE(read) << i;
    EXPECT_TRUE(read->rgba == pictures[static_cast<size_t>(i)].rgba) << i;
  }
}

}  // namespace
}  // namespace heelwell::backend
