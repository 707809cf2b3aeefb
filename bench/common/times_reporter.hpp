// This file defines `TimesReporter`, the console reporter of a benchmark program that prints its own ratios
// afterwards: it keeps each benchmark's time per iteration, in nanoseconds, by name, for every repetition,
// and prints a ratio row against its target (`ratio`), a per-item figure (`per_item`) and the closing
// verdict (`verdict`).
//
// With repetitions (`--benchmark_repetitions=9`, as `scripts/bench --spread` runs them), a benchmark's time is
// the median of its repetitions, and a ratio is taken repetition by repetition, the k-th of the benchmark
// over the k-th of its floor, and printed as the median of those with the lowest and the highest. With
// `--benchmark_enable_random_interleaving` the repetitions of all benchmarks run in a shuffled order, so a
// load that comes and goes on the machine falls on a benchmark and its floor alike.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ov_bench {

// The median, lowest and highest of some readings.
struct Spread {
  double median = 0.0;
  double lowest = 0.0;
  double highest = 0.0;
  std::size_t count = 0;

  static Spread of(std::vector<double> values) {
    Spread s;
    s.count = values.size();
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    s.lowest = values.front();
    s.highest = values.back();
    return s;
  }
};

class TimesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        std::vector<double>& kept = samples[run.benchmark_name()];
        kept.push_back(run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations));
        times[run.benchmark_name()] = Spread::of(kept).median;
      }
      // Repeated, the console shows the aggregates only: the repetitions are in the ratio rows' spreads.
      if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1 || run.error_occurred) shown.push_back(run);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }
  // Per benchmark, the median time of an iteration over its repetitions (the only one's without them).
  std::map<std::string, double> times;
  // Per benchmark, the time of an iteration in each repetition, in the order they ran.
  std::map<std::string, std::vector<double>> samples;
  // How many targets had readings to be held to (one reporter a program).
  inline static std::size_t compared = 0;

  // The ratio of `name` to `floor`, repetition by repetition; an empty spread when either did not run.
  Spread ratio_spread(const std::string& name, const std::string& floor) const {
    const auto a = samples.find(name), b = samples.find(floor);
    if (a == samples.end() || b == samples.end()) return {};
    std::vector<double> ratios;
    for (std::size_t k = 0; k < std::min(a->second.size(), b->second.size()); ++k) {
      ratios.push_back(a->second[k] / b->second[k]);
    }
    return Spread::of(std::move(ratios));
  }

  // Prints "name / floor: r (target <= t)" when both ran, r the median with the lowest and the highest
  // repetition when there were several; false only when the median misses the target.
  bool ratio(const std::string& name, const std::string& floor, double target) const {
    const Spread s = ratio_spread(name, floor);
    if (s.count == 0) return true;
    ++compared;
    std::printf("%s / %s: %s\n", name.c_str(), floor.c_str(), shown(s, "", target).c_str());
    return s.median <= target;
  }

  // Prints "name: v unit (target <= t)", v the time of an iteration over `items` scaled by `scale` (1 for
  // nanoseconds), the median with the lowest and the highest repetition when there were several; false
  // only when the median misses the target.
  bool per_item(const std::string& name, double items, const std::string& unit, double target,
                double scale = 1.0) const {
    const auto a = samples.find(name);
    if (a == samples.end()) return true;
    ++compared;
    std::vector<double> values;
    for (const double t : a->second) values.push_back(t / items * scale);
    const Spread s = Spread::of(std::move(values));
    std::printf("%s: %s\n", name.c_str(), shown(s, " " + unit, target).c_str());
    return s.median <= target;
  }

  // Prints whether every target was met; when no target had its readings (its benchmarks filtered out, or
  // shown as aggregates only, which leaves the reporter no repetitions), says so instead of "targets met".
  static void verdict(bool met) {
    if (compared == 0) {
      std::printf("no target measured (its benchmarks did not run, or ran with aggregates only)\n");
      return;
    }
    std::printf("%s\n", met ? "targets met" : "TARGET MISSED");
  }

 private:
  // "v unit (target <= t)" for one reading; "v unit (median; lowest l, highest h of n; target <= t)" for
  // several.
  static std::string shown(const Spread& s, const std::string& unit, double target) {
    auto one = [](double v) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", v);
      return std::string(text);
    };
    char goal[48];
    std::snprintf(goal, sizeof goal, "target <= %g", target);
    if (s.count == 1) return one(s.median) + unit + " (" + goal + ")";
    return one(s.median) + unit + " (median; lowest " + one(s.lowest) + ", highest " + one(s.highest) + " of " +
           std::to_string(s.count) + "; " + goal + ")";
  }
};

}  // namespace ov_bench
