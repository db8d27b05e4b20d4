// Recording a session and replaying it: the whole autoplay, and a session scripted the way a
// player in a window makes one (uneven frame times, taps that open the menus), replay exactly;
// recordings that are cut, damaged, of another version or made with other content are refused
// without touching any store; a replay fed other input than the recorded one is caught at the
// first digest that differs, with the place named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "app/recording/session_recording.hpp"
#include "app/session_replay.hpp"
#include "app/startup/launch_plan.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_content.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test.
struct TempDir : testing::ScratchDir {
  TempDir() : testing::ScratchDir("heelwell-record") {}
};

ReplayReport Replay(const fs::path& recording, const fs::path& contentDir = {}) {
  AppOptions options;
  options.replay = recording;
  options.contentDir = contentDir;
  return ReplaySession(options);
}

// The recording written anew, its frames and header as given, its digests as recorded.
void WriteCopy(const SessionRecording& recording, const SessionHeader& header,
               const std::vector<RecordedFrame>& frames, const fs::path& to) {
  std::vector<std::pair<uint64_t, engine::StateDigest>> digests;
  for (RecordedCheckpoints::Cursor cursor(recording.checkpoints); cursor.Next();)
    digests.emplace_back(cursor.frame(), cursor.digest());
  ASSERT_FALSE(digests.empty());
  std::string error;
  std::unique_ptr<SessionWriter> writer = SessionWriter::Create(to, header, &error);
  ASSERT_NE(writer, nullptr) << error;
  size_t next = 0;
  for (const RecordedFrame& frame : frames) {
    writer->AddFrame(frame);
    // The last digest is the state at the end, which Finish writes.
    while (next + 1 < digests.size() && digests[next].first == writer->frames())
      writer->AddCheckpoint(digests[next++].second);
  }
  ASSERT_TRUE(writer->Finish(digests.back().second, &error)) << error;
}

SessionRecording Read(const fs::path& file) {
  std::string error;
  std::optional<SessionRecording> recording = ReadSession(file, HEELWELL_VERSION, &error);
  EXPECT_TRUE(recording) << error;
  return recording ? std::move(*recording) : SessionRecording{};
}

// A session as a player makes it in a window: frame times that vary from 7 ms to 100 ms, the
// splash tapped, then the level selection and the character selection opened, then back.
fs::path RecordScriptedSession(const fs::path& dir) {
  AppOptions options;
  options.headless = true;
  options.dataDir = dir / "data";
  options.record = dir / "scripted.rec";
  options.seed = 99;
  std::string error;
  std::unique_ptr<GameRuntime> game = GameRuntime::Create(options, &error);
  EXPECT_NE(game, nullptr) << error;
  if (!game) return {};
  const float steps[] = {1 / 60.0f, 1 / 144.0f, 0.1f, 0.0313f, 1 / 30.0f, 0.0071f, 0.052f};
  engine::World& world = game->world();
  int frame = 0;
  auto frameAt = [&](bool down) {
    world.pointer().down = down;
    game->Frame(false, steps[frame++ % std::size(steps)]);
  };
  // Taps the button once it is on screen (waiting at most 400 frames for it).
  auto tap = [&](std::string_view component, std::string_view method) {
    for (int i = 0; i < 400; ++i) {
      if (std::optional<engine::Vec2> pixel = ButtonPixel(*game, component, method)) {
        world.pointer().screenPosition = *pixel;
        frameAt(true);
        frameAt(false);
        return true;
      }
      frameAt(false);
    }
    return false;
  };
  EXPECT_TRUE(tap("SplashManager", "Tapped"));
  EXPECT_TRUE(tap("MainMenuManager", "PlayButton"));
  EXPECT_TRUE(tap("MainMenuManager", "GotoMenu") || tap("MainMenuManager", "OpenPanel"));
  EXPECT_TRUE(tap("MainMenuManager", "GotoCharacterSelection"));
  for (int i = 0; i < 300; ++i) frameAt(false);
  EXPECT_EQ(world.scenes().activeSceneBuildIndex(), 1) << "the session ends in the menu";
  return options.record;  // the game goes here and finishes the recording
}

TEST(RecordReplay, TheWholeAutoplayReplaysWithEveryDigestMatching) {
  TempDir dir;
  AppOptions options;
  options.dataDir = dir.path() / "data";
  options.record = dir.path() / "autoplay.rec";
  options.consentRegion = "eea";
  uint64_t frames = 0;
  {
    std::string error;
    std::unique_ptr<GameRuntime> game = GameRuntime::Create(AutoplayGameOptions(options), &error);
    ASSERT_NE(game, nullptr) << error;
    std::FILE* out = std::tmpfile();
    const AutoplayReport report = PlayThrough(*game, AutoplayOptions{}, out);
    std::fclose(out);
    ASSERT_TRUE(report.allCompleted());
    frames = game->framesRun();
  }
  const ReplayReport replay = Replay(options.record);
  ASSERT_EQ(replay.outcome, ReplayReport::Outcome::kMatched) << replay.message;
  EXPECT_EQ(replay.frames, frames);
  EXPECT_EQ(replay.checksums, frames / 60 + 1) << "one every 60 frames and one at the end";
  // Small enough to send: at most 100 KB a minute of play, though every level loads its scene.
  const double minutes = static_cast<double>(frames) / 3600;
  EXPECT_LT(static_cast<double>(fs::file_size(options.record)) / minutes, 100 * 1024)
      << fs::file_size(options.record) << " bytes for " << minutes << " minutes";
}

