// The headless game is a function of its seed and its input: the same command gives the same
// output, the same screenshots and the same stored progress on a quiet machine, with every core
// kept busy, and pinned to one core; many at once all complete alike. Each run is a real
// `heelwell` process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/sqlite_store.hpp"
#include "support/curriculum.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;

// What a run leaves behind that must not depend on the machine.
struct RunResult {
  int exitCode = -1;
  std::string output;                        // standard output, the folder names taken out
  std::map<std::string, std::string> shots;  // screenshot name -> PNG bytes
  std::vector<engine::StoreEntry> store;
};

class Runs {
 public:
  Runs() : root_("heelwell-same-seed") {}

  // Runs `heelwell <args> --data-dir <own folder>`, behind `prefix` (e.g. "taskset -c 0").
  RunResult Run(const std::string& name, const std::string& args, const std::string& prefix = "") {
    const fs::path dir = root_.path() / name;
    const fs::path out = root_.path() / (name + ".out");
    const std::string command = prefix + " \"" HEELWELL_BINARY "\" " + args + " --data-dir \"" +
                                dir.string() + "\" >\"" + out.string() + "\" 2>\"" +
                                (root_.path() / (name + ".err")).string() + "\"";
    RunResult result;
    const int status = std::system(command.c_str());
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(testing::ReadWholeFile(out));
    for (std::string line; std::getline(lines, line);) {
      // The lines that name the run's own folder.
      if (line.find(dir.string()) == std::string::npos) result.output += line + "\n";
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir / "screenshots", ec))
      result.shots[entry.path().filename().string()] = testing::ReadWholeFile(entry.path());
    if (auto store = engine::SqliteStore::Open(dir / "settings.db"))
      result.store = store->Entries();
    return result;
  }

  std::string ErrorLog(const std::string& name) {
    return testing::ReadWholeFile(root_.path() / (name + ".err"));
  }

 private:
  testing::ScratchDir root_;
};

// Keeps every core of the machine busy while it lives.
class BusyCores {
 public:
  BusyCores() {
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
      threads_.emplace_back([this] {
        volatile uint64_t spin = 0;
        while (!stop_) spin = spin + 1;
      });
  }
  ~BusyCores() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

void ExpectSameRun(const RunResult& expected, const RunResult& actual, const std::string& how) {
  EXPECT_EQ(actual.exitCode, expected.exitCode) << how;
  EXPECT_EQ(actual.output, expected.output) << how;
  EXPECT_EQ(actual.store, expected.store) << how;
  ASSERT_EQ(actual.shots.size(), expected.shots.size()) << how;
  for (const auto& [name, bytes] : expected.shots)
    EXPECT_TRUE(actual.shots.count(name) && actual.shots.at(name) == bytes)
        << how << ": screenshot " << name << " differs";
}

TEST(SameSeed, TheWholeAutoplayIsTheSameQuietBusyAndOnOneCore) {
  Runs runs;
  const std::string args = "--autoplay --seed 11 --consent eea --ads fill=0.7,latency=0.4";
  const RunResult quiet = runs.Run("quiet", args);
  ASSERT_EQ(quiet.exitCode, 0) << quiet.output << runs.ErrorLog("quiet");
  const std::string all = std::to_string(game::testing::ContentLevelCount());
  EXPECT_NE(quiet.output.find("autoplay: " + all + "/" + all + " levels completed"),
            std::string::npos)
      << quiet.output;
  EXPECT_EQ(static_cast<int>(quiet.shots.size()), game::testing::ContentLevelCount() + 2)
      << "the menu, the level buttons and every level";
  EXPECT_FALSE(quiet.store.empty());
  {
    BusyCores busy;
    ExpectSameRun(quiet, runs.Run("busy", args), "with every core busy");
  }
  if (std::system("command -v taskset >/dev/null 2>&1") == 0)
    ExpectSameRun(quiet, runs.Run("pinned", args, "taskset -c 0"), "pinned to one core");
}

TEST(SameSeed, TwentyConsentRunsAtOnceAllCompleteAlike) {
  Runs runs;
  const std::string args = "--autoplay --level 3 --consent eea";
  std::vector<RunResult> results(20);
  {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
      threads.emplace_back([&, i] { results[i] = runs.Run("run" + std::to_string(i), args); });
    for (auto& t : threads) t.join();
  }
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].exitCode, 0) << "run " << i << ": " << results[i].output;
    EXPECT_NE(results[i].output.find("level 3 completed"), std::string::npos) << results[i].output;
    if (i > 0) ExpectSameRun(results[0], results[i], "run " + std::to_string(i));
  }
}

}  // namespace
}  // namespace heelwell::app
