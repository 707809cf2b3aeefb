#include "ov_app/present/boats/boats.hpp"

#include "ov_anim/box_figures.hpp"
#include "ov_anim/palette.hpp"
#include "ov_app/present/menu/models_hand_over.hpp"
#include "ov_app/present/props/props_hand_over.hpp"
#include "ov_app/present/water/ice.hpp"
#include "ov_anim/skin.hpp"
#include "ov_assets/figures/dressed.hpp"
#include "ov_assets/figures/folk_parts.hpp"
#include "ov_assets/paths.hpp"
#include "ov_base/math.hpp"
#include "ov_base/testing/counting_new.hpp"
#include "ov_anim/rowing.hpp"
#include "ov_world/waves.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::boats {

namespace box_figures = ov_anim::box_figures;

namespace {

// The second coordinate of `min` and `max` is the world's z, not y, so it is compared with
// `origin[2]`; the height of the water is `level` alone.
ov_sim::boating::WaterBody lake(double x0, double z0, double x1, double z1, double level) {
  ov_sim::boating::WaterBody body;
  body.min = {x0, z0};
  body.max = {x1, z1};
  body.level = level;
  return body;
}

// The direction is already of unit length and the strength is a half, so the amplitude comes to
// 0.1 × 0.5 + 0.02 = 0.07: even without wind strength 0.02 would remain.
TEST(WaveBlock, WithoutLakesOnlyTheTrainsSharesAndOpenWaterAmplitude) {
  ov_sim::boating::WaterWaves waves;
  waves.strength = 0.5;
  waves.direction = {0.6, 0.8};
  const ov_render::water::WavesBlock block = wave_block(waves, {0.0, 0.0, 0.0}, 1.0);
  // 38 rows of four floats: 4 trains, 32 lake rows (two a lake), the shares and `misc`, so 38 × 16
  // = 608 bytes.
  EXPECT_EQ(sizeof(block), 608u);
  EXPECT_FLOAT_EQ(block.misc[0], 0.1f * 0.5f + 0.02f);
  EXPECT_EQ(block.misc[1], 0.0f);
  // The shares add up to 1, so the weighted sum of the four sines stays within ±1 before the
  // amplitude scales it.
  EXPECT_EQ(block.shares, (ov_render::Vec4{0.42f, 0.3f, 0.18f, 0.1f}));
  const auto runs = ov_world::waves::wave_runs(waves.direction);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(block.runs[i][0], static_cast<float>(runs[i].dx));
    EXPECT_FLOAT_EQ(block.runs[i][2], static_cast<float>(runs[i].k));
    // With alpha 1 the wave time is the stamp itself, and at the world's origin the position adds
    // nothing to the phase, so both terms vanish.
    EXPECT_EQ(block.runs[i][3], 0.0f) << "time 0 at the origin";
  }
  // The first train turns the wind by atan 0.15 on the + side: (wx − 0.15 wz, wz + 0.15 wx), normalised.
  const double dx = 0.6 - 0.15 * 0.8, dz = 0.8 + 0.15 * 0.6, length = std::hypot(dx, dz);
  // In numbers: (0.48, 0.89) over its length 1.0112 gives about (0.4747, 0.8802).
  EXPECT_NEAR(block.runs[0][0], dx / length, 1e-6);
  EXPECT_NEAR(block.runs[0][1], dz / length, 1e-6);
  const ov_render::water::WavesBlock zero{};
  // Compared by bytes, because a float comparison would let a negative zero pass as equal to zero.
  EXPECT_EQ(0, std::memcmp(block.lakes.data(), zero.lakes.data(), sizeof(block.lakes)));
}

