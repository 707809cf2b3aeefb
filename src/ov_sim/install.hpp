// This file defines `install_realm`, which derives the simulation's map resources from a decoded realm: the
// foe camps with their foe counts and the caves tied to them (`Camps`), the cave ways (`CaveWays`), what is
// found and explored (`Found`), the people plans' realm, the realm itself, the boats (`Boats`) and the water
// bodies (`WaterWaves`). Call it after `new_simulation` and after the world access is installed, and again
// whenever the realm changes: every one of those resources is then replaced whole.
//
// The two rules it is built from are public for their tests: `camp_foe_count` and `explored_grid`.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"

#include <cstdint>
#include <memory>

namespace ov_sim {

// The density factor on camp foe counts by the `density` option: 2/3 sparse, 1 normal, 4/3 dense.
double camp_density_factor(std::uint8_t density);

// What decides one camp's foe count.
struct CampCountRule {
  std::uint8_t kind = 0;        // 2 a lone foe; 1 size class + 3 and one more on a draw of 0.5 or more
  std::uint8_t size_class = 0;  // 0 to 2; above 2 counts as 2
  bool graded = false;          // the realm has a height grid: ranges from the tuning's two counts
  double factor = 1.0;          // `camp_density_factor`; applies to the ranged kinds
  std::uint32_t base = 3;       // the tuning's `camp_foes_base`
  std::uint32_t large = 5;      // the tuning's `camp_foes_large`
};

// The foe count of a camp for the draw `r` in [0, 1): at least 1, halves going up.
std::uint32_t camp_foe_count(const CampCountRule& rule, double r);

// The explored grid of a realm of half extent `half_extent`: cells of 32 m from a half extent of 1024 m
// upwards, else of 8 m.
struct ExploredGrid {
  std::uint64_t side = 0;   // cells a side; 0 when the grid would be over `kMaxExploredBytes`
  std::uint64_t bytes = 0;  // ceil(side² / 8)
  double cell = 0.0;        // metres
  double radius = 0.0;      // how far a player explores around himself, metres: 150 with 32 m cells, else 45
  bool too_large = false;   // the realm asked for more than `kMaxExploredBytes`, so the grid has side 0
};

// The largest explored grid installed: the realm file's own body limit. A half extent that asks for more (a
// broken realm can ask for petabytes or overflow the count) gets no grid, with a warning.
inline constexpr std::uint64_t kMaxExploredBytes = std::uint64_t{256} << 20;

ExploredGrid explored_grid(double half_extent);

// Installs `realm` into `world`, replacing each resource it builds. The world must hold the options, the
// tuning, the world seed and the people plans, as `new_simulation` leaves it.
void install_realm(ov_ecs::World& world, std::shared_ptr<const ov_realm::Realm> realm);

}  // namespace ov_sim
