#include "app/session_replay.hpp"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "app/command_line.hpp"
#include "app/game_runtime.hpp"
#include "app/recording/session_recording.hpp"
#include "engine/core/world.hpp"
#include "engine/replay/state_digest.hpp"
#include "engine/store/folder_lock.hpp"
#include "engine/store/sqlite_store.hpp"
#include "engine/util/log.hpp"
#include "services/consent/simulated_consent_facility.hpp"

namespace heelwell::app {

using engine::Str;

namespace {

namespace fs = std::filesystem;

constexpr char kScratchPrefix[] = "heelwell-replay-";

// The folders of replays that were killed, in the temporary folder: one whose lock can be taken
// belongs to no running replay (a replay holds its folder's lock as long as it runs). One without
// a lock file yet may be a replay's that is just starting, unless it is an hour old.
void RemoveStaleScratchFolders(const fs::path& tmp) {
  std::error_code ec;
  for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path dir = it->path();
    if (!dir.filename().string().starts_with(kScratchPrefix) || !it->is_directory(ec)) continue;
    if (!fs::exists(dir / engine::FolderLock::kFileName, ec)) {
      const auto age = fs::file_time_type::clock::now() - fs::last_write_time(dir, ec);
      if (ec || age < std::chrono::hours(1)) continue;
    }
    const engine::FolderLock::Attempt attempt = engine::FolderLock::Take(dir);
    if (attempt.outcome == engine::FolderLock::Outcome::kHeld) fs::remove_all(dir, ec);
  }
}

// The replay's own folder, locked while the replay runs and removed when it ends (and by the next
// replay, when this one is killed); the game's data folder is inside it.
class ScratchDataDir {
 public:
  // Null with one line when the temporary folder cannot hold it.
  static std::unique_ptr<ScratchDataDir> Make(std::string* error) {
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    if (ec) {
      *error = Str("the replay finds no temporary folder for its data (", ec.message(),
                   "); set TMPDIR to a folder it may write in");
      return nullptr;
    }
    RemoveStaleScratchFolders(tmp);
    std::random_device rd;
    const fs::path path = tmp / Str(kScratchPrefix, ::getpid(), "-", rd(), "-", rd());
    if (!fs::create_directory(path, ec) || ec) {
      *error = Str("the replay cannot make its data folder in ", tmp.string(), " (",
                   ec ? ec.message() : "it exists", "); set TMPDIR to a folder it may write in");
      return nullptr;
    }
    std::unique_ptr<ScratchDataDir> made(new ScratchDataDir(path));
    engine::FolderLock::Attempt attempt = engine::FolderLock::Take(path);
    made->lock_ = std::move(attempt.lock);
    if (!made->lock_ || !fs::create_directory(made->dataDir(), ec)) {
      *error = Str("the replay cannot hold its data folder ", path.string(),
                   "; set TMPDIR to a folder it may write in");
      return nullptr;
    }
    return made;
  }
  ~ScratchDataDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDataDir(const ScratchDataDir&) = delete;
  ScratchDataDir& operator=(const ScratchDataDir&) = delete;
  fs::path dataDir() const { return path_ / "data"; }

