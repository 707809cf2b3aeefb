/*
 * Checks the processor side of hi-Z shadow culling by comparing small functions and lists with
 * hand-worked values, so no GPU device is needed. The level tests tie the count, the sizes and the
 * texture extent of the depth pyramid together, and the list test covers how draws are split into
 * chunks. The gate tests then follow the decision whether culling pays for itself, frame by frame.
 */
#include "ov_render/passes/shadow/hiz.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace ov_render::hiz {
namespace {

TEST(HiZLevels, CountIsTheBitsOfHalfTheLargerSideAtMostSixteen) {
  struct Case {
    std::uint32_t width, height, levels;
  };
  // Half the larger side is rounded up before its bits are counted: 3 gives 2, which has two bits,
  // and 1920 gives 960, which has ten. The largest width is here because adding 1 to it in 32 bits
  // would wrap to 0.
  const std::vector<Case> cases = {
      {1, 1, 1},   {2, 2, 1},      {3, 1, 2},         {37, 23, 5},           {1920, 1080, 10},
      {4096, 1, 12}, {65535, 9, 16}, {131071, 1, 16}, {131072, 1, 16}, {0xFFFFFFFFu, 1, 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(level_count(c.width, c.height), c.levels) << c.width << " x " << c.height;
  }
}

TEST(HiZLevels, DimsRoundUpAtEveryLevel) {
  EXPECT_EQ(level_dims(1920, 1080, 0), std::make_pair(960u, 540u));
  // Level 9 divides by 1024, so 1920 and 1080 both round up from between 1 and 2 to 2.
  EXPECT_EQ(level_dims(1920, 1080, 9), std::make_pair(2u, 2u));
  EXPECT_EQ(level_dims(37, 23, 0), std::make_pair(19u, 12u));
  EXPECT_EQ(level_dims(37, 23, 4), std::make_pair(2u, 1u));
  EXPECT_EQ(level_dims(1, 1, 0), std::make_pair(1u, 1u));
}

TEST(HiZLevels, TheTextureHoldsEveryLevelWhenItsMipsHalveRoundingDown) {
  struct Case {
    std::uint32_t width, height, texture_width, texture_height;
  };
  // The extent is the level 0 size raised to powers of two. For 37 x 23, level 0 is 19 x 12 and
  // the texture 32 x 16; a texture 19 wide would halve to 9, while level 1 needs 10.
  for (const Case& c : {Case{1, 1, 1, 1}, Case{2, 2, 1, 1}, Case{37, 23, 32, 16}, Case{1920, 1080, 1024, 1024},
                        Case{64, 64, 32, 32}, Case{5, 1, 4, 1}}) {
    const auto [w, h] = pyramid_extent(c.width, c.height);
    EXPECT_EQ(w, c.texture_width) << c.width << " x " << c.height;
    EXPECT_EQ(h, c.texture_height) << c.width << " x " << c.height;
    for (std::uint32_t level = 0; level < level_count(c.width, c.height); ++level) {
      const auto [lw, lh] = level_dims(c.width, c.height, level);
      EXPECT_GE(std::max(w >> level, 1u), lw) << c.width << " level " << level;
      EXPECT_GE(std::max(h >> level, 1u), lh) << c.height << " level " << level;
    }
  }
}

TEST(CullSetLists, DrawsTakeTheirIndexAsArgumentsAndOneChunkPerSixtyFourInstances) {
  CullSet set;  // lists only: no buffers are needed to push
  // A draw without instances still takes a place in the draw and argument lists, so the next
  // draw's index is 1.
  set.push_draw(0, 0, {0, 0, 0, 1}, {36, 0, 0, 0, 0});
  set.push_draw(10, 65, {1, 2, 3, 4}, {36, 0, 6, 0xFFFFFFFEu, 0});
  set.push_draw(75, 64, {0, 0, 0, 1}, {6, 0, 0, 0, 0});
  ASSERT_EQ(set.draws.size(), 3u);
  EXPECT_EQ(set.draws[0].count, 0u);
  EXPECT_EQ(set.draws[1].first, 10u);
  EXPECT_EQ(set.draws[1].args, 1u);
  EXPECT_EQ(set.draws[2].args, 2u);
  ASSERT_EQ(set.chunks.size(), 3u);  // none for the empty draw, two for 65, one for 64
  EXPECT_EQ(set.chunks[0].draw, 1u);
  EXPECT_EQ(set.chunks[0].start, 0u);
  EXPECT_EQ(set.chunks[1].draw, 1u);
  EXPECT_EQ(set.chunks[1].start, 64u);
  EXPECT_EQ(set.chunks[2].draw, 2u);
  EXPECT_EQ(set.args[1][2], 6u);
  set.clear();
  EXPECT_TRUE(set.draws.empty() && set.chunks.empty() && set.args.empty());
}

TEST(CullGateHysteresis, TurnsOnAtFiveHundredThousandAndOffBelowThreeHundredThousand) {
  struct Case {
    bool worthwhile;
    std::uint32_t occluded;
    bool next;
  };
  // Between the two thresholds the previous answer stands: 300000 keeps a running cull on, yet
  // 499999 does not start one.
  const std::vector<Case> cases = {
      {false, 499999, false}, {false, 500000, true}, {true, 300000, true},
      {true, 299999, false},  {true, 0, false},      {false, 0xFFFFFFFFu, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_worthwhile(c.worthwhile, c.occluded), c.next) << c.worthwhile << " " << c.occluded;
  }
  EXPECT_EQ(occluded_of(10, 30), 20u);
  EXPECT_EQ(occluded_of(30, 30), 0u);
  EXPECT_EQ(occluded_of(31, 30), 0u);  // a tally that kept more than it tested counts nothing
}

TEST(CullGateDecision, OffSkipsFifteenFramesWithWorkThenMeasuresWithPlainLists) {
  CullGate gate;
  // Frames without work do not count towards the wait; otherwise the first round below would
  // measure too early.
  for (int frame = 0; frame < 40; ++frame) EXPECT_EQ(decide(gate, false), CullDecision{});  // nothing to cull
  EXPECT_EQ(gate.sampling, 0u);
  for (int round = 0; round < 2; ++round) {
    for (int frame = 0; frame < 15; ++frame) EXPECT_EQ(decide(gate, true), CullDecision{}) << frame;
    EXPECT_EQ(decide(gate, true), (CullDecision{.run = true, .use_culled = false}));
    EXPECT_EQ(gate.sampling, 0u);
  }
  gate.worthwhile = true;
  EXPECT_EQ(decide(gate, true), (CullDecision{.run = true, .use_culled = true}));
  EXPECT_EQ(decide(gate, false), CullDecision{});
}

TEST(CullAxes, RowsAreNormalisedAndADegenerateRowIsZero) {
  Mat4 m{};
  // Column-major: row 0 = (3, 4, 0, 9), row 1 all zero, row 3 = (0, 0, -2, 1).
  m[0] = 3;
  m[4] = 4;
  m[12] = 9;
  m[11] = -2;
  m[15] = 1;
  const std::array<Vec4, 3> axes = cull_axes(m);
  EXPECT_FLOAT_EQ(axes[0][0], 0.6f);
  EXPECT_FLOAT_EQ(axes[0][1], 0.8f);
  EXPECT_EQ(axes[0][3], 0.0f);
  EXPECT_EQ(axes[1], (Vec4{0, 0, 0, 0}));
  // The third axis comes from row 3, which yields clip w, since row 2 is zero here. Dividing (0,
  // 0, -2) by its length 2 gives -1, and the translation in m[15] is dropped.
  EXPECT_EQ(axes[2], (Vec4{0, 0, -1, 0}));
}

TEST(CullCapacity, GrowsToPowersOfTwo) {
  EXPECT_EQ(grown_capacity(0), 1u);
  EXPECT_EQ(grown_capacity(1), 1u);
  EXPECT_EQ(grown_capacity(5), 8u);
  EXPECT_EQ(grown_capacity(1024), 1024u);
  EXPECT_EQ(grown_capacity(1025), 2048u);
}

}  // namespace
}  // namespace ov_render::hiz
