// Screenshots the game cannot write: each failure is one line in the log and the game goes on.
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

TEST(Screenshots, AFolderThatCannotBeMadeFailsEachShotInOneLineAndTheRunGoesOn) {
  const fs::path scratch = fs::temp_directory_path() / engine::Str("heelwell-shots-", getpid());
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::ofstream(scratch / "blocker") << "a file where the folder should be";
  const std::string command =
      engine::Str("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \"", HEELWELL_BINARY,
                  "\" --headless --frames 6 --screenshot-every 2 --screenshot-dir \"",
                  (scratch / "blocker" / "shots").string(), "\" --data-dir \"",
                  (scratch / "data").string(), "\" 2>&1");
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  size_t lines = 0;
  for (size_t at = 0; (at = output.find("could not be written", at)) != std::string::npos; ++at)
    ++lines;
  EXPECT_EQ(lines, 3u) << output;
  fs::remove_all(scratch);
}

}  // namespace
}  // namespace heelwell::app