 private:
  explicit ScratchDataDir(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
  std::unique_ptr<engine::FolderLock> lock_;
};

ReplayReport Unusable(std::string message) {
  ReplayReport report;
  report.outcome = ReplayReport::Outcome::kUnusable;
  report.message = std::move(message);
  return report;
}

// The game options the recording's header names; false with `error` for one it does not know.
bool ApplyRecordedOptions(const SessionHeader& header, AppOptions* options, ReplaySetup* setup,
                          std::string* error) {
  const std::vector<std::string>& list = header.options;
  for (size_t i = 0; i < list.size(); i += 2) {
    if (i + 1 >= list.size()) {
      *error = Str("the recorded option ", list[i], " has no value");
      return false;
    }
    const std::string& name = list[i];
    const std::string& value = list[i + 1];
    if (name == "--ads") {
      options->ads = value;
    } else if (name == "--consent") {
      options->consentRegion = value;
    } else if (name == "--lang") {
      options->language = value;
    } else if (name == kRecordedCatalogueOption) {
      setup->catalogueBase = value;
    } else {
      *error = Str("the recording names an option this game does not know: ", name);
      return false;
    }
  }
  options->seed = header.seed;
  return true;
}

// The data folder as the recorded session found it: its store values and its consent answer.
bool PrepareDataDir(const SessionHeader& header, const fs::path& dir, std::string* error) {
  {
    std::unique_ptr<engine::SqliteStore> store = engine::SqliteStore::Open(dir / "settings.db");
    if (!store) {
      *error = "the replay's own settings store could not be made";
      return false;
    }
    for (const engine::StoreEntry& entry : header.store) {
      if (!engine::RestoreEntry(*store, entry)) {
        *error = Str("the recorded store value ", entry.key, " is not a value of its kind");
        return false;
      }
    }
    store->Save();
  }
  if (header.consent) {
    std::ofstream out(dir / services::SimulatedConsentFacility::kFileName, std::ios::binary);
    out << *header.consent;
    if (!out) {
      *error = "the replay's consent file could not be written";
      return false;
    }
  }
  return true;
}

// What a first pass over the whole recording found: it is sound up to `frames` frames, complete
// or cut off there, and its last digest is of the state after `checkedUpTo` frames.
struct RecordingExtent {
  uint64_t frames = 0;
  bool complete = false;
  std::optional<uint64_t> checkedUpTo;
};

// Reads the recording through once, checking every record, so that no frame is played of one
// that is damaged or checks nothing. A cut is no fault: the frames up to the last digest count.
std::optional<RecordingExtent> Survey(const AppOptions& options, std::string* error) {
  std::unique_ptr<SessionStream> stream =
      SessionStream::Open(options.replay, HEELWELL_VERSION, error);
  if (!stream) return std::nullopt;
  const std::string file = options.replay.string();
  if (stream->header().contentFingerprint != ContentFingerprint(ContentDir(options))) {
    *error = Str(file, ": recorded with other content than this game's (",
                 ContentDir(options).string(), ")");
    return std::nullopt;
  }
  RecordingExtent extent;
  for (;;) {
    const SessionStream::Item item = stream->Next();
    if (item == SessionStream::Item::kCheckpoint) {
      extent.checkedUpTo = stream->checkpointFrame();
    } else if (item == SessionStream::Item::kBad) {
      *error = Str(file, ": ", stream->problem());
      return std::nullopt;
    } else if (item == SessionStream::Item::kEnd || item == SessionStream::Item::kCut) {
      extent.frames = stream->frames();
      extent.complete = item == SessionStream::Item::kEnd;
      break;
    }
  }
  if (!extent.checkedUpTo || *extent.checkedUpTo == 0) {
    *error = extent.complete
                 ? Str(file, ": a recording of no frames checks nothing")
                 : Str(file, ": ", stream->problem(),
                       "; it holds no state digest after its start, so it checks nothing");
    return std::nullopt;
  }
  return extent;
}

// NOLINTNEXTLINE(readability-function-size): the replay's steps in order, each short
ReplayReport Play(const AppOptions& options) {
  std::string error;
  const std::optional<RecordingExtent> extent = Survey(options, &error);
  if (!extent) return Unusable(error);
  std::unique_ptr<SessionStream> stream =
      SessionStream::Open(options.replay, HEELWELL_VERSION, &error);
  if (!stream) return Unusable(error);
  const SessionHeader& header = stream->header();

  AppOptions game;
  game.contentDir = options.contentDir;
  game.headless = true;
  game.replay = options.replay;
  ReplaySetup setup;
  const RecordedFrame* current = nullptr;
  setup.currentFrame = [&current] { return current; };
  if (!ApplyRecordedOptions(header, &game, &setup, &error))
    return Unusable(Str(options.replay.string(), ": ", error));
  std::unique_ptr<ScratchDataDir> dir = ScratchDataDir::Make(&error);
  if (!dir) return Unusable(error);
  game.dataDir = dir->dataDir();
  if (!PrepareDataDir(header, game.dataDir, &error)) return Unusable(error);
  std::unique_ptr<GameRuntime> runtime = GameRuntime::Create(game, &error, &setup);
  if (!runtime) return Unusable(error);

  ReplayReport report;
  report.outcome = ReplayReport::Outcome::kDiverged;
  if (!extent->complete) report.cutAfter = extent->frames;
  engine::World& world = runtime->world();
  engine::StateDigest digest;
  bool goesOn = true;
  // Up to the last digest: frames after it (of a recording cut off) are checked by nothing.
  for (;;) {
    const SessionStream::Item item = stream->Next();
    if (item == SessionStream::Item::kFrame) {
      const RecordedFrame& frame = stream->frame();
      const uint64_t number = report.frames + 1;
      if (!goesOn) {
        report.message =
            Str("frame ", report.frames, ": the game quit, but the recording goes on to frame ",
                extent->frames);
        return report;
      }
      for (const std::string& event : frame.keys) runtime->ApplyEvent(event);
      if (frame.pointer) {
        world.pointer().screenPosition = {frame.pointer->x, frame.pointer->y};
        world.pointer().down = frame.pointer->down;
      }
      current = &frame;
      goesOn = runtime->Frame(false, frame.dt);
      current = nullptr;
      report.frames = number;
      if (std::optional<std::string> divergence = runtime->ReplayDivergence()) {
        report.message = Str("frame ", number, ": ", *divergence);
        return report;
      }
    } else if (item == SessionStream::Item::kCheckpoint) {
      digest.Capture(world);
      if (std::optional<std::string> where = engine::FirstDifference(stream->digest(), digest)) {
        report.message =
            Str("frame ", report.frames, ": the state differs from the recording: ", *where);
        return report;
      }
      ++report.checksums;
      report.checkedUpTo = report.frames;
      if (report.frames == *extent->checkedUpTo && !extent->complete) break;
    } else if (item == SessionStream::Item::kEnd) {
      break;
    } else {
      // The first pass read the same bytes: the file changed while it was replayed.
      return Unusable(Str(options.replay.string(), ": ", stream->problem()));
    }
  }
  report.outcome = ReplayReport::Outcome::kMatched;
  return report;
}

// A message names what the recording holds (keys, addresses, versions), which may be any bytes:
// control characters are written as \xNN, so a message stays one line and says nothing to the
// terminal.
std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

ReplayReport ReplaySession(const AppOptions& options) {
  ReplayReport report = Play(options);
  report.message = Printable(report.message);
  return report;
}

int RunReplay(const AppOptions& options) {
  const ReplayReport report = ReplaySession(options);
  switch (report.outcome) {
    case ReplayReport::Outcome::kMatched:
      if (report.cutAfter)
        std::printf("replay: cut off after %llu frames; %llu checksums match up to frame %llu\n",
                    static_cast<unsigned long long>(*report.cutAfter),
                    static_cast<unsigned long long>(report.checksums),
                    static_cast<unsigned long long>(report.checkedUpTo));
      else
        std::printf("replay: %llu frames, %llu checksums match\n",
                    static_cast<unsigned long long>(report.frames),
                    static_cast<unsigned long long>(report.checksums));
      return 0;
    case ReplayReport::Outcome::kDiverged:
      std::printf("replay: %s\n", report.message.c_str());
      return 1;
    case ReplayReport::Outcome::kUnusable:
      break;
  }
  std::fprintf(stderr, "heelwell: %s\n", report.message.c_str());
  return 2;
}

}  // namespace heelwell::app
