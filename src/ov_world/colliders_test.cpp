/*
 * Checks the collider section reader and the 8 m grid index against hand-computed results.
 * Sections are made by the sample chunk writer from entry structs, or assembled byte by byte where
 * damaged input is wanted, then decoded by `read_colliders`; decoded fields are compared with
 * values worked out from the fixed-point units. The shaped cases rest on the built-in shape table,
 * so a change to its shapes or its identity changes the numbers and the refusal text expected
 * here. The grid tests need no section: they fill in `Collider` values directly.
 */
#include "ov_world/colliders.hpp"

#include "ov_world/chunk_data.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ov_world::colliders {
namespace {

using chunk_data::Collider;
using sample::FileCollider;
using sample::PlainCollider;
using sample::ShapedCollider;

// A chunk's corner is its coordinate times 64 m: 3 × 64 = 192 and -2 × 64 = -128. A corner away
// from zero, with a different value on each axis, makes a forgotten or swapped origin show up.
constexpr double kOriginX = 192;  // chunk (3, -2)
constexpr double kOriginZ = -128;

// Heights that rise 1 m per column: the ground at local (x, z) is x.
std::vector<float> sloped() {
  std::vector<float> h(4225);
  // Heights are stored row by row, 65 to a row, so `k % 65` is the column. The list must hold
  // exactly 65 × 65 = 4225 values, or the reader takes the ground as 0.
  for (std::size_t k = 0; k < h.size(); ++k) h[k] = static_cast<float>(k % 65);
  return h;
}

// Leaving out `heights` passes an empty list, so every base the entries don't carry comes out as
// 0.
auto read(std::vector<FileCollider> entries, bool shaped, std::span<const float> heights = {}) {
  return read_colliders(sample::colliders_section(entries, shaped), kOriginX, kOriginZ, heights, shaped);
}

TEST(Colliders, ReadsEveryFieldOfAPlainEntry) {
  // Plain positions and radii are in 1/256 m: 2560 is 10 m, -512 is -2 m and 512 is 2 m. A top of
  // 0 stands for no upper limit and reads as infinity.
  PlainCollider p{.delta = 0, .x = 2560, .z = -512, .r = 512, .t = 0};
  // Bits 0–1 hold the material, 2–3 the climb surface, 4 a plain flag and 5–6 the base kind. Bits
  // 7, 8 and 9 announce that a link, an edge and a base follow in the entry.
  p.flags = 2 | (1 << 2) | (1 << 4) | (2 << 5) | (1 << 7) | (1 << 8) | (1 << 9);
  p.base = -384;
  p.link = 77;
  p.edge_a = 32767;
  p.edge_b = -32767;
  // Edge lengths are in 1/4096 m, unlike the base: 6144 gives 1.5.
  p.edge_length = 6144;
  p.edge_flag = 3;
  const auto list = read({p}, false);
  ASSERT_TRUE(list.has_value()) << list.error();
  ASSERT_EQ(list->size(), 1u);
  const Collider& c = (*list)[0];
  EXPECT_EQ(c.id, 0u);
  EXPECT_EQ(c.x, 10 + kOriginX);
  EXPECT_EQ(c.z, -2 + kOriginZ);
  EXPECT_EQ(c.radius, 2);
  EXPECT_EQ(c.top, std::numeric_limits<double>::infinity());
  EXPECT_EQ(c.base, -1.5);
  EXPECT_EQ(c.link, 77u);
  ASSERT_TRUE(c.edge.has_value());
  EXPECT_EQ(c.edge->direction, (std::array<double, 2>{1, -1}));
  EXPECT_EQ(c.edge->length, 1.5);
  EXPECT_TRUE(c.edge->flag);
  EXPECT_TRUE(c.bit4);
  EXPECT_EQ(c.material, chunk_data::Material{2});
  EXPECT_EQ(c.climb, chunk_data::ClimbSurface{1});
  EXPECT_EQ(c.base_kind, chunk_data::BaseKind{2});
}

TEST(Colliders, TakesMissingBasesFromTheGroundAndTopsFromTheirOffsetForm) {
  const auto heights = sloped();
  // Tops are stored one higher than their 1/256 m value, since 0 is taken: 1 gives 0 m and 257
  // gives 1 m. The x values are 10.5, -5 and 70 m, the last two lying outside the chunk.
  const auto list = read(
      {PlainCollider{.delta = 0, .x = 2688, .t = 1}, PlainCollider{.x = -1280, .t = 257}, PlainCollider{.x = 70 * 256}},
      false, heights);
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_DOUBLE_EQ((*list)[0].base, 10.5);
  EXPECT_EQ((*list)[0].top, 0);
  EXPECT_EQ((*list)[1].base, 0);  // clamped to the chunk's first column
  EXPECT_EQ((*list)[1].top, 1);
  EXPECT_NEAR((*list)[2].base, 63.999999, 1e-9);  // clamped to the last
  EXPECT_EQ((*list)[1].id, 1u);
  EXPECT_EQ((*list)[2].id, 2u);

  const auto flat = read({PlainCollider{.delta = 5, .x = 2688}}, false);
  ASSERT_TRUE(flat.has_value());
  EXPECT_EQ((*flat)[0].base, 0);  // no heights
  EXPECT_EQ((*flat)[0].id, 5u);   // the first entry's delta is its id
}

TEST(Colliders, ExpandsShapedEntriesIntoTheirCircles) {
  // The wall run turned a quarter and doubled: its circles along local x land along −z.
  const auto list =
      read({ShapedCollider{.delta = 10, .shape = 1, .x = 40960, .z = 81920, .cos = 0, .sin = 32767, .scale = 8192},
            ShapedCollider{.delta = 1, .shape = 2, .x = 4096, .z = 4096}},
           true);
  ASSERT_TRUE(list.has_value()) << list.error();
  ASSERT_EQ(list->size(), 5u);
  // A cosine of 0 and a sine of 1 make local z equal 20 - u, where u is the circle's scaled
  // offset. Offsets of -3, -1, 1 and 3 therefore give these values in table order.
  const double zs[] = {23, 21, 19, 17};
  for (std::size_t k = 0; k < 4; ++k) {
    const Collider& c = (*list)[k];
    EXPECT_EQ(c.id, 10 + k);
    EXPECT_NEAR(c.x, 10 + kOriginX, 1e-12);
    EXPECT_NEAR(c.z, zs[k] + kOriginZ, 1e-12);
    EXPECT_EQ(c.radius, 2253.0 / 4096 * 2);
    EXPECT_EQ(c.top, 3);
    EXPECT_EQ(c.material, chunk_data::Material{1});
    EXPECT_FALSE(c.link || c.edge || c.bit4);
  }
  // The second entry counts its delta from the last circle of the first; the trunk's root flare is below
  // the shape's minimum top at scale 1.
  EXPECT_EQ((*list)[4].id, 14u);
  EXPECT_EQ((*list)[4].top, 10);

  // Circle tops grow with the scale but the shape's minimum top doesn't, so at three times the
  // size the root flare passes it and both circles are kept.
  const auto big = read({ShapedCollider{.delta = 0, .shape = 2, .scale = 3 * 4096}}, true);
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->size(), 2u);
  // Shape 4 has a scale cap, which holds the radius to 1.1 times while the top still takes the
  // full factor of 2.
  const auto capped = read({ShapedCollider{.delta = 0, .shape = 4, .scale = 2 * 4096}}, true);
  ASSERT_TRUE(capped.has_value());
  EXPECT_EQ((*capped)[0].radius, 1638.0 / 4096 * 1.1);
  EXPECT_EQ((*capped)[0].top, 3686.0 / 4096 * 2);
}

