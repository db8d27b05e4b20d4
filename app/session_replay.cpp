#include "app/session_replay.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "app/command_line.hpp"
#include "app/game_runtime.hpp"
#include "app/recording/session_recording.hpp"
#include "engine/core/world.hpp"
#include "engine/replay/state_digest.hpp"
#include "engine/store/sqlite_store.hpp"
#include "engine/util/log.hpp"
#include "services/consent/simulated_consent_facility.hpp"

namespace heelwell::app {

using engine::Str;

namespace {

namespace fs = std::filesystem;

// The replay's own data folder, removed when the replay ends.
class ScratchDataDir {
 public:
  ScratchDataDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / Str("heelwell-replay-", rd(), "-", rd());
    fs::create_directories(path_);
  }
  ~ScratchDataDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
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

}  // namespace

ReplayReport ReplaySession(const AppOptions& options) {
  std::string error;
  const std::optional<SessionRecording> recording =
      ReadSession(options.replay, HEELWELL_VERSION, &error);
  if (!recording) return Unusable(error);
  const SessionHeader& header = recording->header;
  if (header.contentFingerprint != ContentFingerprint(ContentDir(options)))
    return Unusable(Str(options.replay.string(), ": recorded with other content than this game's (",
                        ContentDir(options).string(), ")"));

  AppOptions game;
  game.contentDir = options.contentDir;
  game.headless = true;
  ReplaySetup setup;
  setup.frames = &recording->frames;
  if (!ApplyRecordedOptions(header, &game, &setup, &error))
    return Unusable(Str(options.replay.string(), ": ", error));
  ScratchDataDir dir;
  game.dataDir = dir.path();
  if (!PrepareDataDir(header, dir.path(), &error)) return Unusable(error);
  std::unique_ptr<GameRuntime> runtime = GameRuntime::Create(game, &error, &setup);
  if (!runtime) return Unusable(error);

  ReplayReport report;
  report.outcome = ReplayReport::Outcome::kDiverged;
  engine::World& world = runtime->world();
  RecordedCheckpoints::Cursor checkpoint(recording->checkpoints);
  bool more = checkpoint.Next();
  engine::StateDigest digest;
  for (const RecordedFrame& frame : recording->frames) {
    const uint64_t number = report.frames + 1;
    for (const std::string& event : frame.keys) runtime->ApplyEvent(event);
    if (frame.pointer) {
      world.pointer().screenPosition = {frame.pointer->x, frame.pointer->y};
      world.pointer().down = frame.pointer->down;
    }
    const bool goesOn = runtime->Frame(false, frame.dt);
    report.frames = number;
    if (std::optional<std::string> divergence = runtime->ReplayDivergence()) {
      report.message = Str("frame ", number, ": ", *divergence);
      return report;
    }
    for (; more && checkpoint.frame() == number; more = checkpoint.Next()) {
      digest.Capture(world);
      if (std::optional<std::string> where = engine::FirstDifference(checkpoint.digest(), digest)) {
        report.message = Str("frame ", number, ": the state differs from the recording: ", *where);
        return report;
      }
      ++report.checksums;
    }
    if (!goesOn && number < recording->frames.size()) {
      report.message = Str("frame ", number, ": the game quit, but the recording goes on to frame ",
                           recording->frames.size());
      return report;
    }
  }
  report.outcome = ReplayReport::Outcome::kMatched;
  return report;
}

int RunReplay(const AppOptions& options) {
  const ReplayReport report = ReplaySession(options);
  switch (report.outcome) {
    case ReplayReport::Outcome::kMatched:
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
