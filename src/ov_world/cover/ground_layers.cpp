/*
 * Derives the grids of one chunk's ground layers from its heights, water, ground classes,
 * placements and solids, with an optional region map. The entry point first sizes every grid with
 * a neutral value, then one pass over the 65 × 65 points fills what depends on a point and its
 * near neighbours, and last come the passes that spread influence across the chunk. Those later
 * passes write by index and leave untouched points alone, so they rely on the sizing and on the
 * origin being set. Tree counts gathered up front become canopy shade and conifer share, which in
 * turn decide the guessed ground kind when there is no map.
 */
#include "ov_world/cover/ground_layers.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_world/cover/crop_fields.hpp"
#include "ov_world/cover/noise.hpp"
#include "ov_world/cover/region_tint.hpp"
#include "ov_world/snow_line.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <utility>

namespace ov_world::cover {
namespace {

// These three values stand in for the region map's own when there is none. GroundLayers repeats
// the same numbers as member defaults, so a change here needs the same change there to keep them
// equal.
constexpr double kDefaultAltitudeScale = 1000.0;
constexpr double kDefaultSnowLine = 1300.0;
constexpr std::uint32_t kDefaultSeed = 20261110;
// Only regions with exactly these names get deep_wood and glade values; elsewhere both grids stay
// 0.
constexpr std::array<std::string_view, 6> kWoodlandRegions{"dark", "moor", "pines", "forest", "autumn", "urskogen"};
// Entries are compared with the whole first segment of a model path, so "spruce/b2" matches while
// "spruceling/a" does not.
constexpr std::array<std::string_view, 6> kConifers{"scotsPine",      "spruce",      "juniper",
                                                    "flaggedConifer", "deadConifer", "umbrellaPine"};
constexpr std::array<std::string_view, 11> kBroadleaves{
    "oak", "beech", "birch", "aspen", "alder", "rowan", "giant", "willow", "orchard", "birdCherry", "deadBroadleaf"};

// Without a slash, find returns npos and substr keeps the whole path. The result points into the
// caller's text and must not outlive it.
std::string_view first_segment(std::string_view path) { return path.substr(0, path.find('/')); }

// The tree density and conifer share of the chunk's 8 × 8 cells of 8 m.
struct TreeCells {
  // Indexed row first, then column, so z before x. The unit is trees per 100 m².
  std::array<std::array<float, 8>, 8> density{};
  std::array<std::array<float, 8>, 8> share{};

