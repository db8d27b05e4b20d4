#pragma once
// The simulated ad network as the game runs it: the content's advertising configuration
// (config/ads.json) with the command line's `--ads` options over it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/ads/simulated_ad_network.hpp"
#include "services/ads/simulation_config.hpp"
#include "services/timing/service_clock.hpp"

namespace heelwell::game {

// The content's file, relative to the content folder.
inline constexpr char kAdsConfigFile[] = "config/ads.json";

// How the network behaves: the content's settings, then `adsOptions` ("fill=0.5,latency=1",
// empty for none). Nothing, and `error` says what was wrong, when either cannot be used.
std::optional<services::SimulationConfig> LoadSimulationConfig(
    const std::filesystem::path& contentRoot, std::string_view adsOptions, std::string* error);

// The network built from LoadSimulationConfig; null (with `error`) when it cannot be. `clock`
// defaults to real time.
std::unique_ptr<services::SimulatedAdNetwork> CreateSimulatedAdNetwork(
    const std::filesystem::path& contentRoot, std::string_view adsOptions, std::string* error,
    std::shared_ptr<services::ServiceClock> clock = nullptr);

}  // namespace heelwell::game
