#include "app/command_line.hpp"

#include <charconv>
#include <cstdlib>

#include "engine/util/number_text.hpp"

namespace heelwell::app {
namespace {

template <class T>
bool ParseNumber(const std::string& text, T* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = engine::FromChars(text.data(), end, *out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::string Usage() {
  return "usage: heelwell [options]\n"
         "  --help                  show this help and exit\n"
         "  --version               show the version and exit\n"
         "  --check-content         load and check all content, list every error, exit non-zero on any\n"
         "  --data-dir DIR          where the settings store and logs live (default: ~/.local/share/heelwell)\n"
         "  --content-dir DIR       the content folder (default: the one built with the game)\n"
         "  --headless              no window, even when a display exists\n"
         "  --frames N              run N fixed steps, then exit 0\n"
         "  --seed N                seed of the game's random source (runs are reproducible)\n"
         "  --screenshot PATH       write a PNG of the last frame of --frames\n"
         "  --screenshot-dir DIR    with --screenshot-every N: write a PNG every N frames\n"
         "  --screenshot-every N\n"
         "  --autoplay              play through the levels by itself (see --level)\n"
         "  --level N               autoplay level N only (0-9)\n"
         "  --ads OPTIONS           simulated ad network, e.g. fill=0.5,latency=1,adapters=ready\n"
         "  --consent eea|other     simulated consent region\n"
         "  --crosspromo-demo       serve the demo cross-promotion catalogue on a loopback port\n"
         "  --record PATH           write this session (input, frame times, state checks) to PATH\n"
         "  --replay PATH           play a recorded session headless and check it plays the same\n";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult r;
  AppOptions& o = r.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        r.error = "option " + a + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    auto number = [&](auto* out, long long min, long long max) {
      std::string text;
      if (!value(&text)) return false;
      long long n = 0;
      if (!ParseNumber(text, &n) || n < min || n > max) {
        r.error = "option " + a + " needs a whole number from " + std::to_string(min) + " to " +
                  std::to_string(max) + ", not '" + text + "'";
        return false;
      }
      *out = static_cast<std::remove_reference_t<decltype(**&out)>>(n);
      return true;
    };
    std::string text;
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--version") o.version = true;
    else if (a == "--check-content") o.checkContent = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--autoplay") o.autoplay = true;
    else if (a == "--crosspromo-demo") o.crosspromoDemo = true;
    else if (a == "--data-dir") {
      if (!value(&text)) break;
      o.dataDir = text;
    } else if (a == "--content-dir") {
      if (!value(&text)) break;
      o.contentDir = text;
    } else if (a == "--screenshot") {
      if (!value(&text)) break;
      o.screenshot = text;
    } else if (a == "--screenshot-dir") {
      if (!value(&text)) break;
      o.screenshotDir = text;
    } else if (a == "--record") {
      if (!value(&text)) break;
      o.record = text;
    } else if (a == "--replay") {
      if (!value(&text)) break;
      o.replay = text;
    } else if (a == "--ads") {
      if (!value(&text)) break;
      o.ads = text;
    } else if (a == "--consent") {
      if (!value(&text)) break;
      if (text != "eea" && text != "other") {
        r.error = "option --consent takes eea or other, not '" + text + "'";
        break;
      }
      o.consentRegion = text;
    } else if (a == "--frames") {
      int n = 0;
      if (!number(&n, 0, 100000000)) break;
      o.frames = n;
    } else if (a == "--seed") {
      long long n = 0;
      if (!number(&n, 0, 9007199254740991LL)) break;
      o.seed = static_cast<uint64_t>(n);
    } else if (a == "--screenshot-every") {
      if (!number(&o.screenshotEvery, 1, 100000000)) break;
    } else if (a == "--level") {
      int n = 0;
      if (!number(&n, 0, 9)) break;
      o.level = n;
    } else {
      r.error = "unknown option: " + a;
      break;
    }
  }
  if (r.error.empty() && o.screenshotEvery > 0 && o.screenshotDir.empty())
    r.error = "option --screenshot-every needs --screenshot-dir";
  if (r.error.empty() && !o.replay.empty() && !o.record.empty())
    r.error = "options --record and --replay cannot be used together";
  return r;
}

std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "heelwell";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "heelwell";
  return std::filesystem::current_path() / "heelwell-data";
}

}  // namespace heelwell::app