  // The bilinear value of a cell grid at chunk point (c, r), along columns first.
  static float sample(const std::array<std::array<float, 8>, 8>& grid, std::size_t c, std::size_t r) {
    // Turns a point index into a position between cell centres, which lie at 4, 12, ... 60 m.
    // Point 8 gives 0.5, halfway between cells 0 and 1. Points beyond the outermost centres are
    // clamped and take the border cell's value.
    const auto axis = [](std::size_t n) {
      const double u = ov_base::clamp(static_cast<double>(n) * 0.125 - 0.5, 0.0, 7.0);
      const auto k0 = static_cast<std::size_t>(std::floor(u));
      // The upper neighbour stays inside the grid: point 64 clamps to 7, so both indices are 7 and
      // the fraction is 0.
      return std::tuple{k0, std::min<std::size_t>(k0, 6) + 1, static_cast<float>(u - static_cast<double>(k0))};
    };
    const auto [k0, k1, fu] = axis(c);
    const auto [m0, m1, fv] = axis(r);
    const float bottom = grid[m0][k0] + (grid[m0][k1] - grid[m0][k0]) * fu;
    const float top = grid[m1][k0] + (grid[m1][k1] - grid[m1][k0]) * fu;
    return bottom + (top - bottom) * fv;
  }
};

// Counts trees per 8 m cell, then smooths the counts over 3 × 3 cells so that density and share
// change gradually between neighbours.
TreeCells tree_cells(const chunk_data::ChunkData& chunk) {
  std::array<std::array<double, 8>, 8> all{};
  std::array<std::array<double, 8>, 8> con{};
  for (const chunk_data::Placement& p : chunk.placements) {
    if (p.model >= chunk.model_names.size()) continue;
    const TreeClass kind = tree_class(chunk.model_names[p.model]);
    if (kind == TreeClass::NotTree) continue;
    const double u = static_cast<double>(p.position[0]) * 0.125;
    const double v = static_cast<double>(p.position[2]) * 0.125;
    // Written as a negated range so that NaN is rejected too, and tested before the casts, which
    // are undefined for values a size_t cannot hold. A tree at exactly 64 m falls outside.
    if (!(u >= 0.0 && u < 8.0 && v >= 0.0 && v < 8.0)) continue;
    const auto k = static_cast<std::size_t>(u), m = static_cast<std::size_t>(v);
    all[m][k] += 1.0;
    if (kind == TreeClass::Conifer) con[m][k] += 1.0;
  }
  TreeCells cells;
  for (int m = 0; m < 8; ++m) {
    for (int k = 0; k < 8; ++k) {
      double sum_all = 0.0, sum_con = 0.0;
      int n = 0;
      for (int dm = -1; dm <= 1; ++dm) {
        for (int dk = -1; dk <= 1; ++dk) {
          const int mm = m + dm, kk = k + dk;
          // Cells outside the chunk are left out of n as well as of the sums, so a corner averages
          // 4 cells and a border cell 6 instead of being thinned by empty ones.
          if (mm < 0 || mm > 7 || kk < 0 || kk > 7) continue;
          sum_all += all[static_cast<std::size_t>(mm)][static_cast<std::size_t>(kk)];
          sum_con += con[static_cast<std::size_t>(mm)][static_cast<std::size_t>(kk)];
          ++n;
        }
      }
      const auto um = static_cast<std::size_t>(m), uk = static_cast<std::size_t>(k);
      // A cell covers 64 m², which is 0.64 of 100 m². Nine trees over nine cells give 9 / 5.76 =
      // 1.56.
      cells.density[um][uk] = static_cast<float>(sum_all / (n * 0.64));
      // The share is weighted by trees, not by cells, and a neighbourhood without trees gets 0
      // instead of 0 / 0.
      cells.share[um][uk] = sum_all > 0.0 ? static_cast<float>(sum_con / sum_all) : 0.0f;
    }
  }
  return cells;
}

// A boulder's shade radius, or none when the placement is no boulder.
bool is_boulder(std::string_view path) {
  const std::string_view s = first_segment(path);
  return s == "boulder" || s == "rock";
}

// Spreads 1 − t² around chunk point (x, z) over radius R into the grid.
void spread_shade(std::vector<float>& grid, double x, double z, double radius) {
  // Clamped before the conversion: a placement may lie anywhere, and a far one must not overflow an int.
  const auto lo = [](double v) { return static_cast<int>(ov_base::clamp(std::floor(v), 0.0, 65.0)); };
  // The limits of -1 here and 65 in lo lie just outside the grid, so a disc wholly outside yields
  // an empty loop: an upper end of -3 becomes -1, below the lowest start of 0.
  const auto hi = [](double v) { return static_cast<int>(ov_base::clamp(std::ceil(v), -1.0, 64.0)); };
  // The self-comparisons catch NaN, and the negated test rejects a NaN radius along with zero and
  // negative ones, since the radius is a divisor below.
  if (!(x == x) || !(z == z) || !(radius > 0.0)) return;
  for (int r = lo(z - radius); r <= hi(z + radius); ++r) {
    for (int c = lo(x - radius); c <= hi(x + radius); ++c) {
      const double dx = c - x, dz = r - z;
      const double t = std::sqrt(dx * dx + dz * dz) / radius;
      if (t < 1.0) {
        float& cell = grid[static_cast<std::size_t>(c + 65 * r)];
        // Overlapping discs keep the strongest value instead of adding up, so the grid stays
        // within 0..1 and the order of calls does not matter.
        cell = std::max(cell, static_cast<float>(1.0 - t * t));
      }
    }
  }
}

// The ground kind of a point without a region map, from its classes, shade and conifer share.
GroundKind guessed_ground_kind(std::optional<std::uint8_t> first, std::optional<std::uint8_t> second, float shade,
                               float conifer) {
  // The order of these tests is the rule. Second class 5 beats everything, first class 6 beats
  // shade, and shade beats the remaining classes, so a class 13 point under shade 0.5 becomes
  // Forest or Pines, not Fields.
  if (second == 5) return GroundKind::Moor;
  const std::uint8_t g = first.value_or(0);
  if (g == 6) return GroundKind::Pines;
  if (shade > 0.3f) return conifer > 0.5f ? GroundKind::Pines : GroundKind::Forest;
  if (g == 5) return GroundKind::Forest;
  if (g == 13 || g == 14 || g == 17) return GroundKind::Fields;
  return GroundKind::Meadow;
}

// Gathers the water points by row first, so that each dry point looks only at rows within 16 m
// instead of at the whole grid.
void wetness_and_shore(const chunk_data::ChunkData& chunk, GroundLayers& layers) {
  struct WaterPoint {
    int c;
    double w;
  };
  std::array<std::vector<WaterPoint>, 65> rows;
  bool any = false;
  const auto water_at = [&](std::size_t i) -> double {
    // Past the end of a short grid this gives NaN, which fails the comparisons below and so reads
    // as no water.
    return i < chunk.water.size() ? static_cast<double>(chunk.water[i]) : std::nan("");
  };
  for (int r = 0; r < 65; ++r) {
    for (int c = 0; c < 65; ++c) {
      const auto i = static_cast<std::size_t>(c + 65 * r);
      const double w = water_at(i);
      if (w == w && w > static_cast<double>(chunk.heights[i])) {
        rows[static_cast<std::size_t>(r)].push_back({c, w});
        any = true;
      }
    }
  }
  // Both grids were already filled with 0, which is the right answer for a chunk without open
  // water.
  if (!any) return;
  for (int r = 0; r < 65; ++r) {
    for (int c = 0; c < 65; ++c) {
      const auto i = static_cast<std::size_t>(c + 65 * r);
      const double h = static_cast<double>(chunk.heights[i]);
      const double own = water_at(i);
      if (own == own && own > h) {
        // A water point is fully wet but keeps shore 0; shore is meant for dry points only.
        layers.wetness[i] = 1.0f;
        continue;
      }
      double best = 0.0;
      bool shore = false;
      for (int rr = std::max(r - 16, 0); rr <= std::min(r + 16, 64); ++rr) {
        for (const WaterPoint& p : rows[static_cast<std::size_t>(rr)]) {
          const int d2 = (p.c - c) * (p.c - c) + (rr - r) * (rr - r);
          // At 16 m the distance factor has already fallen to 0, so cutting off here leaves no
          // visible step.
          if (d2 > 256) continue;
          const double d = std::sqrt(static_cast<double>(d2));
          // Full strength holds within 4 m of the water and up to 1.5 m above it. It fades out by
          // 16 m distance or 2.5 m height, and the product lets either one dry the point.
          const double q = (1.0 - smooth_clamped((d - 4.0) / 12.0)) * (1.0 - smooth_clamped(h - p.w - 1.5));
          best = std::max(best, q);
          // The limit of 1.5 m takes in the eight surrounding points, diagonals at 1.41 m
          // included, but not a point 2 m away.
          if (h - p.w < 2.5 && d <= 1.5) shore = true;
        }
      }
      layers.wetness[i] = static_cast<float>(best);
      layers.shore[i] = shore ? 1 : 0;
    }
  }
}

// Works in two stages, boulders and trunks first and then class 7 points, because class 1 points
// must end up with the first stage's values only.
void stone_shade(const chunk_data::ChunkData& chunk, GroundLayers& layers) {
  for (const chunk_data::Placement& p : chunk.placements) {
    if (p.model >= chunk.model_names.size()) continue;
    const std::string_view path = chunk.model_names[p.model];
    double radius = 0.0;
    if (is_boulder(path)) {
      // The larger horizontal scale counts, capped at 4: scale 1 gives a radius of 1.5 m, and
      // scale 10 gives 3 m.
      radius = 1.0 + 0.5 * std::min(4.0, std::max(static_cast<double>(p.scale[0]), static_cast<double>(p.scale[2])));
    } else if (tree_class(path) != TreeClass::NotTree) {
      radius = 1.4;
    } else {
      continue;
    }
    spread_shade(layers.stone_shade, p.position[0], p.position[2], radius);
  }
  // This copy has to be taken before the class 7 points spread, as it is what class 1 points are
  // reset to.
  const std::vector<float> before = layers.stone_shade;
  const auto& classes = chunk.ground_a;
  for (std::size_t i = 0; i < std::min(classes.size(), kLayerPoints); ++i) {
    // With radius 2.4 a neighbour 1 m away gets 1 − 1 / 5.76 = 0.83, one at 2 m gets 0.31, and one
    // at 3 m nothing.
    if (classes[i] == 7)
      spread_shade(layers.stone_shade, static_cast<double>(i % 65), static_cast<double>(i / 65), 2.4);
  }
  for (std::size_t i = 0; i < std::min(classes.size(), kLayerPoints); ++i) {
    if (classes[i] == 1) layers.stone_shade[i] = before[i];
  }
}

void blocked_cells(const chunk_data::ChunkData& chunk, GroundLayers& layers) {
  // Building footprints would come first; chunk data carries no buildings yet.
  if (chunk.solids) {
    for (const chunk_data::Collider& solid : chunk.solids->colliders) {
      // Colliders are in world coordinates while the mask is chunk-local, hence the subtraction.
      // The placements below are local already.
      mark_disc(layers.blocked, solid.x - layers.origin_x, solid.z - layers.origin_z, solid.radius);
    }
  }
  for (const chunk_data::Placement& p : chunk.placements) {
    if (p.model >= chunk.model_names.size()) continue;
    const std::string_view path = chunk.model_names[p.model];
    // A boulder group still casts stone shade, but it does not block any cells.
    if (!is_boulder(path) || path.starts_with("boulder/group")) continue;
    // Unlike the shade radius, this one has no cap: a scale of 10 blocks a disc of 8 m.
    mark_disc(layers.blocked, p.position[0], p.position[2],
              0.8 * std::max(static_cast<double>(p.scale[0]), static_cast<double>(p.scale[2])));
  }
}

}  // namespace

std::string_view ground_kind_name(GroundKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  // An enum variable can hold a value beyond its named ones, which would index past the name
  // table.
  if (i >= kGroundKindNames.size()) ov_base::fatal("ground kind {} is not below 21", i);
  return kGroundKindNames[i];
}

std::optional<GroundKind> ground_kind_of(std::string_view name) {
  for (std::size_t i = 0; i < kGroundKindNames.size(); ++i) {
    // The cast works only because the names stand in the same order as the enumerators.
    if (kGroundKindNames[i] == name) return static_cast<GroundKind>(i);
  }
  return std::nullopt;
}

TreeClass tree_class(std::string_view model_path) {
  const std::string_view s = first_segment(model_path);
  if (std::find(kConifers.begin(), kConifers.end(), s) != kConifers.end()) return TreeClass::Conifer;
  if (std::find(kBroadleaves.begin(), kBroadleaves.end(), s) != kBroadleaves.end()) return TreeClass::Broadleaf;
  return TreeClass::NotTree;
}

void mark_disc(std::span<std::uint8_t> mask, double x, double z, double radius) {
  // The writes below are unchecked and assume 256 cells a row, so any other size has to stop here.
  if (mask.size() != kBlockedSide * kBlockedSide)
    ov_base::fatal("a blocked mask holds 65536 cells, not {}", mask.size());
  const auto first = [](double v) {
    // No upper limit is needed: a start beyond the mask is at least 256, and end never exceeds
    // 256, so the loop does not run. Saturating keeps the conversion defined for huge values.
    return ov_base::saturating_cast<std::int64_t>(std::max(std::floor(v * 4.0), 0.0));
  };
  const auto end = [](double v) {
    return ov_base::saturating_cast<std::int64_t>(ov_base::clamp(std::ceil(v * 4.0), 0.0, 256.0));
  };
  if (!(x == x) || !(z == z) || !(radius == radius)) return;
  for (std::int64_t row = first(z - radius); row < end(z + radius); ++row) {
    const double z0 = static_cast<double>(row) * 0.25;
    // Clamping the centre into the cell gives the cell's nearest point to it, so a cell is judged
    // by overlap and not by its middle.
    const double nz = ov_base::clamp(z, z0, z0 + 0.25);
    for (std::int64_t col = first(x - radius); col < end(x + radius); ++col) {
      const double x0 = static_cast<double>(col) * 0.25;
      const double nx = ov_base::clamp(x, x0, x0 + 0.25);
      const double dx = x - nx, dz = z - nz;
      // The strict comparison leaves out cells the disc merely touches, and a radius of 0 marks
      // nothing.
      if (radius > std::sqrt(dx * dx + dz * dz)) mask[static_cast<std::size_t>(row * 256 + col)] = 1;
    }
  }
}

std::optional<GroundLayers> ground_layers(std::shared_ptr<const chunk_data::ChunkData> chunk,
                                          const regions::RegionMap* regions) {
  // Heights are indexed without bounds checks from here on, so an exact count is required; the
  // other grids are read through guarded lookups.
  if (!chunk || chunk->heights.size() != kLayerPoints) return std::nullopt;
  const chunk_data::ChunkData& data = *chunk;
  GroundLayers out;
  // Chunks are 64 m apart but have 65 points a side, so column 64 here and column 0 of the next
  // chunk lie at the same world x.
  out.origin_x = static_cast<double>(data.coord.i) * 64.0;
  out.origin_z = static_cast<double>(data.coord.j) * 64.0;
  if (regions != nullptr) {
    out.altitude_scale = regions->altitude_scale;
    out.snow_line = regions->snow_line;
    out.seed = regions->seed;
  } else {
    out.altitude_scale = kDefaultAltitudeScale;
    out.snow_line = kDefaultSnowLine;
    out.seed = kDefaultSeed;
  }
  for (auto* grid : {&out.altitude, &out.south_lowland, &out.deep_wood, &out.glade, &out.slope, &out.wetness, &out.snow,
                     &out.shade, &out.stone_shade, &out.conifer}) {
    // These fills are also the final values wherever a later step writes nothing, such as
    // deep_wood outside woodland.
    grid->assign(kLayerPoints, 0.0f);
  }
  out.ground_kind.assign(kLayerPoints, GroundKind::Meadow);
  out.shore.assign(kLayerPoints, 0);
  out.blocked.assign(kBlockedSide * kBlockedSide, 0);
  out.crops.assign(kLayerPoints, CropCell{});
  out.region_tint.assign(kLayerPoints, {1.0f, 1.0f, 1.0f});

  const TreeCells trees = tree_cells(data);
  // Unsigned arithmetic wraps, so adding or subtracting the constants below is well defined for
  // any seed. Each noise uses a different constant and so gets its own pattern.
  const std::uint32_t k = out.seed * kLatticeA;
  const double a_scale = out.altitude_scale;
  snow::SnowLine plain_snow;
  plain_snow.base = kDefaultSnowLine;
  plain_snow.seed = kDefaultSeed;
  // Looked up once here, so the point loop compares codes instead of strings.
  std::optional<std::size_t> fields_code;
  if (regions != nullptr) {
    const auto it = std::find(regions->names.begin(), regions->names.end(), "fields");
    if (it != regions->names.end()) fields_code = static_cast<std::size_t>(it - regions->names.begin());
  }
  const auto class_at = [](const std::vector<std::uint8_t>& grid, std::size_t i) -> std::optional<std::uint8_t> {
    return i < grid.size() ? std::optional<std::uint8_t>(grid[i]) : std::nullopt;
  };
  const auto height = [&](std::size_t c, std::size_t r) { return static_cast<double>(data.heights[c + 65 * r]); };

  for (std::size_t r = 0; r < kLayerSide; ++r) {
    for (std::size_t c = 0; c < kLayerSide; ++c) {
      const std::size_t i = c + 65 * r;
      const double x = out.origin_x + static_cast<double>(c);
      const double z = out.origin_z + static_cast<double>(r);
      const double h = height(c, r);
      // Slopes use central differences over 2 m, and one-sided ones over 1 m at the chunk border.
      // Dividing by cp - cm covers both cases and is never 0.
      const std::size_t cm = c == 0 ? 0 : c - 1, cp = std::min<std::size_t>(c + 1, 64);
      const std::size_t rm = r == 0 ? 0 : r - 1, rp = std::min<std::size_t>(r + 1, 64);
      const double dx = (height(cp, r) - height(cm, r)) / static_cast<double>(cp - cm);
      const double dz = (height(c, rp) - height(c, rm)) / static_cast<double>(rp - rm);
      out.slope[i] = static_cast<float>(std::sqrt(dx * dx + dz * dz));

      double raw_shade = 0.0;
      if (regions != nullptr && regions->wood_shade) {
        raw_shade = regions->wood_shade->sample(x, z);
      } else {
        // Without a shade map, 1.2 trees per 100 m² or fewer give no shade and 2.4 or more give
        // full shade.
        raw_shade = smooth_clamped((static_cast<double>(TreeCells::sample(trees.density, c, r)) - 1.2) / 1.2);
      }
      const double gaps = 0.7 * layer_noise(x, z, 95.0, k + 84433645u) + 0.3 * layer_noise(x, z, 27.0, k + 752698906u);
      // Opens gaps in the canopy: shade is untouched where the noise is at most 0.74 and gone from
      // 0.80 up.
      out.shade[i] = static_cast<float>(raw_shade * (1.0 - smooth_clamped((gaps - 0.74) / (0.80 - 0.74))));
      out.conifer[i] = TreeCells::sample(trees.share, c, r);

      double line = 0.0;
      bool in_fields = false;
      if (regions != nullptr) {
        const regions::RegionMap& map = *regions;
        std::size_t code = 0;
        // A map without cells leaves the code at 0, so its first name, if there is one, applies
        // everywhere.
        if (map.side != 0) {
          // Two separately seeded noises move the lookup point along x and z, so region borders
          // wander instead of following the square cells.
          const double jx = 2.0 * (layer_noise(x, z, 23.0, k + 174781773u) - 0.5);
          const double jz = 2.0 * (layer_noise(x, z, 23.0, k + 843047034u) - 0.5);
          const auto cell_of = [&](double v, double jitter) {
            // The map is centred on the world origin, hence the half size. With size 256, cell 64
            // and no jitter, 10 m gives floor(138 / 64) = 2. Points outside the map take the
            // nearest border cell.
            const double f = std::floor((v + 0.7 * map.cell * jitter + map.size / 2.0) / map.cell);
            return static_cast<std::size_t>(ov_base::clamp(ov_base::saturating_cast<std::int64_t>(f), std::int64_t{0},
                                                           static_cast<std::int64_t>(map.side) - 1));
          };
          code = map.cells[cell_of(z, jz) * map.side + cell_of(x, jx)];
        }
        const std::optional<std::string_view> name =
            code < map.names.size() ? std::optional<std::string_view>(map.names[code]) : std::nullopt;
        // An empty fields_code never equals a code, so a map without that name has no field
        // points.
        in_fields = fields_code == code;
        if (name && std::find(kWoodlandRegions.begin(), kWoodlandRegions.end(), *name) != kWoodlandRegions.end()) {
          const double deep = smooth_clamped((0.8 * layer_noise(x, z, 420.0, k - 2017875939u) +
                                              0.2 * layer_noise(x, z, 60.0, k - 1349610678u) - 0.83) /
                                             (0.87 - 0.83));
          out.deep_wood[i] = static_cast<float>(deep);
          // Glades are computed only where deep wood is exactly 0, so the two never overlap at a
          // point.
          if (deep == 0.0) {
            out.glade[i] = static_cast<float>(smooth_clamped((0.75 * layer_noise(x, z, 130.0, k - 681345417u) +
                                                              0.25 * layer_noise(x, z, 31.0, k - 13080156u) - 0.8) /
                                                             (0.84 - 0.8)));
          }
        }
        // Rises with z from 10 % to 45 % of the map's half size, and fades with altitude from 0.2
        // to 0.36, which is 200 to 360 m at a scale of 1000.
        out.south_lowland[i] = static_cast<float>(smooth_clamped((z / (map.size / 2.0) - 0.1) / 0.35) *
                                                  (1.0 - smooth_clamped((h / a_scale - 0.2) / (0.36 - 0.2))));
        // A code without a name and a name that is no ground kind both end up as Meadow.
        out.ground_kind[i] = (name ? ground_kind_of(*name) : std::nullopt).value_or(GroundKind::Meadow);
        const RegionTint tint = region_tint_at(&map, name.value_or(""), x, z);
        out.region_tint[i] = {static_cast<float>(tint.tint[0]), static_cast<float>(tint.tint[1]),
                              static_cast<float>(tint.tint[2])};
        line = map.snow.line_at(x, z);
      } else {
        // Reads the shade and conifer values written above for this same point, so it has to
        // follow them.
        out.ground_kind[i] =
            guessed_ground_kind(class_at(data.ground_a, i), class_at(data.ground_b, i), out.shade[i], out.conifer[i]);
        line = plain_snow.line_at(x, z);
      }
      out.altitude[i] = static_cast<float>(h / a_scale);
      // Snow builds up over the first 60 m above the line and thins between slopes 0.6 and 1.05,
      // so steep rock stays bare at any height.
      out.snow[i] =
          static_cast<float>(smooth_clamped((h - line) / ((line + 60.0) - line)) *
                             (1.0 - smooth_clamped((static_cast<double>(out.slope[i]) - 0.6) / (1.05 - 0.6))));
      out.crops[i] = crop_at(x, z, class_at(data.ground_a, i).value_or(0), in_fields, out.seed);
    }
  }
  // Runs after the loop because the distance to a field edge depends on other points' crops, not
  // only on the point itself.
  crop_edges(out.crops, data.ground_a);
  wetness_and_shore(data, out);
  stone_shade(data, out);
  blocked_cells(data, out);
  // The layers take over this share of ownership, so the chunk lives at least as long as they do.
  out.chunk = std::move(chunk);
  return out;
}

}  // namespace ov_world::cover
