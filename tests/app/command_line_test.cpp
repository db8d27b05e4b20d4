// The command line as a new user meets it: bad numbers and combinations that would be silently
// ignored are refused in one line with exit code 2, screenshots that cannot be written fail the
// run, a sequence of screenshots is named by frame, and the data folder is found without $HOME.
#include "app/command_line.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/util/log.hpp"
#include "support/run_heelwell.hpp"
#include "support/scoped_variable.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;
using testing::RunHeelwell;
using testing::ScratchDir;

// Text without a newline comes back whole: find then yields npos, which substr takes as "to the
// end".
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

struct RefusedCase {
  // Becomes the last part of the test's name, so it has to be unique in the list and made of
  // letters, digits and underscores only.
  const char* name;
  const char* args;  // run in a scratch folder holding a file named "afile"
  const char* says;  // in the first line
};

// GoogleTest finds this overload by the argument's namespace and prints the options in a failure;
// without it the struct would be shown as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.args;
}

class RefusedOptions : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptions, AreRefusedInOneLineWithExitCodeTwo) {
  const RefusedCase& c = GetParam();
  ScratchDir dir;
  // The temporary stream is destroyed at the end of the statement, so the file is closed and on
  // disk before the game is started.
  std::ofstream(dir.path() / "afile") << "not a folder";
  const testing::HeelwellRun run =
      RunHeelwell(std::string(c.args) + " --data-dir data", dir.path());
  EXPECT_EQ(run.exitCode, 2) << run.output;
  // rfind with start position 0 can match only at the very beginning, which makes this a test for
  // the prefix.
  EXPECT_EQ(FirstLine(run.output).rfind("heelwell: ", 0), 0u) << run.output;
  EXPECT_NE(FirstLine(run.output).find(c.says), std::string::npos) << run.output;
  // The C++ runtime prints this word when an exception escapes, so a crash cannot pass for a
  // refusal.
  EXPECT_EQ(run.output.find("terminate"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(dir.path() / "data")) << "a refused run started the game";
}

// Each row breaks one rule. "afile" exists but is no folder, while "afile/shots" has a plain file
// as its parent and so cannot be created; the two give different messages. "--ads garbage" has no
// key and value, "fill=7" has both but a value out of range.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, RefusedOptions,
    ::testing::Values(
        RefusedCase{"NoFrames", "--headless --frames 0", "--frames needs a whole number from 1"},
        RefusedCase{"NegativeFrames", "--headless --frames -3", "--frames"},
        RefusedCase{"ScreenshotDirIsAFile",
                    "--headless --frames 5 --screenshot-every 1 --screenshot-dir afile",
                    "not a folder"},
        RefusedCase{"ScreenshotDirInsideAFile",
                    "--headless --frames 5 --screenshot-every 1 --screenshot-dir afile/shots",
                    "cannot be made"},
        RefusedCase{"AutoplayScreenshotDirIsAFile", "--autoplay --screenshot-dir afile",
                    "not a folder"},
        RefusedCase{"BadAdsOptions", "--headless --frames 5 --ads garbage", "--ads"},
        RefusedCase{"UnknownLanguage", "--headless --frames 5 --lang fr",
                    "no texts in 'fr' (it has en, de, es)"},
        RefusedCase{"NotALanguageCode", "--headless --frames 5 --lang ../de",
                    "--lang takes a language code"},
        RefusedCase{"AdsOptionOutOfRange", "--headless --frames 5 --ads fill=7", "--ads"},
        RefusedCase{"AutoplayWithFrames", "--autoplay --frames 10", "--frames cannot be used"},
        RefusedCase{"AutoplayWithScreenshotEvery",
                    "--autoplay --screenshot-every 5 --screenshot-dir shots",
                    "--screenshot-every cannot be used with --autoplay"},
        RefusedCase{"HeadlessPlayWithScreenshotEvery",
                    "--headless --screenshot-every 5 --screenshot-dir shots",
                    "--screenshot-every cannot be used with --headless"},
        RefusedCase{"AutoplayWithScreenshot", "--autoplay --screenshot last.png",
                    "--screenshot needs --frames"},
        RefusedCase{"ScreenshotWithoutFrames", "--headless --screenshot last.png",
                    "--screenshot needs --frames"}),
    [](const auto& info) { return std::string(info.param.name); });

// The options are well formed here, so the run is not refused with 2; it starts and ends with 1
// when the picture cannot be saved. A plain file as parent folder makes the write fail for every
// user, which missing permissions would not do for root.
TEST(CommandLine, AScreenshotThatCannotBeWrittenFailsTheRun) {
  ScratchDir dir;
  std::ofstream(dir.path() / "afile") << "not a folder";
  const testing::HeelwellRun run =
      RunHeelwell("--headless --frames 3 --screenshot afile/last.png --data-dir data", dir.path());
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("afile/last.png"), std::string::npos) << run.output;
}

// With 7 frames and a picture every 3, frames 3 and 6 are saved and 7 is not, as it is no multiple
// of 3. The single last.png is written besides, outside the sequence's folder.
TEST(CommandLine, ASequenceOfScreenshotsIsNamedByFrameNumber) {
  ScratchDir dir;
  const testing::HeelwellRun run = RunHeelwell(
      "--headless --frames 7 --screenshot-every 3 --screenshot-dir shots --screenshot last.png "
      "--data-dir data",
      dir.path());
  // Has to stop the test on failure: without the shots folder the directory iterator below would
  // throw.
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path() / "shots"))
    names.insert(entry.path().filename().string());
  // Comparing whole sets also catches a surplus picture, such as one for frame 0 or frame 7.
  EXPECT_EQ(names, (std::set<std::string>{"frame-00003.png", "frame-00006.png"}));
  EXPECT_TRUE(fs::exists(dir.path() / "last.png"));
}

