/*
 * Turns the content's ads file and the command-line options into one simulation configuration, and
 * builds the simulated network from it. The file is read and parsed first, because its values are
 * the base that the options are laid over. The first step that fails ends the work with an empty
 * result and a message in `error`, which may be null; success clears it.
 */
#include "game/ads/ad_network_setup.hpp"

#include "engine/content/content_file.hpp"
#include "engine/util/log.hpp"
#include "services/ads/ads_config.hpp"

namespace heelwell::game {

std::optional<services::SimulationConfig> LoadSimulationConfig(
    const std::filesystem::path& contentRoot, std::string_view adsOptions, std::string* error) {
  std::string problem, text;
  const std::string name = (contentRoot / kAdsConfigFile).string();
  if (!engine::ReadContentFile(contentRoot, kAdsConfigFile, &text, &problem)) {
    if (error) *error = engine::Str(name, ": ", problem);
    return std::nullopt;
  }
  std::optional<services::AdsConfig> config = services::ParseAdsConfig(text, name, &problem);
  if (!config) {
    if (error) *error = problem;
    return std::nullopt;
  }
  if (adsOptions.empty()) {
    if (error) error->clear();
    return config->simulation;
  }
  services::SimulationConfig applied =
      services::ParseSimulationOptions(adsOptions, config->simulation, &problem);
  // ParseSimulationOptions has no empty result to return for bad options, so the problem text
  // decides whether it failed.
  if (!problem.empty()) {
    if (error) *error = engine::Str("--ads ", adsOptions, ": ", problem);
    return std::nullopt;
  }
  if (error) error->clear();
  return applied;
}

std::unique_ptr<services::SimulatedAdNetwork> CreateSimulatedAdNetwork(
    const std::filesystem::path& contentRoot, std::string_view adsOptions, std::string* error,
    std::shared_ptr<services::ServiceClock> clock) {
  std::optional<services::SimulationConfig> config =
      LoadSimulationConfig(contentRoot, adsOptions, error);
  if (!config) return nullptr;
  return std::make_unique<services::SimulatedAdNetwork>(std::move(*config), std::move(clock));
}

}  // namespace heelwell::game