TEST(WaveBlock, TheSixteenNearestLakesInDistanceThenListOrder) {
  ov_sim::boating::WaterWaves waves;
  // Lake 0 lies farthest; lakes 1 and 2 both hold the origin; the rest stand 10 + n m away along x.
  waves.bodies.push_back(lake(500.0, 0.0, 510.0, 5.0, 1.0));
  // Both this lake and the next hold the origin, so their squared distance is 0 and only their
  // place in the list can order them.
  waves.bodies.push_back(lake(-5.0, -5.0, 5.0, 5.0, 2.0));
  waves.bodies.push_back(lake(-1.0, -1.0, 1.0, 1.0, 3.0));
  // Fourteen lakes whose near edges stand at x = 13 to 26; with the two around the origin they
  // fill the sixteen slots, which pushes out lake 0 at 500 although it comes first in the list.
  for (int n = 3; n < 17; ++n) waves.bodies.push_back(lake(10.0 + n, 0.0, 20.0 + n, 1.0, 0.0));
  // The height is 0.01 times the list position, so a height read from the block tells which lake
  // took the slot.
  for (std::size_t n = 0; n < waves.bodies.size(); ++n) waves.heights.push_back(0.01 * static_cast<double>(n));
  ASSERT_EQ(waves.bodies.size(), 17u);
  const ov_render::water::WavesBlock block = wave_block(waves, {0.0, 1.5, 0.0}, 1.0);
  EXPECT_EQ(block.misc[1], 16.0f);
  EXPECT_EQ(block.lakes[0], (ov_render::Vec4{-5.0f, -5.0f, 5.0f, 5.0f}));
  // A lake's second row starts with its level relative to the origin, 2.0 − 1.5 = 0.5, then its
  // wave height. The origin's y of 1.5 is there to show that subtraction.
  EXPECT_EQ(block.lakes[1], (ov_render::Vec4{0.5f, 0.01f, 0.0f, 0.0f}));
  EXPECT_EQ(block.lakes[2], (ov_render::Vec4{-1.0f, -1.0f, 1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(block.lakes[3][1], 0.02f);
  // Row 4 opens the third slot, which is lake 3, whose rectangle starts at x = 10 + 3.
  EXPECT_EQ(block.lakes[4][0], 13.0f);
  EXPECT_EQ(block.lakes[31][1], static_cast<float>(0.16));  // lake 16; lake 0 is left out
}

TEST(WaveBlock, TheNearestLakesAreThoseASortOfAllWouldPick) {
  // Many lakes, with ties (lakes holding the origin, and copies of one rectangle): the block holds the first
  // sixteen of a sort by (squared distance, list position), in that order, for every count of lakes.
  std::uint32_t h = 12345u;
  // A linear congruential generator from a fixed seed: the multiplication wraps at 32 bits, and
  // the upper 24 bits over 2^24 give a value in [0, 1).
  const auto unit = [&h] {
    h = h * 1664525u + 1013904223u;
    return static_cast<double>(h >> 8) / 16777216.0;
  };
  // The counts stand on both sides of the limit: below it slots stay empty, at 16 the block is
  // exactly full, and at 17 and 90 some lakes have to give way.
  for (const std::size_t lakes : {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{90}}) {
    ov_sim::boating::WaterWaves waves;
    for (std::size_t n = 0; n < lakes; ++n) {
      // This case is asked first, so a position that fits both patterns holds the origin: 31
      // leaves 3 when divided by 7 and 1 when divided by 5, and becomes a lake at distance 0.
      if (n % 7 == 3) {
        waves.bodies.push_back(lake(-2.0, -2.0, 2.0, 2.0, 1.0));  // holds the origin: distance 0
      } else if (n % 5 == 1) {
        waves.bodies.push_back(lake(30.0, 30.0, 40.0, 40.0, 2.0));  // one rectangle many times
      } else {
        const double x = 400.0 * unit() - 200.0, z = 400.0 * unit() - 200.0;
        // C++ leaves the order of the `unit()` calls among these arguments open, so the rectangles
        // may differ between compilers. The test does not depend on it, since the expected values
        // are computed from `waves.bodies`.
        waves.bodies.push_back(lake(x, z, x + 50.0 * unit(), z + 50.0 * unit(), unit()));
      }
      waves.heights.push_back(0.5 * static_cast<double>(n));
    }
    const std::array<double, 3> origin{0.5, 3.0, -0.25};
    std::vector<std::pair<double, std::size_t>> all;
    for (std::size_t n = 0; n < lakes; ++n) {
      const ov_sim::boating::WaterBody& body = waves.bodies[n];
      // Clamping the origin into the rectangle gives its nearest point. For the repeated rectangle
      // that is 30 on both axes, so dx = 29.5, dz = 30.25 and the squared distance is 1785.3125.
      // The inner `std::max` keeps the upper bound from falling below the lower one, which
      // `std::clamp` requires.
      const double dx = std::clamp(origin[0], body.min[0], std::max(body.min[0], body.max[0])) - origin[0];
      const double dz = std::clamp(origin[2], body.min[1], std::max(body.min[1], body.max[1])) - origin[2];
      all.emplace_back(dx * dx + dz * dz, n);
    }
    // Pairs compare by distance and then by index, which is the tie rule wanted. Copies of one
    // rectangle give bit-equal distances, so the index does decide between them.
    std::sort(all.begin(), all.end());
    // Counted only around the call, after the test's own lists are built, so that their
    // allocations are not charged to `wave_block`.
    const std::size_t before = ov_base::testing::allocations();
    const ov_render::water::WavesBlock block = wave_block(waves, origin, 1.0);
    EXPECT_EQ(ov_base::testing::allocations() - before, 0u) << "a frame's block makes no list";
    const std::size_t count = std::min<std::size_t>(lakes, 16);
    ASSERT_EQ(block.misc[1], static_cast<float>(count)) << lakes;
    for (std::size_t slot = 0; slot < 16; ++slot) {
      if (slot >= count) {
        // The second row of an unused slot must be all zero, so nothing of a lake that was
        // considered and dropped may remain there.
        EXPECT_EQ(block.lakes[2 * slot + 1], (ov_render::Vec4{})) << lakes << " " << slot;
        continue;
      }
      const std::size_t n = all[slot].second;
      // Multiples of a half are exact in both float and double, so the height identifies lake n
      // without any tolerance.
      EXPECT_EQ(block.lakes[2 * slot + 1][1], static_cast<float>(0.5 * static_cast<double>(n))) << lakes << " " << slot;
      EXPECT_EQ(block.lakes[2 * slot][0], static_cast<float>(waves.bodies[n].min[0] - origin[0])) << lakes << " " << slot;
    }
  }
}

TEST(WaveBlock, PhasesStayInATurnAndAnOriginMoveChangesNoWaveAtAPoint) {
  ov_sim::boating::WaterWaves waves;
  waves.direction = {1.0, 0.0};
  waves.strength = 1.0;
  // Stamp 0 with alpha 0.25 gives a wave time of −0.75 / 30 = −0.025 s, so negative times have to
  // fold into the turn as well as very large ones.
  for (const double stamp : {0.0, 1.0, 9876.5, 1e6}) {
    waves.stamp = stamp;
    for (const double x : {-3.0, 0.0, 250.0}) {
      const ov_render::water::WavesBlock block = wave_block(waves, {x, 0.0, 0.0}, 0.25);
      for (const ov_render::Vec4& run : block.runs) {
        EXPECT_GE(run[3], 0.0f) << stamp << " " << x;
        // The bound is strict and in float on purpose: a 64-bit phase just below 2π can round up
        // to the float nearest 2π, which would be a full turn and not a phase within one.
        EXPECT_LT(run[3], static_cast<float>(ov_base::kTwoPi)) << stamp << " " << x;
      }
    }
  }
  // The shader's sum at a world point, relative to two origins, against the simulation's own trains.
  waves.stamp = 37.25;
  const std::array<double, 2> point{812.3, -44.1};
  const auto sum_at = [&](const std::array<double, 3>& origin) {
    const ov_render::water::WavesBlock block = wave_block(waves, origin, 0.5);
    // The subtraction is done in double and only the small difference is narrowed: 812.3 − 800 =
    // 12.3 keeps more digits as a float than the two world positions would.
    const auto qx = static_cast<float>(point[0] - origin[0]), qz = static_cast<float>(point[1] - origin[2]);
    double sum = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
      const ov_render::Vec4& r = block.runs[i];
      sum += block.shares[i] * std::sin(r[3] + r[2] * (r[0] * qx + r[1] * qz));
    }
    return sum;
  };
  const auto runs = ov_world::waves::wave_runs(waves.direction);
  double want = 0.0;
  for (const auto& run : runs) {
    // The reference uses absolute positions in 64-bit. At alpha 0.5 the wave time is 37.25 − 0.5 /
    // 30, about 37.2333 s.
    want += run.share * std::sin(run.k * (run.dx * point[0] + run.dz * point[1]) - run.w * (37.25 - 0.5 / 30.0));
  }
  // The two origins differ in x, y and z, so each gives other phases in the block, yet both must
  // give the same height at the point.
  EXPECT_NEAR(sum_at({800.0, 0.0, -40.0}), want, 1e-4);
  EXPECT_NEAR(sum_at({780.0, 3.0, -60.0}), want, 1e-4);
}

// A view as the start-up makes it: the hull and oar are drawn by their tags, whether their sheets are in or not.
BoatsView uploaded_view() { return new_boats_view(std::nullopt); }

// The boats stand 10 m apart along x by their index, so their transforms differ. The first seat is
// the one at the oars, and 0 there leaves it empty.
ov_sim::view::BoatView boat(std::uint32_t index, std::uint32_t rower = 0) {
  ov_sim::view::BoatView b;
  b.index = index;
  b.pos = {10.0 * index, 1.0, 0.0};
  b.seats = {rower, 0};
  b.phase = 0.4;
  return b;
}

// Kind 0 is drawn as a dressed body with the knight kit; the tests give kind 2 to a being that is
// drawn as the crew figure.
ov_sim::view::EntityView being(std::uint32_t id, std::uint8_t kind = 0) {
  ov_sim::view::EntityView v;
  v.id = id;
  v.kind = kind;
  return v;
}

TEST(BoatsLayout, IdsThreeSixAndNineShowIdZerosVariantAndTheOarsShareASeedOneAboveTheHulls) {
  BoatsView view = uploaded_view();
  const std::vector<ov_sim::view::BoatView> boats{boat(0), boat(3), boat(6), boat(9), boat(1)};
  BoatFrameInput in;
  in.boats = boats;
  lay_out_boats(view, in);
  const auto& m = view.draws.pieces;
  // Three figures a boat in the order of the boats: boat b has its hull at 3b and its oars at 3b +
  // 1 and 3b + 2.
  ASSERT_EQ(m.size(), 15u);
  EXPECT_EQ(view.draws.hulls.size(), 5u);
  for (std::size_t b = 0; b < 5; ++b) {
    EXPECT_EQ(m[3 * b].sheet, 0xb0a70000u);
    EXPECT_EQ(m[3 * b + 1].sheet, 0xb0a70001u);
    EXPECT_EQ(m[3 * b + 2].sheet, 0xb0a70001u);
    // The product wraps at 32 bits: for id 3 it is 0xdaa66d13.
    EXPECT_EQ(m[3 * b].seed, boats[b].index * 0x9e3779b1u);
    EXPECT_EQ(m[3 * b + 1].seed, m[3 * b].seed + 1u);
    EXPECT_EQ(m[3 * b + 2].seed, m[3 * b + 1].seed) << "the two oars of a boat share one seed";
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(m[3 * b + k].bone_count, 0u) << "unskinned";
      EXPECT_EQ(m[3 * b + k].tint_count, 0u) << "no look";
    }
  }
  for (std::size_t b = 0; b < 4; ++b) {
    EXPECT_EQ(m[3 * b].parts, 1u) << "part 0 of the hull";
    EXPECT_EQ(m[3 * b + 1].parts, 1u);
  }
  // Entry 12 is the hull of the fifth boat, whose id 1 gives 1 << (1 mod 3) = 2.
  EXPECT_EQ(m[12].parts, 2u) << "id 1 another variant";
  EXPECT_TRUE(view.draws.rowers.empty()) << "nobody rows";
  // The hull list entry is the hull instance's transform.
  EXPECT_EQ(view.draws.hulls[1][12], m[3].transform[3][0]);
  // The hull matrix is a flat list column by column, so its element 4c + i matches
  // `transform[c][i]` and the position starts at element 12. Entry 3 of the pieces is the second
  // boat's hull.
  EXPECT_EQ(view.draws.hulls[1][0], m[3].transform[0][0]);
}

TEST(BoatsLayout, AnEmptyBoatWithAnyStrokeTimeShowsItsOarsShipped) {
  BoatsView view = uploaded_view();
  std::vector<ov_sim::view::BoatView> boats{boat(2), boat(5, 7)};
  boats[0].phase = 0.85;
  // This boat has someone in the rowing seat, so its oars rest because of the idle flag; the other
  // boat's rest because nobody rows, whatever its phase says.
  boats[1].oars_idle = 1;
  const std::vector<ov_sim::view::EntityView> views{being(7)};
  BoatFrameInput in;
  in.boats = boats;
  in.views = views;
  lay_out_boats(view, in);
  for (std::size_t b = 0; b < 2; ++b) {
    // The expected places use a render origin of zero, the same as the default `origin` of the
    // input, so they can be compared without a tolerance.
    const auto oars = oar_places(boat_frame(boats[b], {0.0, 0.0, 0.0}), {kRestingOars[0], kRestingOars[1]});
    for (std::size_t k = 0; k < 2; ++k) {
      for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t e = 0; e < 3; ++e) EXPECT_EQ(view.draws.pieces[3 * b + 1 + k].transform[c][e], oars[k][c][e]);
      }
    }
  }
}

