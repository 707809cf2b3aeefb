/*
 * Checks the plant tables, then the base weights, then the final weights, calling the real
 * functions with seed 7 throughout. Cases start from one plain sample and change only the fields
 * under test, so a difference between two results comes from those fields. Most comparisons are
 * exact, which relies on equal inputs giving bit-equal weights.
 */
#include "ov_world/cover/weights.hpp"

#include "ov_world/cover/calm.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace ov_world::cover::weights {
namespace {

using Weights = std::array<double, kPlantKindCount>;

// A low, open, dry vertex far below the snow line.
LayerSample plain(std::string_view ground) {
  // Fields not set here stay 0, including slope, wetness, shade and deep wood.
  LayerSample s;
  s.ground_kind = ground;
  s.altitude = 0.1;
  s.height = 100.0;
  s.snow_line = 1300.0;
  return s;
}

Weights base(const LayerSample& s, double x = 10.0, double z = 20.0) {
  // The zeroing matters: `base_weights` writes only the entries its rules name, and none on an
  // early exit.
  Weights w{};
  base_weights(s, x, z, 7, w);
  return w;
}

bool all_zero(const Weights& w) {
  return std::all_of(w.begin(), w.end(), [](double v) { return v == 0.0; });
}

TEST(PlantTables, GroundKindListsMergeAndLookUpByExactName) {
  const PlantTables& t = plant_tables();
  EXPECT_EQ(t.ground_kinds.size(), 17u);
  // A fatal assertion, because the next line dereferences the pointer.
  ASSERT_NE(t.plants_of("fen"), nullptr);
  EXPECT_EQ(t.plants_of("fen")->at(2), (KindWeight{kind_of("bogHeath"), 2.0}));
  EXPECT_EQ(t.plants_of("Fen"), nullptr);
  EXPECT_EQ(t.plants_of("fields"), nullptr);
  EXPECT_EQ(t.meadow_flowers.front(), kind_of("buttercup"));
  EXPECT_EQ(t.woodland_floor.back(), kind_of("reindeerLichen"));
  EXPECT_EQ(carpet_kinds()[kind_of("needleLitter")], 1);
  EXPECT_EQ(carpet_kinds()[kind_of("heather")], 0);
  EXPECT_EQ(edge_flags()[kind_of("clover")].edge, 1);
  EXPECT_EQ(edge_flags()[kind_of("clover")].path, 1);
  EXPECT_EQ(edge_flags()[kind_of("rockLichen")].edge, 0);
}

TEST(BaseWeights, StopEarlyNearTheSnowLineOnSteepGroundAndOnBareKinds) {
  const struct {
    const char* what;
    double height;
    double slope;
    std::string_view ground;
    bool grows;
  } cases[] = {
      {"39 m below the line", 1261.0, 0.0, "meadow", false},
      {"41 m below the line", 1259.0, 0.0, "meadow", true},
      {"slope 1.1", 100.0, 1.1, "meadow", true},
      {"slope 1.100001", 100.0, 1.100001, "meadow", false},
      {"fields", 100.0, 0.0, "fields", false},
      {"ice", 100.0, 0.0, "ice", false},
  };
  // With the snow line at 1300, heights 1261 and 1259 lie 39 m and 41 m below it, so the cut-off
  // falls between them. A slope of exactly 1.1 still grows.
  for (const auto& c : cases) {
    LayerSample s = plain(c.ground);
    s.height = c.height;
    s.slope = c.slope;
    EXPECT_EQ(!all_zero(base(s)), c.grows) << c.what;
  }
}

TEST(BaseWeights, AGroundKindWithoutAListGrowsTheMeadowList) { EXPECT_EQ(base(plain("lake")), base(plain("meadow"))); }

TEST(BaseWeights, WetFenRaisesOnlySedgeAndCottonGrass) {
  LayerSample s = plain("fen");
  s.wetness = 1.0;
  const Weights dry = base(plain("fen"));
  const Weights wet = base(s);
  EXPECT_EQ(wet[kind_of("meadowsweet")], 0.0);
  // Wetness sets a floor instead of adding: a dry weight of 0.3 would become 0.8, while 1.2 would
  // stay.
  EXPECT_EQ(wet[kind_of("sedge")], std::max(dry[kind_of("sedge")], 0.8));
  for (std::size_t k = 0; k < kPlantKindCount; ++k) {
    if (k != kind_of("sedge") && k != kind_of("cottonGrass")) {
      EXPECT_EQ(wet[k], dry[k]) << k;
    }
  }
}

TEST(BaseWeights, FullDeepWoodKeepsAFifthAndGrowsFireweed) {
  LayerSample s = plain("forest");
  // Set before both runs, so that deep wood alone differs between them.
  s.shade = 1.0;
  const Weights open = base(s);
  s.deep_wood = 1.0;
  const Weights deep = base(s);
  EXPECT_DOUBLE_EQ(deep[kind_of("fireweed")], 0.95);
  EXPECT_DOUBLE_EQ(deep[kind_of("ladyFern")], open[kind_of("ladyFern")] * (1.0 - 0.8));
}

TEST(FinalWeights, BareBaseWeightsPassUnchanged) {
  Weights w{};
  // Stale values that must be gone afterwards, even though this ground kind grows nothing.
  w.fill(5.0);
  plant_weights_at(plain("fields"), 10.0, 20.0, 7, w);
  EXPECT_TRUE(all_zero(w));
}

TEST(FinalWeights, CalmSpeciesOnlyGrowInsideAPatch) {
  // Scan meadow points: wherever no patch is, every calm species ends at 0; somewhere a patch lifts one.
  const auto& species = calm::calm_table().species;
  // Keeps the test from passing merely because no scanned point had a patch.
  bool patch_seen = false;
  for (int k = 0; k < 60; ++k) {
    const double x = 37.0 * k, z = -11.0 * k;
    Weights w{};
    plant_weights_at(plain("meadow"), x, z, 7, w);
    // Ground, point and seed must match the call above, or the pick would describe another place.
    const calm::CalmPick pick = calm::calm_pick("meadow", x, z, 7);
    for (const KindWeight& s : species) {
      // Tag 2 means no patch, so every species must be 0; tag 1 also allows the second kind, and
      // any other tag only the first.
      if (pick.tag == 2 || (s.kind != pick.first_kind && !(pick.tag == 1 && s.kind == pick.second_kind))) {
        EXPECT_EQ(w[s.kind], 0.0) << x << " " << z;
      }
    }
    if (pick.tag != 2 && w[pick.first_kind] > 0.0) patch_seen = true;
  }
  EXPECT_TRUE(patch_seen);
}

TEST(FinalWeights, OpenDryGroundGatesTheTallGrassesToZero) {
  Weights w{};
  plant_weights_at(plain("meadow"), 3.0, 4.0, 7, w);
  for (std::uint16_t k : calm::calm_table().tall_grasses) EXPECT_EQ(w[k], 0.0) << k;
}

}  // namespace
}  // namespace ov_world::cover::weights
