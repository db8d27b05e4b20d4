/*
 * Reads the start-up settings from the content folder and finds the sound recipes, reporting
 * failure through an error text instead of an exception of the JSON parser. LoadAppConfig stops at
 * its first problem, while ConfigProblems gathers those of both configurations for a content
 * check.
 */
#include "app/startup_files.hpp"

#include <nlohmann/json.hpp>

#include "engine/content/content_file.hpp"
#include "engine/util/log.hpp"
#include "game/ads/ad_network_setup.hpp"

namespace heelwell::app {

using engine::Str;

bool LoadAppConfig(const std::filesystem::path& contentRoot, AppConfig* out, std::string* error) {
  const std::string name = (contentRoot / kAppConfigFile).string();
  std::string text;
  // A failed read skips the nesting check, so its reason is still in *error when the path is put
  // before it.
  if (!engine::ReadContentFile(contentRoot, kAppConfigFile, &text, error) ||
      !(*error = engine::JsonNestingProblem(text)).empty()) {
    *error = Str(name, ": ", *error);
    return false;
  }
  // With exceptions off, malformed text gives a discarded value, which the next test catches.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) {
    *error = Str(name, ": not a JSON object");
    return false;
  }
  const auto id = j.find("applicationIdentifier");
  if (id == j.end() || !id->is_string() || id->get<std::string>().empty()) {
    *error = Str(name, ": /applicationIdentifier: expected the application's identifier (a text)");
    return false;
  }
  out->applicationIdentifier = id->get<std::string>();
  const auto platform = j.find("platform");
  // The platform is optional: without the key, out->platform keeps the value the caller had there.
  if (platform == j.end()) return true;
  // A value that is not a string counts as unknown too: 3 gives "unknown platform 3".
  const std::optional<services::Platform> parsed =
      platform->is_string() ? services::ParsePlatform(platform->get<std::string>()) : std::nullopt;
  if (!parsed) {
    *error = Str(name, ": /platform: unknown platform ", platform->dump());
    return false;
  }
  out->platform = *parsed;
  return true;
}

std::filesystem::path SoundRecipesPath(const std::filesystem::path& contentRoot,
                                       std::string* error) {
  std::filesystem::path file = engine::ContentFilePath(contentRoot, kSoundRecipesFile, error);
  if (file.empty()) *error = Str((contentRoot / kSoundRecipesFile).string(), ": ", *error);
  return file;
}

std::vector<std::string> ConfigProblems(const std::filesystem::path& contentRoot) {
  std::vector<std::string> problems;
  std::string error;
  AppConfig app;
  if (!LoadAppConfig(contentRoot, &app, &error)) problems.push_back(error);
  // Runs even when the first load failed, so one pass reports both.
  if (!game::LoadSimulationConfig(contentRoot, "", &error)) problems.push_back(error);
  return problems;
}

}  // namespace heelwell::app