// A registry in which `names` are loaded, each a mannequin on the gear rig of the default body (its joints
// the rig's bones, so that every rower record binds to it, then two fingers and two thumb joints below each
// hand, so that its hands can close).
models::ModelRegistry loaded_figures(std::initializer_list<std::string_view> names) {
  models::ModelRegistry registry = models::new_registry(std::nullopt);
  const ov_anim::Rig rig = ov_anim::gear_stow_rig(figures::figure_params_from_looks(body_of(kRowerLooks)).shape);
  constexpr std::array<std::pair<std::string_view, std::array<float, 3>>, 4> kFingers{{
      {"fingers", {0.0f, -0.04f, 0.0f}},
      {"fingers2", {0.0f, -0.08f, 0.0f}},
      {"thumb", {0.0f, -0.02f, 0.03f}},
      {"thumb2", {0.0f, -0.05f, 0.05f}},
  }};
  for (const std::string_view name : names) {
    models::want_model(registry, name);
    // `at` throws when the wanted model is not listed under its baked path, so a changed path rule
    // ends the test here instead of leaving an entry without joints.
    models::ModelEntry& entry = registry.entries.at(ov_assets::baked_model_path(name).path);
    for (std::size_t b = 0; b < rig.bones.size(); ++b) {
      entry.joint_names.push_back(rig.bones[b].name);
      entry.joint_positions.push_back({rig.rest[b].x, rig.rest[b].y, rig.rest[b].z});
    }
    for (const char side : {'L', 'R'}) {
      const std::string hand = std::string("hand") + side;
      const auto bone = std::ranges::find(rig.bones, hand, &ov_anim::Bone::name);
      if (bone == rig.bones.end()) {
        ADD_FAILURE() << "the rig has no " << hand;
        continue;
      }
      const ov_anim::Vec3 at = rig.rest[static_cast<std::size_t>(bone - rig.bones.begin())];
      for (const auto& [stem, offset] : kFingers) {
        entry.joint_names.push_back(std::string(stem) + side);
        // Each offset is measured from the hand and not from the joint before it: `fingers2` lies
        // 0.08 below the hand, 0.04 below `fingers`.
        entry.joint_positions.push_back({at.x + offset[0], at.y + offset[1], at.z + offset[2]});
      }
    }
    // The model is put in place as loaded by hand, since a registry without a reader has no file
    // to load it from.
    entry.load = models::Loaded{std::make_shared<const ov_assets::model::Model>(box_figures::mannequin_model(rig))};
  }
  return registry;
}

