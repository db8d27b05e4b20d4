/*
 * Turns the argument strings into AppOptions and settles which folders hold the content and the
 * user's data. The parser walks the arguments once: tables map switches, paths and texts to the
 * fields they set, numbers have a branch each, and the first error ends the walk. Rules about
 * options used together are checked only after a walk without errors, so the order of the
 * arguments does not matter to them. For the data folder, DefaultDataDir gathers the possible
 * places from the process and DataDirFrom picks one without reading the environment itself.
 */
#include "app/command_line.hpp"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "app/content_location.hpp"
#include "engine/util/log.hpp"
#include "engine/util/number_text.hpp"
#include "services/ads/simulation_config.hpp"

namespace heelwell::app {
namespace {

// The whole text has to be the number: "12x" stops at the x, short of the end, and is refused.
template <class T>
bool ParseNumber(const std::string& text, T* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = engine::FromChars(text.data(), end, *out);
  return ec == std::errc() && ptr == end;
}

// Options that would be silently ignored in the mode the others choose.
std::string CombinationError(const AppOptions& o) {
  // The first rule broken gives the message, so later rules can count on the earlier ones; a
  // screenshot interval that gets past this one has a folder.
  if (o.screenshotEvery > 0 && o.screenshotDir.empty())
    return "option --screenshot-every needs --screenshot-dir";
  if (!o.replay.empty() && !o.record.empty())
    return "options --record and --replay cannot be used together";
  // Headless without a number of frames, the game plays itself as --autoplay does.
  const bool playsItself = o.autoplay || (o.headless && !o.frames);
  // Only meaningful when playsItself is true, the one case in which it is read.
  const char* why = o.autoplay ? "with --autoplay" : "with --headless and no --frames";
  if (o.autoplay && o.frames)
    return "option --frames cannot be used with --autoplay, which plays until every level is done";
  if (!o.screenshot.empty() && !o.frames)
    return "option --screenshot needs --frames (it writes the last frame of the run)";
  if (playsItself && o.screenshotEvery > 0)
    return std::string("option --screenshot-every cannot be used ") + why +
           ", which takes one screenshot of every level into --screenshot-dir";
  return {};
}

// Options that switch something on, and options that take a path or a text: the field each sets.
constexpr std::pair<std::string_view, bool AppOptions::*> kSwitches[] = {
    {"--help", &AppOptions::help},
    {"-h", &AppOptions::help},
    {"--version", &AppOptions::version},
    {"--check-content", &AppOptions::checkContent},
    {"--headless", &AppOptions::headless},
    {"--autoplay", &AppOptions::autoplay},
    {"--crosspromo-demo", &AppOptions::crosspromoDemo},
    {"--fullscreen", &AppOptions::fullscreen},
    {"--mute", &AppOptions::mute},
    {"--no-record", &AppOptions::noRecord},
};
// Paths are taken as given, with no check here that they exist. An empty one counts as not given,
// since the fields are tested with empty().
constexpr std::pair<std::string_view, std::filesystem::path AppOptions::*> kPaths[] = {
    {"--data-dir", &AppOptions::dataDir},      {"--content-dir", &AppOptions::contentDir},
    {"--screenshot", &AppOptions::screenshot}, {"--screenshot-dir", &AppOptions::screenshotDir},
    {"--record", &AppOptions::record},         {"--replay", &AppOptions::replay},
};
// An option added here also needs its own rule in TextProblem, where whatever is not --lang or
// --ads is held to the values of --consent.
constexpr std::pair<std::string_view, std::string AppOptions::*> kTexts[] = {
    {"--ads", &AppOptions::ads},
    {"--consent", &AppOptions::consentRegion},
    {"--lang", &AppOptions::language},
};

// The field `option` sets in one of the tables above, or null.
template <class Field, size_t N>
Field AppOptions::*FieldOf(const std::pair<std::string_view, Field AppOptions::*> (&table)[N],
                           const std::string& option) {
  // The field type is part of the table's type, so each table yields pointers to one kind of
  // field. The null returned for an unknown name makes the parser's `if` go on to the next table.
  for (const auto& [name, field] : table) {
    if (name == option) return field;
  }
  return nullptr;
}

// What is wrong with the text given to --ads, --consent or --lang; empty when it is fine.
std::string TextProblem(const std::string& option, const std::string& text) {
  // "es_ES.UTF-8" passes with 11 characters; a slash or a space is outside the set and fails, as
  // does an empty text.
  if (option == "--lang") {
    // A language code as a locale names it ("de", "es_ES.UTF-8"): never a path or a command.
    const bool code = !text.empty() && text.size() <= 32 &&
                      text.find_first_not_of(
                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.@") ==
                          std::string::npos;
    return code ? std::string()
                : "option --lang takes a language code such as de or es_ES, not '" + text + "'";
  }
  // Parsed against a default configuration only to learn the problem; the parsed result is dropped
  // and the option stays a text.
  if (option == "--ads") {
    std::string problem;
    services::ParseSimulationOptions(text, services::SimulationConfig{}, &problem);
    return problem.empty() ? std::string() : "option --ads: " + problem;
  }
  // The comparison is exact, so "EEA" is refused.
  if (text != "eea" && text != "other") {
    return "option --consent takes eea or other, not '" + text + "'";
  }
  return {};
}

}  // namespace

// A last level of 11 shows as "(0-11)"; without one only the lower end is given.
std::string Usage(std::optional<int> lastLevel) {
  const std::string levels = lastLevel ? "(0-" + std::to_string(*lastLevel) + ")" : "(from 0)";
  return "usage: heelwell [options]\n"
         "  --help                  show this help and exit\n"
         "  --version               show the version and exit\n"
         "  --check-content         load and check all content, list every error, exit non-zero on "
         "any\n"
         "  --data-dir DIR          where the settings store and logs live (default: "
         "~/.local/share/heelwell)\n"
         "  --content-dir DIR       the content folder (default: the one beside the game)\n"
         "  --headless              no window, even when a display exists\n"
         "  --frames N              run N fixed steps (N from 1), then exit 0\n"
         "  --seed N                seed of the game's random source (runs are reproducible)\n"
         "  --screenshot PATH       write a PNG of the last frame of --frames\n"
         "  --screenshot-dir DIR    with --screenshot-every N: write a PNG every N frames, named\n"
         "  --screenshot-every N      by its frame number (frame-00060.png)\n"
         "  --autoplay              play through the levels by itself (see --level)\n"
         "  --level N               autoplay level N only " +
         levels +
         "\n"
         "  --ads OPTIONS           simulated ad network, e.g. fill=0.5,latency=1,adapters=ready\n"
         "  --consent eea|other     simulated consent region\n"
         "  --crosspromo-demo       serve the demo cross-promotion catalogue on a loopback port\n"
         "  --record PATH           write this session (input, frame times, state checks) to PATH\n"
         "  --no-record             keep no recording of this session (a window's game records\n"
         "                            its last three into <data dir>/recordings by itself)\n"
         "  --replay PATH           play a recorded session headless and check it plays the same\n"
         "  --fullscreen            start fullscreen\n"
         "  --mute                  no sound this run (the sound setting is kept as it is)\n"
         "  --lang CODE             the game's texts in this language this run: en, de or es\n"
         "                            (default: the one chosen in the settings, else the "
         "system's)\n"
         "keys in the window:\n"
         "  F11, Alt+Enter          fullscreen on and off\n"
         "  Escape                  pause and resume a level; back one screen in the menus\n"
         "  M                       sound off and on\n"
         "  F12                     save a screenshot into <data dir>/screenshots\n";
}

// One branch per option, in the order they are read: longer than most, but flat.
ParseResult ParseCommandLine(const std::vector<std::string>& args, std::optional<int> lastLevel) {
  ParseResult r;
  AppOptions& o = r.options;
  // `value` moves the index on as well, so an option's value is not read as an option. When an
  // option is repeated, the last one wins.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like: "--record --mute" records to a file named
    // --mute and leaves the sound on.
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        r.error = "option " + a + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    // Reads into a long long and checks the range before narrowing, so each caller's limits must
    // fit the type it passes. On failure `out` is left as it was and the error names the range.
    auto number = [&](auto* out, long long min, long long max) {
      std::string text;
      if (!value(&text)) return false;
      long long n = 0;
      if (!ParseNumber(text, &n) || n < min || n > max) {
        r.error = engine::Str("option ", a, " needs a whole number from ", min, " to ", max,
                              ", not '", text, "'");
        return false;
      }
      *out = static_cast<std::remove_reference_t<decltype(**&out)>>(n);
      return true;
    };
    std::string text;
    // A name found in no table falls through to the number options, and from there to the
    // unknown-option error.
    if (auto flag = FieldOf(kSwitches, a)) {
      o.*flag = true;
    } else if (auto path = FieldOf(kPaths, a)) {
      if (!value(&text)) break;
      o.*path = text;
    } else if (auto field = FieldOf(kTexts, a)) {
      if (!value(&text)) break;
      // Overwrites the error with an empty text when the value is fine, and the field is set only
      // then.
      r.error = TextProblem(a, text);
      if (!r.error.empty()) break;
      o.*field = text;
    } else if (a == "--frames") {
      int n = 0;
      if (!number(&n, 1, 100000000)) break;
      o.frames = n;
    } else if (a == "--seed") {
      long long n = 0;
      // The lower limit of 0 matters for the cast below, which would turn a negative seed into a
      // huge one.
      if (!number(&n, 0, 9007199254740991LL)) break;
      o.seed = static_cast<uint64_t>(n);
    } else if (a == "--screenshot-every") {
      if (!number(&o.screenshotEvery, 1, 100000000)) break;
    } else if (a == "--level") {
      int n = 0;
      // With a last level of 11, --level 12 is refused with the range 0 to 11 in the message.
      if (!number(&n, 0, lastLevel.value_or(kMaxLevelNumber))) break;
      o.level = n;
    } else {
      // Bare words end up here too, as no option is positional.
      r.error = "unknown option: " + a;
      break;
    }
  }
  // An error from the walk is kept, as the options are then only partly filled and a combination
  // error could mislead. Callers should look at `error` before using them.
  if (r.error.empty()) r.error = CombinationError(o);
  return r;
}

std::filesystem::path ContentDir(const AppOptions& options) {
  if (!options.contentDir.empty()) return options.contentDir;
  // A content folder chosen for every run of a shell, as the test suites' runs on copies of the
  // content choose theirs.
  const char* chosen = std::getenv("HEELWELL_CONTENT_DIR");
  // A variable that is set but empty counts as not set.
  return chosen && *chosen ? std::filesystem::path(chosen) : BuiltInContentDir();
}

// Empty variables are passed over like missing ones. `note` may be null, and is cleared first so
// that an old text does not survive a call that has nothing to say.
std::filesystem::path DataDirFrom(const DataDirSources& from, std::string* note) {
  if (note) note->clear();
  if (from.xdgDataHome && *from.xdgDataHome)
    return std::filesystem::path(from.xdgDataHome) / "heelwell";
  if (from.home && *from.home)
    return std::filesystem::path(from.home) / ".local" / "share" / "heelwell";
  if (!from.accountHome.empty()) {
    std::filesystem::path dir =
        std::filesystem::path(from.accountHome) / ".local" / "share" / "heelwell";
    if (note)
      *note =
          "HOME is not set: the game's data goes to " + dir.string() + ", in the account's home";
    return dir;
  }
  // The last resort depends on where the game was started, so runs from different folders do not
  // share their data.
  std::filesystem::path dir = from.workingDir / "heelwell-data";
  if (note)
    *note =
        "there is no home folder (HOME is not set and the account has none): the game's data goes "
        "to " +
        dir.string();
  return dir;
}

std::filesystem::path DefaultDataDir() {
  DataDirSources from;
  from.xdgDataHome = std::getenv("XDG_DATA_HOME");
  from.home = std::getenv("HOME");
  // The password database is asked only when neither variable helps. The home is copied into a
  // string because getpwuid returns storage that a later call may overwrite.
  if (!(from.xdgDataHome && *from.xdgDataHome) && !(from.home && *from.home)) {
    // The account's own entry: a service or a cron job may run the game without HOME.
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir)
      from.accountHome = account->pw_dir;
    // With an error code current_path does not throw; on failure the path is empty and the last
    // resort becomes a relative "heelwell-data".
    std::error_code ec;
    from.workingDir = std::filesystem::current_path(ec);
  }
  std::string note;
  std::filesystem::path dir = DataDirFrom(from, &note);
  if (!note.empty()) engine::Log::Warning(note);
  return dir;
}

}  // namespace heelwell::app
