/*
 * Goals are gathered in one process-wide list, benchmark times are noted while the library reports
 * them, and the two are joined by name once the run is over. The three registering functions
 * append to the list, so they must be called before RunBenchmarksWithGoals, which hands a
 * recording reporter to the library and then lets PrintGoals look up the times. A goal finds its
 * time only if its name equals the run name the library reports. A missed goal changes the printed
 * verdict, not the exit code.
 */
#include "support/goals.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace heelwell::bench {
namespace {

struct Goal {
  std::string what, numerator, denominator;  // denominator empty: an absolute time in ms
  std::optional<double> bound;
};

std::vector<Goal>& Goals() {
  // Being local to the function, the list is built on first use, so a goal can be registered even
  // during static initialisation.
  static std::vector<Goal> goals;
  return goals;
}

// Remembers each benchmark's real time in seconds: the median aggregate when the benchmark
// repeats, else its one run.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  explicit RecordingReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A failed run leaves no time behind, so a goal that depends on it prints as "not measured".
      if (run.error_occurred) continue;
      // The adjusted time is in the run's own unit and the multiplier is units per second: 250 us
      // / 1e6 = 0.00025 s. Storing seconds lets a ratio compare benchmarks that report in
      // different units.
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = seconds;
      } else {
        singles_[name] = seconds;
      }
    }
    // The base class still prints the usual table; recording only listens in.
    ConsoleReporter::ReportRuns(runs);
  }
  std::optional<double> Seconds(const std::string& name) const {
    if (auto it = medians_.find(name); it != medians_.end()) return it->second;
    if (auto it = singles_.find(name); it != singles_.end()) return it->second;
    return std::nullopt;
  }

 private:
  std::map<std::string, double> medians_, singles_;
};

std::string Format(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Three significant figures, without an exponent.
std::string Milliseconds(double ms) {
  return Format(ms >= 100 ? "%.0f ms" : ms >= 10 ? "%.1f ms" : ms >= 1 ? "%.2f ms" : "%.3f ms", ms);
}

void PrintGoals(const RecordingReporter& times) {
  for (const Goal& g : Goals()) {
    const std::optional<double> top = times.Seconds(g.numerator);
    std::optional<double> figure;
    std::string shown, bound = "-";
    if (g.denominator.empty()) {
      if (top) figure = *top * 1e3;
      if (figure) shown = Milliseconds(*figure);
      if (g.bound) bound = "<= " + Milliseconds(*g.bound);
    } else {
      const std::optional<double> bottom = times.Seconds(g.denominator);
      // Without both times, or with a zero denominator, the figure stays empty instead of dividing
      // by zero.
      if (top && bottom && *bottom > 0) figure = *top / *bottom;
      // Small ratios switch to significant digits: 0.0123 prints as 0.012x, where two decimals
      // would leave 0.01x.
      if (figure) shown = Format(*figure < 0.1 ? "%.2gx" : "%.2fx", *figure);
      if (g.bound) bound = Format("<= %.4gx", *g.bound);
    }
    if (!figure) shown = "not measured";
    // A bounded goal without a figure counts as missed, so a benchmark that was filtered out
    // cannot pass unnoticed. A figure equal to its bound is met.
    const char* verdict = !g.bound ? "-" : figure && *figure <= *g.bound ? "met" : "missed";
    std::printf("goal | %s | %s | %s | %s\n", g.what.c_str(), shown.c_str(), bound.c_str(),
                verdict);
  }
}

}  // namespace

void GoalAtMost(std::string what, std::string name, double maxMs) {
  Goals().push_back({std::move(what), std::move(name), "", maxMs});
}

void GoalRatio(std::string what, std::string numerator, std::string denominator, double maxRatio) {
  Goals().push_back({std::move(what), std::move(numerator), std::move(denominator), maxRatio});
}

void ShowRatio(std::string what, std::string numerator, std::string denominator) {
  Goals().push_back({std::move(what), std::move(numerator), std::move(denominator), std::nullopt});
}

int RunBenchmarksWithGoals(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Colour as the library's own reporter would choose it: on a terminal, unless told otherwise.
  bool color = ::isatty(STDOUT_FILENO) != 0;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--benchmark_color=false") color = false;
  RecordingReporter reporter(color ? benchmark::ConsoleReporter::OO_Color
                                   : benchmark::ConsoleReporter::OO_None);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);
  PrintGoals(reporter);
  return 0;
}

}  // namespace heelwell::bench
