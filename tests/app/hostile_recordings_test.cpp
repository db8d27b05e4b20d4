// Recordings that a stranger sends, every one with valid checksums (anyone can re-hash an edit):
// `heelwell --replay` ends each of them with exit 0, 1 or 2 as it says, writes nothing outside
// its own data folder (which it removes), and stays within 512 MB of memory whatever the file
// asks for. A recording cut off by a kill replays to its last digest; the temporary folder's
// faults are one line; the folders of killed replays are removed by the next one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "app/recording/session_recording.hpp"
#include "engine/store/folder_lock.hpp"
#include "engine/util/log.hpp"
#include "support/headless_game.hpp"
#include "support/recording_text.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;
using engine::Str;

// AddressSanitizer keeps freed memory in quarantine and adds shadow memory: a build with it
// needs about three times what the game itself needs.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kSanitizerMemoryFactor = 3;
#else
constexpr long kSanitizerMemoryFactor = 1;
#endif
constexpr long kMemoryBoundKb = 512 * 1024 * kSanitizerMemoryFactor;

struct ReplayRun {
  int exitCode = -1;
  std::string output;
  long maxResidentKb = 0;
};

// `heelwell <args>` with TMPDIR set, its peak memory measured.
ReplayRun Heelwell(const std::string& args, const fs::path& tmp, const fs::path& workingDir) {
  const fs::path out = workingDir / "output.txt";
  const std::string command =
      Str("cd \"", workingDir.string(), "\" && TMPDIR=\"", tmp.string(), "\" exec \"",
          HEELWELL_BINARY, "\" ", args, " >\"", out.string(), "\" 2>&1");
  ReplayRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxResidentKb = usage.ru_maxrss;
  }
  run.output = testing::ReadWholeFile(out);
  fs::remove(out);
  return run;
}

