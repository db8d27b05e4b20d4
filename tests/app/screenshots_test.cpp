// Screenshots the game cannot write: each failure is one line in the log, no partial file stays,
// and the game goes on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/util/log.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;

// A disk that fills up during the run: each picture's file leads to /dev/full, where every write
// fails as on a full disk. The folder itself is fine (one that cannot be made at all is refused
// before the game starts).
TEST(Screenshots, OnAFullDiskEachShotFailsInOneLineNoPartialFileStaysAndTheRunGoesOn) {
  const fs::path scratch = fs::temp_directory_path() / engine::Str("heelwell-shots-", getpid());
  fs::remove_all(scratch);
  const fs::path shots = scratch / "shots";
  fs::create_directories(shots);
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  for (const char* name : {"frame-00002.png", "frame-00004.png", "frame-00006.png"})
    fs::create_symlink("/dev/full", shots / name);
  const std::string command =
      engine::Str("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \"", HEELWELL_BINARY,
                  "\" --headless --frames 6 --screenshot-every 2 --screenshot-dir \"",
                  shots.string(), "\" --data-dir \"", (scratch / "data").string(), "\" 2>&1");
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  // All six frames ran; the failed pictures make the run's result a failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
  size_t lines = 0;
  for (size_t at = 0; (at = output.find("could not be written", at)) != std::string::npos; ++at)
    ++lines;
  EXPECT_EQ(lines, 3u) << output;
  EXPECT_TRUE(fs::is_empty(shots)) << "no partial picture is left behind";
  fs::remove_all(scratch);
}

}  // namespace
}  // namespace heelwell::app
