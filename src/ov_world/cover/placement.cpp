// The plant placement stage of a tile: plants of the allowed kinds, cell by cell, from the calm weights,
// with patches, competition cells, edge boosts and the placement tests (declared in tile.hpp).
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_world/cover/noise.hpp"
#include "ov_world/cover/tile.hpp"
#include "ov_world/cover/weights.hpp"

#include <algorithm>
#include <cmath>

namespace ov_world::cover::tile {
namespace {

constexpr std::uint32_t kPlacementSalt = 0x5B1E;
constexpr double kCompetitionCell = 15.0;  // metres

// The chunk's derived seeds of this stage.
struct PlacementSeeds {
  std::uint32_t g;
  std::uint32_t warp_x, warp_z, point_x, point_z, split, pick;
  explicit PlacementSeeds(std::uint32_t s)
      : g(s ^ kPlacementSalt),
        warp_x(feature_key(s, 0x5BCF)),
        warp_z(feature_key(s, 0x5BCC)),
        point_x(feature_key(s, 0x5BCD)),
        point_z(feature_key(s, 0x5BCA)),
        split(feature_key(s, 0x5BCB)),
        pick(s ^ 0x5BC8) {}
};

// A kind's patch cover at a cell's world integer corner, and the fine noise alone.
struct Patch {
  double cover;
  double fine;
};

Patch patch_cover(std::uint32_t kh, double patch, double ex, double ez) {
  // Patches are scaled to at least 2 m. The noise is read at the centre of the 1 m cell, so all
  // candidates of a kind in that cell share one cover.
  const double p = std::max(patch, 2.0);
  const double fine = scatter_noise(kh - 2119232319u, (ex + 0.5) / (0.23 * p), (ez + 0.5) / (0.23 * p));
  const double n = 0.75 * scatter_noise(kh, (ex + 0.5) / p, (ez + 0.5) / p) + 0.25 * fine;
  // Noise up to 0.42 gives cover 0 and from 0.62 on gives 1; 0.52 lies midway and gives 0.5.
  return {smooth_clamped((n - 0.42) / 0.2), fine};
}

// Strength e and size pull r of a competing kind's candidate at world (x, z).
struct Competition {
  double e;
  double r;
};

// The weighted choice of a competition cell among the competing, allowed kinds of one calm entry, and the
// sum of their weights. It depends only on the entry and the cell key, so the candidates of one 1 m cell
// (all sharing one entry) reuse it: a cell meets only a few competition cells, and each choice costs a
// logarithm per kind.
struct Dominance {
  std::uint32_t cell_key = 0;
  std::optional<std::uint16_t> dominant;
  double sum = 0.0;
};
using DominanceCache = std::vector<Dominance>;

Dominance dominance(const PlacementSeeds& seeds, const std::vector<CalmWeight>& entry, const Tile& tile,
                    std::uint32_t cell_key) {
  Dominance d;
  d.cell_key = cell_key;
  double best = 0.0;
  for (const CalmWeight& p : entry) {
    const double wp = p.weight;
    if (!(wp > 0.001) || plant_kind(p.kind).competes == 0 || !tile.allowed.test(p.kind)) continue;
    d.sum += wp;
    // The largest ln(u) / weight wins, which picks each kind with a chance in proportion to its
    // weight. With u at 0.5 for both, weight 0.8 scores −0.87 and beats weight 0.2 at −3.47. The
    // floor of 1e-7 keeps the logarithm finite when u is 0.
    const double key = ov_base::log(std::max(unit((((p.kind * kPsi) ^ seeds.pick) * kPhi) ^ cell_key), 1e-7)) / wp;
    // Keys are negative while best starts at 0, so the first kind has to be taken without the
    // comparison. On a tie the earlier kind stays.
    if (!d.dominant || key > best) {
      best = key;
      d.dominant = p.kind;
    }
  }
  return d;
}

// Finds the competition cell of a candidate, its distance from the border and the kind that
// dominates there, and turns these into a strength. A point belongs to the nearest of the
// scattered centres, as in a Voronoi pattern. Towards the inside the strength moves to a boosted
// level for the dominant kind and to a lowered one for the others; at the border both equal the
// plain patch strength, so no step shows.
Competition compete(const PlacementSeeds& seeds, const std::vector<CalmWeight>& entry, const Tile& tile,
                    DominanceCache& cache, std::uint16_t kind, double w, const Patch& patch, double x, double z) {
  // Shifts the point by up to 4 m along each axis, varying smoothly over 6 m, which bends the
  // otherwise straight borders.
  const double wx = (scatter_noise(seeds.warp_x, x / 6.0, z / 6.0) - 0.5) * 8.0;
  const double wz = (scatter_noise(seeds.warp_z, x / 6.0, z / 6.0) - 0.5) * 8.0;
  const double px = (x + wx) / kCompetitionCell, pz = (z + wz) / kCompetitionCell;
  const std::int32_t ci = ov_base::saturating_cast<std::int32_t>(std::floor(px));
  const std::int32_t cj = ov_base::saturating_cast<std::int32_t>(std::floor(pz));
  std::array<std::array<double, 2>, 9> centres{};
  std::array<std::array<std::int32_t, 2>, 9> cells{};
  double f1 = 1e9;
  std::size_t nearest = 0;
  for (int dj = -1, n = 0; dj <= 1; ++dj) {
    for (int di = -1; di <= 1; ++di, ++n) {
      // Added as u32, because a saturated ci plus 1 would overflow a signed integer.
      const auto a = static_cast<std::int32_t>(static_cast<std::uint32_t>(ci) + static_cast<std::uint32_t>(di));
      const auto b = static_cast<std::int32_t>(static_cast<std::uint32_t>(cj) + static_cast<std::uint32_t>(dj));
      const std::uint32_t key = lattice_key(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
      const auto idx = static_cast<std::size_t>(n);
      centres[idx] = {a + unit(key ^ seeds.point_x), b + unit(key ^ seeds.point_z)};
      cells[idx] = {a, b};
      const double dx = px - centres[idx][0], dz = pz - centres[idx][1];
      const double d = std::sqrt(dx * dx + dz * dz);
      if (d < f1) {
        f1 = d;
        nearest = idx;
      }
    }
  }
  const auto& nc = centres[nearest];
  double border = 1e9;
  for (const auto& c : centres) {
    const double cx = c[0] - nc[0], cz = c[1] - nc[1];
    const double between = std::sqrt(cx * cx + cz * cz);
    // Skips the nearest centre itself, whose distance of 0 would be divided by below.
    if (!(between >= 0.0001)) continue;
    const double dx = px - c[0], dz = pz - c[1];
    // Distance to the line halfway between two centres. A point 0.2 from its own centre and 0.8
    // from one straight across has between 1 and gets (0.64 − 0.04) / 2 = 0.3, or 4.5 m once
    // scaled.
    border = std::min(border, (dx * dx + dz * dz - f1 * f1) / (2.0 * between));
  }
  double edge = border * kCompetitionCell;
  const auto col = static_cast<std::uint32_t>(cells[nearest][0]);
  const auto row = static_cast<std::uint32_t>(cells[nearest][1]);
  const double v = unit(((col * kLatticeA) ^ seeds.split) ^ (row * kLatticeB));
  std::uint32_t side = 0;
  // About a quarter of the cells are cut in two by a line through the centre. The same value gives
  // the direction: 0 to 0.25 spreads over a full turn, so 0.125 is half a turn. The cut counts as
  // a border too, hence the smaller edge.
  if (v < 0.25) {
    const double angle = v * 8.0 * kPi;
    const double t = (ov_base::cos(angle) * (px - nc[0]) + ov_base::sin(angle) * (pz - nc[1])) * kCompetitionCell;
    side = t >= 0.0 ? 2 : 1;
    edge = std::min(edge, std::fabs(t));
  }
  // Three numbers per column let each half choose its own dominant kind: column 4 uses 12 when
  // uncut and 13 or 14 for its halves, and column 5 starts at 15.
  const std::uint32_t cell_key = ((side + 3u * col) * kLatticeA) ^ (row * kLatticeB);
  auto found = std::find_if(cache.begin(), cache.end(), [&](const Dominance& d) { return d.cell_key == cell_key; });
  if (found == cache.end()) {
    cache.push_back(dominance(seeds, entry, tile, cell_key));
    // Appending may move the cache, so the iterator is taken afresh.
    found = cache.end() - 1;
  }
  const double sum = found->sum;
  const std::optional<std::uint16_t> dominant = found->dominant;
  const double share = sum > 0.0 ? std::min(w / sum, 1.0) : 1.0;
  const double boost = std::min((1.0 - share) * 0.9 / std::max(share, 0.001) + 1.0, 5.0);
  // Balances the boost so that share × boost + (1 − share) × keep stays 1. A share of 0.5 gives
  // boost 1.9 and keep 0.1, and 0.95 + 0.05 = 1. A share close to 1 is handled apart to avoid
  // dividing by 0.
  const double keep = share >= 0.999 ? 1.0 : std::max(1.0 - (boost - 1.0) * share / (1.0 - share), 0.0);
  // 0 up to 0.4 m from a border, 0.5 at 1.45 m and 1 from 2.5 m inward.
  const double r = smooth_clamped((edge - 0.4) / 2.1);
  if (dominant == kind) {
    return {((boost * 0.46 * (0.9 * patch.fine + 0.55) - patch.cover) * r + patch.cover) * 0.6 * w, r};
  }
  return {(1.0 - r * (1.0 - keep)) * patch.cover * 0.6 * w, 0.0};
}

bool bare_class(std::uint8_t g) { return g == 3 || g == 4 || g == 7 || g == 8 || g == 15 || g == 16; }

}  // namespace

void place_plants(CoverGrowState& state, const Tile& tile) {
  if (state.calm.size() != kCalmPoints) return;
  const GroundLayers& layers = state.layers;
  const chunk_data::ChunkData& terrain = *layers.chunk;
  const std::uint32_t seed = layers.seed;
  const PlacementSeeds seeds(seed);
  const auto& carpets = weights::carpet_kinds();
  const auto& edge_kinds = weights::edge_flags();
  DominanceCache cache;  // of the current 1 m cell
  for (int z = tile.z0; z < tile.z0 + 16; ++z) {
    for (int x = tile.x0; x < tile.x0 + 16; ++x) {
      // Odd positions round up to the next calm point: x 1 and 2 both read column 1, and x 63
      // reads column 32.
      const auto col = static_cast<std::size_t>(std::min((x + 1) / 2, 32));
      const auto row = static_cast<std::size_t>(std::min((z + 1) / 2, 32));
      const std::vector<CalmWeight>& entry = state.calm[col + kCalmSide * row];
      if (entry.empty()) continue;
      const auto ex = ov_base::saturating_cast<std::int32_t>(layers.origin_x + x);
      const auto ez = ov_base::saturating_cast<std::int32_t>(layers.origin_z + z);
      const std::uint32_t ck = lattice_key(static_cast<std::uint32_t>(ex), static_cast<std::uint32_t>(ez));
      // A cached choice holds for one calm entry only; the next cell may meet the same competition
      // cell with another entry.
      cache.clear();
      for (const CalmWeight& pair : entry) {
        const std::uint16_t kind = pair.kind;
        if (is_crop(kind) || !tile.allowed.test(kind) || carpets[kind] != 0) continue;
        const PlantKind& row_k = plant_kind(kind);
        const double w = pair.weight;
        // Patches hang on the kind's name but candidates on its index, so renaming a kind and
        // reordering the table both change what grows.
        const std::uint32_t kh = kind_hash(row_k.name, seed, kPlacementSalt);
        const Patch patch = patch_cover(kh, row_k.patch, ex, ez);
        const bool competes = row_k.competes != 0;
        const bool edge_plant = edge_kinds[kind].edge != 0;
        // An upper bound on the strength a candidate can reach. The most compete can multiply by
        // is 5 × 0.46 × (0.9 + 0.55) = 3.335; if its boost cap or factors change, this number must
        // follow, or too few candidates are tried.
        double d = competes ? std::max(patch.cover, 3.335) * 0.6 * w : patch.cover * 0.6 * w;
        // 2.4 is the largest edge factor applied below, 1 + 1.4 × q with q at 1.
        if (edge_plant && tile.near_edge) d *= 2.4;
        const double density = row_k.density;
        const std::int32_t count = ov_base::saturating_cast<std::int32_t>(std::ceil(std::min(d, 1.0) * density * 2.2));
        for (std::int32_t n = 0; n < count; ++n) {
          const auto i = static_cast<std::uint32_t>(n);
          const std::uint32_t eh = candidate_hash(i, kind, seed, kPlacementSalt);
          // Each use has its own offset instead of a place in a sequence, so leaving a candidate
          // early or adding a draw does not disturb the other values.
          const auto u = [&](std::uint32_t offset) { return candidate_unit(eh, offset, ck); };
          const double jx = u(candidate_offset::kJitterX), jz = u(candidate_offset::kJitterZ);
          const double wx = ex + jx, wz = ez + jz;
          const float xl = static_cast<float>(x) + static_cast<float>(jx);
          const float zl = static_cast<float>(z) + static_cast<float>(jz);
          double e = patch.cover * 0.6 * w;
          double r = 0.0;
          if (competes) {
            const Competition c = compete(seeds, entry, tile, cache, kind, w, patch, wx, wz);
            e = c.e;
            r = c.r;
          }
          const Vertex g = nearest_vertex(xl, zl);
          const std::optional<std::uint8_t> g_class = at(terrain.ground_a, g.index());
          double sf = 1.0;
          std::array<float, 2> edge_lean{};
          if (edge_plant && tile.edges) {
            const EdgeSample es = sample_edges(*tile.edges, tile.x0, tile.z0, xl, zl);
            // Full from just over 0.3 m to 1.2 m from an edge, gone at 1.8 m, and 0 on class 1. At
            // 1.5 m q is 0.5, which makes the strength 1.7 times and the height 1.15 times as
            // large.
            const double q = es.distance > 0.3 && g_class != 1 ? 1.0 - smooth_clamped((es.distance - 1.2) / 0.6) : 0.0;
            e *= 1.0 + 1.4 * q;
            sf = 1.0 + 0.3 * q;
            const double len = std::sqrt(es.grad_x * es.grad_x + es.grad_z * es.grad_z);
            if (q > 0.0 && len > 0.001) {
              edge_lean = {static_cast<float>(q * (es.grad_x / len) * -0.2),
                           static_cast<float>(q * (es.grad_z / len) * -0.2)};
            }
          }
          bool on_path = false;
          if (edge_kinds[kind].path != 0 && g_class == 7) {
            e *= 0.14;
            // Lets the plant past the bare_class test below, which class 7 would otherwise fail.
            on_path = true;
          }
          // Capped at 1 like d, which the number of candidates was worked out from.
          const double expected = ov_base::clamp(e != e ? 0.0 : e, 0.0, 1.0) * density * 2.2;
          if (!kept(i, expected, unit(eh ^ ck))) continue;
          if (u(candidate_offset::kDropQuarter) >= 0.75) continue;
          const WaterTest water = under_water(terrain, xl, zl);
          if (water.under) continue;
          if (g_class && bare_class(*g_class) && !on_path) continue;
          if (layers.snow[g.index()] > 0.5f && g_class.value_or(0) == 0) continue;
          // On planted ground about one meadow flower in ten stays and other kinds are dropped.
          if (layers.crops[g.index()].planted == 1 &&
              !(row_k.group == static_cast<std::uint8_t>(PlantGroup::MeadowFlowers) &&
                u(candidate_offset::kMeadowInField) < 0.1)) {
            continue;
          }
          auto f = static_cast<float>(u(candidate_offset::kSize));
          // Dominant plants grow larger away from the border: at r 1 the size value runs from 0.45
          // to 1, so 0.2 becomes 0.56.
          if (r > 0.0) f = static_cast<float>(f + r * (0.55 * f + 0.45 - f));
          const double f2 = u(candidate_offset::kHeight);
          float width = (row_k.width_max - row_k.width_min) * f + row_k.width_min;
          // Half of the spread follows the width's value, so wide plants tend to be tall. Near
          // edges sf can take the result past height_max.
          double height = ((0.5 * f2 + 0.5 * f) * (row_k.height_max - row_k.height_min) + row_k.height_min) * sf;
          if (on_path) {
            width *= 0.8f;
            height *= 0.55;
          }
          // The plant's own part is at most 0.06 either way; the noise adds up to 0.08 and,
          // varying over 9 m, tilts neighbours alike.
          const double tilt = ov_base::clamp((u(candidate_offset::kTilt) - 0.5) * 0.12 +
                                                 (scatter_noise(kh - 330774259u, wx / 9.0, wz / 9.0) - 0.5) * 0.16,
                                             -0.15, 0.15);
          const double shade = (u(candidate_offset::kShade) * 0.26 + 0.84) *
                               (scatter_noise(kh + 683129967u, wx / 13.0, wz / 13.0) * 0.14 + 0.93);
          CoverPlant plant;
          // Flat kinds take the slope of the ground and ignore the lean at edges.
          plant.lean = row_k.flat != 0 ? ground_normal(terrain, xl, zl) : edge_lean;
          plant.x = xl;
          plant.y = static_cast<float>(static_cast<double>(water.height) + base_offset(kind));
          plant.z = zl;
          plant.yaw = static_cast<float>(u(candidate_offset::kYaw) * kTwoPi);
          plant.width = width;
          plant.height = static_cast<float>(height);
          plant.shade = static_cast<float>(shade);
          plant.tilt = static_cast<float>(tilt);
          plant.draw_kind = kind;
          plant.variant = variant_byte(u(candidate_offset::kVariant));
          state.output.push_back(plant);
        }
      }
    }
  }
}

}  // namespace ov_world::cover::tile
