#pragma once
// The heelwell command line.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace heelwell::app {

struct AppOptions {
  bool help = false;
  bool version = false;
  bool checkContent = false;
  bool headless = false;
  std::optional<int> frames;  // run this many fixed steps, then exit 0
  std::optional<uint64_t> seed;
  std::filesystem::path dataDir;  // empty: the user's data folder
  std::filesystem::path contentDir;
  std::filesystem::path screenshot;     // after the last frame of --frames
  std::filesystem::path screenshotDir;  // with --screenshot-every N
  int screenshotEvery = 0;
  bool autoplay = false;
  std::optional<int> level;   // autoplay one level (checked against the content's levels)
  std::string ads;            // simulated ad network options
  std::string consentRegion;  // eea | other
  bool crosspromoDemo = false;
  bool fullscreen = false;
  std::string
      language;  // --lang: the texts in this language this run (else the chosen or the system's)
  bool mute = false;             // no sound out this run; the stored sound setting stays as it is
  std::filesystem::path record;  // write the session here
  bool noRecord = false;         // a window's game keeps no flight recording this run
  std::filesystem::path replay;  // play this recorded session
  // Not on the command line: how long the simulated consent facility takes to answer, for tests
  // that have its form come up at a chosen moment (the facility's own default otherwise).
  std::optional<std::chrono::milliseconds> consentLatency;
};

struct ParseResult {
  AppOptions options;
  std::string error;  // one line naming the bad flag; empty when parsing succeeded
};

// The highest --level a command line may name when the content's levels are not known.
inline constexpr int kMaxLevelNumber = 100000000;

// `lastLevel`: the highest --level the content has (the launch plan reads it from the content's
// level list); without it any level number from 0 is taken.
ParseResult ParseCommandLine(const std::vector<std::string>& args,
                             std::optional<int> lastLevel = std::nullopt);
// The options, with --level's range when the content's last level is known.
std::string Usage(std::optional<int> lastLevel = std::nullopt);
// The content folder the options name, else the one HEELWELL_CONTENT_DIR names, else the one
// beside the game (BuiltInContentDir).
std::filesystem::path ContentDir(const AppOptions& options);
// Where the user's data folder can come from, in order.
struct DataDirSources {
  const char* xdgDataHome = nullptr;  // $XDG_DATA_HOME
  const char* home = nullptr;         // $HOME
  std::string accountHome;            // the account's home in the password database
  std::filesystem::path workingDir;   // the folder the game was started in
};
// $XDG_DATA_HOME/heelwell, else <home>/.local/share/heelwell with the home from $HOME or, without
// it, the account's; only without any home ./heelwell-data. `note` says where the data goes when
// neither variable named the place, and is empty otherwise.
std::filesystem::path DataDirFrom(const DataDirSources& from, std::string* note);
// The user's data folder as DataDirFrom finds it for this process; a fallback is logged as a
// warning that names the folder.
std::filesystem::path DefaultDataDir();

}  // namespace heelwell::app
