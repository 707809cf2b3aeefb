// The edge plant stage of a tile: set stones right at the border of ground class 7 and wood rush in a band
// beside it (declared in tile.hpp).
#include "ov_base/numeric.hpp"
#include "ov_world/cover/noise.hpp"
#include "ov_world/cover/tile.hpp"
#include "ov_world/cover/weights.hpp"

#include <algorithm>
#include <cmath>

namespace ov_world::cover::tile {
namespace {

// Adds the border plants of one 16 by 16 tile to state.output. Plant weights are sampled at nine
// vertices 8 apart, and every group row turns them into nine strengths, a candidate count and a
// sort key. The groups then run in key order over all cells, where hashed candidates are thinned
// by patch noise, by the distance from sample_edges, by water and by planted crops. Random values
// come from hashes of the seed and world cell numbers, not from a running generator. The caller
// must have set tile.edges, which is dereferenced without a test.
constexpr std::uint32_t kEdgeSalt = 0xACAE3EA;
constexpr std::uint32_t kEdgePatchSalt = 0x5B1E;  // the patch noise of the plant placement
constexpr std::size_t kMaxEdgeGroups = 8;

enum class Band : std::uint8_t { Border, Beside };

struct EdgeGroupRow {
  std::uint16_t kind;
  double strength;
  Band band;
  std::optional<std::uint16_t> source;  // the kind whose weight scales the group, none for a fixed strength
};

// The row index is hashed into the sort key, so reordering the rows changes the keys as well as
// the order of ties.
constexpr std::array<EdgeGroupRow, 2> kEdgeGroups{{
    {kind_of("setStone"), 0.15, Band::Border, std::nullopt},
    {kind_of("woodRush"), 0.35, Band::Beside, kind_of("woodRush")},
}};

// The strengths form a 3 by 3 grid indexed c + 3 * r, with c along x and r along z.
struct EdgeWork {
  std::array<double, 9> strengths;
  std::int32_t count;
  std::uint16_t kind;
  Band band;
  double key;
};

// The border share starts to fall at distance 0.35 and ends at 0.55. The share beside it rises
// from 0.3 to 0.5 and fades from 0.8 to 1.2, so the two bands overlap a little.
double band_share(Band band, double d) {
  if (band == Band::Border) return 1.0 - smooth_clamped((d - 0.35) / 0.2);
  return smooth_clamped((d - 0.3) / 0.2) * (1.0 - smooth_clamped((d - 0.8) / 0.4));
}

}  // namespace

void place_edge_plants(CoverGrowState& state, const Tile& tile) {
  const GroundLayers& layers = state.layers;
  const chunk_data::ChunkData& terrain = *layers.chunk;
  const std::uint32_t seed = layers.seed;
  std::array<std::array<double, kPlantKindCount>, 9> samples{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      // In the last tile x0 + 16 is 64, which is still a vertex because a row holds 65 of them.
      const int vx = tile.x0 + 8 * static_cast<int>(c), vz = tile.z0 + 8 * static_cast<int>(r);
      weights::plant_weights_at(layer_sample_at(layers, static_cast<std::size_t>(vx + 65 * vz)), layers.origin_x + vx,
                                layers.origin_z + vz, seed, samples[c + 3 * r]);
    }
  }
  const std::uint32_t tk = lattice_key(lattice_i32(std::floor((layers.origin_x + tile.x0) / 16.0)),
                                       lattice_i32(std::floor((layers.origin_z + tile.z0) / 16.0)));
  std::vector<EdgeWork> groups;
  for (std::size_t g = 0; g < kEdgeGroups.size(); ++g) {
    const EdgeGroupRow& row = kEdgeGroups[g];
    EdgeWork work{};
    double m = 0.0;
    for (std::size_t p = 0; p < 9; ++p) {
      // Weights count double up to the cap: a weight of 0.3 gives 0.6 * 0.35 = 0.21, and 0.5 or
      // more gives the full 0.35.
      work.strengths[p] = row.source ? std::min(2.0 * samples[p][*row.source], 1.0) * row.strength : row.strength;
      m = ov_base::max_num(m, work.strengths[p]);
    }
    if (m < 0.05) continue;
    // The count comes from the largest of the nine strengths. Interpolation between them cannot
    // exceed it, so the count covers the densest cell and thinner cells reject the surplus below.
    work.count = ov_base::saturating_cast<std::int32_t>(std::ceil(plant_kind(row.kind).density * 2.2 * m));
    work.kind = row.kind;
    work.band = row.band;
    // The extra 1.0 puts fixed groups first: set stones get a key of at least 1.15, while wood
    // rush reaches at most 0.35 + 0.3 = 0.65.
    work.key =
        m + (row.source ? 0.0 : 1.0) + unit(tk ^ (static_cast<std::uint32_t>(g) * 683129967u + 695704439u)) * 0.3;
    groups.push_back(work);
  }
  std::stable_sort(groups.begin(), groups.end(), [](const EdgeWork& a, const EdgeWork& b) {
    return ov_base::total_cmp(a.key, b.key) == std::strong_ordering::greater;
  });
  if (groups.size() > kMaxEdgeGroups) groups.resize(kMaxEdgeGroups);

