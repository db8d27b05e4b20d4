/*
 * Turns the JSON text of the advertising configuration into an AdsConfig, or into a single error
 * message. LoadAdsConfig reads the file and passes its text to ParseAdsConfig, which checks the
 * nesting, parses, and reads the two sections through small typed helpers. A helper is given the
 * JSON path of its value and throws ConfigProblem when the value does not fit; ParseAdsConfig
 * catches that in one place and builds the message. At the end the unit identifiers are entered in
 * the simulation's adUnits with their formats, the table that loads are checked against.
 */
#include "services/ads/ads_config.hpp"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/content/content_file.hpp"
#include "engine/util/log.hpp"

namespace heelwell::services {
namespace {

using engine::Str;
using nlohmann::json;

// Thrown inside this file only, to leave the parse at the first problem.
struct ConfigProblem {
  // Where the problem is, with a leading dot when the path was built from the root's empty path.
  std::string path;
  // What was expected, worded to follow the path and a colon in the message.
  std::string what;
};

// Rejects keys outside the list, so a misspelt optional key is reported instead of silently
// leaving its default in place. It does not ask for any key to be present; the readers do that for
// the required ones.
void CheckKeys(const json& object, const std::string& path,
               std::initializer_list<std::string_view> known) {
  for (const auto& [key, value] : object.items()) {
    bool found = false;
    for (std::string_view name : known) found = found || key == name;
    if (!found) throw ConfigProblem{Str(path, ".", key), "unknown key"};
  }
}

// The result refers into the parent, which must outlive it. The contains test comes before at(),
// because at() on a missing key throws a json exception that the ConfigProblem handler in
// ParseAdsConfig does not catch.
const json& Object(const json& parent, const std::string& key, const std::string& path) {
  if (!parent.contains(key)) throw ConfigProblem{path + "." + key, "expected an object"};
  const json& value = parent.at(key);
  if (!value.is_object()) throw ConfigProblem{path + "." + key, "expected an object"};
  return value;
}

std::string Text(const json& value, const std::string& path) {
  if (!value.is_string()) throw ConfigProblem{path, "expected a text"};
  return value.get<std::string>();
}

double Number(const json& value, const std::string& path, double min, double max,
              const char* expected) {
  if (!value.is_number()) throw ConfigProblem{path, Str("expected ", expected)};
  const double number = value.get<double>();
  // The finite test is needed because comparisons with NaN are false, so NaN would pass both range
  // tests. Both bounds are inclusive.
  if (!std::isfinite(number) || number < min || number > max)
    throw ConfigProblem{path, Str("expected ", expected)};
  return number;
}

double Seconds(const json& value, const std::string& path) {
  return Number(value, path, 0.0, 1e9, "a number of seconds, 0 or more");
}

double Fraction(const json& value, const std::string& path) {
  return Number(value, path, 0.0, 1.0, "a number from 0 to 1");
}

bool Bool(const json& value, const std::string& path) {
  if (!value.is_boolean()) throw ConfigProblem{path, "expected true or false"};
  return value.get<bool>();
}

// All six units must be present, but an empty text is accepted; ParseAdsConfig then leaves that
// unit out of adUnits.
AdUnitIds ReadUnits(const json& units) {
  const std::string path = "units";
  CheckKeys(units, path,
            {"app", "banner", "mediumRectangle", "interstitial", "rewarded", "appOpen"});
  AdUnitIds ids;
  const auto read = [&](const char* key, std::string& field) {
    if (!units.contains(key)) throw ConfigProblem{path + "." + key, "expected a text"};
    field = Text(units.at(key), path + "." + key);
  };
  read("app", ids.app);
  read("banner", ids.banner);
  read("mediumRectangle", ids.mediumRectangle);
  read("interstitial", ids.interstitial);
  read("rewarded", ids.rewarded);
  read("appOpen", ids.appOpen);
  return ids;
}

// Only the name is required, and it may not be empty because Initialize uses it as the key of the
// status map. The other keys keep the SimulatedAdapter defaults when left out.
SimulatedAdapter ReadAdapter(const json& value, const std::string& path) {
  if (!value.is_object()) throw ConfigProblem{path, "expected an object"};
  CheckKeys(value, path, {"name", "ready", "description", "latency"});
  SimulatedAdapter adapter;
  if (!value.contains("name")) throw ConfigProblem{path + ".name", "expected a text"};
  adapter.name = Text(value.at("name"), path + ".name");
  if (adapter.name.empty())
    throw ConfigProblem{path + ".name", "expected a name that is not empty"};
  if (value.contains("ready")) adapter.ready = Bool(value.at("ready"), path + ".ready");
  if (value.contains("description")) {
    adapter.description = Text(value.at("description"), path + ".description");
  }
  if (value.contains("latency")) adapter.latency = Seconds(value.at("latency"), path + ".latency");
  return adapter;
}

// NOLINTNEXTLINE(readability-function-size): one optional key after another, in the file's order
SimulationConfig ReadSimulation(const json& sim) {
  const std::string path = "simulation";
  CheckKeys(sim, path,
            {"seed", "adapters", "fillRate", "loadLatency", "latencyJitter", "failureKinds",
             "rewardCountdown", "closeDelay", "autoClose", "expiry", "reward", "screenWidth"});
  SimulationConfig config;
  if (sim.contains("seed")) {
    const json& seed = sim.at("seed");
    // The parser stores a literal such as 7 as unsigned, but -1 as signed and 7.0 as floating
    // point, so both of those are refused.
    if (!seed.is_number_unsigned())
      throw ConfigProblem{path + ".seed", "expected a whole number, 0 or more"};
    config.seed = seed.get<uint64_t>();
  }
  if (sim.contains("adapters")) {
    const json& adapters = sim.at("adapters");
    if (!adapters.is_array())
      throw ConfigProblem{path + ".adapters", "expected an array of adapters"};
    // A given list replaces the default adapters instead of adding to them. An empty array is
    // accepted and leaves no ready adapter, so loads that pass the unit check fail with an
    // Internal error.
    config.adapters.clear();
    for (size_t i = 0; i < adapters.size(); ++i) {
      config.adapters.push_back(ReadAdapter(adapters[i], Str(path, ".adapters[", i, "]")));
    }
  }
  if (sim.contains("fillRate")) config.fillRate = Fraction(sim.at("fillRate"), path + ".fillRate");
  if (sim.contains("loadLatency")) {
    config.loadLatency = Seconds(sim.at("loadLatency"), path + ".loadLatency");
  }
  if (sim.contains("latencyJitter")) {
    config.latencyJitter = Fraction(sim.at("latencyJitter"), path + ".latencyJitter");
  }
  if (sim.contains("failureKinds")) {
    const json& kinds = sim.at("failureKinds");
    const std::string kindsPath = path + ".failureKinds";
    // Unlike the adapters, this list may not be empty: a load that is not filled picks its error
    // from it.
    if (!kinds.is_array() || kinds.empty()) {
      throw ConfigProblem{kindsPath,
                          "expected a non-empty array of \"network\", \"nofill\", \"internal\""};
    }
    config.failureKinds.clear();
    for (size_t i = 0; i < kinds.size(); ++i) {
      const std::string itemPath = Str(kindsPath, "[", i, "]");
      const std::string name = Text(kinds[i], itemPath);
      bool found = false;
      for (FailureKind kind : {FailureKind::Network, FailureKind::NoFill, FailureKind::Internal}) {
        if (name == FailureKindName(kind)) {
          // Repeats are kept, so a kind named twice takes two places in the list that DrawOutcome
          // picks from.
          config.failureKinds.push_back(kind);
          found = true;
        }
      }
      if (!found) throw ConfigProblem{itemPath, "expected \"network\", \"nofill\" or \"internal\""};
    }
  }
  if (sim.contains("rewardCountdown")) {
    config.rewardCountdown = Seconds(sim.at("rewardCountdown"), path + ".rewardCountdown");
  }
  if (sim.contains("closeDelay")) {
    config.closeDelay = Seconds(sim.at("closeDelay"), path + ".closeDelay");
  }
  if (sim.contains("autoClose")) config.autoClose = Bool(sim.at("autoClose"), path + ".autoClose");
  if (sim.contains("expiry")) config.expiry = Seconds(sim.at("expiry"), path + ".expiry");
  if (sim.contains("reward")) {
    const json& reward = sim.at("reward");
    const std::string rewardPath = path + ".reward";
    if (!reward.is_object()) throw ConfigProblem{rewardPath, "expected an object"};
    CheckKeys(reward, rewardPath, {"type", "amount"});
    if (reward.contains("type")) config.reward.type = Text(reward.at("type"), rewardPath + ".type");
    if (reward.contains("amount")) {
      // The range check comes before the cast: converting a double that does not fit an int is
      // undefined behaviour, and 1e6 fits.
      config.reward.amount = static_cast<int>(
          Number(reward.at("amount"), rewardPath + ".amount", 0, 1e6, "a whole number, 0 or more"));
    }
  }
  if (sim.contains("screenWidth")) {
    // The minimum of 1 keeps zero and kFullWidth (-1) away from AdSize::Resolved, which needs a
    // real width to work out a height.
    config.screenWidth = static_cast<int>(
        Number(sim.at("screenWidth"), path + ".screenWidth", 1, 100000, "a width of 1 or more"));
  }
  return config;
}

}  // namespace

std::optional<AdsConfig> ParseAdsConfig(std::string_view jsonText, std::string_view sourceName,
                                        std::string* error) {
  // Comes before the parse, so text with a nesting problem does not reach the parser at all.
  if (const std::string deep = engine::JsonNestingProblem(jsonText); !deep.empty()) {
    if (error) *error = Str(sourceName, ": ", deep);
    return std::nullopt;
  }
  // With exceptions off, malformed text yields a discarded value, which the next test reports
  // together with roots that are not objects.
  const json root = json::parse(jsonText, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) {
    if (error) *error = Str(sourceName, ": not a JSON object");
    return std::nullopt;
  }
  try {
    // The root's path is empty, so an unknown key "foo" is recorded as ".foo" and reported as
    // "foo" once the dot is dropped.
    CheckKeys(root, "", {"units", "simulation"});
    AdsConfig config;
    config.units = ReadUnits(Object(root, "units", ""));
    config.simulation = ReadSimulation(Object(root, "simulation", ""));
    const std::pair<const std::string*, AdFormat> units[] = {
        {&config.units.banner, AdFormat::Banner},
        {&config.units.mediumRectangle, AdFormat::Banner},
        {&config.units.interstitial, AdFormat::Interstitial},
        {&config.units.rewarded, AdFormat::Rewarded},
        {&config.units.appOpen, AdFormat::AppOpen}};
    for (const auto& [id, format] : units) {
      // Both banner entries map to AdFormat::Banner, so they may share one identifier. An empty
      // one is skipped, since it names no unit and DrawOutcome refuses it before looking at this
      // table.
      if (!id->empty()) config.simulation.adUnits[*id] = format;
    }
    // Clears any message left from an earlier call, so a non-empty error after the call means
    // failure. The caller may pass null if it does not want the text.
    if (error) error->clear();
    return config;
  } catch (const ConfigProblem& problem) {
    // Paths are written ".units.banner" by the helpers above; drop the leading dot.
    const std::string path = problem.path.starts_with('.') ? problem.path.substr(1) : problem.path;
    if (error) *error = Str(sourceName, ": ", path, ": ", problem.what);
    return std::nullopt;
  }
}

std::optional<AdsConfig> LoadAdsConfig(const std::filesystem::path& file, std::string* error) {
  // Binary mode passes the bytes on as they are, without the line-end conversion of text mode on
  // Windows.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = Str(file.string(), ": cannot be read");
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseAdsConfig(text.str(), file.string(), error);
}

}  // namespace heelwell::services
