#include "ov_app/present/boats/look.hpp"

#include "ov_anim/rowing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace ov_app::boats {
namespace {

ov_sim::view::BoatView boat_with(std::uint32_t rower, std::uint8_t idle, double phase) {
  ov_sim::view::BoatView boat;
  boat.seats = {rower, 0};
  boat.oars_idle = idle;
  boat.phase = phase;
  return boat;
}

TEST(BoatLook, OarsRestUnlessSomebodyRowsWithTheOarsOut) {
  struct Case {
    const char* name;
    std::uint32_t rower;
    std::uint8_t idle;
    double phase;
    bool rowed;
  };
  const Case cases[] = {
      {"nobody at the oars, mid-drive", 0, 0, 0.4, false},
      {"nobody at the oars, at the finish", 0, 0, 0.85, false},
      {"a rower with the oars shipped", 7, 1, 0.4, false},
      {"nobody and shipped", 0, 1, 2.0, false},
      {"a rower rowing, at the catch", 7, 0, 0.0, true},
      {"a rower rowing, hands away", 7, 0, 1.55, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ov_sim::view::BoatView boat = boat_with(c.rower, c.idle, c.phase);
    EXPECT_EQ(rowed(boat), c.rowed);
    const std::array<OarTurn, 2> turns = oar_turns(boat);
    if (!c.rowed) {
      EXPECT_EQ(turns[0], (OarTurn{-1.45f, 0.05f, 1.5f}));
      EXPECT_EQ(turns[1], (OarTurn{1.45f, -0.05f, 1.5f}));
      continue;
    }
    const ov_anim::rowing::Oars o = ov_anim::rowing::update(static_cast<float>(c.phase));
    EXPECT_EQ(turns[0], (OarTurn{-o.sweep, -o.dip, o.feather}));
    EXPECT_EQ(turns[1], (OarTurn{o.sweep, o.dip, o.feather}));
  }
}

TEST(BoatLook, IdsThreeApartShareTheVariantAndTheOarsSeedIsTheHullsPlusOne) {
  for (const std::uint32_t id : {3u, 6u, 9u}) EXPECT_EQ(boat_variant(id), boat_variant(0)) << id;
  EXPECT_NE(boat_variant(1), boat_variant(0));
  EXPECT_NE(boat_variant(2), boat_variant(1));
  EXPECT_EQ(hull_seed(1), 0x9e3779b1u);
  EXPECT_EQ(hull_seed(2), 0x3c6ef362u) << "the product wraps";
  EXPECT_EQ(oar_seed(2), hull_seed(2) + 1u);
  EXPECT_EQ(oar_seed(0xFFFFFFFFu), hull_seed(0xFFFFFFFFu) + 1u);
}

void expect_near3(const std::array<float, 3>& got, const std::array<float, 3>& want) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-6f) << k;
}

TEST(BoatLook, AnUnturnedBoatFacesMinusZAndItsFrameIsAboutTheOrigin) {
  ov_sim::view::BoatView boat;
  boat.pos = {1000.5, 12.25, -300.0};
  const BoatFrame frame = boat_frame(boat, {1000.0, 10.0, -310.0});
  expect_near3(frame.x, {-1.0f, 0.0f, 0.0f});
  expect_near3(frame.y, {0.0f, 1.0f, 0.0f});
  expect_near3(frame.z, {0.0f, 0.0f, -1.0f});
  expect_near3(frame.position, {0.5f, 2.25f, 10.0f});
  // A quarter turn left faces −x; the bow raised by pitch lifts +Z (the bow) up.
  boat.heading = std::numbers::pi / 2.0;
  boat.pitch = 0.1;
  const BoatFrame turned = boat_frame(boat, {0.0, 0.0, 0.0});
  EXPECT_NEAR(turned.z[0], -std::cos(0.1f), 1e-6f);
  EXPECT_NEAR(turned.z[1], std::sin(0.1f), 1e-6f);
  EXPECT_NEAR(turned.z[2], 0.0f, 1e-6f);
}

