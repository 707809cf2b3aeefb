#include "ov_render/passes/ground/cover.hpp"

#include "ov_render/passes/ground/horizon.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/core/view_planes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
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

// The items `visible_items` should give, made the plain way: every chunk in key order through the same
// plane, horizon and reach tests, then sorted by kind, bucket, chunk key, first and end.
std::vector<DrawItem> plain_items(const CoverPass& pass, const Mat4& view, Vec3 eye, const horizon::Horizon& h) {
  const std::array<Vec4, 5> planes = view_planes(view);
  std::vector<DrawItem> out;
  for (const auto& [key, chunk] : pass.chunks) {
    const Vec3 lo{chunk.offset[0], chunk.offset[1] + chunk.lowest, chunk.offset[2]};
    const Vec3 hi{chunk.offset[0] + 64, chunk.offset[1] + chunk.highest, chunk.offset[2] + 64};
    if (!box_in_planes(planes, lo, hi) || horizon::rect_beyond(h, lo[0], lo[2], hi)) continue;
    const float gx = std::max(std::max(lo[0] - eye[0], eye[0] - hi[0]), 0.0f);
    const float gz = std::max(std::max(lo[2] - eye[2], eye[2] - hi[2]), 0.0f);
    const float d = std::sqrt(gx * gx + gz * gz);
    for (const Run& r : chunk.runs) {
      if (r.kind >= pass.kinds.size() || !pass.kinds[r.kind].loaded || !(pass.kinds[r.kind].written.band0[3] > d)) continue;
      out.push_back({key, static_cast<std::uint32_t>(static_cast<double>(d) * 16.0), r.first, r.kind, r.end});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const DrawItem& a, const DrawItem& b) {
    return std::tie(a.kind, a.bucket, a.chunk, a.first, a.end) < std::tie(b.kind, b.bucket, b.chunk, b.first, b.end);
  });
  return out;
}

TEST(CoverVisibility, ItemsComeInDrawingOrderWhateverTheChunksKeysAndPlaces) {
  // The eye over the middle of chunk (0, 0): chunks mirrored across it lie exactly as far, so their items
  // tie on the bucket and their keys, drawn at random, decide. Runs listed in any order, of three kinds (one
  // not loaded), some out of reach.
  const Vec3 eye{32, 3, 32};
  const Mat4 view = shots::look_at_perspective(eye, {32, 0, -400}, 1.6f, 1.5f);
  CoverPass pass;
  pass.kinds = {loaded_kind(300), loaded_kind(180), CoverKind{}};
  std::uint64_t key = 99;
  for (int j = -8; j <= 8; ++j) {
    for (int i = -8; i <= 8; ++i) {
      key = key * 6364136223846793005ull + 1442695040888963407ull;
      const auto first = static_cast<std::uint32_t>((key >> 40) % 50);
      CoverChunk c = chunk_at(64.0f * static_cast<float>(i), 64.0f * static_cast<float>(j),
                              {{first + 10, static_cast<std::uint16_t>(key % 3), first + 30}, {first, 0, first + 10},
                               {first, 1, first + 4}});
      c.highest = static_cast<float>((key >> 20) % 9);
      set_chunk(pass, key >> 8, std::move(c));
    }
  }
  horizon::Horizon rising;
  rising.ready = true;
  rising.eye = eye;
  for (std::size_t s = 0; s < horizon::kDirections; ++s) {
    for (std::size_t r = 0; r < horizon::kRings; ++r) rising.rows[s].slopes[r] = -0.02f + 0.0003f * static_cast<float>(r);
  }
  const horizon::Horizon not_ready;
  for (const horizon::Horizon* h : std::array<const horizon::Horizon*, 2>{&rising, &not_ready}) {
    visible_items(pass, view, eye, *h);
    const std::vector<DrawItem> expected = plain_items(pass, view, eye, *h);
    ASSERT_GT(expected.size(), 40u);
    EXPECT_EQ(pass.items, expected);
    EXPECT_EQ(pass.item_count, expected.size());
    std::uint64_t instances = 0, ties = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      instances += expected[k].end - expected[k].first;
      if (k > 0 && expected[k].kind == expected[k - 1].kind && expected[k].bucket == expected[k - 1].bucket &&
          expected[k].chunk != expected[k - 1].chunk) {
        ++ties;
      }
    }
    EXPECT_EQ(pass.instance_count, instances);
    EXPECT_GT(ties, 10u) << "mirrored chunks tie on the bucket";
  }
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
