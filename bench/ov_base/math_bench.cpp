// Benchmarks of ov_base's elementary functions beside glibc's, over 4,096 arguments in the ranges the game
// uses them on (angles within a few turns, bases and exponents of curves, unit-interval ratios). Target:
// each of ours within twice the time of glibc's. The Huge cases show the exact reduction of very large angles.
#include "ov_base/math.hpp"
#include "ov_base/random.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Runs each function over a prepared table of arguments and sums the results, once for ov_base and
// once for glibc. The table comes from a fixed seed, so two captures with equal ranges get exactly
// the same inputs. Both sides are called through a function pointer, which gives them the same
// call overhead. A pair of captures must therefore keep its ranges identical to stay comparable.
std::vector<double> arguments(double lo, double hi) {
  ov_base::Mulberry32 random(12345);
  std::vector<double> out(4096);
  for (double& x : out) x = lo + (hi - lo) * random.next();
  return out;
}

void unary(benchmark::State& state, double (*f)(double), double lo, double hi) {
  const std::vector<double> xs = arguments(lo, hi);
  for (auto _ : state) {
    // The sum makes every result count, so no call can be dropped as unused.
    double sum = 0.0;
    for (const double x : xs) sum += f(x);
    benchmark::DoNotOptimize(sum);
  }
  // Counts 4096 items per iteration, so the rate reads as calls per second.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

void binary(benchmark::State& state, double (*f)(double, double), double lo_a, double hi_a, double lo_b, double hi_b) {
  const std::vector<double> as = arguments(lo_a, hi_a);
  std::vector<double> bs = arguments(lo_b, hi_b);
  // Both tables come from the same seed, so unreversed they would rise and fall together: with
  // equal ranges atan2 would see y = x in every pair. Reversing pairs entry 0 with entry 4095.
  std::reverse(bs.begin(), bs.end());
  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t i = 0; i < as.size(); ++i) sum += f(as[i], bs[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(as.size()));
}

// The std functions are overloaded, so these wrappers give each one a single double signature
// whose address can be passed.
double glibc_sin(double x) { return std::sin(x); }
double glibc_cos(double x) { return std::cos(x); }
double glibc_tan(double x) { return std::tan(x); }
double glibc_asin(double x) { return std::asin(x); }
double glibc_acos(double x) { return std::acos(x); }
double glibc_atan(double x) { return std::atan(x); }
double glibc_exp(double x) { return std::exp(x); }
double glibc_log(double x) { return std::log(x); }
double glibc_atan2(double y, double x) { return std::atan2(y, x); }
double glibc_pow(double x, double y) { return std::pow(x, y); }

BENCHMARK_CAPTURE(unary, sin_ours, ov_base::sin, -10.0, 10.0);
BENCHMARK_CAPTURE(unary, sin_glibc, glibc_sin, -10.0, 10.0);
// The arguments are spread evenly, not by exponent, so about nine in ten lie above 1e299.
BENCHMARK_CAPTURE(unary, sin_huge_ours, ov_base::sin, 1e10, 1e300);
BENCHMARK_CAPTURE(unary, sin_huge_glibc, glibc_sin, 1e10, 1e300);
BENCHMARK_CAPTURE(unary, cos_ours, ov_base::cos, -10.0, 10.0);
BENCHMARK_CAPTURE(unary, cos_glibc, glibc_cos, -10.0, 10.0);
BENCHMARK_CAPTURE(unary, tan_ours, ov_base::tan, -10.0, 10.0);
BENCHMARK_CAPTURE(unary, tan_glibc, glibc_tan, -10.0, 10.0);
// Outside -1 to 1 asin and acos return NaN, so the range stops there.
BENCHMARK_CAPTURE(unary, asin_ours, ov_base::asin, -1.0, 1.0);
BENCHMARK_CAPTURE(unary, asin_glibc, glibc_asin, -1.0, 1.0);
BENCHMARK_CAPTURE(unary, acos_ours, ov_base::acos, -1.0, 1.0);
BENCHMARK_CAPTURE(unary, acos_glibc, glibc_acos, -1.0, 1.0);
BENCHMARK_CAPTURE(unary, atan_ours, ov_base::atan, -20.0, 20.0);
BENCHMARK_CAPTURE(unary, atan_glibc, glibc_atan, -20.0, 20.0);
// Results run from about 2e-9 to 4.9e8, far from overflow.
BENCHMARK_CAPTURE(unary, exp_ours, ov_base::exp, -20.0, 20.0);
BENCHMARK_CAPTURE(unary, exp_glibc, glibc_exp, -20.0, 20.0);
// The lower bound stays above zero, where log is finite.
BENCHMARK_CAPTURE(unary, log_ours, ov_base::log, 1e-3, 1e3);
BENCHMARK_CAPTURE(unary, log_glibc, glibc_log, 1e-3, 1e3);
BENCHMARK_CAPTURE(binary, atan2_ours, ov_base::atan2, -50.0, 50.0, -50.0, 50.0);
BENCHMARK_CAPTURE(binary, atan2_glibc, glibc_atan2, -50.0, 50.0, -50.0, 50.0);
// The base is never negative, since a negative base with a fractional exponent gives NaN.
BENCHMARK_CAPTURE(binary, pow_ours, ov_base::pow, 0.0, 4.0, -3.0, 3.0);
BENCHMARK_CAPTURE(binary, pow_glibc, glibc_pow, 0.0, 4.0, -3.0, 3.0);

}  // namespace
