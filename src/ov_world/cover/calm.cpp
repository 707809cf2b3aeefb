/*
 * Finds the warped cell around a point and draws everything about a patch from a hash of that
 * cell's indices, so all points of one cell agree without any stored state. Each decision mixes
 * the hash with its own feature key, which keeps the draws for probability, first species, pairing
 * and second species apart. `calm_strength` decides whether and how strongly a patch exists, and
 * `calm_pick` adds the species. The species table is the only shared data, built once and then
 * only read.
 */
#include "ov_world/cover/calm.hpp"

#include "ov_base/fatal.hpp"
#include "ov_world/cover/noise.hpp"

#include <cmath>
#include <mutex>

namespace ov_world::cover::calm {
namespace {

struct SpeciesRow {
  std::string_view name;
  double weight;
  std::uint8_t native_only;
};

// The order is part of the result: the draw walks the rows in turn and returns their index, so
// moving a row changes which species patches get.
constexpr std::array<SpeciesRow, kSpeciesCount> kSpecies{{
    {"lupin", 0.75, 0},
    {"oxeyeDaisy", 0.7, 0},
    {"iris", 0.6, 0},
    {"hawkweed", 0.65, 0},
    {"cranesbill", 0.5, 0},
    {"bluebell", 0.55, 0},
    {"harebell", 0.45, 0},
    {"redCampion", 0.4, 0},
    {"buttercup", 0.4, 0},
    {"clover", 0.45, 0},
    {"yarrow", 0.4, 0},
    {"bogHeath", 0.85, 1},
}};
constexpr std::array<std::string_view, 6> kTallGrasses{"tallGrass", "lushGrass", "seedGrass",
                                                       "hairGrass", "nettle",    "burdock"};
constexpr std::array<std::string_view, 7> kFerns{"ladyFern", "maleFern",  "hardFern", "hartsTongue",
                                                 "oakFern",  "beechFern", "polypody"};

struct ParamsRow {
  std::string_view ground_kind;
  CalmParams params;
};
constexpr std::array<ParamsRow, 14> kParams{{
    {"downs", {0.9, 70}},
    {"meadow", {0.48, 64}},
    {"blossom", {0.48, 64}},
    {"shore", {0.38, 50}},
    {"fen", {0.36, 40}},
    {"drowned", {0.36, 40}},
    {"moor", {0.1, 40}},
    {"forest", {0.22, 26}},
    {"autumn", {0.22, 26}},
    {"pines", {0.22, 26}},
    {"dark", {0.22, 26}},
    {"dell", {0.22, 26}},
    {"glowcap", {0.22, 26}},
    {"urskogen", {0.22, 26}},
}};
// For ground kinds without a row above; names are compared exactly, including case.
constexpr CalmParams kOtherParams{0.36, 56};

// The casts keep the bits of negative indices, so -1 enters the hash as 0xFFFFFFFF.
std::uint32_t cell_hash(std::int32_t a, std::int32_t b) {
  return lattice_key(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
}

}  // namespace

const CalmTable& calm_table() {
  static std::once_flag once;
  static CalmTable table;
  // Other threads wait here until the table is full, and the lists are appended to just once.
  // Afterwards nothing writes to it, so callers read it without a lock.
  std::call_once(once, [] {
    for (std::size_t s = 0; s < kSpeciesCount; ++s) {
      table.species[s] = {weights::kind_index(kSpecies[s].name), kSpecies[s].weight};
      table.native_only[s] = kSpecies[s].native_only;
    }
    for (std::string_view name : kTallGrasses) table.tall_grasses.push_back(weights::kind_index(name));
    for (std::string_view name : kFerns) table.ferns.push_back(weights::kind_index(name));
  });
  return table;
}

CalmParams calm_params(std::string_view ground_kind) {
  for (const ParamsRow& row : kParams) {
    if (row.ground_kind == ground_kind) return row.params;
  }
  return kOtherParams;
}

// A cellular noise: the point is shifted by two noises, then the nearest of nine jittered cell
// centres owns it. That owner may be a neighbour of the grid cell the point falls in. The cell
// size is a divisor and must not be zero.
CalmCell calm_cell(double x, double z, std::uint32_t seed, double cell_size) {
  const double warp = 0.4 * cell_size;
  const double wx = value_noise(feature_key(seed, 0xCA1), x / warp, z / warp);
  const double wz = value_noise(feature_key(seed, 0xCA2), x / warp, z / warp);
  // With a cell of 64 the noise lattice is 25.6 wide, and a noise value of 0 or 1 shifts the point
  // 14.4 either way. From here on distances are in cell units.
  const double px = (x + 0.45 * cell_size * (wx - 0.5)) / cell_size;
  const double pz = (z + 0.45 * cell_size * (wz - 0.5)) / cell_size;
  // Saturating, because a plain cast of a value outside the integer's range is undefined.
  const auto i0 = ov_base::saturating_cast<std::int32_t>(std::floor(px));
  const auto j0 = ov_base::saturating_cast<std::int32_t>(std::floor(pz));
  const std::uint32_t kx = feature_key(seed, 0xCA3), kz = feature_key(seed, 0xCA4);
  double d1 = 1e9, d2 = 1e9;
  CalmCell best;
  for (int dj = -1; dj <= 1; ++dj) {
    for (int di = -1; di <= 1; ++di) {
      // Wrapping on purpose: the hash takes the cell's bits.
      const auto a = static_cast<std::int32_t>(static_cast<std::uint32_t>(i0) + static_cast<std::uint32_t>(di));
      const auto b = static_cast<std::int32_t>(static_cast<std::uint32_t>(j0) + static_cast<std::uint32_t>(dj));
      const std::uint32_t k = cell_hash(a, b);
      // The jitter keeps each centre between 0.1 and 0.9 of its cell, so centres of adjacent cells
      // cannot meet.
      const double fx = static_cast<double>(a) + 0.1 + 0.8 * unit(kx ^ k);
      const double fz = static_cast<double>(b) + 0.1 + 0.8 * unit(kz ^ k);
      const double ex = px - fx, ez = pz - fz;
      const double d = std::sqrt(ex * ex + ez * ez);
      if (d < d1) {
        // The old nearest must become the second before it is overwritten. Distances 0.9, 0.4, 0.6
        // end as d1 = 0.4 and d2 = 0.6.
        d2 = d1;
        d1 = d;
        best.i = a;
        best.j = b;
      } else if (d < d2) {
        d2 = d;
      }
    }
  }
  // On a border both centres are equally far, giving 0; a gap of 0.25 feeds 0.5 into the curve and
  // a gap of 0.5 reaches 1.
  best.edge = smooth_clamped(2.0 * (d2 - d1));
  return best;
}

double calm_strength(std::string_view ground_kind, double x, double z, std::uint32_t seed) {
  const CalmParams params = calm_params(ground_kind);
  const CalmCell cell = calm_cell(x, z, seed, params.cell_size);
  const double u = unit(feature_key(seed, 0xCA5) ^ cell_hash(cell.i, cell.j));
  // `u` depends on the cell alone, so a cell is a patch as a whole or not at all.
  if (!(u < params.probability)) return 0.0;
  const double v = value_noise(feature_key(seed, 0xCA6), x / 6.5, z / 6.5);
  const double strength = (0.5 + 0.5 * smooth_clamped(2.0 * (v - 0.25))) * cell.edge;
  // Cuts off the faint rim: where the noise factor is at its low of 0.5, this drops everything
  // with an edge below 0.12.
  return strength < 0.06 ? 0.0 : strength;
}

std::size_t pick_calm_species(const std::vector<weights::KindWeight>* plants, double u,
                              std::optional<std::size_t> excluded) {
  const CalmTable& table = calm_table();
  std::array<double, kSpeciesCount> q{};
  double sum = 0.0;
  for (std::size_t s = 0; s < kSpeciesCount; ++s) {
    double n = 0.0;
    if (plants != nullptr) {
      for (const weights::KindWeight& p : *plants) {
        // Assigned, not added, so if a kind is listed twice the last entry counts.
        if (p.kind == table.species[s].kind) n = p.weight;
      }
    }
    // The 0.35 lets unlisted species be drawn too: lupin scores 0.2625 when unlisted and 1.4625
    // when listed with weight 1.
    q[s] = (1.6 * n + 0.35) * table.species[s].weight;
    if ((table.native_only[s] != 0 && n <= 0.0) || excluded == s) q[s] = 0.0;
    sum += q[s];
  }
  double t = u * sum;
  std::optional<std::size_t> last;
  for (std::size_t s = 0; s < kSpeciesCount; ++s) {
    // Skipping zero scores matters for u = 0, which would otherwise return an excluded first
    // species.
    if (!(q[s] > 0.0)) continue;
    t -= q[s];
    last = s;
    if (t <= 0.0) return s;
  }
  // Rounding can leave `t` just above zero after the last subtraction; the last species with a
  // score then takes the draw.
  return last.value_or(0);
}

CalmPick calm_pick(std::string_view ground_kind, double x, double z, std::uint32_t seed) {
  const double strength = calm_strength(ground_kind, x, z, seed);
  if (!(strength > 0.0)) return {};
  // Same inputs as inside `calm_strength`, so this is the very cell that passed its probability
  // test.
  const CalmCell cell = calm_cell(x, z, seed, calm_params(ground_kind).cell_size);
  const std::uint32_t k = cell_hash(cell.i, cell.j);
  const CalmTable& table = calm_table();
  const std::vector<weights::KindWeight>* plants = weights::plant_tables().plants_of(ground_kind);
  const std::size_t first = pick_calm_species(plants, unit(feature_key(seed, 0xCA7) ^ k), std::nullopt);
  CalmPick pick;
  pick.strength = strength;
  pick.first_kind = table.species[first].kind;
  pick.first_weight = table.species[first].weight;
  // Draws from 0.55 up give a single species; those below, about 55 % of patches, get a second.
  if (unit(feature_key(seed, 0xCA8) ^ k) >= 0.55) {
    pick.tag = 0;
    return pick;
  }
  // Passing `first` as excluded sets its score to zero, so the pair always differs.
  const std::size_t second = pick_calm_species(plants, unit(feature_key(seed, 0xCA9) ^ k), first);
  pick.tag = 1;
  pick.second_kind = table.species[second].kind;
  pick.second_weight = table.species[second].weight;
  return pick;
}

}  // namespace ov_world::cover::calm
