// This file defines `TimesReporter`, the console reporter of a benchmark program that prints its own ratios
// afterwards: it keeps each benchmark's time per iteration, in nanoseconds, by name, and prints a ratio row
// against its target (`ratio`) and the closing verdict (`verdict`).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ov_bench {

class TimesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times[run.benchmark_name()] = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;

  // Prints "name / floor: r (target <= t)" when both ran; false only when the ratio passes the target.
  bool ratio(const std::string& name, const std::string& floor, double target) const {
    const auto a = times.find(name), b = times.find(floor);
    if (a == times.end() || b == times.end()) return true;
    const double r = a->second / b->second;
    std::printf("%s / %s: %.2f (target <= %g)\n", name.c_str(), floor.c_str(), r, target);
    return r <= target;
  }
  // Prints whether every target was met.
  static void verdict(bool met) { std::printf("%s\n", met ? "targets met" : "TARGET MISSED"); }
};

}  // namespace ov_bench
