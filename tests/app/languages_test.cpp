// The game in the player's language, as a player starts it: --lang for a run, the system's
// language otherwise, and a session recorded in one language replays on a machine set to
// another (the texts are part of the state a replay checks).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "app/command_line.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"
#include "support/headless_game.hpp"
#include "support/recording_text.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;

std::string TapHint(testing::HeadlessGame& game) {
  engine::GameObject* hint = game->world().FindByName("TapHint");
  return hint ? hint->GetComponent<engine::Text>()->text : "(no tap hint)";
}

TEST(Languages, TheSplashSpeaksTheLanguageOfTheRun) {
  struct Case {
    const char* lang;
    const char* hint;
  };
  for (const Case& c : {Case{"", "Tap to continue"}, Case{"de", "Tippen zum Starten"},
                        Case{"es_ES.UTF-8", "Toca para seguir"}}) {
    AppOptions options;
    options.language = c.lang;
    testing::HeadlessGame game(options);
    ASSERT_TRUE(game.made()) << game.error();
    game.Play(0.5);
    EXPECT_EQ(TapHint(game), c.hint) << "--lang " << c.lang;
  }
}

int RunWith(const std::string& environment, const std::string& args, const fs::path& out) {
  const std::string command =
      environment + " \"" HEELWELL_BINARY "\" " + args + " >\"" + out.string() + "\" 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Languages, ASessionRecordedInGermanReplaysOnAMachineSetToEnglish) {
  testing::ScratchDir dir;
  const fs::path rec = dir.path() / "german.rec", out = dir.path() / "out.txt";
  ASSERT_EQ(RunWith("LC_ALL= LC_MESSAGES= LANG=de_DE.UTF-8",
                    "--headless --frames 240 --data-dir \"" + (dir.path() / "data").string() +
                        "\" --record \"" + rec.string() + "\"",
                    out),
            0)
      << testing::ReadWholeFile(out);
  EXPECT_NE(testing::RecordingText(rec).find("--lang"), std::string::npos)
      << "the header names the language";
  EXPECT_EQ(RunWith("HOME=\"" + dir.path().string() + "\" LC_ALL=C.UTF-8",
                    "--replay \"" + rec.string() + "\"", out),
            0)
      << testing::ReadWholeFile(out);
}

}  // namespace
}  // namespace heelwell::app
