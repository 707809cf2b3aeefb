// This file defines the calm patches: stretches of ground where one or two flowering species grow thickly
// among the mixed cover. The ground is cut into warped cells sized by the ground kind; a cell is a patch
// with a probability that also depends on the ground kind; the strength fades towards the cell's border;
// the species are drawn once per cell from twelve calm species, favouring the ground kind's own plants.
// Everything is a pure function of the ground kind name, the world position and the chunk's seed, so
// patches run on across chunk borders. The final plant weights (weights.hpp) and the tile stages read them.
#pragma once

#include "ov_world/cover/weights.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_world::cover::calm {

inline constexpr std::size_t kSpeciesCount = 12;

// The calm species and the gate lists of the final weights (`CALM_TABLE`).
struct CalmTable {
  std::array<weights::KindWeight, kSpeciesCount> species{};  // kind and species weight, in draw order
  std::array<std::uint8_t, kSpeciesCount> native_only{};     // 1: drawn only where the ground kind lists it
  std::vector<std::uint16_t> tall_grasses;                   // gated to wood edges, wet ground and stones
  std::vector<std::uint16_t> ferns;                          // gated to fern patches
};
// The table, built on the first call from any thread.
const CalmTable& calm_table();

// The patch probability of a cell and the cell size in metres of a ground kind.
struct CalmParams {
  double probability = 0.0;
  double cell_size = 0.0;
};
CalmParams calm_params(std::string_view ground_kind);

// The warped cell of a point and how far inside it lies: 0 on a border, 1 from half a cell unit in.
struct CalmCell {
  std::int32_t i = 0;
  std::int32_t j = 0;
  double edge = 0.0;
};
CalmCell calm_cell(double x, double z, std::uint32_t seed, double cell_size);

// The patch strength at world (x, z): 0.06 to 1 inside a patch, 0 elsewhere.
double calm_strength(std::string_view ground_kind, double x, double z, std::uint32_t seed);

// The species drawn with `u` in [0, 1) from the ground kind's plant list (null counts as empty), leaving
// out `excluded`: an index into the species, 0 to 11.
std::size_t pick_calm_species(const std::vector<weights::KindWeight>* plants, double u,
                              std::optional<std::size_t> excluded);

// The patch at a point.
struct CalmPick {
  std::uint64_t tag = 2;  // 0: one species; 1: two species; 2: no patch (other fields unset)
  std::uint16_t second_kind = 0;
  std::uint16_t first_kind = 0;
  double strength = 0.0;
  double first_weight = 0.0;
  double second_weight = 0.0;
};
CalmPick calm_pick(std::string_view ground_kind, double x, double z, std::uint32_t seed);

}  // namespace ov_world::cover::calm