  for (const EdgeWork& group : groups) {
    const PlantKind& row_k = plant_kind(group.kind);
    const std::uint32_t kh = kind_hash(row_k.name, seed, kEdgePatchSalt);
    const double p = std::max(static_cast<double>(row_k.patch), 2.0);
    const double density = row_k.density;
    for (int z = tile.z0; z < tile.z0 + 16; ++z) {
      for (int x = tile.x0; x < tile.x0 + 16; ++x) {
        // Cell centres are expressed in sample steps: offset 9 gives 9.5 * 0.125 = 1.1875, so
        // sample 1 and fraction 0.1875. The cap keeps the index at 0 or 1, so that index + 1 stays
        // inside the grid.
        const double tz = std::min((z - tile.z0 + 0.5) * 0.125, 1.999);
        const double tx = std::min((x - tile.x0 + 0.5) * 0.125, 1.999);
        const auto ci = static_cast<std::size_t>(tx), ri = static_cast<std::size_t>(tz);
        const double fx = tx - static_cast<double>(ci), fz = tz - static_cast<double>(ri);
        const auto s = [&](std::size_t c, std::size_t r) { return group.strengths[c + 3 * r]; };
        const double bottom = s(ci, ri) + (s(ci + 1, ri) - s(ci, ri)) * fx;
        const double top = s(ci, ri + 1) + (s(ci + 1, ri + 1) - s(ci, ri + 1)) * fx;
        const double strength = bottom + (top - bottom) * fz;
        const auto ex = ov_base::saturating_cast<std::int32_t>(layers.origin_x + x);
        const auto ez = ov_base::saturating_cast<std::int32_t>(layers.origin_z + z);
        const double n = 0.75 * scatter_noise(kh, (ex + 0.5) / p, (ez + 0.5) / p) +
                         0.25 * scatter_noise(kh - 2119232319u, (ex + 0.5) / (0.23 * p), (ez + 0.5) / (0.23 * p));
        const double cover = smooth_clamped((n - 0.42) / 0.2);
        // Outside the noise patches 30 percent of the strength remains, so the band thins there
        // but does not break off.
        const double o = (0.7 * cover + 0.3) * strength;
        const std::uint32_t ck = lattice_key(static_cast<std::uint32_t>(ex), static_cast<std::uint32_t>(ez));
        for (std::int32_t c = 0; c < group.count; ++c) {
          const auto i = static_cast<std::uint32_t>(c);
          // This hash is the same in all cells; mixing in ck is what gives a candidate different
          // values from cell to cell.
          const std::uint32_t eh = candidate_hash(i, group.kind, seed, kEdgeSalt);
          const auto u = [&](std::uint32_t offset) { return candidate_unit(eh, offset, ck); };
          const float xl = static_cast<float>(x) + static_cast<float>(u(candidate_offset::kJitterX));
          const float zl = static_cast<float>(z) + static_cast<float>(u(candidate_offset::kJitterZ));
          const double d = sample_edges(*tile.edges, tile.x0, tile.z0, xl, zl).distance;
          const double f = band_share(group.band, d);
          const double expected = ov_base::clamp(f * o, 0.0, 1.0) * density * 2.2;
          if (!kept(i, expected, unit(eh ^ ck))) continue;
          if (u(candidate_offset::kDropQuarter) >= 0.75) continue;
          const WaterTest water = under_water(terrain, xl, zl);
          if (water.under) continue;
          if (layers.crops[nearest_vertex(xl, zl).index()].planted == 1) continue;
          const double sf = u(candidate_offset::kSize);
          const double sf2 = u(candidate_offset::kHeight);
          CoverPlant plant;
          plant.lean = row_k.flat != 0 ? ground_normal(terrain, xl, zl) : std::array<float, 2>{};
          plant.x = xl;
          plant.y = static_cast<float>(static_cast<double>(water.height) + base_offset(group.kind));
          plant.z = zl;
          plant.yaw = static_cast<float>(u(candidate_offset::kYaw) * kTwoPi);
          plant.width = static_cast<float>(((row_k.width_max - row_k.width_min) * sf + row_k.width_min) * 0.8);
          // Half of the height draw is the width draw, so wide plants tend to be tall too.
          plant.height = static_cast<float>(
              ((0.5 * sf2 + 0.5 * sf) * (row_k.height_max - row_k.height_min) + row_k.height_min) * 0.55);
          plant.shade = static_cast<float>(u(candidate_offset::kShade) * 0.26 + 0.84);
          plant.tilt = static_cast<float>((u(candidate_offset::kTilt) - 0.5) * 0.12);
          plant.draw_kind = group.kind;
          plant.variant = variant_byte(u(candidate_offset::kVariant));
          state.output.push_back(plant);
        }
      }
    }
  }
}

}  // namespace ov_world::cover::tile