TEST(BoatsLayout, RowersOfOneBodyShareTheStartUpRecordAndTheLocalPlayersIsRemembered) {
  BoatsView view = uploaded_view();
  const std::vector<ov_sim::view::BoatView> boats{boat(1, 7), boat(2, 8), boat(3, 9)};
  const std::vector<ov_sim::view::EntityView> views{being(7), being(8), being(9)};
  const models::ModelRegistry registry = loaded_figures({"knight/figure", "body/man_dressed"});
  BoatFrameInput in;
  in.boats = boats;
  in.views = views;
  in.player = 8;
  in.registry = &registry;
  in.looks = [](std::uint32_t id) -> std::optional<LooksBytes> {
    if (id == 9) return std::nullopt;  // the default looks
    LooksBytes looks = kRowerLooks;
    // Hair colour is no part of the body key, so these looks differ and still lead to the same
    // rower record.
    looks[10] = static_cast<std::uint8_t>(id);  // another hair colour each
    return looks;
  };
  lay_out_boats(view, in);
  ASSERT_EQ(view.rowers.size(), 1u) << "all three have the default body";
  EXPECT_EQ(view.rowers[0].body_key, 0x4100u);
  EXPECT_TRUE(view.rowers[0].knight_binding && view.rowers[0].body_binding);
  // A dress is kept for each distinct looks on the record: ids 7 and 8 with their own hair
  // colours, and id 9 with the default looks.
  EXPECT_EQ(view.rowers[0].dress.size(), 3u);
  EXPECT_EQ(view.player_rower, std::optional<std::size_t>(0));
  ASSERT_EQ(view.draws.rowers.size(), 6u) << "each rower's dressed body, then the kit";
  const std::uint32_t knight = models::model_slot_of(registry, "knight/figure")->slot;
  const std::uint32_t body = models::model_slot_of(registry, "body/man_dressed")->slot;
  for (std::size_t r = 0; r < 3; ++r) {
    EXPECT_EQ(view.draws.rowers[2 * r].sheet, body);
    EXPECT_EQ(view.draws.rowers[2 * r + 1].sheet, knight);
    EXPECT_EQ(view.draws.rowers[2 * r + 1].parts, figures::worn_kit_parts());
    // The rower's motion key is his own id, not a number derived from the boat as for the hull and
    // oars.
    EXPECT_EQ(view.draws.rowers[2 * r].seed, boats[r].seats[0]);
  }
  // The local player's body is the dressed body's first look without its head (neither his hair nor his beard:
  // the camera sits in his head); the others show their own.
  namespace dressed = ov_assets::figures::dressed;
  const std::uint64_t head = std::uint64_t{1} << *dressed::head_part();
  const std::uint64_t first_look = dressed::part_index({}, 0, static_cast<std::uint32_t>(dressed::kDressedParts.size()));
  // Two figures a rower, so entry 2 is the body of the second boat's rower, id 8, the local
  // player.
  EXPECT_EQ(view.draws.rowers[2].parts, first_look & ~head);
  // Guards the next check: if the default looks gave the same parts as the first look, it could
  // not tell a dressed head from a plain one.
  EXPECT_NE(dressed::hair_parts(kRowerLooks[6], kRowerLooks[9], kRowerLooks[11]), first_look) << "the looks have hair";
  EXPECT_EQ(view.draws.rowers[0].parts, dressed::hair_parts(kRowerLooks[6], kRowerLooks[9], kRowerLooks[11]));
  // Both hands close on the oars: the dressed body's palette is the plain one but at the hands' curl joints.
  const RowerRecord& record = view.rowers[0];
  const ov_anim::palette::SkinModel& skin = record.body_binding->skin;
  std::vector<ov_anim::Mat4> open(record.body_palette.size());
  // Skins the record's solved pose once more with zeros for the trailing values, which leaves the
  // hands open, to have a palette to compare the closed hands with.
  ov_anim::palette::skin(record.rig.rest, record.solved, std::span<const ov_anim::Mat4>(record.body_fit), skin, 0.0f,
                         0.0f, {0.0f, 0.0f}, open);
  for (const ov_anim::palette::SideFrame& hand : skin.hands.sides) {
    ASSERT_EQ(hand.state, 1) << "the mannequin's hands curl";
    EXPECT_NE(record.body_palette[hand.bone(1)], open[hand.bone(1)]) << "a closed hand";
  }
  // Laid out again, nothing new is made.
  lay_out_boats(view, in);
  EXPECT_EQ(view.rowers[0].dress.size(), 3u);
  // Still six and not twelve: each layout clears the frame's lists before filling them.
  EXPECT_EQ(view.draws.rowers.size(), 6u);
}

