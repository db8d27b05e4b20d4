// The settings store is opened beside the rest of the start: what it reports reaches the log once,
// at the place where the start takes the store over, also when the start gives up before that.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/game_runtime.hpp"
#include "engine/util/log.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

// The index of the first message that contains `fragment`, or -1.
int FirstWith(const std::vector<engine::LogRecord>& records, const std::string& fragment) {
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].message.find(fragment) != std::string::npos) return static_cast<int>(i);
  return -1;
}

TEST(StoreAtStart, ADamagedStoreIsReportedOnceWhereTheStartTakesItOver) {
  struct Case {
    const char* name;
    const char* ads;
    bool starts;
  };
  for (const Case& c : {Case{"the game starts", "", true},
                        Case{"the start gives up on its ad options", "nonsense=1", false}}) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir scratch;
    const std::filesystem::path data = scratch.path() / "data";
    std::filesystem::create_directories(data);
    std::ofstream(data / "settings.db", std::ios::binary) << std::string(4096, 'x');
    AppOptions options;
    options.headless = true;
    options.dataDir = data;
    options.ads = c.ads;
    engine::LogCapture log;
    std::string error;
    {
      std::unique_ptr<GameRuntime> game = GameRuntime::Create(options, &error);
      EXPECT_EQ(game != nullptr, c.starts) << error;
    }
    const std::vector<engine::LogRecord> records = log.Records();
    EXPECT_EQ(log.CountContaining("Settings store:", engine::LogLevel::Error), 1);
    const int store = FirstWith(records, "Settings store:");
    ASSERT_GE(store, 0);
    if (c.starts) {
      // Before anything the world does, as when the store was opened in its place.
      const int demo = FirstWith(records, "cross-promotion demo");
      ASSERT_GE(demo, 0);
      EXPECT_LT(store, demo);
    }
  }
}

}  // namespace
}  // namespace heelwell::app
