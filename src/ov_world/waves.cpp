#include "ov_world/waves.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace ov_world::waves {

namespace {

// One wave train: its direction as a turn of the wind direction (a, b) by a fixed tangent, and its wave
// number k = 2π / wavelength, angular speed w = 0.6 √(9.8 k) and share of the amplitude. k and w are the
// doubles those formulas give for wavelengths 11, 7.3, 4.6 and 3.1 m; the shares sum to 1.
struct Train {
  double turn;
  double k;
  double w;
  double share;
};

constexpr Train kTrains[] = {
    {-0.15, 0.5711986642890533, 1.4195734879222635, 0.42},
    {0.45, 0.8607103160519981, 1.74258026932232, 0.3},
    {-0.7, 1.3659098493868667, 2.1952061289630334, 0.18},
    {1.1, 2.026833970057931, 2.6740737174514058, 0.1},
};

// Outside the lakes the amplitude grows with the wind from a calm swell. The multiplier is the double just
// below 0.1, as the shader's uniform carries it.
constexpr double kWindAmplitude = 0.09999999999999999;
constexpr double kCalmAmplitude = 0.02;
// A lake's own height applies to water within this much of its level.
constexpr double kLakeLevelSpread = 0.5;
// Waves fade in between 0.4 m and 4.5 m of depth.
constexpr double kShallowDepth = 0.4;
constexpr double kFadeDepth = 4.1;

double amplitude(const WaveState& state, double x, double z, double water_level) {
  for (std::size_t n = 0; n < state.lakes.size(); ++n) {
    const Lake& lake = state.lakes[n];
    if (lake.min_x <= x && x <= lake.max_x && lake.min_z <= z && z <= lake.max_z &&
        std::fabs(water_level - lake.level) < kLakeLevelSpread) {
      if (n >= state.lake_heights.size()) ov_base::fatal("lake {} has no wave height", n);
      return state.lake_heights[n];
    }
  }
  return open_water_amplitude(state.wind);
}

}  // namespace

namespace {

std::array<WaveRun, 4> fresh_runs(std::array<double, 2> direction) {
  // A zero direction has no unit vector; the waves resource keeps (1, 0) then, and so does this.
  double dir_a = direction[0];
  double dir_b = direction[1];
  if (dir_a == 0 && dir_b == 0) dir_a = 1;
  std::array<WaveRun, 4> runs{};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Train& train = kTrains[i];
    const double dx = dir_a + train.turn * dir_b;
    const double dz = dir_b - train.turn * dir_a;
    const double length = std::sqrt(dx * dx + dz * dz);
    runs[i] = {dx / length, dz / length, train.k, train.w, train.share};
  }
  return runs;
}

}  // namespace

std::array<WaveRun, 4> wave_runs(std::array<double, 2> direction) {
  // The wind turns seldom while every frame and every wave sample asks for the runs: the last answer is kept
  // on each thread and given again for the same bits (four square roots and eight divisions otherwise).
  struct Asked {
    std::array<std::uint64_t, 2> bits{};
    bool held = false;
    std::array<WaveRun, 4> answer;
  };
  thread_local Asked last;
  const std::array<std::uint64_t, 2> bits{std::bit_cast<std::uint64_t>(direction[0]),
                                          std::bit_cast<std::uint64_t>(direction[1])};
  if (!last.held || last.bits != bits) {
    last.answer = fresh_runs(direction);
    last.bits = bits;
    last.held = true;
  }
  return last.answer;
}

double open_water_amplitude(double wind) { return wind * kWindAmplitude + kCalmAmplitude; }

double wave_at(const WaveState& state, double x, double z, double water_level, double depth) {
  const double s = ov_base::clamp((depth - kShallowDepth) / kFadeDepth, 0.0, 1.0);
  const double a = amplitude(state, x, z, water_level) * (s * s * (3 - 2 * s));
  if (a <= 0) return 0.0;
  double sum = 0;
  for (const WaveRun& run : wave_runs(state.direction)) {
    const double phase = run.k * (run.dx * x + run.dz * z) - run.w * state.time;
    sum += run.share * ov_base::sin(phase);
  }
  return a * sum;
}

}  // namespace ov_world::waves