TEST(BoatsLayout, ASteadyFrameAllocatesNothingAndTheSameBoatsLayOutAlike) {
  const std::vector<std::string> parts(ov_assets::figures::kFolkParts.begin(), ov_assets::figures::kFolkParts.end());
  // One boat for each case of the rowing seat: the player as a knight, a being of another kind,
  // nobody, and an id that has no view.
  const std::vector<ov_sim::view::BoatView> boats{boat(1, 7), boat(2, 8), boat(3), boat(4, 9)};
  const std::vector<ov_sim::view::EntityView> views{being(7), being(8, 2)};
  const models::ModelRegistry registry = loaded_figures({"knight/figure", "body/man_dressed"});
  BoatFrameInput in;
  in.boats = boats;
  in.views = views;
  in.player = 7;
  in.registry = &registry;
  const auto laid_out = [&] {
    BoatsView view = uploaded_view();
    view.crew = crew_figure(std::vector<std::string>{"hips", "spine", "head"}, parts);
    lay_out_boats(view, in);
    lay_out_boats(view, in);  // every record made, bound and dressed
    // The count starts after two layouts, when the records exist and the lists have grown to their
    // size. Since the lists are cleared and not freed, a third pass over the same boats finds room
    // for everything.
    const std::size_t before = ov_base::testing::allocations();
    lay_out_boats(view, in);
    EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
    return view;
  };
  // Two views built separately must agree bit for bit, which shows that the layout depends on its
  // input and not on what a view went through before.
  const BoatsView a = laid_out(), b = laid_out();
  // Two figures for the knight, one each for the being of kind 2 and for id 9, and none for the
  // empty boat.
  ASSERT_EQ(a.draws.rowers.size(), 4u) << "the knight's body and kit, and the crew for the skeleton and id 9";
  EXPECT_GT(a.draws.rowers[0].tint_count, 0u);
  EXPECT_EQ(a.draws.bones, b.draws.bones);
  EXPECT_EQ(a.draws.tints, b.draws.tints);
  EXPECT_EQ(a.draws.hulls, b.draws.hulls);
  ASSERT_EQ(a.draws.pieces.size(), b.draws.pieces.size());
  for (std::size_t i = 0; i < a.draws.pieces.size(); ++i) {
    EXPECT_EQ(a.draws.pieces[i].transform, b.draws.pieces[i].transform);
    EXPECT_EQ(a.draws.pieces[i].seed, b.draws.pieces[i].seed);
  }
}

