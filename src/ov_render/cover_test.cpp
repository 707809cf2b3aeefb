#include "ov_render/cover.hpp"

#include "ov_render/shots.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_render::cover {
namespace {

Kind grass_kind(float fade_end) {
  Kind k;
  k.size = {0.5f, 0.8f, 12, 0.4f};
  k.band0 = {0, 0, fade_end * 0.8f, fade_end};
  k.band1 = {10, 40, 0.5f, 0};
  k.look = {4, 0.3f, 0.2f, 3};
  k.keep = {0.9f, 0, 0, 0};
  return k;
}

CoverKind loaded_kind(float fade_end, bool wild = false) {
  CoverKind k;
  k.loaded = true;
  k.wild = wild;
  k.base = k.written = grass_kind(fade_end);
  return k;
}

TEST(CoverQuality, OnlyChangedKnobsWriteEachLoadedKindOnce) {
  CoverPass pass;
  pass.kinds = {loaded_kind(60, true), loaded_kind(40), CoverKind{}};
  std::vector<std::pair<CoverKind*, Kind>> writes;
  const auto write = [&writes](CoverKind& kind, const Kind& block) { writes.emplace_back(&kind, block); };
  apply_quality(pass, 1.0f, 1.0f, write);
  EXPECT_EQ(writes.size(), 2u);  // the unloaded kind is not in use
  writes.clear();
  apply_quality(pass, 1.0f, 0.5f, write);  // only the wild density
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_FLOAT_EQ(writes[0].second.keep[0], 0.45f);  // the wild kind thins
  EXPECT_FLOAT_EQ(writes[1].second.keep[0], 0.9f);   // the other keeps its share
  EXPECT_EQ(pass.kinds[0].base, grass_kind(60)) << "the unscaled block stays";
  writes.clear();
  apply_quality(pass, 1.0f, 0.5f, write);
  EXPECT_TRUE(writes.empty());
  apply_quality(pass, 1.25f, 0.5f, write);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_FLOAT_EQ(pass.kinds[1].written.band0[3], 50.0f);  // distances scale with the reach
  EXPECT_FLOAT_EQ(pass.kinds[1].written.band1[1], 50.0f);
  EXPECT_FLOAT_EQ(pass.kinds[1].written.band1[2], 0.5f);   // a share, not a distance
}

CoverChunk chunk_at(float x, float z, std::vector<Run> runs) {
  CoverChunk c;
  c.offset = {x, 0, z};
  c.lowest = 0;
  c.highest = 1;
  c.runs = std::move(runs);
  return c;
}

TEST(CoverVisibility, ItemsByKindThenDistance) {
  // Looking along −z from 1.5 m over the corner of chunk 1.
  const Vec3 eye{10, 1.5f, -10};
  const Mat4 view = shots::look_at_perspective(eye, {10, 1.5f, -100}, 1.2f, 1.0f);
  CoverPass pass;
  pass.kinds = {loaded_kind(100), loaded_kind(70), CoverKind{}};
  pass.chunks[1] = chunk_at(0, -64, {{0, 0, 10}, {10, 1, 30}, {30, 0, 45}});  // the eye is over it
  pass.chunks[2] = chunk_at(0, -128, {{0, 1, 20}, {20, 2, 25}, {25, 7, 30}});  // 54 m: kind 2 unloaded, 7 unlisted
  pass.chunks[3] = chunk_at(0, -134, {{0, 1, 5}});  // 60 m from the eye: kind 1 fades out at 70
  pass.chunks[4] = chunk_at(0, -144, {{0, 1, 5}, {5, 0, 9}});  // exactly 70 m: kind 1 makes no item
  pass.chunks[5] = chunk_at(0, 64, {{0, 0, 50}});  // behind the eye
  pass.chunks[6] = chunk_at(0, -300, {});          // no runs
  pass.items = {{99, 0, 0, 0, 1}};
  horizon::Horizon not_ready;
  visible_items(pass, view, eye, not_ready);
  const std::vector<DrawItem> expected = {
      {1, 0, 0, 0, 10}, {1, 0, 30, 0, 45}, {4, 70 * 16, 5, 0, 9},
      {1, 0, 10, 1, 30}, {2, 54 * 16, 0, 1, 20}, {3, 60 * 16, 0, 1, 5},
  };
  EXPECT_EQ(pass.items, expected);
  EXPECT_EQ(pass.item_count, 6u);
  EXPECT_EQ(pass.instance_count, 10u + 15 + 4 + 20 + 20 + 5);

  // A horizon that rises everywhere drops the chunks beyond it; the one under the eye stays.
  horizon::Horizon h;
  h.ready = true;
  h.eye = eye;
  for (horizon::Row& row : h.rows) row.slopes.fill(0.5f);
  visible_items(pass, view, eye, h);
  ASSERT_FALSE(pass.items.empty());
  for (const DrawItem& item : pass.items) EXPECT_EQ(item.chunk, 1u);
}

TEST(CoverVisibility, RunsOfAKindByFirstAndChangedChunksSeen) {
  // Chunk keys inserted out of order, two runs of kind 0 listed last-first, buckets many bytes apart.
  const Vec3 eye{32, 2, 32};
  const Mat4 view = shots::look_at_perspective(eye, {32, 2, -100}, 1.5f, 1.0f);
  CoverPass pass;
  pass.kinds = {loaded_kind(6000), loaded_kind(6000)};
  set_chunk(pass, 9, chunk_at(0, -5000, {{0, 1, 4}}));
  set_chunk(pass, 3, chunk_at(0, 0, {{20, 0, 30}, {0, 1, 8}, {8, 0, 20}}));  // the eye is over it
  set_chunk(pass, 5, chunk_at(0, -64, {{5, 0, 6}}));
  horizon::Horizon not_ready;
  visible_items(pass, view, eye, not_ready);
  const std::uint32_t far_bucket = static_cast<std::uint32_t>((5000.0f - 64.0f + 32.0f) * 16.0f);
  std::vector<DrawItem> expected = {
      {3, 0, 8, 0, 20}, {3, 0, 20, 0, 30}, {5, 32 * 16, 5, 0, 6}, {3, 0, 0, 1, 8}, {9, far_bucket, 0, 1, 4},
  };
  EXPECT_EQ(pass.items, expected);
  // A removed chunk and a replaced one show in the next walk.
  remove_chunk(pass, 5);
  set_chunk(pass, 9, chunk_at(0, -5000, {{1, 0, 2}}));
  visible_items(pass, view, eye, not_ready);
  expected = {{3, 0, 8, 0, 20}, {3, 0, 20, 0, 30}, {9, far_bucket, 1, 0, 2}, {3, 0, 0, 1, 8}};
  EXPECT_EQ(pass.items, expected);
  remove_chunk(pass, 77);  // an absent key is no error
}

TEST(CoverTreaders, EightNearestWithin24Metres) {
  std::vector<Walker> walkers;
  for (int i = 12; i >= 0; --i) walkers.push_back({static_cast<float>(2 * i), 0.0f, 1.0f});  // 0 … 24 m
  walkers.push_back({0, 30, 1});  // too far
  const std::array<Vec4, 8> t = pick_treaders(walkers, {0, 5, 0});
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(t[i][0], 2.0f * static_cast<float>(i)) << "nearest first";
    EXPECT_FLOAT_EQ(t[i][2], 0.8f);
    EXPECT_EQ(t[i][3], 1.0f) << "full strength within 14.4 m";
  }
  const std::array<Vec4, 8> some = pick_treaders(std::vector<Walker>{{20, 0, 0.1f}, {0, 30, 1}, {3, 4, 5}}, {0, 0, 0});
  EXPECT_EQ(some[0], (Vec4{3, 4, 1.4f, 1.0f}));
  EXPECT_FLOAT_EQ(some[1][2], 0.6f);
  const float f = (20.0f - 14.4f) / 9.6f;  // 20 m
  EXPECT_NEAR(some[1][3], 1.0f - f * f * (3 - 2 * f), 1e-6f);
  for (std::size_t i = 2; i < 8; ++i) EXPECT_EQ(some[i][3], 0.0f) << "empty slot";
  const std::array<Vec4, 8> none = pick_treaders({}, {0, 0, 0});
  for (const Vec4& slot : none) EXPECT_EQ(slot[3], 0.0f);
}

}  // namespace
}  // namespace ov_render::cover
