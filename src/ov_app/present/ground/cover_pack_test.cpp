/*
 * Checks the packing of single plants and of whole chunks. The first two tests run tables of
 * inputs through `yaw_byte` and `pack_inst` and compare the quantised bytes and words, including
 * values out of range. The other two give `pack_cover_chunk` short plant lists with a state per
 * draw kind, and check which plants remain, how they form runs and what height bounds result.
 */
#include "ov_app/present/ground/cover_pack.hpp"

#include "ov_world/cover/draw_kinds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ov_app::cover {
namespace {

using ov_world::cover::CoverPlant;

TEST(CoverPacking, YawIsAShareOfATurnTruncated) {
  const float turn = 2.0f * std::numbers::pi_v<float>;
  struct Case {
    float yaw;
    std::uint8_t byte;
  };
  // −0.26 of a turn becomes 0.74, and 0.74 × 256 = 189.44 is cut to 189; −1.6 turns become 0.4 and
  // give 102. The float `turn` is slightly larger than the double the packer divides by, so a full
  // turn lands just past 1 and wraps to 0, while the next float below it stays just under 1 and
  // gives 255.
  for (const Case c : {Case{0.0f, 0}, Case{turn, 0}, Case{turn * 0.5f, 128}, Case{-turn * 0.26f, 189},
                       Case{std::nextafter(turn, 0.0f), 255}, Case{-turn * 1.6f, 102}, Case{turn * 0.25f, 64},
                       Case{std::nanf(""), 0}}) {
    EXPECT_EQ(yaw_byte(c.yaw), c.byte) << c.yaw;
  }
}

TEST(CoverPacking, QuantisesEveryFieldWithItsRange) {
  CoverPlant p;
  p.x = 3.25f;
  p.y = -12.5f;
  p.z = 63.75f;
  struct Case {
    const char* name;
    // Plain function pointers are enough, since the lambdas in the table capture nothing.
    void (*set)(CoverPlant&);
    void (*check)(const ov_render::cover::Inst&);
  };
  // Halves round away from zero: 4 m of 8 is 32767.5 and gives 32768, a lean of −0.5 is −16383.5
  // and gives −16384, and a wood shade of 0.5 is 127.5 and gives 128.
  const std::vector<Case> cases = {
      {"size saturates at 8 m", [](CoverPlant& q) { q.width = 9.0f, q.height = 4.0f; },
       [](const ov_render::cover::Inst& i) { EXPECT_EQ(i.size, (std::array<std::uint16_t, 2>{65535, 32768})); }},
      {"negative size", [](CoverPlant& q) { q.width = -1.0f; },
       [](const ov_render::cover::Inst& i) { EXPECT_EQ(i.size[0], 0); }},
      {"lean beyond one", [](CoverPlant& q) { q.lean = {2.0f, -2.0f}; },
       [](const ov_render::cover::Inst& i) { EXPECT_EQ(i.lean, (std::array<std::int16_t, 2>{32767, -32767})); }},
      {"lean halves", [](CoverPlant& q) { q.lean = {0.5f, -0.5f}; },
       [](const ov_render::cover::Inst& i) { EXPECT_EQ(i.lean, (std::array<std::int16_t, 2>{16384, -16384})); }},
      {"light 1.5 is full", [](CoverPlant& q) { q.shade = 1.5f; },
       [](const ov_render::cover::Inst& i) { EXPECT_EQ(i.look[2], 255); }},
      {"light 1", [](CoverPlant& q) { q.shade = 1.0f; },
       [](const ov_render::cover::Inst& i) { EXPECT_EQ(i.look[2], 170); }},
      {"warm -0.5", [](CoverPlant& q) { q.tilt = -0.5f; },
       [](const ov_render::cover::Inst& i) { EXPECT_EQ(i.look[3], 0); }},
      {"warm 0.5", [](CoverPlant& q) { q.tilt = 0.5f; },
       [](const ov_render::cover::Inst& i) { EXPECT_EQ(i.look[3], 255); }},
      {"variant as stored", [](CoverPlant& q) { q.variant = 201; },
       [](const ov_render::cover::Inst& i) { EXPECT_EQ(i.look[1], 201); }},
      {"under clamped", [](CoverPlant& q) { q.wood_shade = 1.7f; },
       [](const ov_render::cover::Inst& i) { EXPECT_EQ(i.under, (std::array<std::uint8_t, 4>{255, 0, 0, 0})); }},
      {"under half", [](CoverPlant& q) { q.wood_shade = 0.5f; },
       [](const ov_render::cover::Inst& i) { EXPECT_EQ(i.under[0], 128); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so one case's setting cannot leak into the next.
    CoverPlant q = p;
    c.set(q);
    const ov_render::cover::Inst inst = pack_inst(q);
    // No case changes the position, which must come through exactly, negative height included.
    EXPECT_EQ(inst.pos, (std::array<float, 3>{3.25f, -12.5f, 63.75f}));
    c.check(inst);
  }
}

// Places the plant at (10, 10), the same spot as the clearing in the last test.
CoverPlant plant_of(std::uint16_t kind, float y = 0.0f) {
  CoverPlant p;
  p.draw_kind = kind;
  p.x = 10.0f;
  p.z = 10.0f;
  p.y = y;
  return p;
}

TEST(CoverPacking, RunsFollowKindsAndDropWhatIsNotDrawn) {
  std::vector<std::uint8_t> states(ov_world::cover::draw_kinds().size(), kKindUploaded);
  const std::uint16_t stone = stone_kind_ids()[1];
  states[7] = kKindFailed;
  // The failed kind 7 and the stone are dropped, so the third and sixth plants become neighbours
  // and share one run of kind 1. The last plant has no valid height but still counts as an
  // instance.
  const std::vector<CoverPlant> plants = {plant_of(1, 5.0f), plant_of(2, 2.0f), plant_of(1),   plant_of(7),
                                          plant_of(stone),   plant_of(1, 9.0f), plant_of(2, std::nanf(""))};
  const PackedChunk packed = pack_cover_chunk(plants, states, {}, {0, 0});
  ASSERT_EQ(packed.instances.size(), 5u);
  // Pairs of kind and length; the loop adds up the lengths to get each run's start, which proves
  // that the runs join without gaps.
  const std::vector<std::pair<std::uint16_t, std::uint32_t>> runs = {{1, 1}, {2, 1}, {1, 2}, {2, 1}};
  ASSERT_EQ(packed.runs.size(), runs.size());
  std::uint32_t first = 0;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    EXPECT_EQ(packed.runs[k].kind, runs[k].first) << k;
    EXPECT_EQ(packed.runs[k].first, first) << k;
    EXPECT_EQ(packed.runs[k].end, first + runs[k].second) << k;
    first = packed.runs[k].end;
  }
  // The kept heights are 5, 2, 0 and 9, so the bounds are 0 − 0.5 and 9 + 3.
  EXPECT_EQ(packed.lowest, -0.5f);
  EXPECT_EQ(packed.highest, 12.0f);
}

TEST(CoverPacking, ClearingsHidePlantsOnlyNearTheirChunk) {
  std::vector<std::uint8_t> states(ov_world::cover::draw_kinds().size(), kKindUploaded);
  const std::vector<CoverPlant> plants = {plant_of(1), plant_of(2)};
  const std::vector<ov_world::cover::clearing::ClearSpot> here = {{.x = 10.0, .z = 10.0, .heading = 0.0, .id = 1}};
  EXPECT_TRUE(pack_cover_chunk(plants, states, here, {0, 0}).instances.empty()) << "every plant on the grave";
  // The same plants and clearing, but a chunk more than 3.2 m from the spot, so the check per
  // plant is skipped and both remain.
  const auto elsewhere = pack_cover_chunk(plants, states, here, {2, 0});
  EXPECT_EQ(elsewhere.instances.size(), 2u);
}

}  // namespace
}  // namespace ov_app::cover