TEST(BoatsLayout, TheEyeIsReadOnThePlayersRecordOnceHeRowedAndOnTheStartUpOneBefore) {
  BoatsView view = uploaded_view();
  LooksBytes tall = kRowerLooks;
  tall[4] = 7;
  // This becomes record 1, behind the default looks' record 0 that `new_boats_view` made.
  view.rowers.push_back(rower_figure(body_of(tall)));
  const ov_sim::view::BoatView b = boat(1, 7);
  // `player_rower` is still empty, so the eye comes from record 0 although a taller record already
  // exists.
  EXPECT_EQ(eye_point(b, view).first, eye_point(b, view.rowers[0]).first);
  view.player_rower = 1;
  EXPECT_EQ(eye_point(b, view).first, eye_point(b, view.rowers[1]).first);
  EXPECT_GT(eye_point(b, view).first.y, eye_point(b, view.rowers[0]).first.y) << "the taller body sits higher";
}

TEST(BoatsLayout, ARowerWaitsForHisBodyModelAndAnotherBodyShapeGetsItsOwnRecord) {
  BoatsView view = uploaded_view();
  const std::vector<ov_sim::view::BoatView> boats{boat(1, 7)};
  const std::vector<ov_sim::view::EntityView> views{being(7)};
  const models::ModelRegistry registry = loaded_figures({"knight/figure"});
  BoatFrameInput in;
  in.boats = boats;
  in.views = views;
  in.registry = &registry;
  in.looks = [](std::uint32_t) -> std::optional<LooksBytes> {
    LooksBytes looks = kRowerLooks;
    looks[3] = 2;  // a heavier build
    return looks;
  };
  lay_out_boats(view, in);
  EXPECT_TRUE(view.draws.rowers.empty()) << "the dressed body is not loaded";
  // The record is made as soon as the looks are known, even while nothing can be drawn: the
  // start-up one with key 0x4100 and this one with 0x4200.
  ASSERT_EQ(view.rowers.size(), 2u);
  EXPECT_EQ(view.rowers[1].body_key, 0x4200u);
  EXPECT_TRUE(view.rowers[1].dress.empty()) << "not dressed before the body can be drawn";
}

