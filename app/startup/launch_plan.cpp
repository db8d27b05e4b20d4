#include "app/startup/launch_plan.hpp"

#include <algorithm>

#include "engine/content/string_tables.hpp"
#include "game/levelplay/level_list.hpp"

namespace heelwell::app {
namespace {

RunKind KindOf(const AppOptions& o) {
  if (o.help) return RunKind::kHelp;
  if (o.version) return RunKind::kVersion;
  if (o.checkContent) return RunKind::kCheckContent;
  if (!o.replay.empty()) return RunKind::kReplay;
  // Headless without a number of frames to run, the game shows itself playing.
  if (o.autoplay || (o.headless && !o.frames)) return RunKind::kAutoplay;
  return RunKind::kGame;
}

// Why --lang cannot be had: the content has no texts in that language. Empty when it can.
std::string LanguageRefusal(const AppOptions& options) {
  if (options.language.empty()) return {};
  engine::StringTables strings;
  strings.Load(ContentDir(options), nullptr);
  if (strings.empty() || !strings.Match(options.language).empty()) return {};
  std::string known;
  for (const auto& l : strings.languages()) known += (known.empty() ? "" : ", ") + l.code;
  return "option --lang: the game has no texts in '" + options.language + "' (it has " + known +
         ")";
}

}  // namespace

// Read twice when it names a --level: first to find the content folder, then with that content's
// last level as --level's bound, so a refused level reads as any other bad number and the reading
// stops at the same option. The content is read for the usage too (help, or a refusal).
ParseResult ParseAgainstContent(const std::vector<std::string>& args,
                                std::optional<int>* lastLevel) {
  ParseResult first = ParseCommandLine(args);
  const bool namesLevel = std::find(args.begin(), args.end(), "--level") != args.end();
  if (!namesLevel && first.error.empty() && !first.options.help) return first;
  const game::LevelCount levels = game::ReadLevelCount(ContentDir(first.options));
  // Content without a readable level list cannot run; its check says why.
  if (!levels.known() || levels.count == 0) return first;
  if (lastLevel) *lastLevel = levels.count - 1;
  return namesLevel ? ParseCommandLine(args, levels.count - 1) : first;
}

LaunchPlan PlanLaunch(const std::vector<std::string>& args) {
  LaunchPlan plan;
  const ParseResult parsed = ParseAgainstContent(args, &plan.lastLevel);
  plan.options = parsed.options;
  const std::string refusal = parsed.error.empty() ? LanguageRefusal(parsed.options) : parsed.error;
  if (!refusal.empty()) {
    plan.kind = RunKind::kRefused;
    plan.refusal = refusal;
    return plan;
  }
  plan.kind = KindOf(parsed.options);
  if (plan.kind == RunKind::kAutoplay) {
    plan.noDisplay = !parsed.options.autoplay;
    plan.options = AutoplayGameOptions(parsed.options);
  }
  return plan;
}

LaunchPlan AutoplayInstead(const LaunchPlan& game) {
  LaunchPlan plan = game;
  plan.kind = RunKind::kAutoplay;
  plan.noDisplay = true;
  plan.options = AutoplayGameOptions(game.options);
  return plan;
}

AppOptions AutoplayGameOptions(const AppOptions& options) {
  AppOptions o = options;
  o.headless = true;
  o.autoplay = true;
  if (o.dataDir.empty()) o.dataDir = DefaultDataDir() / "autoplay";
  // Nobody watches the ads: they offer their close at once and close themselves.
  if (o.ads.find("close=") == std::string::npos) o.ads += o.ads.empty() ? "close=0" : ",close=0";
  return o;
}

}  // namespace heelwell::app