TEST(BoatLook, ShippedOarsLieMirroredAboutTheKeel) {
  // With the hull's own frame the world's, the two resting oars are mirror images across x = 0: the second
  // oar's extra half turn faces the same model the other way.
  BoatFrame frame;
  frame.x = {1.0f, 0.0f, 0.0f};
  frame.y = {0.0f, 1.0f, 0.0f};
  frame.z = {0.0f, 0.0f, 1.0f};
  const auto oars = oar_places(frame, {kRestingOars[0], kRestingOars[1]});
  EXPECT_NEAR(oars[0][3][0], 0.6472f, 1e-6f);
  EXPECT_NEAR(oars[1][3][0], -0.6472f, 1e-6f);
  EXPECT_NEAR(oars[0][3][1], 0.4298f, 1e-6f);
  EXPECT_NEAR(oars[1][3][2], -0.22f, 1e-6f);
  // The blade end of each oar (its model's +x, say 2 m out): mirrored in x, equal in y and z.
  const auto tip = [](const ov_render::figures::Columns& c) {
    return std::array<float, 3>{c[3][0] + 2.0f * c[0][0], c[3][1] + 2.0f * c[0][1], c[3][2] + 2.0f * c[0][2]};
  };
  const std::array<float, 3> a = tip(oars[0]), b = tip(oars[1]);
  EXPECT_NEAR(a[0], -b[0], 1e-5f);
  EXPECT_NEAR(a[1], b[1], 1e-5f);
  EXPECT_NEAR(a[2], b[2], 1e-5f);
}

// A sliver of a hull's side at (x, z): one triangle whose two slanted edges cross the mask plane there, the
// third lying flat at y = 0.32.
void add_wall(ov_assets::model::ModelMesh& mesh, float x, float z) {
  const auto base = static_cast<std::uint32_t>(mesh.positions.size());
  mesh.positions.push_back({x, 0.0f, z});
  mesh.positions.push_back({x, 0.32f, z});
  mesh.positions.push_back({x, 0.32f, z});
  mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
}

