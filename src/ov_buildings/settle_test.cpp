/*
 * Feeds small hand-built draw lists to `plan_settling` and compares the records and intervals it
 * returns with values worked out by hand. The cases go from which buildings get a record, through
 * the measured frame and roof, to the seeded random parameters and the walls shared between
 * neighbours. Two helpers carry the strictest checks: `bits_of` flattens a record so that two runs
 * can be compared bit for bit, and `reference_draws` repeats the random generator separately,
 * which pins the seed, the order of the draws and the formulas. Each test builds its own lists, so
 * none depends on another having run.
 */
#include "ov_buildings/settle.hpp"

#include "ov_base/math.hpp"
#include "ov_buildings/sample/kit_fixtures.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_buildings::settle {
namespace {

using draws::Box;
using draws::KitDraws;
using sample::add_box;
using sample::add_house;
using sample::translation;

// Every field of a record as bit patterns, so that equality means bit-identical.
std::vector<std::uint64_t> bits_of(const BuildingSettle& r) {
  // The list is written by hand, so a field added to `BuildingSettle` has to be added here too, or
  // the repeat-run test will not notice when it differs. Comparing patterns is stricter than
  // comparing doubles: 0.0 and -0.0 count as different, while a NaN equals the same NaN.
  std::vector<std::uint64_t> out;
  auto add = [&out](double v) { out.push_back(std::bit_cast<std::uint64_t>(v)); };
  for (const auto& o : r.noise_offsets)
    for (double v : o) add(v);
  for (double v : r.centre) add(v);
  for (double v : r.axis) add(v);
  for (double v : r.lean) add(v);
  // The frame holds floats, and `std::bit_cast` needs types of equal size, so these go through 32
  // bits and are then widened.
  for (float v : r.frame) out.push_back(std::bit_cast<std::uint32_t>(v));
  for (double v : r.placement.linear) add(v);
  for (double v : r.placement.translation) add(v);
  for (double v : r.inverse) add(v);
  for (double v : r.min) add(v);
  for (double v : r.max) add(v);
  for (double v :
       {r.base, r.eave, r.ridge, r.half_length, r.half_width, r.wall_line, r.taper, r.sag, r.eaves_amp, r.body_amp}) {
    add(v);
  }
  out.push_back(static_cast<std::uint64_t>(r.style));
  for (bool a : r.attached) out.push_back(a ? 1 : 0);
  return out;
}

TEST(PlanSettling, EmptyListsAndUnusedFramesHaveNoRecords) {
  EXPECT_TRUE(plan_settling(KitDraws{}).records.empty());

  KitDraws list;
  list.frames = {translation(0, 0, 0), translation(50, 0, 0)};
  const SettleSet no_draws = plan_settling(list);
  // Unused frames still take a slot in `records`, which keeps the index of a record equal to the
  // index of its frame.
  ASSERT_EQ(no_draws.records.size(), 2u);
  EXPECT_FALSE(no_draws.records[0] || no_draws.records[1]);
  EXPECT_TRUE(no_draws.intervals.empty());

  add_house(list, 1);
  const SettleSet one = plan_settling(list);
  EXPECT_FALSE(one.records[0].has_value());
  ASSERT_TRUE(one.records[1].has_value());
  ASSERT_EQ(one.intervals.size(), 1u);
  // `intervals` skips frames without a record, so its positions do not match frame indices: the
  // only entry, at position 0, has to name frame 1 itself.
  EXPECT_EQ(one.intervals[0].frame, 1u);
}

// The rows sit on either side of each limit. A height of 1.9 m fails and 2 m passes; a longer side
// of 2.9 m fails and 3 m passes, even with a 1 m short side. `BareLong` needs length and
// narrowness together: 11 × 2 (ratio 5.5) has both, 11 × 3 (about 3.7) is too wide, and 10 × 1 is
// narrow but not long enough. Codes 2, 3 and 19 act as stiff walls here, 0 as a wall that is not
// stiff.
TEST(PlanSettling, SizeAndStiffnessDecideWhoSettles) {
  struct Case {
    std::string_view name;
    Box box;
    std::uint8_t surface;
    std::optional<SettleStyle> style;
  };
  const Case cases[] = {
      {"1.9 m high", {3, 1.9f, 3, 0, 0.95f, 0}, 2, std::nullopt},
      {"2.9 m by 2.9 m", {2.9f, 2, 2.9f, 0, 1, 0}, 2, std::nullopt},
      {"2 m high with a 3 m side", {3, 2, 1, 0, 1, 0}, 2, SettleStyle::Bare},
      {"negative sizes count by their size", {-3, -2, 1, 0, 1, 0}, 19, SettleStyle::Bare},
      {"walls that are not stiff", {3, 2, 1, 0, 1, 0}, 0, std::nullopt},
      {"11 m long and 2 m wide", {11, 3, 2, 0, 1.5f, 0}, 3, SettleStyle::BareLong},
      {"11 m long and 3 m wide", {11, 3, 3, 0, 1.5f, 0}, 3, SettleStyle::Bare},
      {"10 m long and 1 m wide", {10, 3, 1, 0, 1.5f, 0}, 3, SettleStyle::Bare},
      {"no wall code at all", {5, 3, 5, 0, 1.5f, 0}, 7, std::nullopt},
  };
  for (const Case& c : cases) {
    KitDraws list;
    list.frames = {translation(0, 0, 0)};
    add_box(list, 0, c.box, c.surface);
    const SettleSet set = plan_settling(list);
    // Checked before the record is dereferenced below. A failed ASSERT leaves the whole test, so
    // the rows after the failing one are not tried.
    ASSERT_EQ(set.records[0].has_value(), c.style.has_value()) << c.name;
    if (c.style) {
      EXPECT_EQ(set.records[0]->style, *c.style) << c.name;
    }
  }
}

TEST(PlanSettling, StiffShareAboveFiftyFivePercentMakesWallQuadsSettle) {
  // A 10 × 4 × 3 house of wall quads only: the long walls (2 × 30 m²) are stiff, the ends (2 × 12 m²) not.
  auto plan = [](std::uint8_t long_code, std::uint8_t end_code) {
    KitDraws list;
    list.frames = {translation(0, 0, 0)};
    list.transforms = {translation(0, 0, 0)};
    auto quad = [&](std::uint8_t code, draws::Point a, draws::Point b, draws::Point c, draws::Point d) {
      list.draws.push_back({0, 0, code, {1, 1, 1}, 0, draws::Quad{0, {a, b, c, d}, false}});
    };
    quad(long_code, {0, 0, 0}, {10, 0, 0}, {10, 3, 0}, {0, 3, 0});
    quad(long_code, {10, 0, 4}, {0, 0, 4}, {0, 3, 4}, {10, 3, 4});
    quad(end_code, {0, 0, 4}, {0, 0, 0}, {0, 3, 0}, {0, 3, 4});
    quad(end_code, {10, 0, 0}, {10, 0, 4}, {10, 3, 4}, {10, 3, 0});
    return plan_settling(list);
  };
  const SettleSet stiff = plan(2, 0);  // 60 of 84 m²: 71 %
  ASSERT_TRUE(stiff.records[0].has_value());
  EXPECT_EQ(stiff.records[0]->style, SettleStyle::Bare);
  EXPECT_EQ(stiff.records[0]->axis, (std::array<double, 2>{1, 0}));
  EXPECT_EQ(stiff.records[0]->centre, (std::array<double, 2>{5, 2}));
  EXPECT_EQ(stiff.records[0]->half_length, 5.0);
  EXPECT_EQ(stiff.records[0]->half_width, 2.0);
  // Without roof planes, the wall line equals the half width and the eave equals the ridge, here
  // the 3 m top of the walls. The gable house below has different values for each pair.
  EXPECT_EQ(stiff.records[0]->wall_line, 2.0);
  EXPECT_EQ(stiff.records[0]->eave, 3.0);
  EXPECT_EQ(stiff.records[0]->ridge, 3.0);
  // Swapping the codes leaves a stiff share of 29 %, and a building with neither a roof nor enough
  // stiff wall gets no record.
  EXPECT_FALSE(plan(0, 2).records[0].has_value());  // 24 of 84 m²
}

TEST(PlanSettling, AnalysesAGableRoof) {
  KitDraws list;
  list.frames = {translation(100, 2, -40)};
  add_house(list, 0);
  const SettleSet set = plan_settling(list);
  ASSERT_TRUE(set.records[0].has_value());
  const BuildingSettle& r = *set.records[0];
  EXPECT_EQ(r.style, SettleStyle::Roofed);
  // Two planes of equal area: the later (south) plane is the main one, running along +x.
  EXPECT_EQ(r.axis, (std::array<double, 2>{1, 0}));
  // Heights are in building space: the frame's lift of 2 m does not show up in the ridge, the eave
  // or `base`.
  EXPECT_EQ(r.ridge, 6.0);
  EXPECT_EQ(r.eave, 3.0);
  EXPECT_EQ(r.centre, (std::array<double, 2>{4, 3}));
  EXPECT_EQ(r.half_length, 4.0);
  EXPECT_EQ(r.half_width, 3.0);
  EXPECT_DOUBLE_EQ(r.wall_line, 2.6);
  // Along and lateral are measured from `centre`, so the 8 × 6 m footprint runs from -4 to 4 and
  // from -3 to 3, while height is not centred and starts at 0.
  EXPECT_EQ(r.min, (std::array<double, 3>{-4, -3, 0}));
  EXPECT_EQ(r.max, (std::array<double, 3>{4, 3, 6}));
  EXPECT_EQ(r.placement.translation, (std::array<double, 3>{100, 2, -40}));
  EXPECT_EQ(r.inverse, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(r.base, 0.0);
  EXPECT_EQ(r.frame, list.frames[0]);
  ASSERT_EQ(set.intervals.size(), 1u);
  // Half the footprint's diagonal plus 0.6 m: 0.5 · 10 + 0.6 = 5.6. The middle is the frame's x
  // plus the centre's, 100 + 4, so the interval runs from about 98.4 to 109.6. A radius taken from
  // the diagonal covers the footprint however the building is turned.
  const double radius = 0.5 * std::sqrt(8.0 * 8.0 + 6.0 * 6.0) + 0.6;
  EXPECT_EQ(set.intervals[0].start, 104.0 - radius);
  EXPECT_EQ(set.intervals[0].end, 104.0 + radius);

  // With the north plane drawn last it becomes the main plane and the axis turns to -x.
  std::swap(list.draws[4], list.draws[5]);
  // The swap relies on `add_house` having put the two roof planes at draws 4 and 5. If the
  // fixture's order changes, those indices must change with it.
  const SettleSet turned = plan_settling(list);
  EXPECT_EQ(turned.records[0]->axis, (std::array<double, 2>{-1, 0}));
  EXPECT_EQ(turned.records[0]->centre, (std::array<double, 2>{4, 3}));
}

TEST(PlanSettling, OnlySlopedStripsAndAnyPathAreRoofPlanes) {
  // A stiff box body (Bare unless a roof plane turns up) with one extra roof-coded piece on top.
  auto style_with = [](draws::KitShape roof) {
    KitDraws list;
    list.frames = {translation(0, 0, 0)};
    // Code 2 makes the body stiff, so a record exists with or without a roof, and the style alone
    // tells whether the extra piece was taken as a roof plane.
    add_box(list, 0, {6, 3, 4, 3, 1.5f, 2}, 2);
    list.draws.push_back({0, 0, 4, {1, 1, 1}, 0, std::move(roof)});
    const SettleSet set = plan_settling(list);
    return set.records[0] ? std::optional(set.records[0]->style) : std::nullopt;
  };
  // The three strips differ only in slope: `flat` rises 0.05 m over 4 m (under 1°), `upright` 3 m
  // over 0.2 m (about 86°) and `sloped` 2 m over 2 m (45°). Only the last counts as a roof. The
  // path further down is quite level and still counts, since the slope limits apply to strips.
  const std::vector<draws::Point> flat = {{0, 3, 0}, {6, 3, 0}, {6, 3.05f, 4}, {0, 3.05f, 4}};
  const std::vector<draws::Point> upright = {{0, 3, 0}, {6, 3, 0}, {6, 6, 0.2f}, {0, 6, 0.2f}};
  const std::vector<draws::Point> sloped = {{0, 3, 0}, {6, 3, 0}, {6, 5, 2}, {0, 5, 2}};
  EXPECT_EQ(style_with(draws::Strip{0, flat, 0.1f}), SettleStyle::Bare);
  EXPECT_EQ(style_with(draws::Strip{0, upright, 0.1f}), SettleStyle::Bare);
  EXPECT_EQ(style_with(draws::Strip{0, sloped, 0.1f}), SettleStyle::RoofedStiff);
  EXPECT_EQ(style_with(draws::Path{0, {{0, 3, 0}, {6, 3, 0}, {6, 3, 4}, {0, 3, 4}}, 0.5, 0, 0, 0, 0}),
            SettleStyle::RoofedStiff);
  // Mesh triangles with roof codes make a mesh roof.
  draws::Mesh mesh;
  mesh.vertices = {draws::KitVertex{{0, 3, 0}}, draws::KitVertex{{6, 3, 0}}, draws::KitVertex{{3, 5, 2}}};
  mesh.triangle_codes = {17};
  KitDraws list;
  list.frames = {translation(0, 0, 0)};
  // Code 0 is not stiff, so this body would have no record by itself; the one triangle with code
  // 17 is what earns it one.
  add_box(list, 0, {6, 3, 4, 3, 1.5f, 2}, 0);
  list.draws.push_back({0, 0, 0, {1, 1, 1}, 0, mesh});
  EXPECT_EQ(plan_settling(list).records[0]->style, SettleStyle::MeshRoofed);
}

TEST(PlanSettling, AShortFirstRoofEdgeTakesTheLongerFootprintAxis) {
  // The main plane starts with two points 0.1 m apart; the body is longer along z.
  KitDraws list;
  list.frames = {translation(0, 0, 0)};
  // The footprint is 4 m along x and 9 m along z. The strip's first edge points along +x, so
  // trusting it would give the axis (1, 0) rather than the expected (0, 1).
  add_box(list, 0, {4, 3, 9, 2, 1.5f, 4.5f}, 0);
  list.draws.push_back({0, 0, 5, {1, 1, 1}, 0, draws::Strip{0, {{0, 3, 0}, {0.1f, 3, 0}, {2, 5, 9}, {0, 5, 9}}, 0.1f}});
  const SettleSet set = plan_settling(list);
  ASSERT_TRUE(set.records[0].has_value());
  EXPECT_EQ(set.records[0]->axis, (std::array<double, 2>{0, 1}));
}

// FNV-1a over the frame rounded to centimetres, then SplitMix64, written out independently.
std::vector<double> reference_draws(const draws::Matrix& frame, int count) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  // Each float is hashed as one whole 64-bit word, where textbook FNV-1a goes byte by byte, so a
  // standard library routine would give other seeds.
  for (float f : frame) {
    // Rounding makes frames that agree to the centimetre share a seed: 10.004 becomes 1000, just
    // as 10.0 does. Negative values such as -20.5 become -2050 and wrap to unsigned in a
    // well-defined way.
    const auto word = static_cast<std::int64_t>(std::llround(static_cast<double>(f) * 100.0));
    h = (h ^ static_cast<std::uint64_t>(word)) * 0x100000001b3ULL;
  }
  std::vector<double> out;
  for (int i = 0; i < count; ++i) {
    // The finished hash is the generator's starting state, and the state advances before each
    // output, so even the first draw is not the bare hash.
    h += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = h;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them into the range
    // from 0 up to but not including 1.
    out.push_back(std::ldexp(static_cast<double>(z >> 11), -53));
  }
  return out;
}

TEST(PlanSettling, DrawsNoiseOffsetsFromTheFrameSeed) {
  KitDraws list;
  list.frames = {translation(10.004f, 0, -20.5f)};
  add_box(list, 0, {6, 3, 4, 0, 1.5f, 0}, 2);  // Bare: no style draws before the offsets
  const SettleSet set = plan_settling(list);
  ASSERT_TRUE(set.records[0].has_value());
  const std::vector<double> u = reference_draws(list.frames[0], 12);
  // The twelve draws fill the four fields in order, three components each: draw 7 lands in field
  // 2, component 1.
  for (int k = 0; k < 12; ++k) EXPECT_EQ(set.records[0]->noise_offsets[k / 3][k % 3], u[k] * 90.0) << k;
  EXPECT_EQ(set.records[0]->taper, 0.015);
  EXPECT_EQ(set.records[0]->body_amp, 0.03);
  EXPECT_EQ(set.records[0]->lean, (std::array<double, 2>{0, 0}));

  // A Roofed house takes its six style draws first.
  KitDraws house;
  house.frames = {translation(3, 0, 7)};
  add_house(house, 0);
  const BuildingSettle r = *plan_settling(house).records[0];
  // Six style draws and twelve offsets. The order is part of the result: v[0] gives the age, v[1]
  // and v[2] the sign and size of the lean along, v[3] and v[4] the same for lateral, v[5] the
  // sag. An extra or moved draw would shift everything after it.
  const std::vector<double> v = reference_draws(house.frames[0], 18);
  const double age = 0.45 + 0.75 * ov_base::pow(v[0], 0.7);
  // At a 6 m ridge the cap is about 0.058, above the largest lean of 0.04, so it does not bite for
  // this house.
  const double cap = 0.35 / 6.0;
  // These comparisons are exact, so the formulas keep the unsimplified form `0.02 + (0.04 - 0.02)
  // * v[2]`; folding or reordering terms can change the last bit.
  EXPECT_EQ(r.lean[0], (v[1] < 0.5 ? -1.0 : 1.0) * std::min(0.02 + (0.04 - 0.02) * v[2], cap) * age);
  EXPECT_EQ(r.lean[1], (v[3] < 0.5 ? -1.0 : 1.0) * std::min(0.01 + (0.025 - 0.01) * v[4], cap) * age);
  EXPECT_EQ(r.sag, std::min(std::min(1.25, std::max(0.6, 4.0 / 5.0)) * (0.45 + 0.2 * v[5]) * age, 0.75));
  EXPECT_EQ(r.taper, 0.05 * age);
  EXPECT_EQ(r.eaves_amp, 0.45 * age);
  EXPECT_EQ(r.body_amp, 0.1 * age);
  EXPECT_EQ(r.noise_offsets[0][0], v[6] * 90.0);
  EXPECT_EQ(r.noise_offsets[3][2], v[17] * 90.0);
}

TEST(PlanSettling, IsBitIdenticalOnEveryRunAndUnrelatedBetweenFrames) {
  KitDraws list;
  // The last two frames differ by 1 cm in z, the smallest step the seed's rounding can tell apart,
  // and that must be enough for unrelated offsets.
  list.frames = {translation(0, 0, 0), translation(30, 0, 0.01f), translation(30, 0, 0)};
  for (std::uint32_t f = 0; f < 3; ++f) add_house(list, f);
  const SettleSet a = plan_settling(list);
  const SettleSet b = plan_settling(list);
  ASSERT_EQ(a.records.size(), b.records.size());
  for (std::size_t i = 0; i < a.records.size(); ++i) EXPECT_EQ(bits_of(*a.records[i]), bits_of(*b.records[i])) << i;
  EXPECT_NE(a.records[1]->noise_offsets, a.records[2]->noise_offsets);
}

TEST(PlanSettling, StyleParametersStayWithinTheirCaps) {
  for (int i = 0; i < 200; ++i) {
    KitDraws list;
    list.frames = {translation(static_cast<float>(i) * 0.37f, 0, static_cast<float>(i % 7))};
    sample::House house;
    house.wall_height = 0.5f + static_cast<float>(i % 5);
    house.length = 4.0f + static_cast<float>(i % 11);
    house.wall_surface = i % 2 == 0 ? 0 : 2;
    add_house(list, 0, house);
    const BuildingSettle r = *plan_settling(list).records[0];
    // The cap limits the sideways shift at the ridge to 0.35 m: a 7 m ridge allows 0.05 per metre.
    // Ridges below 1 m count as 1 m, which stops the cap from growing without limit.
    const double cap = 0.35 / std::max(r.ridge, 1.0);
    if (r.style == SettleStyle::Roofed) {
      // For this style the taper is 0.05 · age, so dividing recovers the age without repeating the
      // random draws. The 1e-15 below absorbs the rounding of that detour.
      const double age = r.taper / 0.05;
      EXPECT_LE(std::fabs(r.lean[0]), cap * age + 1e-15) << i;
      EXPECT_LE(std::fabs(r.lean[1]), cap * age + 1e-15) << i;
      EXPECT_LE(r.sag, 0.75) << i;
    } else {
      ASSERT_EQ(r.style, SettleStyle::RoofedStiff) << i;
      // The stiff style is held to the bare cap, with no age factor.
      EXPECT_LE(std::fabs(r.lean[0]), cap) << i;
      EXPECT_LE(std::fabs(r.lean[1]), cap) << i;
      EXPECT_LE(r.sag, 1.15 * 0.18) << i;
    }
    for (const auto& o : r.noise_offsets) {
      for (double c : o) {
        EXPECT_GE(c, 0.0);
        EXPECT_LT(c, 90.0);
      }
    }
  }
}

TEST(PlanSettling, HousesSharingAGableWallAreAttachedThere) {
  KitDraws alone;
  // All the lists keep both frames, even where only one house is drawn, so each house has the same
  // seed and record index alone as with its neighbour.
  alone.frames = {translation(0, 0, 0), translation(8, 0, 0)};
  add_house(alone, 0);
  KitDraws other;
  other.frames = alone.frames;
  add_house(other, 1);
  KitDraws both = alone;
  add_house(both, 1);

  const SettleSet set = plan_settling(both);
  const BuildingSettle& west = *set.records[0];
  const BuildingSettle& east = *set.records[1];
  EXPECT_EQ(west.attached, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(east.attached, (std::array<bool, 4>{false, true, false, false}));
  // A lean along the ridge would pull the shared gable walls apart, so it is exactly zero for both
  // houses, while the lateral lean stays.
  EXPECT_EQ(west.lean[0], 0.0);
  EXPECT_EQ(east.lean[0], 0.0);
  // Lateral leans are those the houses get on their own.
  EXPECT_EQ(west.lean[1], plan_settling(alone).records[0]->lean[1]);
  EXPECT_EQ(east.lean[1], plan_settling(other).records[1]->lean[1]);
  // Shows that the zero above comes from the attachment, not from a house that had no lean along
  // its ridge anyway.
  ASSERT_NE(plan_settling(alone).records[0]->lean[0], 0.0);

  // Intervals are sorted by start.
  ASSERT_EQ(set.intervals.size(), 2u);
  EXPECT_EQ(set.intervals[0].frame, 0u);
  EXPECT_LT(set.intervals[0].start, set.intervals[1].start);

  // 1 m apart the probes (0.5 m out, 0.05 m slack) no longer reach.
  KitDraws apart;
  apart.frames = {translation(0, 0, 0), translation(9, 0, 0)};
  add_house(apart, 0);
  add_house(apart, 1);
  const SettleSet far = plan_settling(apart);
  EXPECT_EQ(far.records[0]->attached, (std::array<bool, 4>{}));
  EXPECT_EQ(far.records[1]->attached, (std::array<bool, 4>{}));
}

TEST(PlanSettling, AttachmentFollowsTurnedFrames) {
  // The east house is turned half a turn about its far corner: its own +along end now points to -x and
  // is the end that touches the west house.
  KitDraws list;
  // The half turn takes building x to 16 - x, so the east house still covers x from 8 to 16, but
  // its +along end at 8 now lies at chunk x = 8, against the west house.
  list.frames = {translation(0, 0, 0), sample::turned(180, 16, 0, 6)};
  add_house(list, 0);
  add_house(list, 1);
  const SettleSet set = plan_settling(list);
  EXPECT_EQ(set.records[0]->attached, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(set.records[1]->attached, (std::array<bool, 4>{true, false, false, false}));
}

TEST(NewellNormal, GivesTheUnitNormalAndTwiceTheArea) {
  const std::array<double, 3> square[] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}};
  const auto [normal, length] = newell_normal(square);
  EXPECT_EQ(normal, (std::array<double, 3>{0, 0, 1}));
  // The rectangle is 2 × 3, area 6, so the summed vector has length 12. Its points run
  // anticlockwise seen from +z, which gives the normal its sign.
  EXPECT_EQ(length, 12.0);

  const auto [none, zero] = newell_normal({});
  EXPECT_EQ(none, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(zero, 0.0);
  const std::array<double, 3> line[] = {{0, 0, 0}, {1, 1, 1}};
  // With two points, the edge out and the closing edge back cancel, so a degenerate polygon gives
  // length 0 rather than a division by zero.
  EXPECT_EQ(newell_normal(line).second, 0.0);
}

}  // namespace
}  // namespace ov_buildings::settle
