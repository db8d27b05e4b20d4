/*
 * Checks the two ways a SimulationConfig gets its values: an option string laid over a base, and
 * the JSON of the ads configuration. The option tests compare the whole parsed struct with Base(),
 * changed by hand for good strings and untouched for bad ones, so a field that moves without being
 * named is caught too. The JSON tests load the shipped file, then parse small texts to pin down
 * the defaults of omitted keys and the exact error messages.
 */
#include "services/ads/simulation_config.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "services/ads/ads_config.hpp"
#include "services/ads/simulated_ad_network.hpp"
#include "support/test_content.hpp"

namespace heelwell::services {
namespace {

// The readiness pattern ready, ready, not ready equals none of the results of adapters=ready,
// notready or mixed, so each of those options has to flip at least one adapter to pass.
SimulationConfig Base() {
  SimulationConfig base;
  base.adapters = {{"A", true, "", 0.1}, {"B", true, "", 0.2}, {"C", false, "", 0.3}};
  return base;
}

// A row holds a function rather than a finished config, so it states only the fields that its
// string should change.
struct GoodOptions {
  const char* options;
  std::function<void(SimulationConfig&)> expectedChange;  // applied to Base()
};

TEST(SimulationOptionsTest, GoodStringsChangeExactlyWhatTheyName) {
  const GoodOptions cases[] = {
      {"", [](SimulationConfig&) {}},
      {",,", [](SimulationConfig&) {}},
      {"fill=0.8", [](SimulationConfig& c) { c.fillRate = 0.8; }},
      {"fill=0", [](SimulationConfig& c) { c.fillRate = 0.0; }},
      {"adapters=ready",
       [](SimulationConfig& c) {
         for (auto& a : c.adapters) a.ready = true;
       }},
      {"adapters=notready",
       [](SimulationConfig& c) {
         for (auto& a : c.adapters) a.ready = false;
       }},
      {"adapters=mixed",
       [](SimulationConfig& c) {
         // Mixed means that the first adapter is ready and the rest are not. Starting from Base(),
         // only B flips here.
         c.adapters[0].ready = true;
         c.adapters[1].ready = false;
         c.adapters[2].ready = false;
       }},
      {"adapters=ready,fill=0.8,latency=0.5,fail=network|nofill|internal",
       [](SimulationConfig& c) {
         for (auto& a : c.adapters) a.ready = true;
         c.fillRate = 0.8;
         c.loadLatency = 0.5;
         c.failureKinds = {FailureKind::Network, FailureKind::NoFill, FailureKind::Internal};
       }},
      {" fill = 0.25 , seed=7,",
       [](SimulationConfig& c) {
         // Blanks around keys and values are dropped, and the trailing comma leaves an empty item
         // that is skipped, as in the ",," row.
         c.fillRate = 0.25;
         c.seed = 7;
       }},
      {"autoclose=on,reward=2,close=1.5,expiry=30,jitter=0.1",
       [](SimulationConfig& c) {
         c.autoClose = true;
         c.rewardCountdown = 2.0;
         c.closeDelay = 1.5;
         c.expiry = 30.0;
         c.latencyJitter = 0.1;
       }},
      {"fill=0.1,fill=0.9", [](SimulationConfig& c) { c.fillRate = 0.9; }},  // the last one wins
  };
  for (const auto& testCase : cases) {
    SimulationConfig expected = Base();
    testCase.expectedChange(expected);
    // The slot starts out filled to show that a successful parse resets it. If the parser wrote to
    // it only on failure, this text would survive and fail the check below.
    std::string error = "stale";
    const SimulationConfig parsed =
        SimulatedAdNetwork::ParseOptions(testCase.options, Base(), &error);
    EXPECT_EQ(error, "") << testCase.options;
    EXPECT_TRUE(parsed == expected) << testCase.options;
  }
}

// With an empty list there is no adapter to switch to ready, so the parser has to add one for the
// option to have any effect.
TEST(SimulationOptionsTest, ReadyAdaptersAreMadeWhenTheContentListsNone) {
  SimulationConfig base;
  base.adapters.clear();
  std::string error;
  const SimulationConfig parsed = ParseSimulationOptions("adapters=ready", base, &error);
  // This must be an ASSERT: indexing [0] below is undefined when the list is empty.
  ASSERT_EQ(parsed.adapters.size(), 1u);
  EXPECT_TRUE(parsed.adapters[0].ready);
}

// The fragment is searched for inside the message, so a row can quote just the part that matters
// to it.
struct BadOptions {
  const char* options;
  const char* errorFragment;
};

TEST(SimulationOptionsTest, BadStringsLeaveTheBaseAndSayWhatIsWrong) {
  // The nan row needs its own check in the parser: NaN compares false with both bounds, so a test
  // for "below 0 or above 1" would let it pass. The latency=0.5s row shows that a number followed
  // by other characters is refused, not cut short.
  const BadOptions cases[] = {
      {"fill=1.5", "fill=1.5: expected a number from 0 to 1"},
      {"fill=abc", "fill=abc: expected a number from 0 to 1"},
      {"fill=nan", "expected a number from 0 to 1"},
      {"fill=", "fill=: expected a number from 0 to 1"},
      {"latency=-1", "latency=-1: expected a number of seconds, 0 or more"},
      {"latency=0.5s", "latency=0.5s: expected a number of seconds"},
      {"jitter=2", "jitter=2: expected a number from 0 to 1"},
      {"fail=network|bogus", "unknown failure kind 'bogus'"},
      {"fail=", "unknown failure kind ''"},
      {"colour=red", "unknown ads option 'colour'"},
      {"fill", "ads option 'fill' is not key=value"},
      {"adapters=some", "adapters=some: expected ready, notready or mixed"},
      {"autoclose=maybe", "autoclose=maybe: expected on or off"},
      {"seed=-3", "seed=-3: expected a whole number"},
      {"fill=0.5,latency=x", "latency=x"},  // and fill is not applied either
  };
  for (const auto& testCase : cases) {
    std::string error;
    const SimulationConfig parsed =
        SimulatedAdNetwork::ParseOptions(testCase.options, Base(), &error);
    EXPECT_NE(error.find(testCase.errorFragment), std::string::npos)
        << testCase.options << " gave: " << error;
    // Parsing is all or nothing. In fill=0.5,latency=x the fill is valid and comes first, yet the
    // result still has the fill rate of Base().
    EXPECT_TRUE(parsed == Base()) << testCase.options;
  }
  // No error slot: still no crash, still the base.
  EXPECT_TRUE(ParseSimulationOptions("fill=9", Base(), nullptr) == Base());
}

TEST(AdsConfigTest, TheShippedConfigurationLoadsAndNamesEveryUnit) {
  std::string error;
  const auto config =
      LoadAdsConfig(heelwell::testing::TestContentDir() / "config" / "ads.json", &error);
  ASSERT_TRUE(config) << error;
  const AdUnitIds& units = config->units;
  for (const std::string* id : {&units.app, &units.banner, &units.mediumRectangle,
                                &units.interstitial, &units.rewarded, &units.appOpen}) {
    EXPECT_FALSE(id->empty());
  }
  const auto& known = config->simulation.adUnits;
  // Six ids are configured but five are listed here, because the app id names no ad format. The
  // count also proves that the five ids differ, since two equal ones would share one key.
  EXPECT_EQ(known.size(), 5u);
  EXPECT_EQ(known.at(units.banner), AdFormat::Banner);
  // A medium rectangle has no format of its own; it is simulated as a banner.
  EXPECT_EQ(known.at(units.mediumRectangle), AdFormat::Banner);
  EXPECT_EQ(known.at(units.interstitial), AdFormat::Interstitial);
  EXPECT_EQ(known.at(units.rewarded), AdFormat::Rewarded);
  EXPECT_EQ(known.at(units.appOpen), AdFormat::AppOpen);
  EXPECT_FALSE(config->simulation.adapters.empty());
}

// The outer braces are left out so that each test can put further keys after the units and close
// the object itself.
constexpr const char* kUnits =
    R"("units": {"app": "a", "banner": "b", "mediumRectangle": "m", "interstitial": "i",
                 "rewarded": "r", "appOpen": "o"})";