TEST(HullMask, CrossingsFallInTheirBinsAndOutsideTheRangeAreIgnored) {
  struct Case {
    const char* name;
    float z;
    std::optional<std::size_t> bin;
  };
  const Case cases[] = {
      {"z = -2 starts bin 0", -2.0f, 0},
      {"just below -2", -2.001f, std::nullopt},
      {"z = 0 starts bin 32", 0.0f, 32},
      {"inside bin 63", 1.99f, 63},
      {"z = 2 is bin 64", 2.0f, std::nullopt},
      {"far beyond", 1e30f, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ov_assets::model::ModelMesh mesh;
    add_wall(mesh, -0.4f, c.z);
    const MaskProfile profile = mask_profile(mesh);
    for (std::size_t b = 0; b < kMaskBins; ++b) {
      if (c.bin && b == *c.bin) {
        ASSERT_TRUE(profile[b].has_value());
        EXPECT_EQ(*profile[b], 0.4f) << "the half-width is the crossing's |x|";
      } else {
        EXPECT_FALSE(profile[b].has_value()) << b;
      }
    }
  }
}

TEST(HullMask, EachBinKeepsItsWidestCrossingAndFlatEdgesAddNothing) {
  ov_assets::model::ModelMesh mesh;
  add_wall(mesh, 0.3f, 0.01f);
  add_wall(mesh, -0.45f, 0.02f);
  add_wall(mesh, 0.2f, 0.03f);
  // A triangle lying in the plane itself, wide as it is, and one whose corner touches the plane.
  const auto n = static_cast<std::uint32_t>(mesh.positions.size());
  mesh.positions.insert(mesh.positions.end(), {{-3.0f, 0.16f, 0.5f}, {3.0f, 0.16f, 0.5f}, {0.0f, 0.16f, 0.55f}});
  mesh.positions.insert(mesh.positions.end(), {{0.7f, 0.16f, 1.0f}, {0.7f, 0.5f, 1.0f}, {0.9f, 0.5f, 1.0f}});
  mesh.indices.insert(mesh.indices.end(), {n, n + 1, n + 2, n + 3, n + 4, n + 5});
  // A triangle naming a vertex the mesh lacks is passed over.
  mesh.indices.insert(mesh.indices.end(), {0, 1, 999});
  const MaskProfile profile = mask_profile(mesh);
  ASSERT_TRUE(profile[32].has_value());
  EXPECT_EQ(*profile[32], 0.45f);
  EXPECT_FALSE(profile[40].has_value()) << "an edge in the plane crosses nowhere";
  ASSERT_TRUE(profile[48].has_value()) << "the corner on the plane is a crossing of both its edges";
  EXPECT_EQ(*profile[48], 0.7f);
}

TEST(HullMask, QuadsSpanFilledAndInterpolatedBinsAboveTheWallAllowance) {
  MaskProfile profile{};
  profile[10] = 0.5f;
  profile[13] = 0.8f;  // bins 11 and 12 lie on the line between: 0.6 and 0.7
  profile[20] = 0.5f;  // 14 to 19 run down again from 0.8 to 0.5
  const std::vector<std::array<float, 3>> quads = mask_quads(profile);
  ASSERT_EQ(quads.size(), 10u * 6u) << "one quad per bin pair from 10 to 20";
  for (const auto& v : quads) EXPECT_EQ(v[1], 0.16f);
  // The quad of bins 11 and 12: its first corner at bin 11's centre, 0.6 - 0.035 to the side.
  EXPECT_FLOAT_EQ(quads[6][0], -(0.6f - 0.035f));
  EXPECT_FLOAT_EQ(quads[6][2], 11.5f / 16.0f - 2.0f);
  EXPECT_FLOAT_EQ(quads[8][0], 0.7f - 0.035f);
  EXPECT_FLOAT_EQ(quads[8][2], 12.5f / 16.0f - 2.0f);
  // Bins outside first..last make nothing, and a profile without a filled bin makes no shape.
  EXPECT_TRUE(mask_quads(MaskProfile{}).empty());
}

TEST(HullMask, AHalfWidthOfTheAllowanceOrLessAtEitherEndMakesNoQuad) {
  struct Case {
    const char* name;
    float a, b;
    std::size_t vertices;
  };
  const Case cases[] = {
      {"both wide", 0.5f, 0.5f, 6},
      {"first exactly the allowance", 0.035f, 0.5f, 0},
      {"second exactly the allowance", 0.5f, 0.035f, 0},
      {"just above", 0.036f, 0.036f, 6},
      {"both narrow", 0.01f, 0.02f, 0},
  };
  for (const Case& c : cases) {
    MaskProfile profile{};
    profile[30] = c.a;
    profile[31] = c.b;
    EXPECT_EQ(mask_quads(profile).size(), c.vertices) << c.name;
  }
}

TEST(HullMask, TheShapeIsMeasuredOnTheFirstVariantsFinestMesh) {
  ov_assets::model::Model hull;
  hull.meshes.resize(3);
  hull.meshes[0].name = "v1_lod0";
  add_wall(hull.meshes[0], 0.9f, 0.0f);
  add_wall(hull.meshes[0], 0.9f, 0.1f);
  hull.meshes[1].name = "v0_lod0";
  add_wall(hull.meshes[1], 0.4f, 0.0f);
  add_wall(hull.meshes[1], 0.4f, 0.1f);
  hull.parts = {{0}, {1}};
  const auto shape = hull_mask_shape(hull);
  ASSERT_FALSE(shape.empty());
  EXPECT_FLOAT_EQ(shape[1][0], 0.4f - 0.035f) << "the mesh named v0_lod0, not the first part's";
  hull.meshes[1].name = "oar";
  EXPECT_FLOAT_EQ(hull_mask_shape(hull)[1][0], 0.9f - 0.035f) << "else the first part's first mesh";
  hull.parts.clear();
  EXPECT_TRUE(hull_mask_shape(hull).empty()) << "else none";
}

}  // namespace
}  // namespace ov_app::boats
