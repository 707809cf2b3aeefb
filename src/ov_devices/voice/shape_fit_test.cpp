// The measure the voice tests judge a heard voice by: how well a signal keeps another's shape when its timeline
// jumps now and then, as a listener's does after its jitter buffer ran dry.
#include "ov_devices/testing/voice_clip.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ov_platform::voice {
namespace {

constexpr std::uint32_t kRate = 16000;

// Six seconds of noise in bursts of 80 to 300 ms of changing loudness with pauses between: a shape with no
// two stretches alike, as speech has.
std::vector<float> bursts(std::uint32_t seed) {
  std::uint32_t state = seed;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  };
  std::vector<float> x;
  while (x.size() < 6 * kRate) {
    const auto on = static_cast<std::size_t>((0.08f + 0.22f * next()) * kRate);
    const float loud = 0.1f + 0.4f * next();
    for (std::size_t i = 0; i < on; ++i) x.push_back(loud * (2.0f * next() - 1.0f));
    x.insert(x.end(), static_cast<std::size_t>((0.04f + 0.16f * next()) * kRate), 0.0f);
  }
  return x;
}

// `x` heard after `delay_ms`, with silences of the given lengths let in at the given times.
std::vector<float> heard_with_gaps(const std::vector<float>& x, int delay_ms,
                                   std::initializer_list<std::pair<double, int>> gaps) {
  std::vector<float> y(static_cast<std::size_t>(delay_ms) * kRate / 1000, 0.0f);
  std::size_t from = 0;
  for (const auto& [at, length_ms] : gaps) {
    const auto to = static_cast<std::size_t>(at * kRate);
    y.insert(y.end(), x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(to));
    y.insert(y.end(), static_cast<std::size_t>(length_ms) * kRate / 1000, 0.0f);
    from = to;
  }
  y.insert(y.end(), x.begin() + static_cast<std::ptrdiff_t>(from), x.end());
  return y;
}

TEST(ShapeFit, FollowsTheTimelinesJumpsAndItsMiddleWindowIgnoresTheWindowsAcrossThem) {
  const std::vector<float> said = bursts(7);
  const auto fit = [&](const std::vector<float>& y) {
    return ov_platform::testing::windowed_envelope_fit(said, kRate, y, kRate);
  };
  // Heard whole, 120 ms late: every window at that lag.
  const auto whole = fit(heard_with_gaps(said, 120, {}));
  EXPECT_EQ(whole.first_lag_ms, 120.0);
  EXPECT_EQ(whole.last_lag_ms, 120.0);
  EXPECT_EQ(whole.moved_ms, 0.0);
  EXPECT_GT(whole.median, 0.99);
  EXPECT_EQ(whole.along.size(), whole.windows);

  // Four jumps: the path follows each, the windows across them fit worse, the middle one as well as before.
  const auto jumpy = fit(heard_with_gaps(said, 120, {{1.1, 90}, {2.3, 150}, {3.6, 60}, {4.7, 120}}));
  EXPECT_EQ(jumpy.first_lag_ms, 120.0);
  EXPECT_EQ(jumpy.last_lag_ms, 540.0);
  EXPECT_NEAR(jumpy.moved_ms, 420.0, 20.0);
  EXPECT_LT(jumpy.correlation, whole.correlation - 0.02);
  EXPECT_GT(jumpy.median, 0.95);

  // Bursts of their own, not the said ones, keep none of the shape. As each window takes the lag that fits it
  // best, chance alone reaches about 0.6: what a listener heard must fit well above that.
  // Here 0.60 to 0.73.
  for (const std::uint32_t seed : {8u, 9u, 10u, 11u, 12u})
    EXPECT_LT(fit(bursts(seed)).median, jumpy.median - 0.2) << seed;
}

}  // namespace
}  // namespace ov_platform::voice
