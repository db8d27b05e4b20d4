// Every content file the game reads, damaged as a player's copy may be (cut short, nested far
// too deep, replaced by a link that leads out of the content folder): `--check-content` fails on
// each exactly where the game stops on it, with the file named and no crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include "support/run_heelwell.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;
using testing::HeelwellRun;
using testing::ReadWholeFile;
using testing::RunHeelwell;
using testing::ScratchDir;
using testing::WriteWholeFile;

// Every kind of file the game reads before or while its splash runs.
constexpr const char* kFiles[] = {
    "config/app.json",      "config/ads.json",
    "sounds/sounds.json",   "strings/languages.json",
    "strings/de.json",      "build.json",
    "scenes/gameplay.json", "templates/levels/level0_wash_mud.json",
};

struct Damage {
  const char* name;
  std::function<std::string(const std::string& text)> apply;
};

const Damage kDamages[] = {
    {"CutShort", [](const std::string& text) { return text.substr(0, text.size() / 2); }},
    {"NestedFarTooDeep",
     [](const std::string&) {
       std::string text = R"({"objects":[)";
       for (int i = 0; i < 100000; ++i) text += R"({"children":[)";
       for (int i = 0; i < 100000; ++i) text += "]}";
       return text + "]}";
     }},
};

class GameContent : public ::testing::Test {
 protected:
  GameContent() { fs::copy(HEELWELL_TEST_CONTENT_DIR, content(), fs::copy_options::recursive); }
  fs::path content() const { return dir.path() / "content"; }
  HeelwellRun Check() { return RunHeelwell("--check-content --content-dir content", dir.path()); }
  HeelwellRun Play() {
    return RunHeelwell("--headless --frames 120 --content-dir content --data-dir data", dir.path());
  }
  // The check and the game both refuse, naming the file; neither crashes.
  void ExpectBothRefuse(const std::string& file, const std::string& what) {
    const HeelwellRun check = Check();
    EXPECT_EQ(check.exitCode, 1) << check.output;
    EXPECT_NE(check.output.find(file), std::string::npos) << check.output;
    EXPECT_NE(check.output.find(what), std::string::npos) << check.output;
    const HeelwellRun game = Play();
    EXPECT_EQ(game.exitCode, 1) << game.output;
    EXPECT_NE(game.output.find(file), std::string::npos) << game.output;
  }
  ScratchDir dir;
};

class DamagedFile : public GameContent,
                    public ::testing::WithParamInterface<std::tuple<const char*, Damage>> {};

TEST_P(DamagedFile, FailsTheCheckAsItStopsTheGame) {
  const auto& [file, damage] = GetParam();
  WriteWholeFile(content() / file, damage.apply(ReadWholeFile(content() / file)));
  ExpectBothRefuse(file, "");
}

INSTANTIATE_TEST_SUITE_P(EveryFile, DamagedFile,
                         ::testing::Combine(::testing::ValuesIn(kFiles),
                                            ::testing::ValuesIn(kDamages)),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param);
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name + "_" + std::get<1>(info.param).name;
                         });

TEST_F(GameContent, TheGamesOwnContentPassesTheCheck) {
  const HeelwellRun check = Check();
  EXPECT_EQ(check.exitCode, 0) << check.output;
}

TEST_F(GameContent, AFileThatLinksOutOfTheFolderIsRefusedWhereverItIs) {
  // The very same bytes, but kept outside: a link to them is refused, one inside is followed.
  for (const char* file : {"config/ads.json", "sounds/sounds.json", "strings/de.json",
                           "templates/levels/level0_wash_mud.json", "art/blister.svg"}) {
    SCOPED_TRACE(file);
    const fs::path outside = dir.path() / "outside" / fs::path(file).filename();
    fs::create_directories(outside.parent_path());
    fs::rename(content() / file, outside);
    fs::create_symlink(outside, content() / file);
    ExpectBothRefuse(file, "a link that leads outside the content folder");
    fs::remove(content() / file);
    const fs::path kept = content() / "kept" / fs::path(file).filename();
    fs::create_directories(kept.parent_path());
    fs::rename(outside, kept);
    fs::create_symlink(fs::relative(kept, (content() / file).parent_path()), content() / file);
    const HeelwellRun check = Check();
    EXPECT_EQ(check.exitCode, 0) << check.output;
  }
}

TEST_F(GameContent, ALevelTimeMustBePositive) {
  // The level failed the moment it started.
  const fs::path scene = content() / "scenes/gameplay.json";
  std::string text = ReadWholeFile(scene);
  const size_t at = text.find("\"levelCompletionTime\"");
  ASSERT_NE(at, std::string::npos);
  const size_t value = text.find_first_of("0123456789", at);
  text.replace(value, text.find_first_not_of("0123456789", value) - value, "-60");
  WriteWholeFile(scene, text);
  ExpectBothRefuse("scenes/gameplay.json", "levelCompletionTime: expected 1 or more, found -60");
}

}  // namespace
}  // namespace heelwell::app
