#include "ov_render/face/sky/tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace ov_render::sky {
namespace {

TEST(SkyTables, EqualisingByRankGivesTheSameHistogramInEveryChannel) {
  const SkyTables& t = tables();
  ASSERT_EQ(t.noise.size(), 65536u);
  for (std::size_t ch = 0; ch < 4; ++ch) {
    std::array<int, 256> counts{};
    for (std::size_t i = ch; i < t.noise.size(); i += 4) ++counts[t.noise[i]];
    EXPECT_EQ(counts[0], 33) << ch;
    EXPECT_EQ(counts[255], 33) << ch;
    std::map<int, int> sizes;
    for (int b = 1; b < 255; ++b) ++sizes[counts[b]];
    EXPECT_EQ(sizes, (std::map<int, int>{{64, 192}, {65, 62}})) << ch;
  }
  for (const auto& list : t.coverage) {
    ASSERT_EQ(list.size(), kCoverageSamples);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  }
  // The channels are different noises, not copies.
  std::size_t same = 0;
  for (std::size_t i = 0; i < t.noise.size(); i += 4) same += t.noise[i] == t.noise[i + 1];
  EXPECT_LT(same, 2000u);
}

TEST(SkyTables, TwoBuildsAreEqual) {
  const SkyTables again = build_tables();
  EXPECT_EQ(again.noise, tables().noise);
  EXPECT_EQ(again.coverage, tables().coverage);
}

TEST(SkyNoise, SamplesBlendFourTexelsAndWrapNegativeCoordinates) {
  const auto& noise = tables().noise;
  const auto texel = [&](std::uint32_t r, std::uint32_t c, std::size_t ch) { return noise[4 * (r * 128 + c) + ch] / 255.0f; };
  // At a texel's centre the sample is the texel.
  const auto centre = sample_table(noise, (5 + 0.5) / 128.0, (9 + 0.5) / 128.0);
  for (std::size_t ch = 0; ch < 4; ++ch) EXPECT_NEAR(centre[ch], texel(9, 5, ch), 1e-6f);
  // Halfway between columns 127 and 0 of row 0: the wrapped neighbours blend evenly.
  const auto seam = sample_table(noise, 0.0, 0.5 / 128.0);
  EXPECT_NEAR(seam[0], 0.5f * (texel(0, 127, 0) + texel(0, 0, 0)), 1e-6f);
  // A negative position reads as its positive twin one period on.
  for (const double x : {-1.0, -3500.25, -12999.0}) {
    const auto a = sample_noise(x, -7.5, 13000.0);
    const auto b = sample_noise(x + 13000.0, 13000.0 - 7.5, 13000.0);
    for (std::size_t ch = 0; ch < 4; ++ch) EXPECT_NEAR(a[ch], b[ch], 1e-5f) << x;
  }
}

TEST(SkyLife, CellsCycleWithPeriodsOf300To660SecondsAndQuietCycles) {
  int quiet = 0;
  for (std::uint32_t cx = 0; cx < 40; ++cx) {
    for (std::uint32_t cz = 0; cz < 40; ++cz) {
      const double period = life_period(cx, cz, 77);
      EXPECT_GE(period, 300.0);
      EXPECT_LT(period, 660.0);
      // A cycle's life is zero all through or never above its strength.
      double most = 0.0;
      for (int k = 0; k < 20; ++k) most = std::max(most, cell_life(cx, cz, 77, 100.0 + period * k / 20.0));
      EXPECT_LE(most, 1.0);
      quiet += most == 0.0;
    }
  }
  EXPECT_GT(quiet, 100);  // about a quarter of the cycles have a value below 0.25
  EXPECT_LT(quiet, 700);
}

TEST(SkyLife, CellNumbersClampFarOutAndSeedsSaturate) {
  EXPECT_EQ(life_cell(0.0), -1);
  EXPECT_EQ(life_cell(2300.0 * 1.5), 1);
  EXPECT_EQ(life_cell(1e30), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(life_cell(-1e30), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(life_cell(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(life_seed({.life_seed = {3.0f, 2.0f}}), 3u | 2u << 16);
  EXPECT_EQ(life_seed({.life_seed = {-5.0f, 1.0f}}), 1u << 16);
  // Far out, the cover is still a value in 0..1.
  const float far = update({.threshold = 0.2f, .softness = 0.3f, .weather = 1.0f}, 1e30, -1e30);
  EXPECT_GE(far, 0.0f);
  EXPECT_LE(far, 1.0f);
}

TEST(SkyUpdate, CoverFollowsTheShapeFunction) {
  EXPECT_EQ(update({.threshold = 1.6f}, 100.0, 200.0), 0.0f);
  // Threshold below every value: full cover; above them: none.
  EXPECT_EQ(update({.threshold = -1.0f, .softness = 0.1f}, 100.0, 200.0), 1.0f);
  EXPECT_EQ(update({.threshold = 1.4f, .softness = 0.05f, .weather = 0.0f}, 100.0, 200.0), 0.0f);
  // With no heap share the life drops out: the cover is the smoothstep of the two noise scales alone.
  const SkyParameters p{.threshold = 0.3f, .softness = 0.4f, .weather = 0.0f, .drift = {500, -250}, .life_clock = 40,
                        .life_seed = {1, 2}};
  const double x = 1234.0, z = -5678.0;
  const float wide = sample_noise(x - 500 + 100, z + 250 - 50, kScaleWide)[0];
  const float body = sample_noise(x - 500, z + 250, kScaleBody)[0];
  const float n = 0.22f * wide + 0.78f * body;
  const float s = std::clamp((n - 0.3f) / ((0.3f + 0.4f) - 0.3f), 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(update(p, x, z), s * s * (3.0f - 2.0f * s));
}

}  // namespace
}  // namespace ov_render::sky