TEST(Colliders, RefusesBadSectionsWithTheirText) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool shaped;
    const char* error;
  };
  auto plain = [](std::vector<FileCollider> e) { return sample::colliders_section(e, false); };
  auto shaped = [](std::vector<FileCollider> e) { return sample::colliders_section(e, true); };
  // Nine bytes remain after the count, and the limit is 9 / 5 + 1 = 2 entries, so 3 is refused
  // before any entry is read.
  sample::ChunkBytes huge_count;
  huge_count.varint(3).raw(std::vector<std::uint8_t>(9, 0));
  // The count of 1000 is also impossible, but the identity is compared first and its refusal is
  // the one expected.
  sample::ChunkBytes mismatch;
  mismatch.u32(1).varint(1000);
  auto left_over = plain({PlainCollider{.delta = 0}});
  left_over.push_back(0);
  // Where an entry breaks several rules, the text shows which is checked first: material before
  // climb surface, climb surface before base kind. In the last case the first circle takes id
  // 4294967295, and the step to the next id is refused.
  const Case cases[] = {
      {"ascending", plain({PlainCollider{.delta = 0}, PlainCollider{.delta = 0}}), false,
       "collider 1: ids not ascending"},
      {"u32", plain({PlainCollider{.delta = std::uint64_t{1} << 32}}), false, "collider id 4294967296 is not a u32"},
      {"radius", plain({PlainCollider{.delta = 4, .r = 4097}}), false, "collider 4: radius 16.00390625 over 16"},
      {"material", plain({PlainCollider{.flags = 3 | (3 << 2)}}), false, "Material 3"},
      {"climb", plain({PlainCollider{.flags = 3 << 2 | (3 << 5)}}), false, "ClimbSurface 3"},
      {"base kind", plain({PlainCollider{.flags = 3 << 5}}), false, "BaseKind 3"},
      {"count", huge_count.take(), false, "3 colliders: more than the section holds"},
      {"left over", left_over, false, "colliders: 1 bytes left over"},
      {"identity", mismatch.take(), true,
       "exported against shape table 00000001, this engine has 2220f6c2: export the chunks again with the world "
       "export command, or build the engine with the shape table they were exported against"},
      {"no identity", {1, 2}, true, "truncated at byte 0"},
      {"shape", shaped({ShapedCollider{.delta = 3, .shape = 6}}), true, "collider 3: shape 6 not in the table"},
      {"no circles", shaped({ShapedCollider{.delta = 8, .shape = 2, .scale = 205}}), true,
       "shaped prop at collider 8: no circles"},
      {"shaped radius", shaped({ShapedCollider{.delta = 2, .shape = 5, .scale = 16 * 4096}}), true,
       "collider 2: radius 16.80078125 over 16"},
      {"id past", shaped({PlainCollider{.delta = 4294967294}, ShapedCollider{.delta = 1, .shape = 1}}), true,
       "collider id past 4294967295"},
  };
  for (const Case& c : cases) {
    const auto list = read_colliders(c.bytes, kOriginX, kOriginZ, {}, c.shaped);
    ASSERT_FALSE(list.has_value()) << c.name;
    EXPECT_EQ(list.error(), c.error) << c.name;
  }
}

