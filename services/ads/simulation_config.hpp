#pragma once
// How the simulated ad network behaves: its adapters, fill rate, load latency, failure kinds and
// the timing of full-screen ads. Comes from the content and can be overridden on the command line.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "services/ads/ad_types.hpp"

namespace heelwell::services {

enum class FailureKind { Network, NoFill, Internal };
const char* FailureKindName(FailureKind kind);  // "network", "nofill", "internal"

struct SimulatedAdapter {
  std::string name;
  bool ready = true;
  std::string description;
  double latency = 0.1;  // seconds it takes to start

  bool operator==(const SimulatedAdapter&) const = default;
};

struct SimulationConfig {
  uint64_t seed = 20261222;
  std::vector<SimulatedAdapter> adapters{{"SimulatedAdSource", true, "Simulated ad source", 0.1}};
  double fillRate = 1.0;       // chance that a load brings an ad, 0 to 1
  double loadLatency = 0.5;    // seconds a load takes
  double latencyJitter = 0.0;  // each load takes latency * (1 ± jitter), jitter 0 to 1
  std::vector<FailureKind> failureKinds{FailureKind::NoFill};  // a failed load picks one
  double rewardCountdown = 5.0;  // seconds of a rewarded ad before its reward and close
  double closeDelay = 0.0;       // seconds before the close button of other full-screen ads
  bool autoClose = false;        // full-screen ads close themselves once their close is offered
  double expiry = 0.0;           // seconds a loaded full-screen ad stays usable; 0 for ever
  Reward reward{"coins", 10};    // what rewarded ads promise
  int screenWidth = 360;         // full width for adaptive banners
  // Known ad units and their formats; a load of any other unit fails as an invalid request.
  // Empty: every non-empty unit is accepted.
  std::map<std::string, AdFormat> adUnits;

  bool operator==(const SimulationConfig&) const = default;
};

// Applies "key=value,key=value" over `base`. Keys: adapters=ready|notready|mixed (mixed: only the
// first adapter is ready), fill=0..1, latency=seconds, jitter=0..1,
// fail=network|nofill|internal (several joined by '|'), seed=integer, reward=seconds,
// close=seconds, autoclose=on|off, expiry=seconds. On a bad string returns `base` unchanged and
// writes what was wrong to `error` (if given); on success clears `error`.
SimulationConfig ParseSimulationOptions(std::string_view options, SimulationConfig base,
                                        std::string* error);

}  // namespace heelwell::services
