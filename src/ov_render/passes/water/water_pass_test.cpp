// The water pass's processor steps: the five-plane cull, the fine and coarse ranges with their merging, the
// spray reach, the frame's block and the fine cell mesh.
#include "ov_render/passes/water/water_pass.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ov_render::water {
namespace {

WaterChunk near_chunk(std::vector<FineRun> runs, std::uint32_t quads) {
  WaterChunk c;
  c.runs = std::move(runs);
  c.index_count = quads * 6;
  c.size = 64.0f;
  return c;
}

TEST(WaterDraws, TouchingRangesMergeAndGapsSplit) {
  // Both ranges far from the eye: coarse.
  const Vec3 eye{500.0f, 2.0f, 500.0f};
  const ChunkDraws joined = chunk_draws(near_chunk({{0, 0, 8, 8, 0, 40}, {8, 0, 16, 8, 40, 80}}, 80), eye);
  EXPECT_TRUE(joined.fine.empty());
  EXPECT_EQ(joined.coarse, (std::vector<DrawRange>{{0, 80}}));
  const ChunkDraws split = chunk_draws(near_chunk({{0, 0, 8, 8, 0, 40}, {8, 0, 16, 8, 50, 80}}, 80), eye);
  EXPECT_EQ(split.coarse, (std::vector<DrawRange>{{0, 40}, {50, 80}}));
}

TEST(WaterDraws, ARangeExactly28MetresAwayIsCoarseAndNearerIsFine) {
  const std::vector<FineRun> runs = {{0, 0, 8, 8, 0, 10}, {8, 0, 16, 8, 10, 20}, {40, 0, 48, 8, 20, 30}};
  // The eye 28 m beyond the first range's right edge along x, inside the third.
  WaterChunk chunk = near_chunk(runs, 30);
  chunk.offset = {100.0f, 0.0f, 200.0f};
  const ChunkDraws d = chunk_draws(chunk, {100.0f + 8.0f + 28.0f, 5.0f, 204.0f});
  // First range: 28 m away exactly (coarse); second: 20 m (fine); third: the eye is inside (fine).
  EXPECT_EQ(d.coarse, (std::vector<DrawRange>{{0, 10}}));
  EXPECT_EQ(d.fine, (std::vector<DrawRange>{{10, 30}}));
}

TEST(WaterDraws, MiddleWaterIsOneCoarseRangeOverAllQuads) {
  WaterChunk c;
  c.index_count = 6 * 123;
  c.size = 1024.0f;
  c.middle = true;
  const ChunkDraws d = chunk_draws(c, {0, 0, 0});
  EXPECT_TRUE(d.fine.empty());
  EXPECT_EQ(d.coarse, (std::vector<DrawRange>{{0, 123}}));
}

TEST(WaterDraws, SprayReachesStrictlyBelow45Metres) {
  WaterChunk c = near_chunk({}, 1);
  c.spray_count = 2;
  EXPECT_FALSE(spray_near(c, {64.0f + 45.0f, 0.0f, 10.0f}));
  EXPECT_TRUE(spray_near(c, {64.0f + 44.99f, 0.0f, 10.0f}));
  EXPECT_TRUE(spray_near(c, {10.0f, 100.0f, 10.0f}));  // height does not count
  c.spray_count = 0;
  EXPECT_FALSE(spray_near(c, {10.0f, 0.0f, 10.0f}));
}

TEST(WaterCull, ChunksBehindOrBesideTheViewAreDroppedAndKeysSorted) {
  const Mat4 vp = shots::look_at_perspective({0, 10, 0}, {0, 10, -1}, 1.0f, 1.0f);
  WaterState state;
  const auto add = [&](std::uint64_t key, Vec3 offset) {
    WaterChunk c;
    c.offset = offset;
    c.size = 64.0f;
    c.lowest = 0.0f;
    c.highest = 0.2f;
    state.chunks.emplace(key, std::move(c));
  };
  add(9, {-32.0f, 0.0f, -200.0f});  // ahead
  add(3, {-32.0f, 0.0f, -100.0f});  // ahead
  add(5, {-32.0f, 0.0f, 100.0f});   // behind
  add(7, {500.0f, 0.0f, -100.0f});  // far to the right
  add(1, {-32.0f, 0.0f, -32.0f});   // under the eye, reaching ahead
  EXPECT_EQ(visible_chunks(state, vp), (std::vector<std::uint64_t>{1, 3, 9}));
}

TEST(WaterBlockFill, LookOriginMapAndMirrorFillTheRows) {
  WaterPass pass;
  pass.look.glint_dir = {0.0f, 3.0f, 4.0f};
  pass.look.tint = 0.25f;
  pass.origin = {1000.0, 37.5, -2000.0};
  WaterBlock b = water_block(pass, {0, 300});
  EXPECT_FLOAT_EQ(b.glint_dir[1], 0.6f);
  EXPECT_FLOAT_EQ(b.glint_dir[2], 0.8f);
  EXPECT_FLOAT_EQ(b.glint_dir[3], 0.25f);
  EXPECT_EQ(b.reflect_box, (Vec4{0.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(b.misc, (Vec4{37.5f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(b.screen, (Vec4{1.0f, 1.0f / 300.0f, 1.0f, 300.0f}));
  EXPECT_EQ(b.mirror, (Vec4{}));
  EXPECT_EQ(b.mirror_proj, ov_base::kIdentity);
  EXPECT_FLOAT_EQ(b.deep[3], 1.0f);
  EXPECT_FLOAT_EQ(b.glint[3], 1.0f);
  // A direction of length 0, or one whose inverse length is not finite, is the zenith.
  for (const float s : {0.0f, 1e-30f}) {
    pass.look.glint_dir = {0.0f, s, 0.0f};
    b = water_block(pass, {});
    EXPECT_EQ(b.glint_dir, (Vec4{0.0f, 1.0f, 0.0f, 0.25f})) << s;
  }
  pass.reflection.present = true;
  pass.reflection.side = 512;
  pass.reflection.corner_x = 1200.0;
  pass.reflection.corner_z = -2100.0;
  MirrorFrame mirror;
  mirror.present = true;
  mirror.level = 2.5f;
  mirror.used = {0.5f, 0.25f};
  mirror.view_proj = shots::look_at_perspective({0, 1, 0}, {0, 1, -1}, 1.0f, 1.0f);
  mirror.inverse = ov_base::mat4_inverse(mirror.view_proj);
  b = water_block(pass, {64, 32, &mirror});
  EXPECT_EQ(b.reflect_box, (Vec4{200.0f, -100.0f, 512.0f, 1.0f}));
  EXPECT_EQ(b.mirror, (Vec4{0.5f, 0.25f, 1.0f, 2.5f}));
  EXPECT_EQ(b.mirror_proj, mirror.view_proj);
}

TEST(WaterCellMesh, SixteenSubSquaresRowsOuter) {
  const auto v = fine_cell_mesh();
  ASSERT_EQ(v.size(), kCellVertices);
  const std::vector<std::array<float, 2>> first = {{0, 0}, {0, 0.25f}, {0.25f, 0.25f}, {0, 0}, {0.25f, 0.25f}, {0.25f, 0}};
  EXPECT_EQ(std::vector(v.begin(), v.begin() + 6), first);
  // The second sub-square is the next column of row 0.
  EXPECT_EQ(v[6], (std::array<float, 2>{0.25f, 0.0f}));
  EXPECT_EQ(v[95], (std::array<float, 2>{1.0f, 0.75f}));
}

}  // namespace
}  // namespace ov_render::water
