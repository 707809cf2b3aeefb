#include "ov_world/waves.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <thread>
#include <vector>

namespace ov_world::waves {
namespace {

constexpr double kDeep = 10;

// A point and time where every train is well away from a zero crossing.
constexpr double kX = 10;
constexpr double kZ = -3;
constexpr double kTime = 2.5;

TEST(WaveAt, SumsTheFourTrainsTurnedFromTheWind) {
  // Values worked out separately from the trains' table for wind 0 (amplitude 0.02).
  struct Case {
    const char* name;
    std::array<double, 2> direction;
    double z;
    double height;
  };
  const Case cases[] = {
      {"along x", {1, 0}, kZ, -0.00038936956179424804},
      {"along x, other side", {1, 0}, -kZ, 0.014663237397435134},
      {"the length of the direction does not count", {4, 0}, kZ, -0.00038936956179424804},
      {"no direction counts as (1, 0)", {0, 0}, kZ, -0.00038936956179424804},
      {"a slanted wind", {0.6, 0.8}, kZ, -0.0007176094765001965},
  };
  for (const Case& c : cases) {
    WaveState state;
    state.direction = c.direction;
    state.time = kTime;
    EXPECT_NEAR(wave_at(state, kX, c.z, 0, kDeep), c.height, 1e-15) << c.name;
  }
  // A quarter turn of the wind turns the whole pattern with it, bit for bit.
  WaveState east{.direction = {1, 0}, .time = kTime};
  WaveState south{.direction = {0, 1}, .time = kTime};
  EXPECT_EQ(wave_at(south, kX, kZ, 0, kDeep), wave_at(east, kZ, -kX, 0, kDeep));
}

TEST(WaveAt, ShallowWaterFadesTheWavesOut) {
  const WaveState state{.direction = {1, 0}, .wind = 0.5, .time = kTime};
  const double full = wave_at(state, kX, kZ, 0, kDeep);
  ASSERT_NE(full, 0.0);
  EXPECT_EQ(wave_at(state, kX, kZ, 0, 0.4), 0.0);
  EXPECT_EQ(wave_at(state, kX, kZ, 0, -3), 0.0);
  EXPECT_EQ(wave_at(state, kX, kZ, 0, 4.5), full);
  // Half way through the fade the smoothstep gives half the amplitude.
  EXPECT_NEAR(wave_at(state, kX, kZ, 0, 0.4 + 4.1 / 2), full / 2, 1e-15);
}

TEST(WaveAt, TheFirstMatchingLakeSetsTheAmplitude) {
  const std::vector<Lake> lakes = {{0, -10, 20, 0, 5}, {5, -5, 30, 5, 5}, {-100, -100, 100, 100, 20}};
  const std::vector<double> heights = {0.3, 0.1, 0.25};
  const WaveState calm{.direction = {1, 0}, .time = kTime};
  struct Case {
    const char* name;
    double x, z, level, amplitude;
  };
  const Case cases[] = {
      {"in both lakes: the first", kX, kZ, 5.4, 0.3},
      {"level 0.5 away: the wind", kX, kZ, 5.5, 0.02 + 0.09999999999999999 * 0.5},
      {"on the first lake's corner", 20, 0, 4.6, 0.3},
      {"in the second only", 25, 2, 5, 0.1},
      {"in the third by its level", 25, 2, 20, 0.25},
  };
  for (const Case& c : cases) {
    const WaveState state{.lakes = lakes, .lake_heights = heights, .direction = {1, 0}, .wind = 0.5, .time = kTime};
    const double expected = wave_at(calm, c.x, c.z, 0, kDeep) / 0.02 * c.amplitude;
    EXPECT_NEAR(wave_at(state, c.x, c.z, c.level, kDeep), expected, 1e-15) << c.name;
  }
  ASSERT_NE(wave_at(calm, kX, kZ, 0, kDeep), 0.0);
  // Wind 0 outside every lake leaves the calm swell of 0.02.
  const WaveState still{.lakes = lakes, .lake_heights = heights, .direction = {1, 0}, .time = kTime};
  EXPECT_EQ(wave_at(still, 500, 500, 5, kDeep), wave_at(calm, 500, 500, 5, kDeep));
}

TEST(WaveRuns, EachDirectionGetsItsOwnRunsWhateverWasAskedBefore) {
  // Worked out on a thread that asked nothing before, then asked here one after another and back again.
  const std::array<std::array<double, 2>, 5> directions{{{1, 0}, {0.6, 0.8}, {0, 0}, {-0.0, 0.0}, {0.6, 0.8}}};
  std::vector<std::array<WaveRun, 4>> fresh;
  std::thread([&] {
    for (const auto& direction : directions) {
      fresh.push_back(wave_runs(direction));
      static_cast<void>(wave_runs({-1, 0}));  // forgotten before the next question
    }
  }).join();
  const auto same_bits = [](const std::array<WaveRun, 4>& a, const std::array<WaveRun, 4>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::bit_cast<std::uint64_t>(a[i].dx) != std::bit_cast<std::uint64_t>(b[i].dx) ||
          std::bit_cast<std::uint64_t>(a[i].dz) != std::bit_cast<std::uint64_t>(b[i].dz) || a[i].k != b[i].k ||
          a[i].w != b[i].w || a[i].share != b[i].share) {
        return false;
      }
    }
    return true;
  };
  for (int round = 0; round < 2; ++round) {
    for (std::size_t n = 0; n < directions.size(); ++n) {
      EXPECT_TRUE(same_bits(wave_runs(directions[n]), fresh[n])) << "round " << round << ", direction " << n;
      EXPECT_TRUE(same_bits(wave_runs(directions[n]), fresh[n])) << "asked again, direction " << n;
    }
  }
}

}  // namespace
}  // namespace ov_world::waves
