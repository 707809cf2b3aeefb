/*
 * Checks the processor-side arithmetic of the light shafts without a graphics device. The tests
 * cover when shafts are drawn, how large their targets get, what the uniform blocks hold, which
 * cascade a sample reads and how a blur texel weighs its taps. They share no state and compare
 * literal inputs with values worked out by hand.
 */
#include "ov_render/passes/weather/rays.hpp"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace ov_render::rays {
namespace {

TEST(Rays, DrawnOnlyInSunlitFramesWithShadowMaps) {
  struct Case {
    bool world, targets, shadows;
    Vec3 colour;
    bool wanted;
  };
  // At least one channel has to exceed 0.0001: that value in all three is too dark, while 0.00011
  // in blue alone is enough.
  for (const Case& c : {Case{true, true, true, {0.3f, 0.2f, 0.1f}, true}, Case{true, true, true, {0.0001f, 0.0001f, 0.0001f}, false},
                        Case{true, true, true, {0, 0, 0.00011f}, true}, Case{true, true, false, {1, 1, 1}, false},
                        Case{false, true, true, {1, 1, 1}, false}, Case{true, false, true, {1, 1, 1}, false}})
    EXPECT_EQ(rays_wanted(c.world, c.targets, c.shadows, c.colour), c.wanted) << c.colour[2];
}

TEST(Rays, TargetsAreAtLeastOneTexelAndBlocksCarryTheSpacings) {
  // Sides round to the nearest texel and then rise to at least 1: 3 × 0.5 = 1.5 gives 2, and 1 ×
  // 0.25 rounds to 0 but gives 1.
  for (const auto& [side, scale, expected] : std::vector<std::tuple<std::uint32_t, float, std::uint32_t>>{
           {1, 0.5f, 1}, {1, 0.25f, 1}, {3, 0.5f, 2}, {1920, 0.5f, 960}, {5, 0.3f, 2}, {0, 0.5f, 1}})
    EXPECT_EQ(target_side(side, scale), expected) << side << " " << scale;
  const auto b = blocks({0.5f, 0.4f, 0.3f}, {1, 1}, {1, 1}, 0.5f);
  const std::array<float, 4> spacing = {1.0f, 1.0f, 2.5f, 1.25f};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(b[i].blur, (Vec4{1, 1, spacing[i], 16}));
    EXPECT_EQ(b[i].color, (Vec4{0.5f, 0.4f, 0.3f, 41.4f}));
    EXPECT_EQ(b[i].size, (Vec4{1, 1, 1, 1}));
  }
}

TEST(Rays, SamplesOutsideBothCascadesCountForNothing) {
  struct Case {
    Vec3 s0, s1;
    int cascade;
    float lo, hi;
  };
  // Equal bounds pin `inside` to exactly 0 or 1; only the case in the edge band leaves it a range.
  for (const Case& c : {Case{{0, 0, 0.5f}, {0, 0, 0.5f}, 0, 1, 1},            // deep inside the near cascade
                        Case{{0.97f, 0, 0.5f}, {0.1f, 0, 0.5f}, 1, 1, 1},      // near edge: the mid cascade
                        Case{{1.5f, 0, 0.5f}, {1.2f, 0, 0.5f}, 1, 0, 0},       // outside both
                        Case{{0, 0, 1.2f}, {0, 0, -0.1f}, 1, 0, 0},            // behind both in depth
                        Case{{0.9f, 0, 0.5f}, {0.97f, 0, 0.5f}, 0, 0.5f, 1}})  // edge 0.05 of cascade 0
  {
    const CascadeTap t = cascade_tap(c.s0, c.s1);
    EXPECT_EQ(t.cascade, c.cascade) << c.s0[0];
    EXPECT_GE(t.inside, c.lo) << c.s0[0];
    EXPECT_LE(t.inside, c.hi) << c.s0[0];
  }
}

TEST(Rays, BlurTapsPastTheToleranceAddNothing) {
  // Centre at 10 m: tolerance 1.8 m.
  const std::vector<std::array<float, 2>> taps = {{1.0f, 10.0f}, {100.0f, 11.8f}, {100.0f, 8.2f}, {100.0f, 10000.0f}};
  // The taps 1.8 m away already weigh 0; at a light of 100, even a slight weight would show.
  EXPECT_FLOAT_EQ(blur_texel({0.2f, 10.0f}, taps), 1.0f);
  const std::vector<std::array<float, 2>> half = {{1.0f, 10.0f}, {3.0f, 10.9f}};  // weight 1 and 0.5
  // 0.9 m is half the tolerance, hence (1 × 1 + 0.5 × 3) / 1.5 ≈ 1.667. The centre's own 0.2 is
  // not part of the mean.
  EXPECT_FLOAT_EQ(blur_texel({0.2f, 10.0f}, half), (1.0f + 1.5f) / 1.5f);
  const std::vector<std::array<float, 2>> far = {{5.0f, 10000.0f}, {5.0f, 20.0f}};
  EXPECT_EQ(blur_texel({0.2f, 10.0f}, far), 0.2f);  // no tap counts: the texel keeps its own
}

}  // namespace
}  // namespace ov_render::rays
