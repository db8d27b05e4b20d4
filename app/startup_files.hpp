#pragma once
// The content files the game reads as it starts, before its world: its identity for the services
// (config/app.json), the ad network's settings (config/ads.json) and the sound recipes
// (sounds/sounds.json). A game whose files cannot be read stops at once; `--check-content` reads
// them the same way, so a file that stops the game also fails the check.
#include <filesystem>
#include <string>
#include <vector>

#include "services/app/app_service.hpp"

namespace heelwell::app {

inline constexpr char kAppConfigFile[] = "config/app.json";
inline constexpr char kSoundRecipesFile[] = "sounds/sounds.json";

struct AppConfig {
  std::string applicationIdentifier;
  services::Platform platform = services::Platform::Android;
};

// config/app.json of the content folder; false with `error` (naming the file) when it cannot be
// used.
bool LoadAppConfig(const std::filesystem::path& contentRoot, AppConfig* out, std::string* error);
// sounds/sounds.json of the content folder, or empty with `error` when it leads outside it.
std::filesystem::path SoundRecipesPath(const std::filesystem::path& contentRoot,
                                       std::string* error);
// What stops the game in the two configuration files, one line each (none when both are fine).
std::vector<std::string> ConfigProblems(const std::filesystem::path& contentRoot);

}  // namespace heelwell::app
