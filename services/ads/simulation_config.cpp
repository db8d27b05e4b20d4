/*
 * Turns an option string such as "fill=0.5, close = 2" into a changed copy of a configuration.
 * ParseSimulationOptions cuts the string at commas and hands each trimmed key and value to Apply,
 * which checks the value and writes it into the copy. Options take effect from left to right, so a
 * repeated key ends with its last value. The first problem stops the parse and returns the
 * untouched base, so a half-applied configuration never reaches the caller.
 */
#include "services/ads/simulation_config.hpp"

#include <charconv>
#include <cmath>
#include <optional>

#include "engine/util/log.hpp"
#include "engine/util/number_text.hpp"

namespace heelwell::services {
namespace {

using engine::Str;

// Only text for the error messages: Apply compares keys on its own, so a key added there has to be
// added here by hand.
constexpr const char* kKnownKeys =
    "adapters, fill, latency, jitter, fail, seed, reward, close, autoclose, expiry";

// Strips spaces and tabs only. The result is a view into the same characters, so it lives no
// longer than the text passed in; blank text gives an empty view.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::optional<double> ParseNumber(std::string_view text) {
  double value = 0.0;
  const auto [end, ec] = engine::FromChars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "0.5s" is refused rather than read as 0.5. NaN has to stop
  // here, because the range checks in Apply would let it through: its comparisons are all false.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<uint64_t> ParseUnsigned(std::string_view text) {
  uint64_t value = 0;
  // An unsigned from_chars takes no sign, so "-1" fails instead of wrapping round; a value too big
  // for 64 bits fails as out of range.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Goes through FailureKindName so that parsing and printing share one spelling, matched with case.
// A new kind has to join this list as well as that switch.
std::optional<FailureKind> ParseFailureKind(std::string_view text) {
  for (FailureKind kind : {FailureKind::Network, FailureKind::NoFill, FailureKind::Internal}) {
    if (text == FailureKindName(kind)) return kind;
  }
  return std::nullopt;
}

// Applies one key=value; returns what was wrong, or nothing.
// NOLINTNEXTLINE(readability-function-size): one short branch per option, the list the usage gives
std::optional<std::string> Apply(std::string_view key, std::string_view value,
                                 SimulationConfig& config) {
  const auto bad = [&](std::string_view expected) {
    return Str("ads option ", key, "=", value, ": expected ", expected);
  };
  const auto seconds = [&](double& field) -> std::optional<std::string> {
    const auto number = ParseNumber(value);
    if (!number || *number < 0.0) return bad("a number of seconds, 0 or more");
    field = *number;
    return std::nullopt;
  };
  const auto fraction = [&](double& field) -> std::optional<std::string> {
    const auto number = ParseNumber(value);
    if (!number || *number < 0.0 || *number > 1.0) return bad("a number from 0 to 1");
    field = *number;
    return std::nullopt;
  };

  if (key == "fill") return fraction(config.fillRate);
  if (key == "jitter") return fraction(config.latencyJitter);
  if (key == "latency") return seconds(config.loadLatency);
  if (key == "reward") return seconds(config.rewardCountdown);
  if (key == "close") return seconds(config.closeDelay);
  if (key == "expiry") return seconds(config.expiry);
  if (key == "seed") {
    const auto seed = ParseUnsigned(value);
    if (!seed) return bad("a whole number, 0 or more");
    config.seed = *seed;
    return std::nullopt;
  }
  if (key == "autoclose") {
    if (value == "on" || value == "true" || value == "1") {
      config.autoClose = true;
    } else if (value == "off" || value == "false" || value == "0") {
      config.autoClose = false;
    } else {
      return bad("on or off");
    }
    return std::nullopt;
  }
  if (key == "adapters") {
    if (value != "ready" && value != "notready" && value != "mixed") {
      return bad("ready, notready or mixed");
    }
    // Asking for a ready adapter where the content lists none still gets one.
    if (config.adapters.empty() && value != "notready") {
      config.adapters = SimulationConfig{}.adapters;
    }
    // Overwrites the flag of each adapter whatever it was: with three adapters, mixed gives ready,
    // not ready, not ready. The list can be empty here only for notready, and then stays empty.
    for (size_t i = 0; i < config.adapters.size(); ++i) {
      config.adapters[i].ready = value == "ready" || (value == "mixed" && i == 0);
    }
    return std::nullopt;
  }
  if (key == "fail") {
    // For "network| nofill" the first pass finds the bar at 7 and takes "network"; the second
    // finds none, takes the trimmed "nofill" and ends. Unlike an empty item between commas, an
    // empty name is an error, so "fail=" and "fail=network|" are refused. A repeated kind stays in
    // the list twice.
    std::vector<FailureKind> kinds;
    std::string_view rest = value;
    while (true) {
      const auto bar = rest.find('|');
      const std::string_view name = Trim(rest.substr(0, bar));
      const auto kind = ParseFailureKind(name);
      if (!kind) {
        return Str("ads option fail=", value, ": unknown failure kind '", name,
                   "' (expected network, nofill or internal, joined by '|')");
      }
      kinds.push_back(*kind);
      if (bar == std::string_view::npos) break;
      rest = rest.substr(bar + 1);
    }
    // Replaces the earlier list rather than adding to it.
    config.failureKinds = std::move(kinds);
    return std::nullopt;
  }
  return Str("unknown ads option '", key, "' (known: ", kKnownKeys, ")");
}

}  // namespace

const char* FailureKindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::Network:
      return "network";
    case FailureKind::NoFill:
      return "nofill";
    case FailureKind::Internal:
      return "internal";
  }
  return "?";
}

SimulationConfig ParseSimulationOptions(std::string_view options, SimulationConfig base,
                                        std::string* error) {
  SimulationConfig config = base;
  std::string_view rest = options;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string_view item = Trim(rest.substr(0, comma));
    // Moves on before the item is looked at, so the continue below cannot loop on the same text;
    // without a further comma the rest becomes empty and ends the loop.
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    if (item.empty()) continue;  // "a=1,,b=2" and a trailing comma are harmless

    // Splits at the first equals sign: "close = 2" has it at 6, which gives the key "close" and
    // the value "2" once both sides are trimmed. Later equals signs stay in the value.
    const auto equals = item.find('=');
    std::optional<std::string> problem;
    if (equals == std::string_view::npos) {
      problem = Str("ads option '", item, "' is not key=value (known keys: ", kKnownKeys, ")");
    } else {
      problem = Apply(Trim(item.substr(0, equals)), Trim(item.substr(equals + 1)), config);
    }
    if (problem) {
      if (error) *error = *problem;
      // Whatever earlier items changed lives only in config, so it is dropped here.
      return base;
    }
  }
  if (error) error->clear();
  return config;
}

}  // namespace heelwell::services
