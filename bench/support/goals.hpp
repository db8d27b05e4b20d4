#pragma once
// Goal rows for the benchmarks: after the run, each executable prints one line per goal,
//   goal | <what> | <figure> | <bound> | met|missed
// where the figure is a time (ms) or the ratio of two benchmarks' times measured in this run
// (the median of the repetitions when there are several). bench/run gathers these lines.
#include <string>

namespace heelwell::bench {

// The time of `name` must be at most `maxMs`.
void GoalAtMost(std::string what, std::string name, double maxMs);
// time(numerator) / time(denominator) must be at most `maxRatio`.
void GoalRatio(std::string what, std::string numerator, std::string denominator, double maxRatio);
// A ratio printed for information, with no bound.
void ShowRatio(std::string what, std::string numerator, std::string denominator);

// Runs the registered benchmarks, then prints the goal rows. Use instead of BENCHMARK_MAIN.
int RunBenchmarksWithGoals(int argc, char** argv);

}  // namespace heelwell::bench

#define HEELWELL_BENCHMARK_MAIN_WITH_GOALS(setup)                 \
  int main(int argc, char** argv) {                               \
    setup();                                                      \
    return ::heelwell::bench::RunBenchmarksWithGoals(argc, argv); \
  }
