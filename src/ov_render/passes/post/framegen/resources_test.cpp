/*
 * Checks the pure size arithmetic behind the frame generation resources and the uniform block
 * built from it; nothing here touches a device.
 */
#include "ov_render/passes/post/framegen/resources.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ov_render::framegen {
namespace {

TEST(FramegenSizes, LevelsFollowTheDisplayAndRenderSizes) {
  struct Case {
    std::uint32_t dw, dh, rw, rh;
    std::array<Size, kFlowLevels> flow;
    std::uint32_t lg, lc;
    Size game0, colour0;
  };
  // Zero sizes give the same 1x1 levels as one-pixel sizes. Flow halves round up, as 135 becomes
  // 68.
  const std::vector<Case> cases = {
      {1, 1, 1, 1, {{{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}}, 1, 1, {1, 1}, {1, 1}},
      {0, 0, 0, 0, {{{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}}, 1, 1, {1, 1}, {1, 1}},
      {1920, 1080, 1280, 720,
       {{{240, 135}, {120, 68}, {60, 34}, {30, 17}, {15, 9}, {8, 5}, {4, 3}}}, 10, 10, {640, 360}, {960, 540}},
  };
  for (const Case& c : cases) {
    const Sizes s = sizes_of(c.dw, c.dh, c.rw, c.rh);
    EXPECT_EQ(s.flow, c.flow) << c.dw;
    // ASSERT stops the test here, before index 0 is read from a level list of the wrong length.
    ASSERT_EQ(s.game.size(), c.lg) << c.dw;
    ASSERT_EQ(s.colour.size(), c.lc) << c.dw;
    EXPECT_EQ(s.game[0], c.game0);
    EXPECT_EQ(s.colour[0], c.colour0);
    for (const Size& g : s.game) EXPECT_GE(g.width, 1u);
    // Luma sizes round down, unlike flow: 1080 >> 6 is 16.
    EXPECT_EQ(s.luma[6], (Size{std::max(c.dw >> 6, 1u), std::max(c.dh >> 6, 1u)}));
  }
}

TEST(FramegenSizes, TheUniformTemplateHoldsSizesCameraAndCounts) {
  const Sizes s = sizes_of(1920, 1080, 960, 540);
  const FgBlock b = uniform_template(s, 0.25f, 0.5f);
  EXPECT_EQ(b.sizes, (std::array<float, 4>{1920, 1080, 960, 540}));
  EXPECT_EQ(b.flow, (std::array<float, 4>{240, 135, 0.25f, 0.5f}));
  EXPECT_FLOAT_EQ(b.misc[0], 1920.0f / 1080.0f);
  EXPECT_EQ(b.misc[1], 0.0f);
  // A 960 wide render starts its pyramid at 480 and halves down to 1 in nine levels.
  EXPECT_EQ(b.counts, (std::array<std::uint32_t, 4>{0, 0, 7, 9}));
  EXPECT_EQ(b.counts2, (std::array<std::uint32_t, 4>{10, 0, 0, 0}));
  const auto bytes = bytes_of(b);
  float t = 0;
  // Byte 16 is where std140 puts the block's second vec4.
  std::memcpy(&t, bytes.data() + 16, 4);
  EXPECT_EQ(t, 240.0f);
  // Three slots form a ring, so slot 0 steps back to 2.
  EXPECT_EQ(previous_slot(0), 2u);
  EXPECT_EQ(previous_slot(1), 0u);
  EXPECT_EQ(previous_slot(2), 1u);
}

}  // namespace
}  // namespace ov_render::framegen