TEST(RecordReplay, AScriptedSessionWithUnevenFrameTimesAndMenuTapsReplaysExactly) {
  TempDir dir;
  const fs::path recording = RecordScriptedSession(dir.path());
  ASSERT_FALSE(recording.empty());
  const ReplayReport replay = Replay(recording);
  EXPECT_EQ(replay.outcome, ReplayReport::Outcome::kMatched) << replay.message;
  EXPECT_GT(replay.frames, 300u);
  EXPECT_EQ(replay.checksums, replay.frames / 60 + 1);

  // The same frames with the splash tap taken out: the game stays at the splash, and the replay
  // stops where the game first parts from the recording, naming a place.
  const fs::path changed = dir.path() / "no-tap.rec";
  const SessionRecording recorded = Read(recording);
  std::vector<RecordedFrame> frames = recorded.frames;
  for (RecordedFrame& f : frames)
    if (f.pointer && f.pointer->down) {
      f.pointer->down = false;
      break;
    }
  WriteCopy(recorded, recorded.header, frames, changed);
  const ReplayReport diverged = Replay(changed);
  EXPECT_EQ(diverged.outcome, ReplayReport::Outcome::kDiverged);
  EXPECT_NE(diverged.message.find("frame "), std::string::npos) << diverged.message;
  // Caught where the game first parts from the recording: a digest naming the object, or an
  // HTTP answer the changed game never asked for.
  EXPECT_TRUE(diverged.message.find("the state differs from the recording: object ") !=
                  std::string::npos ||
              diverged.message.find("HTTP request") != std::string::npos)
      << diverged.message;
  EXPECT_LT(diverged.frames, recorded.frames.size());
}

TEST(RecordReplay, RecordingsThatCannotBeUsedAreRefusedAndNoStoreIsWritten) {
  TempDir dir;
  const fs::path good = RecordScriptedSession(dir.path());
  ASSERT_FALSE(good.empty());
  const std::string bytes = testing::ReadWholeFile(good);

  const fs::path half = dir.path() / "half.rec";
  // Cut before its first digest: a cut after one replays up to it (see hostile_recordings_test).
  testing::WriteWholeFile(half, bytes.substr(0, 200));
  const fs::path flipped = dir.path() / "flipped.rec";
  std::string flippedBytes = bytes;
  flippedBytes[flippedBytes.size() / 3] ^= 0x01;
  testing::WriteWholeFile(flipped, flippedBytes);
  const fs::path otherVersion = dir.path() / "other-version.rec";
  {
    const SessionRecording recorded = Read(good);
    SessionHeader header = recorded.header;
    header.gameVersion = "0.0.1-other";
    WriteCopy(recorded, header, recorded.frames, otherVersion);
  }
  // Content that differs from the recorded game's by one byte of one file.
  const fs::path content = dir.path() / "content";
  fs::copy(heelwell::testing::TestContentDir(), content, fs::copy_options::recursive);
  std::ofstream(content / "config" / "app.json", std::ios::app) << " ";

  struct Case {
    const char* name;
    fs::path file;
    fs::path contentDir;
    const char* says;
  };
  const Case cases[] = {
      {"missing", dir.path() / "none.rec", {}, "no such file"},
      {"cut before its first check", half, {}, "cut off"},
      {"one flipped byte", flipped, {}, "damaged"},
      {"another game version", otherVersion, {}, "version"},
      {"other content", good, content, "other content"},
  };
  // A temporary folder of its own, where a replay would make its data folder.
  const fs::path scratch = dir.path() / "tmp";
  fs::create_directories(scratch);
  const std::string savedTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", scratch.c_str(), 1);
  for (const Case& c : cases) {
    const ReplayReport report = Replay(c.file, c.contentDir);
    EXPECT_EQ(report.outcome, ReplayReport::Outcome::kUnusable) << c.name;
    EXPECT_NE(report.message.find(c.says), std::string::npos) << c.name << ": " << report.message;
    EXPECT_EQ(report.message.find('\n'), std::string::npos) << c.name << ": one line";
    EXPECT_TRUE(fs::is_empty(scratch)) << c.name << ": a refused replay left a data folder behind";
  }
  if (savedTmp.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", savedTmp.c_str(), 1);
}

TEST(RecordReplay, TheCommandLineSaysHowTheReplayWent) {
  TempDir dir;
  const fs::path good = RecordScriptedSession(dir.path());
  ASSERT_FALSE(good.empty());
  struct Case {
    fs::path file;
    int exitCode;
    const char* prints;
  };
  const Case cases[] = {
      {good, 0, "checksums match"},
      {dir.path() / "none.rec", 2, "no such file"},
  };
  for (const Case& c : cases) {
    const fs::path out = dir.path() / "out.txt";
    // A home of its own: the replay must not make the player's data folder either.
    const fs::path home = dir.path() / "home";
    const std::string command = "HOME=\"" + home.string() +
                                "\" XDG_DATA_HOME= \"" HEELWELL_BINARY "\" --replay \"" +
                                c.file.string() + "\" >\"" + out.string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode)
        << testing::ReadWholeFile(out);
    EXPECT_NE(testing::ReadWholeFile(out).find(c.prints), std::string::npos)
        << testing::ReadWholeFile(out);
    EXPECT_FALSE(fs::exists(home / ".local" / "share" / "heelwell"))
        << "the player's store was made";
  }
}

}  // namespace
}  // namespace heelwell::app
