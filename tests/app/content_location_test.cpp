// The game finds its content beside its own executable wherever it is put: installed under any
// prefix, or in the build tree, and --content-dir still names another folder. A copy of the game
// put into a scratch prefix shows it reads the content beside it, not the one it was built from.
#include "app/content_location.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/run_heelwell.hpp"
#include "support/scoped_variable.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;
using testing::HeelwellRun;
using testing::ScratchDir;

TEST(ContentBeside, IsShareHeelwellBesideTheExecutablesFolder) {
  const struct {
    const char* executable;
    const char* content;
  } cases[] = {
      {"/usr/games/heelwell", "/usr/share/heelwell"},
      {"/usr/bin/heelwell", "/usr/share/heelwell"},
      {"/opt/heelwell/bin/heelwell", "/opt/heelwell/share/heelwell"},
      {"/home/ana/src/heelwell/build/dev/app/heelwell",
       "/home/ana/src/heelwell/build/dev/share/heelwell"},
  };
  for (const auto& c : cases) EXPECT_EQ(ContentBeside(c.executable), c.content) << c.executable;
}

TEST(BuiltInContentDir, InTheBuildTreeIsTheSourcesContent) {
  // This test's executable is built beside the game's: the build tree's share/heelwell links to
  // the content folder of the sources.
  std::error_code ec;
  EXPECT_TRUE(fs::equivalent(BuiltInContentDir(), HEELWELL_TEST_CONTENT_DIR, ec))
      << BuiltInContentDir() << (ec ? ": " + ec.message() : "");
}

// The game as a package installs it, under a scratch prefix: <prefix>/games/heelwell (a link to the
// built executable's file, so the kernel names it by the prefix's path) and the content in
// <prefix>/share/heelwell, which each test makes as it needs.
class InstalledCopy : public ::testing::Test {
 protected:
  void Install() {
    fs::create_directories(executable.parent_path());
    fs::create_directories(content.parent_path());
    std::error_code ec;
    fs::create_hard_link(HEELWELL_BINARY, executable, ec);
    if (ec) fs::copy_file(HEELWELL_BINARY, executable);
  }
  HeelwellRun Run(const std::string& args) {
    return testing::RunHeelwellAt(executable, args + " --data-dir data", dir.path());
  }
  ScratchDir dir;
  // What these runs read is the content beside the executable, not one chosen for the shell (the
  // suites' runs on copies of the content choose one).
  const testing::ScopedVariable chosen{"HEELWELL_CONTENT_DIR", nullptr};
  const fs::path prefix = dir.path() / "usr";
  const fs::path executable = prefix / "games" / "heelwell";
  const fs::path content = prefix / "share" / "heelwell";
};

constexpr char kCutFile[] = "scenes/menu.json";

TEST_F(InstalledCopy, ReadsTheContentBesideItAndTheCommandLineOverrides) {
  Install();
  // A damaged copy beside it tells its content from the sources', which are whole.
  testing::CopyContentCuttingFile(content, kCutFile);
  HeelwellRun beside = Run("--check-content");
  EXPECT_EQ(beside.exitCode, 1) << beside.output;
  EXPECT_NE(beside.output.find(kCutFile), std::string::npos) << beside.output;

  HeelwellRun named =
      Run(std::string("--check-content --content-dir ") + HEELWELL_TEST_CONTENT_DIR);
  EXPECT_EQ(named.exitCode, 0) << named.output;
  EXPECT_NE(named.output.find("all content is fine"), std::string::npos) << named.output;
}

TEST_F(InstalledCopy, MovedWithItsContentItStillPlays) {
  Install();
  fs::copy(HEELWELL_TEST_CONTENT_DIR, content, fs::copy_options::recursive);
  const fs::path moved = dir.path() / "elsewhere";
  fs::rename(prefix, moved);
  const HeelwellRun run = testing::RunHeelwellAt(
      moved / "games" / "heelwell", "--headless --frames 5 --data-dir data", dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(InstalledCopy, WithoutContentItSaysWhereItLookedInOneLine) {
  Install();
  for (const char* args : {"--check-content", "--headless --frames 5", "--autoplay --level 0"}) {
    const HeelwellRun run = Run(args);
    EXPECT_EQ(run.exitCode, 1) << args << ": " << run.output;
    EXPECT_EQ(run.output, "heelwell: the game's content is not in " + content.string() +
                              ", beside the game; name its folder with --content-dir\n")
        << args;
  }
  const HeelwellRun named = Run("--check-content --content-dir nowhere");
  EXPECT_EQ(named.exitCode, 1) << named.output;
  EXPECT_EQ(named.output, "heelwell: the content folder nowhere is not there\n");
}

}  // namespace
}  // namespace heelwell::app