// A headless session of 900 frames: the splash, its content check and the cross-promotion's
// answers, with a digest every 60 frames.
const SessionRecording& GoodRecording() {
  static const SessionRecording recording = [] {
    testing::ScratchDir dir("heelwell-hostile");
    const ReplayRun run = Heelwell("--headless --frames 900 --data-dir data --record good.rec",
                                   dir.path(), dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::string error;
    std::optional<SessionRecording> read = ReadSession(dir.path() / "good.rec", "", &error);
    EXPECT_TRUE(read) << error;
    return read ? std::move(*read) : SessionRecording{};
  }();
  return recording;
}

// The good recording with `edit` made to its frames and digests, written with valid checksums.
// `finish` false leaves it cut off after its frames, as a kill does.
struct Edit {
  std::vector<RecordedFrame> frames;
  std::vector<std::pair<uint64_t, engine::StateDigest>> digests;
  bool finish = true;
};

void Write(const SessionHeader& header, const Edit& edit, const fs::path& to) {
  std::string error;
  std::unique_ptr<SessionWriter> writer = SessionWriter::Create(to, header, &error);
  ASSERT_NE(writer, nullptr) << error;
  size_t next = 0;
  for (const RecordedFrame& frame : edit.frames) {
    writer->AddFrame(frame);
    while (next + 1 < edit.digests.size() && edit.digests[next].first == writer->frames())
      writer->AddCheckpoint(edit.digests[next++].second);
  }
  if (!edit.finish) return;
  const engine::StateDigest last =
      edit.digests.empty() ? engine::StateDigest() : edit.digests.back().second;
  ASSERT_TRUE(writer->Finish(last, &error)) << error;
}

Edit Unchanged() {
  const SessionRecording& good = GoodRecording();
  Edit edit;
  edit.frames = good.frames;
  for (RecordedCheckpoints::Cursor c(good.checkpoints); c.Next();)
    edit.digests.emplace_back(c.frame(), c.digest());
  return edit;
}

// The first recorded answer to a request for `path`.
RecordedHttpAnswer* AnswerFor(Edit& edit, std::string_view path) {
  for (RecordedFrame& frame : edit.frames)
    for (RecordedHttpAnswer& answer : frame.http)
      if (answer.url.ends_with(path)) return &answer;
  ADD_FAILURE() << "no answer for " << path;
  static RecordedHttpAnswer none;
  return &none;
}

struct HostileCase {
  const char* name;
  std::function<void(Edit&)> edit;
  int exitCode;
  const char* says;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileRecordingTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileRecordingTest, EndsAsItSaysWritingNothingWithinItsMemory) {
  const HostileCase& c = GetParam();
  testing::ScratchDir dir("heelwell-hostile");
  const fs::path tmp = dir.path() / "tmp";
  fs::create_directories(tmp);
  Edit edit = Unchanged();
  c.edit(edit);
  Write(GoodRecording().header, edit, dir.path() / "sent.rec");

  const ReplayRun run = Heelwell("--replay sent.rec", tmp, dir.path());
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  if (c.exitCode == 2) {
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  }
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "a recording wrote to the terminal";
  EXPECT_LT(run.maxResidentKb, kMemoryBoundKb);
  EXPECT_TRUE(fs::is_empty(tmp)) << "the replay left something in the temporary folder";
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    files.push_back(entry.path().filename());
  EXPECT_EQ(files, (std::vector<std::string>{"sent.rec", "tmp"})) << "the replay wrote a file";
}

RecordedFrame& Middle(Edit& e) {
  return e.frames[e.frames.size() / 2];
}

INSTANTIATE_TEST_SUITE_P(
    Sent, HostileRecordingTest,
    ::testing::Values(
        HostileCase{"Unchanged", [](Edit&) {}, 0, "replay: 900 frames, 16 checksums match"},
        HostileCase{"AFrameOfInfiniteLength",
                    [](Edit& e) { Middle(e).dt = std::numeric_limits<float>::infinity(); }, 2,
                    "a step length inf is outside what the game uses"},
        HostileCase{"AFrameOfHalfAYear", [](Edit& e) { Middle(e).dt = 1.7e7f; }, 2, "step length"},
        HostileCase{"AFrameOfThreeHours", [](Edit& e) { Middle(e).dt = 1e4f; }, 2, "step length"},
        HostileCase{"AFrameOfNoNumber", [](Edit& e) { Middle(e).dt = std::nanf(""); }, 2,
                    "step length"},
        HostileCase{"AFrameOfNegativeLength", [](Edit& e) { Middle(e).dt = -0.01f; }, 2,
                    "step length"},
        HostileCase{"APointerAtNoNumber",
                    [](Edit& e) {
                      Middle(e).pointer = PointerSample{std::nanf(""), 10, true};
                    },
                    2, "pointer position"},
        HostileCase{"APointerAFewLightYearsAway",
                    [](Edit& e) {
                      Middle(e).pointer = PointerSample{10, -3e38f, true};
                    },
                    2, "pointer position"},
        HostileCase{"TwoHundredEventsInAFrame",
                    [](Edit& e) { Middle(e).keys.assign(200, "key Escape"); }, 2,
                    "more than 64 events in a frame"},
        HostileCase{"AnEventOfAMegabyte",
                    [](Edit& e) { Middle(e).keys = {std::string(1 << 20, 'k')}; }, 2,
                    "an event of 1048576 bytes"},
        HostileCase{"F12InEveryFrame",
                    [](Edit& e) {
                      for (RecordedFrame& f : e.frames) f.keys.push_back("key F12");
                    },
                    0, "checksums match"},
        HostileCase{"AWindowOfABillionPixelsASide",
                    [](Edit& e) { e.frames[0].keys[0] = "size 1000000000 1000000000"; }, 0,
                    "checksums match"},
        HostileCase{"APictureBodyOf30MB",
                    [](Edit& e) { AnswerFor(e, "_5")->body.assign(30 << 20, 'x'); }, 2,
                    "an HTTP body of 31457280 bytes"},
        HostileCase{"ACatalogueOverItsCap",
                    [](Edit& e) { AnswerFor(e, "catalogue.txt")->body.append(100000, '\n'); }, 1,
                    "over the cap of 65536 bytes"},
        HostileCase{"AHundredAnswersInAFrame",
                    [](Edit& e) {
                      Middle(e).http.assign(100, RecordedHttpAnswer{1, "http://x/", true, 200});
                    },
                    2, "more than 64 HTTP answers in a frame"},
        HostileCase{"AnAnswerToNoRequest",
                    [](Edit& e) {
                      Middle(e).http.push_back({999, "http://x/", true, 200, "body", ""});
                    },
                    1, "which the replay has not asked for"},
        HostileCase{"ADigestOfAMillionEntries",
                    [](Edit& e) {
                      engine::StateDigest& d = e.digests[3].second;
                      for (int i = 0; i < 1000000; ++i) d.Add(Str("Foot/Dirt[", i, "]:active"), i);
                    },
                    2, "a state digest larger than the game's"},
        HostileCase{"ADigestKeyThatTalksToTheTerminal",
                    [](Edit& e) { e.digests[0].second.Add("Foot\n\x1b[2J:active", 1); }, 1,
                    "object Foot\\x0a\\x1b[2J, active flag (only in the first)"},
        HostileCase{"NoFrames",
                    [](Edit& e) {
                      e.frames.clear();
                      e.digests = {{0, e.digests.front().second}};
                    },
                    2, "a recording of no frames checks nothing"},
        HostileCase{"CutOffBeforeItsFirstDigest",
                    [](Edit& e) {
                      e.frames.resize(50);
                      e.digests.clear();
                      e.finish = false;
                    },
                    2, "checks nothing"},
        HostileCase{"CutOffByAKill",
                    [](Edit& e) {
                      e.frames.resize(500);
                      e.finish = false;
                    },
                    0, "replay: cut off after 500 frames; 8 checksums match up to frame 480"},
        HostileCase{"CutOffAndChanged",
                    [](Edit& e) {
                      e.frames.resize(500);
                      e.frames[100].dt = 0.05f;
                      e.finish = false;
                    },
                    1, "frame 120: the state differs from the recording"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// Whatever a recording could say, the game itself takes any frame length in one frame: no loop
// runs in proportion to it and no buffer grows with it (the sound of a headless game included).
TEST(HostileRecording, TheGameTakesAnyFrameLengthInOneFrame) {
  testing::HeadlessGame game;
  ASSERT_TRUE(game.made()) << game.error();
  game.Play(3);
  for (const float dt : {1e4f, 1.7e7f, 3e38f, std::numeric_limits<float>::infinity()}) {
    game->Frame(false, dt);
    game.Play(0.5);
  }
  EXPECT_GT(game->framesRun(), 200u);
}

TEST(HostileRecording, AFileOfHundredsOfMegabytesIsReadAsItStreams) {
  testing::ScratchDir dir("heelwell-hostile");
  const fs::path tmp = dir.path() / "tmp";
  fs::create_directories(tmp);
  // 40,000 frames of 64 events each (about 180 MB as read, far less compressed), then one changed
  // byte near the end: the whole file is read before any frame is played, one record at a time.
  // Made by a child process, so that this one stays small: a process started from it would
  // count its memory as its own until it runs the game.
  const fs::path file = dir.path() / "big.rec";
  GoodRecording();
  const pid_t maker = fork();
  if (maker == 0) {
    Edit edit = Unchanged();
    RecordedFrame busy = edit.frames.back();
    busy.keys.assign(64, std::string(60, 'e'));
    edit.frames.insert(edit.frames.end(), 40000, busy);
    Write(GoodRecording().header, edit, file);
    _exit(0);
  }
  ASSERT_GT(maker, 0);
  int made = -1;
  waitpid(maker, &made, 0);
  ASSERT_EQ(made, 0);
  {
    std::FILE* f = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, -300, SEEK_END);
    const int c = std::fgetc(f);
    std::fseek(f, -300, SEEK_END);
    std::fputc(c ^ 1, f);
    std::fclose(f);
  }
  const ReplayRun run = Heelwell("--replay big.rec", tmp, dir.path());
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find("damaged"), std::string::npos) << run.output;
  EXPECT_LT(run.maxResidentKb, 256 * 1024 * kSanitizerMemoryFactor) << "far less than the file";
}

TEST(HostileRecording, AReplayWithoutAUsableTemporaryFolderSaysSoInOneLine) {
  testing::ScratchDir dir("heelwell-hostile");
  Write(GoodRecording().header, Unchanged(), dir.path() / "sent.rec");
  testing::WriteWholeFile(dir.path() / "a-file", "");
  const fs::path cases[] = {dir.path() / "missing", dir.path() / "a-file", "/proc"};
  for (const fs::path& tmp : cases) {
    const ReplayRun run = Heelwell("--replay sent.rec", tmp, dir.path());
    EXPECT_EQ(run.exitCode, 2) << tmp << ": " << run.output;
    EXPECT_NE(run.output.find("set TMPDIR to a folder it may write in"), std::string::npos)
        << tmp << ": " << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  }
}

TEST(HostileRecording, TheFoldersOfKilledReplaysAreRemovedByTheNextAndThoseInUseKept) {
  testing::ScratchDir dir("heelwell-hostile");
  const fs::path tmp = dir.path() / "tmp";
  Write(GoodRecording().header, Unchanged(), dir.path() / "sent.rec");
  // Left by a killed replay (its lock free), and one held by a replay still running.
  const fs::path killed = tmp / "heelwell-replay-123-4-5", running = tmp / "heelwell-replay-6-7-8";
  testing::WriteWholeFile(killed / engine::FolderLock::kFileName, "123");
  testing::WriteWholeFile(killed / "data" / "settings.db", "left behind");
  engine::FolderLock::Attempt held = engine::FolderLock::Take(running);
  ASSERT_EQ(held.outcome, engine::FolderLock::Outcome::kHeld);
  const fs::path other = tmp / "someone-elses";
  fs::create_directories(other);

  const ReplayRun run = Heelwell("--replay sent.rec", tmp, dir.path());
  held.lock.reset();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(other));
}

TEST(HostileRecording, ASessionKilledWithSigkillReplaysToItsLastDigest) {
  testing::ScratchDir dir("heelwell-hostile");
  const fs::path file = dir.path() / "killed.rec";
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const std::string data = (dir.path() / "data").string();
    execl(HEELWELL_BINARY, HEELWELL_BINARY, "--autoplay", "--data-dir", data.c_str(), "--record",
          file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  // Killed once its tenth digest is on disk, wherever it is then.
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (testing::RecordingText(file).find("\nc 600 ") != std::string::npos) break;
    ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the autoplay ended before it was killed";
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  const ReplayRun run = Heelwell("--replay killed.rec", dir.path(), dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  unsigned long long frames = 0, checksums = 0, upTo = 0;
  const size_t at = run.output.find("replay: cut off after ");
  ASSERT_NE(at, std::string::npos) << run.output;
  ASSERT_EQ(std::sscanf(run.output.c_str() + at,
                        "replay: cut off after %llu frames; %llu checksums match up to frame %llu",
                        &frames, &checksums, &upTo),
            3)
      << run.output;
  EXPECT_GE(upTo, 600u);
  EXPECT_EQ(upTo % 60, 0u);
  EXPECT_EQ(checksums, upTo / 60);
  EXPECT_GE(frames, upTo);
}

}  // namespace
}  // namespace heelwell::app