TEST(AdsConfigTest, SimulationKeysLeftOutKeepTheirDefaults) {
  std::string error;
  const auto config = ParseAdsConfig(
      std::string("{") + kUnits + R"(, "simulation": {"fillRate": 0.5}})", "t.json", &error);
  ASSERT_TRUE(config) << error;
  SimulationConfig expected;
  expected.fillRate = 0.5;
  // The ad units come from the "units" object and not from a default, so they are copied over. The
  // comparison then covers only the simulation keys.
  expected.adUnits = config->simulation.adUnits;
  EXPECT_TRUE(config->simulation == expected);
}

TEST(AdsConfigTest, ErrorsNameTheFileThePathAndWhatWasExpected) {
  const std::string units = kUnits;
  // Messages are compared in full, so changing any wording in the parser means changing this
  // table. Array elements are named by index from 0: "slow" is the second kind and is reported as
  // failureKinds[1]. Keys are case-sensitive, which makes "fillrate" unknown.
  const std::pair<std::string, std::string> table[] = {
      {"[]", "t.json: not a JSON object"},
      {"{", "t.json: not a JSON object"},
      {R"({"simulation": {}})", "t.json: units: expected an object"},
      {R"({"units": {"banner": "b"}, "simulation": {}})", "t.json: units.app: expected a text"},
      {"{" + units + "}", "t.json: simulation: expected an object"},
      {"{" + units + R"(, "simulation": {}, "extra": 1})", "t.json: extra: unknown key"},
      {"{" + units + R"(, "simulation": {"fillRate": 2}})",
       "t.json: simulation.fillRate: expected a number from 0 to 1"},
      {"{" + units + R"(, "simulation": {"fillrate": 0.5}})",
       "t.json: simulation.fillrate: unknown key"},
      {"{" + units + R"(, "simulation": {"adapters": {}}})",
       "t.json: simulation.adapters: expected an array of adapters"},
      {"{" + units + R"(, "simulation": {"adapters": [{"ready": true}]}})",
       "t.json: simulation.adapters[0].name: expected a text"},
      {"{" + units + R"(, "simulation": {"failureKinds": ["nofill", "slow"]}})",
       "t.json: simulation.failureKinds[1]: expected \"network\", \"nofill\" or \"internal\""},
      {"{" + units + R"(, "simulation": {"loadLatency": -1}})",
       "t.json: simulation.loadLatency: expected a number of seconds, 0 or more"},
      {"{" + units + R"(, "simulation": {"autoClose": "yes"}})",
       "t.json: simulation.autoClose: expected true or false"},
  };
  for (const auto& [text, message] : table) {
    std::string error;
    EXPECT_FALSE(ParseAdsConfig(text, "t.json", &error)) << text;
    EXPECT_EQ(error, message) << text;
  }
}

TEST(AdsConfigTest, AMissingFileIsAnError) {
  std::string error;
  EXPECT_FALSE(LoadAdsConfig("no/such/ads.json", &error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

}  // namespace
}  // namespace heelwell::services