// Frame count 1 is the lower bound whose neighbour 0 is refused above. The seed needs more than 32
// bits, so parsing it through a narrower integer would change it.
TEST(CommandLine, ParsesTheSmallestRunAndTheLargestSeed) {
  const ParseResult one =
      ParseCommandLine({"--headless", "--frames", "1", "--seed", "9007199254740991"});
  ASSERT_EQ(one.error, "");
  EXPECT_EQ(one.options.frames, 1);
  EXPECT_EQ(one.options.seed, 9007199254740991ULL);
  // A screenshot folder by itself goes with --autoplay; it is the addition of --screenshot-every
  // that is refused above. Zero is accepted as a value of an ad option.
  EXPECT_EQ(
      ParseCommandLine({"--autoplay", "--screenshot-dir", "d", "--ads", "fill=0.5,close=0"}).error,
      "");
}

TEST(CommandLine, TheManualPageDescribesEveryOptionOfTheUsage) {
  // The words of each item's heading on the page (the line after ".TP"), its "\-" read as "-".
  std::string page = testing::ReadWholeFile(fs::path(HEELWELL_TEST_CONTENT_DIR).parent_path() /
                                            "packaging" / "heelwell.6.in");
  // Erasing one character removes the backslash and leaves the dash, so "\-\-frames" becomes
  // "--frames". The position need not advance, because the text now found there no longer matches.
  for (size_t at = 0; (at = page.find("\\-", at)) != std::string::npos;) page.erase(at, 1);
  std::set<std::string> described;
  std::istringstream lines(page);
  bool heading = false;
  // The loop's last part runs after the body and before the next getline, so heading tells whether
  // the previous line was ".TP".
  for (std::string line; std::getline(lines, line); heading = line == ".TP") {
    std::istringstream words(line);
    // All words of the heading go into the set, argument names too; they do no harm, since the set
    // is only searched for options.
    for (std::string word; heading && words >> word;) described.insert(word);
  }
  const std::string usage = Usage();
  size_t options = 0;
  // An option is a dash after a line break and exactly two spaces; a continuation line indented
  // further does not match.
  for (size_t at = 0; (at = usage.find("\n  -", at)) != std::string::npos; ++options) {
    // Skips the line break and the two spaces, so that the position is that of the option's first
    // dash.
    at += 3;
    const std::string option = usage.substr(at, usage.find_first_of(" \n", at) - at);
    EXPECT_TRUE(described.count(option)) << option << " is not described on the manual page";
  }
  // Guards the loop itself: if the usage text changed its indentation, nothing would be found and
  // the checks above would pass without having looked at anything.
  EXPECT_GT(options, 20u);
}

// ---- the data folder ----

struct DataDirCase {
  const char* name;
  // Null stands for a variable that is not set and "" for one set to nothing; the rows expect the
  // same choice for both.
  const char* xdg;
  const char* home;
  const char* account;
  const char* expected;
  bool noted;  // a fallback says where the data goes
};

class DataDirChoice : public ::testing::TestWithParam<DataDirCase> {};

TEST_P(DataDirChoice, ComesFromTheEnvironmentThenTheAccountThenTheStartFolder) {
  const DataDirCase& c = GetParam();
  DataDirSources from;
  from.xdgDataHome = c.xdg;
  from.home = c.home;
  from.accountHome = c.account;
  // Used only by the last row, where neither a variable nor the account names a folder.
  from.workingDir = "/start/here";
  // Starts non-empty so that the rows without a note prove that DataDirFrom clears the old text
  // rather than leaving it.
  std::string note = "stale";
  EXPECT_EQ(DataDirFrom(from, &note), fs::path(c.expected));
  if (c.noted)
    EXPECT_NE(note.find(c.expected), std::string::npos) << note;
  else
    EXPECT_EQ(note, "");
}

// The first source that is not empty wins. XDG_DATA_HOME gets only "/heelwell" appended, a home
// folder gets "/.local/share/heelwell", and the start folder gets "/heelwell-data". Falling back
// to the account or the start folder is what has to be noted.
INSTANTIATE_TEST_SUITE_P(
    Sources, DataDirChoice,
    ::testing::Values(
        DataDirCase{"XdgFirst", "/x", "/h", "/a", "/x/heelwell", false},
        DataDirCase{"ThenHome", nullptr, "/h", "/a", "/h/.local/share/heelwell", false},
        DataDirCase{"EmptyXdgIsUnset", "", "/h", "/a", "/h/.local/share/heelwell", false},
        DataDirCase{"ThenTheAccountsHome", nullptr, nullptr, "/a", "/a/.local/share/heelwell",
                    true},
        DataDirCase{"EmptyHomeIsUnset", "", "", "/a", "/a/.local/share/heelwell", true},
        DataDirCase{"NoHomeAtAll", nullptr, nullptr, "", "/start/here/heelwell-data", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataDir, WithoutHomeItIsTheAccountsHomeAndTheGameSaysSo) {
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  ASSERT_NE(account->pw_dir, nullptr);
  // Copied into a path of its own before DefaultDataDir runs, since the record getpwuid returns
  // may be overwritten by a later call.
  const fs::path expected = fs::path(account->pw_dir) / ".local" / "share" / "heelwell";
  // Both have to be out of the way: either one would be chosen before the account's home.
  const testing::ScopedVariable home("HOME", nullptr), xdg("XDG_DATA_HOME", nullptr);
  engine::LogCapture log;
  EXPECT_EQ(DefaultDataDir(), expected);
  EXPECT_EQ(log.CountContaining(expected.string(), engine::LogLevel::Warning), 1);
}

}  // namespace
}  // namespace heelwell::app
