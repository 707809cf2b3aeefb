/*
 * Checks the calm patches through their public functions: the parameter lookup, the share of cells
 * that become patches, agreement within a cell, and the species draw. The share test repeats the
 * cell draw by hand, so it depends on the same feature key as `calm_strength`.
 */
#include "ov_world/cover/calm.hpp"

#include "ov_world/cover/noise.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace ov_world::cover::calm {
namespace {

// "lake" and "Meadow" have no row, the second because the match is case-sensitive. Exact
// comparison works since both sides come from the same literals.
TEST(CalmParams, GroundKindsTakeTheirRowAndOthersTheDefault) {
  const struct {
    std::string_view ground;
    double probability;
    double size;
  } cases[] = {{"downs", 0.9, 70}, {"blossom", 0.48, 64},  {"shore", 0.38, 50}, {"drowned", 0.36, 40},
               {"moor", 0.1, 40},  {"urskogen", 0.22, 26}, {"lake", 0.36, 56},  {"Meadow", 0.36, 56}};
  for (const auto& c : cases) {
    EXPECT_EQ(calm_params(c.ground).probability, c.probability) << c.ground;
    EXPECT_EQ(calm_params(c.ground).cell_size, c.size) << c.ground;
  }
}

// The share of sampled cells that are patches, over a wide square of points one cell apart.
double patch_share(std::string_view ground) {
  int patches = 0, cells = 0;
  const double size = calm_params(ground).cell_size;
  for (int j = 0; j < 40; ++j) {
    for (int i = 0; i < 40; ++i) {
      const CalmCell cell = calm_cell(i * size, j * size, 11, size);
      // Repeats the probability draw directly, because `calm_strength` also returns 0 near borders
      // and would make the share too low.
      const double u = unit(feature_key(11, 0xCA5) ^
                            lattice_key(static_cast<std::uint32_t>(cell.i), static_cast<std::uint32_t>(cell.j)));
      ++cells;
      if (u < calm_params(ground).probability) ++patches;
    }
  }
  return static_cast<double>(patches) / cells;
}

// Over 1,600 independent samples a share of 0.1 or 0.9 would have a standard deviation near
// 0.0075, so 0.04 leaves ample room.
TEST(CalmPatches, MoorHasAboutOnePatchInTenAndDownsNineInTen) {
  EXPECT_NEAR(patch_share("moor"), 0.1, 0.04);
  EXPECT_NEAR(patch_share("downs"), 0.9, 0.04);
}

TEST(CalmPatches, EveryPointOfACellDrawsTheSameSpeciesAndTwoSpeciesDiffer) {
  int pairs = 0;
  for (int k = 0; k < 400; ++k) {
    const double x = 13.7 * k, z = 5.3 * k;
    const CalmPick a = calm_pick("meadow", x, z, 3);
    if (a.tag == 2) continue;
    // The 64 must equal the meadow's cell size in the parameter table, or the cells compared here
    // are not those of `calm_pick`.
    const CalmCell cell = calm_cell(x, z, 3, 64);
    for (double d : {0.5, 1.5, -1.0}) {
      const CalmPick b = calm_pick("meadow", x + d, z - d, 3);
      const CalmCell other = calm_cell(x + d, z - d, 3, 64);
      // A nearby point may lie over the border, or in the same cell where the strength has faded
      // to 0; neither says anything about the species.
      if (b.tag == 2 || other.i != cell.i || other.j != cell.j) continue;
      EXPECT_EQ(a.tag, b.tag);
      EXPECT_EQ(a.first_kind, b.first_kind);
      if (a.tag == 1) {
        EXPECT_EQ(a.second_kind, b.second_kind);
      }
    }
    if (a.tag == 1) {
      EXPECT_NE(a.first_kind, a.second_kind);
      ++pairs;
    }
  }
  // Keeps the test from passing without having seen a single two-species patch.
  EXPECT_GT(pairs, 0);
}

TEST(CalmSpecies, BogHeathNeedsItsGroundKindsList) {
  const CalmTable& table = calm_table();
  const auto* meadow = weights::plant_tables().plants_of("meadow");
  const auto* fen = weights::plant_tables().plants_of("fen");
  bool fen_draws_it = false;
  for (int k = 0; k < 1000; ++k) {
    const double u = k / 1000.0;
    // Index 11 is bogHeath, the one native-only row. The sweep covers [0, 1) in steps of 0.001.
    EXPECT_NE(pick_calm_species(meadow, u, std::nullopt), 11u) << u;
    EXPECT_NE(pick_calm_species(nullptr, u, std::nullopt), 11u) << u;
    if (pick_calm_species(fen, u, std::nullopt) == 11u) fen_draws_it = true;
  }
  EXPECT_TRUE(fen_draws_it);
  EXPECT_EQ(table.species[11].kind, kind_of("bogHeath"));
  // With every species excluded but through the weights, the draw still lands on a listed species.
  EXPECT_EQ(pick_calm_species(nullptr, 0.0, 0), 1u);
}

TEST(CalmSpecies, AnUnlistedGroundKindDrawsInProportionToTheSpeciesWeights) {
  // q_s = 0.35 × species weight for every species but bogHeath: lupin's share of the sum is 0.75 / 5.85.
  EXPECT_EQ(pick_calm_species(nullptr, 0.75 / 5.85 - 1e-9, std::nullopt), 0u);
  // Just past lupin's share a tiny remainder is left, so the walk goes on to oxeyeDaisy. The 1e-9
  // is far larger than double rounding.
  EXPECT_EQ(pick_calm_species(nullptr, 0.75 / 5.85 + 1e-9, std::nullopt), 1u);
}

}  // namespace
}  // namespace ov_world::cover::calm