TEST(Colliders, AcceptsARadiusOfExactly16) {
  const auto list = read({PlainCollider{.r = 4096}}, false);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ((*list)[0].radius, 16);
}

// Collider 1 spans x from 7 to 11 and so falls in columns 0 and 1. Collider 2 spans -1.5 to -0.5,
// which must floor to column -1; truncating would put it in column 0.
TEST(ColliderGrid, ListsEveryColliderInEachCellItsSquareTouches) {
  std::vector<Collider> colliders(3);
  colliders[0].x = 4, colliders[0].z = 4, colliders[0].radius = 1;
  colliders[1].x = 9, colliders[1].z = 4, colliders[1].radius = 2;
  colliders[2].x = -1, colliders[2].z = 9, colliders[2].radius = 0.5;
  const auto grid = build_collider_grid(colliders);
  ASSERT_TRUE(grid.has_value());
  EXPECT_EQ(grid->min_x, -1);
  EXPECT_EQ(grid->min_z, 0);
  EXPECT_EQ(grid->width, 3);
  EXPECT_EQ(grid->height, 2);
  // Cells row by row: (−1, 0) (0, 0) (1, 0) / (−1, 1) (0, 1) (1, 1).
  EXPECT_EQ(grid->offsets, (std::vector<std::uint32_t>{0, 0, 2, 3, 4, 4, 4}));
  EXPECT_EQ(grid->items, (std::vector<std::uint32_t>{0, 1, 1, 2}));

  // No colliders gives zero cells, and the offsets still hold one more value than there are cells.
  const auto empty = build_collider_grid({});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, chunk_data::ColliderGrid{});
  EXPECT_EQ(empty->offsets, std::vector<std::uint32_t>{0});
}

}  // namespace
}  // namespace ov_world::colliders