TEST(BoatsLayout, ABeingThatIsNoKnightIsDrawnAsTheCrewFigureHeadlessForThePlayer) {
  BoatsView view = uploaded_view();
  const std::vector<std::string> parts(ov_assets::figures::kFolkParts.begin(), ov_assets::figures::kFolkParts.end());
  const std::vector<std::string> joints{"hips", "spine", "head"};
  const std::vector<ov_sim::view::BoatView> boats{boat(1, 3), boat(2, 4), boat(3, 50)};
  const std::vector<ov_sim::view::EntityView> views{being(3, 2), being(4, 2)};
  BoatFrameInput in;
  in.boats = boats;
  in.views = views;
  in.player = 4;
  // Laid out first without a crew figure: the beings must be skipped quietly, with no fallback to
  // the knight.
  lay_out_boats(view, in);
  EXPECT_TRUE(view.draws.rowers.empty()) << "without a crew figure nobody is drawn at the oars";
  view.crew = crew_figure(joints, parts);
  ASSERT_TRUE(view.crew.has_value());
  lay_out_boats(view, in);
  ASSERT_EQ(view.draws.rowers.size(), 3u) << "the skeleton, the player and the unknown id 50";
  EXPECT_EQ(view.draws.rowers[0].sheet, 0xB0A70002u);
  EXPECT_EQ(view.draws.rowers[0].parts, view.crew->oarsman);
  // Id 4 is the local player, so the headless part mask applies to the crew figure as well as to
  // the knight's body.
  EXPECT_EQ(view.draws.rowers[1].parts, view.crew->headless);
  // One bone for each of the three joints the crew figure was made from.
  EXPECT_EQ(view.draws.rowers[0].bone_count, 3u);
  EXPECT_EQ(view.draws.rowers[0].tint_count, 0u) << "no tint";
}

// A 3 × 3 rotation in 64-bit, row-major, and its products: the twin of the boat's and the oars' turns.
using Turn = std::array<std::array<double, 3>, 3>;
// The matrices turn column vectors, so column c is the turned axis c. About y, a quarter turn
// takes +z to +x. Any axis other than 0 or 1 counts as z.
Turn turn_about(int axis, double a) {
  const double c = std::cos(a), s = std::sin(a);
  switch (axis) {
    case 0:
      return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    case 1:
      return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
    default:
      return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
  }
}
// In a product the right factor acts first. `out` has to start at zero because the inner loop adds
// into it.
Turn operator*(const Turn& a, const Turn& b) {
  Turn out{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) out[i][j] += a[i][k] * b[k][j];
    }
  }
  return out;
}

