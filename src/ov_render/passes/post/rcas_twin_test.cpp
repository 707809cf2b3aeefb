/*
 * Runs the sharpening functions `rcas` and `rcas_at` on small pictures made in memory and compares
 * the results with the input or with values worked out by hand. `worst` boils a comparison of two
 * pictures down to the largest red, green or blue difference. Sharpness counts stops down from the
 * strongest setting, so 0 sharpens most and 32 scales the lobe by 2^-32, which leaves a copy.
 */
#include "ov_render/testing/temporal_twin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ov_render::testing::temporal_twin {
namespace {

// A checker of 4-pixel squares under a disc, with a soft diagonal ramp: hard and soft edges, flat parts.
Picture analytic_picture(std::uint32_t w, std::uint32_t h) {
  Picture p(w, h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
      const float dx = static_cast<float>(x) - w * 0.5f, dy = static_cast<float>(y) - h * 0.5f;
      // At 32 by 24 this is a radius of 8 around (16, 12), so the whole disc fits and its edge
      // crosses the squares.
      const bool disc = dx * dx + dy * dy < (w * 0.25f) * (w * 0.25f);
      const float ramp = static_cast<float>(x + y) / static_cast<float>(w + h);
      const float base = disc ? 0.8f : (dark ? 0.15f : 0.6f);
      p.at(x, y) = {base * (0.7f + 0.3f * ramp), base * ramp, 0.5f * ramp, 1.0f};
    }
  }
  return p;
}

float worst(const Picture& a, const Picture& b) {
  float most = 0.0f;
  for (std::size_t i = 0; i < a.texels.size(); ++i) {
    most = std::max({most, std::fabs(a.texels[i].x - b.texels[i].x), std::fabs(a.texels[i].y - b.texels[i].y),
                     std::fabs(a.texels[i].z - b.texels[i].z)});
  }
  return most;
}

TEST(RcasTwin, ThirtyTwoStopsCopyAndFlatPartsNeverChange) {
  const Picture in = analytic_picture(32, 24);
  EXPECT_LT(worst(rcas(in, 32.0f), in), 0.5f / 255.0f) << "the XeSS blit is a copy within one 8-bit step";
  Picture flat(8, 8);
  for (auto& t : flat.texels) t = {0.3f, 0.4f, 0.5f, 1.0f};
  // Where the cross is all one value c, (4 × lobe × c + c) / (4 × lobe + 1) is c whatever the
  // lobe, so the bound only has to cover rounding.
  for (float sharpness : {0.0f, 0.5f, 2.0f}) EXPECT_LT(worst(rcas(flat, sharpness), flat), 1e-6f) << sharpness;
}

TEST(RcasTwin, SharpeningRaisesEdgeContrastWithoutLeavingTheNeighbourhood) {
  // A blurred step across columns (a straight ramp would stay as it is: each texel is its cross's mean).
  const float columns[8] = {0.2f, 0.2f, 0.2f, 0.3f, 0.7f, 0.8f, 0.8f, 0.8f};
  Picture step(8, 3);
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) step.at(x, y) = {columns[x], columns[x], columns[x], 1.0f};
  }
  const float before = step.at(4, 1).x - step.at(3, 1).x;
  float previous = before;
  // The order goes from weak to strong, as each result must be at least as steep as the one before
  // it, starting from the input's 0.7 − 0.3 = 0.4.
  for (float sharpness : {2.0f, 1.0f, 0.5f, 0.0f}) {
    const Picture out = rcas(step, sharpness);
    const float after = out.at(4, 1).x - out.at(3, 1).x;
    EXPECT_GE(after, previous) << "fewer stops sharpen more: " << sharpness;
    previous = after;
    // Columns 0 and 7 are left out because they lack a neighbour on one side.
    for (std::uint32_t x = 1; x < 7; ++x) {
      const float lo = std::min({step.at(x - 1, 1).x, step.at(x, 1).x, step.at(x + 1, 1).x});
      const float hi = std::max({step.at(x - 1, 1).x, step.at(x, 1).x, step.at(x + 1, 1).x});
      EXPECT_GE(out.at(x, 1).x, lo - 0.2f) << x;
      EXPECT_LE(out.at(x, 1).x, hi + 0.2f) << x;
      EXPECT_GE(out.at(x, 1).x, 0.0f);
      EXPECT_LE(out.at(x, 1).x, 1.0f);
    }
    EXPECT_EQ(out.at(0, 1).w, 1.0f);
  }
  EXPECT_GT(previous, before);
}

TEST(RcasTwin, ALoneSpikeCountsAsFullNoiseAndGetsHalfTheLobe) {
  // Centre 0.6 in a cross of 0.3: noise |0.3 − 0.6| / 0.3 = 1, weight 0.5; hit_min 0.3 / 1.2 = 0.25, hit_max
  // 0.7 / (1.2 − 4) = −0.25, so the lobe is the limit −0.1875, halved: (−0.09375 × 1.2 + 0.6) / 0.625 = 0.78.
  Picture spike(3, 3);
  for (auto& t : spike.texels) t = {0.3f, 0.3f, 0.3f, 1.0f};
  spike.at(1, 1) = {0.6f, 0.6f, 0.6f, 1.0f};
  EXPECT_NEAR(rcas_at(spike, 1, 1, 0.0f).x, 0.78f, 1e-6f);
  // One stop halves the lobe to −0.046875, giving 0.54375 / 0.8125, about 0.669.
  EXPECT_NEAR(rcas_at(spike, 1, 1, 1.0f).x, (-0.046875f * 1.2f + 0.6f) / (1.0f - 0.1875f), 1e-6f);
  EXPECT_FLOAT_EQ(rcas_luma({0.2f, 0.5f, 0.4f}), 0.8f);
}

}  // namespace
}  // namespace ov_render::testing::temporal_twin
