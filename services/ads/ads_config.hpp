#pragma once
// The advertising configuration that comes with the content (content/config/ads.json): the ad
// unit identifiers of the game and how the simulated ad network behaves.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "services/ads/simulation_config.hpp"

namespace heelwell::services {

struct AdUnitIds {
  std::string app;
  std::string banner;
  std::string mediumRectangle;
  std::string interstitial;
  std::string rewarded;
  std::string appOpen;
};

struct AdsConfig {
  AdUnitIds units;
  // Knows the units above (SimulationConfig::adUnits), so a unit of the wrong format fails.
  SimulationConfig simulation;
};

// Every key is checked: a missing or mistyped section, an unknown key or a value out of range
// gives nothing and an error naming `sourceName`, the JSON path and what was expected.
// Keys left out of "simulation" keep the SimulationConfig defaults.
std::optional<AdsConfig> ParseAdsConfig(std::string_view jsonText, std::string_view sourceName,
                                        std::string* error);
std::optional<AdsConfig> LoadAdsConfig(const std::filesystem::path& file, std::string* error);

}  // namespace heelwell::services