// The figures the boats push for two boats, read off the renderer's figure list as the step hands it over: a
// rowed boat, tilted and off the origin, and an empty one. Each hull and oar is an unskinned figure without a
// look under its sheet tag, its part mask 1 << (id mod 3), its seeds id × 0x9e3779b1 and one more, its scale its
// longest axis, and its transform the twin's: R = R_y(heading + π) · R_x(−pitch) · R_z(roll) about the position
// less the render origin, the oars at P ± 0.6472 X + 0.4298 Y − 0.22 Z turned by R · R_y(a) · R_z(b) · R_x(c),
// the second with a half turn about y before c.
TEST(BoatsPresenterFigures, HullsAndOarsArePushedAsUnskinnedFiguresPlacedAsTheTwinPlacesThem) {
  BoatsView view = uploaded_view();
  // Marks all three model slots as taken without uploading anything; `present_boats` hands over no
  // boats until they are.
  view.models.slots = {SlotTaken{}, SlotTaken{}, SlotTaken{}};
  std::vector<ov_sim::view::BoatView> boats{boat(4, 9), boat(6)};
  boats[0].pos = {812.5, 3.25, -407.75};
  boats[0].heading = 0.7;
  boats[0].pitch = 0.12;
  boats[0].roll = -0.2;
  boats[0].phase = 1.3;
  boats[1].pos = {790.0, 2.0, -415.0};
  boats[1].heading = -2.4;
  boats[1].phase = 0.9;
  BoatFrameInput in;
  in.boats = boats;
  // A render origin well away from zero, so a missing subtraction shows at once: the first boat
  // must land at (12.5, 2.25, −7.75).
  in.origin = {800.0, 1.0, -400.0};
  // Built in place so that the optional holds a hand-over: an empty one means the world passes are
  // not in, and `present_boats` needs them.
  std::optional<ov_render::water::HandOver> water{std::in_place};
  ov_render::models::MovingHandOver drawn;
  present_boats(view, water, drawn, 0, in);
  const std::vector<ov_render::figures::FigureInstance>& pushed = drawn.figures.frame.instances;
  ASSERT_EQ(pushed.size(), 6u) << "a hull and two oars a boat; no crew figure to stand in for the rower";
  ASSERT_TRUE(drawn.hulls.hulls.has_value());
  ASSERT_EQ(drawn.hulls.hulls->size(), 2u);

  for (std::size_t b = 0; b < boats.size(); ++b) {
    SCOPED_TRACE(b);
    const ov_sim::view::BoatView& v = boats[b];
    const Turn r = turn_about(1, v.heading + std::numbers::pi) * turn_about(0, -v.pitch) * turn_about(2, v.roll);
    const std::array<double, 3> p{v.pos[0] - in.origin[0], v.pos[1] - in.origin[1], v.pos[2] - in.origin[2]};
    std::array<OarTurn, 2> angles{kRestingOars[0], kRestingOars[1]};
    // Only the first boat has a rower. He has neither a view nor a crew figure to be drawn with,
    // yet his oars still follow the stroke.
    if (b == 0) {
      const ov_anim::rowing::Oars o = ov_anim::rowing::update(static_cast<float>(v.phase));
      // The two oars mirror each other: sweep and dip change sign between them, while the feather
      // is shared.
      angles = {OarTurn{-o.sweep, -o.dip, o.feather}, OarTurn{o.sweep, o.dip, o.feather}};
    }
    const Turn first = r * turn_about(1, angles[0].a) * turn_about(2, angles[0].b) * turn_about(0, angles[0].c);
    const Turn second = r * turn_about(1, angles[1].a) * turn_about(2, angles[1].b) *
                        turn_about(1, std::numbers::pi) * turn_about(0, angles[1].c);
    const auto pivot = [&](double side) {
      std::array<double, 3> at{};
      // Column 0 of the turn is the boat's X axis, column 1 its Y and column 2 its Z; `side` puts
      // one oar on +X and the other on −X.
      for (int i = 0; i < 3; ++i) at[i] = p[i] + side * 0.6472 * r[i][0] + 0.4298 * r[i][1] - 0.22 * r[i][2];
      return at;
    };
    const std::array<std::pair<Turn, std::array<double, 3>>, 3> want{
        {{r, p}, {first, pivot(1.0)}, {second, pivot(-1.0)}}};
    const std::uint32_t seed = v.index * 0x9e3779b1u;
    for (std::size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(k == 0 ? "hull" : "oar");
      const ov_render::figures::FigureInstance& f = pushed[3 * b + k];
      EXPECT_EQ(f.sheet, k == 0 ? 0xb0a70000u : 0xb0a70001u);
      // Boat 4 shows part 1 (mask 2) and boat 6 part 0 (mask 1), so the two boats cover two
      // variants.
      EXPECT_EQ(f.parts, std::uint64_t{1} << (v.index % 3));
      EXPECT_EQ(f.motion_key, k == 0 ? seed : seed + 1u);
      EXPECT_EQ(f.bone_start, -1) << "unskinned";
      EXPECT_EQ(f.look_start, ov_render::figures::kNone) << "no look";
      EXPECT_EQ(f.look_word, 0u);
      EXPECT_EQ(f.shadow_only, 0u);
      EXPECT_NEAR(f.scale, 1.0f, 1e-6f) << "a rotation's axes are unit long";
      for (int c = 0; c < 3; ++c) {
        // The indices are swapped on purpose: the figure stores columns, while the reference
        // stores rows.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.transform[c][i], want[k].first[i][c], 2e-6) << c << i;
      }
      // Positions get ten times the tolerance of the axes, because floats near 12 lie about 1e-6
      // apart.
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.transform[3][i], want[k].second[i], 2e-5) << i;
    }
    // The hull list entry is the hull's transform.
    const ov_render::Mat4& hull = (*drawn.hulls.hulls)[b];
    for (int c = 0; c < 4; ++c) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(hull[4 * c + i], pushed[3 * b].transform[c][i]);
    }
  }

  // Mode 2 draws no boat: the hull list is empty and no figure is pushed.
  ov_render::models::MovingHandOver none;
  // A fresh hand-over is used, so the six figures of the first call cannot be mistaken for output
  // of mode 2.
  present_boats(view, water, none, 2, in);
  EXPECT_TRUE(none.figures.frame.instances.empty());
  // The list has to be present and empty: that is how the hand-over states a hull count of 0, as
  // opposed to no list having been given.
  ASSERT_TRUE(none.hulls.hulls.has_value());
  EXPECT_TRUE(none.hulls.hulls->empty());
}

// The frame sync hands each of these lists to the model pass under its own key; two presenters on one key
// take each other's models away (a grave's and an ice burst's in the same frame).
TEST(BoatsGroup, NoOtherPresentersModelGroupSharesItsKey) {
  // A further model group belongs in this list, with the array's size raised to match; a key that
  // is not listed is not compared.
  const std::array<std::pair<std::string_view, std::uint64_t>, 7> groups{{
      {"props", presenters::kPropsGroup},
      {"graves", presenters::kGravesGroup},
      {"rising graves", presenters::kRisingGravesGroup},
      {"ice shards", ice::kShardGroup},
      {"ice bursts", ice::kBurstGroup},
      {"ice bodies", ice::kBodyGroup},
      {"menu scene", menu_scene::kMenuSceneGroup},
  }};
  // Starting `b` after `a` compares each pair once, 21 pairs for seven groups, and never a key
  // with itself.
  for (std::size_t a = 0; a < groups.size(); ++a) {
    for (std::size_t b = a + 1; b < groups.size(); ++b) {
      EXPECT_NE(groups[a].second, groups[b].second) << groups[a].first << " and " << groups[b].first;
    }
  }
}

}  // namespace
}  // namespace ov_app::boats
