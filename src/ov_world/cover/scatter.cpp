/*
 * Grows a chunk's ground cover tile by tile and answers the ground queries the stages share:
 * height, water, slope and the distance to ground-class-7 vertices. Each grow_tile call takes the
 * next 16 m tile, lets kind_budget settle which plant kinds may appear there, and then runs the
 * stages, which append to the state's output. The chunk grids are 65 vertices wide, so a tile's
 * last row and column are also the first of the next tile. The queries clamp their input for that
 * reason, to keep the vertex after the last square readable.
 */
#include "ov_world/cover/scatter.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_world/cover/noise.hpp"
#include "ov_world/cover/plant_kinds.hpp"
#include "ov_world/cover/tile.hpp"
#include "ov_world/cover/weights.hpp"

#include <algorithm>
#include <cmath>

namespace ov_world::cover {
namespace {

// Kinds whose budget score counts four times.
constexpr std::array<std::uint16_t, 18> kFavoured{
    kind_of("iris"),        kind_of("lupin"),        kind_of("hawkweed"),   kind_of("bluebell"),
    kind_of("harebell"),    kind_of("maleFern"),     kind_of("ladyFern"),   kind_of("bogHeath"),
    kind_of("lushGrass"),   kind_of("groundIvy"),    kind_of("buttercup"),  kind_of("flyAgaric"),
    kind_of("oxeyeDaisy"),  kind_of("cranesbill"),   kind_of("redCampion"), kind_of("agaricLarge"),
    kind_of("agaricGiant"), kind_of("greatWoodrush")};
// Kinds that also enter the budget as an accent when they are a minority somewhere.
constexpr std::array<std::uint16_t, 14> kAccents{
    kind_of("orchid"),        kind_of("mayLily"),       kind_of("harebell"),    kind_of("crowberry"),
    kind_of("saxifrage"),     kind_of("woodSorrel"),    kind_of("cloudberry"),  kind_of("mossCushion"),
    kind_of("lingonberry"),   kind_of("woodAnemone"),   kind_of("mossCampion"), kind_of("dwarfWillow"),
    kind_of("mountainAvens"), kind_of("reindeerLichen")};

// Kinds whose largest weight in the tile is below this take no part in the budget.
constexpr double kMinBudgetWeight = 0.05;
// Crop kinds take up to seven of these places, so the other plants get between 21 and 28.
constexpr std::size_t kBudgetPlaces = 28;
constexpr std::size_t kMaxCropPlaces = 7;

// An accent entry uses up a place without granting its kind, which is allowed through its ordinary
// entry.
struct BudgetEntry {
  double score;
  std::uint16_t kind;
  bool accent;
};

bool listed(std::span<const std::uint16_t> kinds, std::uint16_t kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace

namespace tile {

Vertex nearest_vertex(double x, double z) {
  // Saturates before the clamp, so a huge coordinate ends at 0 or 64 and not at a wrapped number.
  const auto coord = [](double v) {
    return static_cast<int>(ov_base::clamp(ov_base::saturating_cast<std::int32_t>(round_away(v)), 0, 64));
  };
  return {coord(x), coord(z)};
}

EdgeSample sample_edges(const EdgeGrid& grid, int x0, int z0, double x, double z) {
  // Stopping short of 16 keeps i + 1 and j + 1 within the 17 vertices; a point outside the tile
  // reads the value at its rim.
  const double u = ov_base::clamp(x - x0, 0.0, 15.9999);
  const double v = ov_base::clamp(z - z0, 0.0, 15.9999);
  const auto i = static_cast<std::size_t>(u), j = static_cast<std::size_t>(v);
  const double fu = u - static_cast<double>(i), fv = v - static_cast<double>(j);
  const auto b = [&](std::size_t a, std::size_t c) { return static_cast<double>(grid[a + 17 * c]); };
  const double b00 = b(i, j), b10 = b(i + 1, j), b01 = b(i, j + 1), b11 = b(i + 1, j + 1);
  const double bottom = b00 + (b10 - b00) * fu;
  const double top = b01 + (b11 - b01) * fu;
  EdgeSample s;
  // The grid holds half metres, hence the factor 0.5. With 2 on the left corners and 4 on the
  // right, the middle blends to 3, which gives 1.5 m and a grad_x of 1.
  s.distance = (bottom + (top - bottom) * fv) * 0.5;
  s.grad_x = ((b10 - b00) * (1.0 - fv) + (b11 - b01) * fv) * 0.5;
  s.grad_z = (top - bottom) * 0.5;
  return s;
}

std::array<float, 2> ground_normal(const chunk_data::ChunkData& terrain, float x, float z) {
  // The two samples lie one metre apart, so their difference is already the slope. Ground rising 1
  // m per metre along x gives dx = 1, n = √2 and a lean of about -0.71.
  const double dx = static_cast<double>(chunk_height_at(terrain, x + 0.5f, z)) - chunk_height_at(terrain, x - 0.5f, z);
  const double dz = static_cast<double>(chunk_height_at(terrain, x, z + 0.5f)) - chunk_height_at(terrain, x, z - 0.5f);
  const double n = std::sqrt(dx * dx + dz * dz + 1.0);
  return {static_cast<float>(-dx / n), static_cast<float>(-dz / n)};
}

double base_offset(std::size_t kind) {
  // Tested first, so shape class 7 wins over the flat flag.
  if (plant_shape_class(kind) == 7) return 0.012;
  return plant_kind(kind).flat != 0 ? 0.04 : -0.03;
}

// An input of 1.0 gives 256, which the clamp brings down to 255 so that it fits the byte.
std::uint8_t variant_byte(double u) { return static_cast<std::uint8_t>(ov_base::clamp(u * 256.0, 0.0, 255.0)); }

Tile kind_budget(const CoverGrowState& state, int x0, int z0) {
  Tile tile;
  tile.x0 = x0;
  tile.z0 = z0;
  tile.edges = edge_distance_grid(*state.layers.chunk, x0, z0);
  if (tile.edges) {
    // True for stored values 1 to 3, that is 0.5 to 1.5 m; a class-7 vertex itself holds 0 and
    // does not count.
    tile.near_edge =
        std::any_of(tile.edges->begin(), tile.edges->end(), [](std::uint8_t b) { return b != 0 && b * 0.5 < 1.8; });
  }
  // Without a full calm grid the tile keeps its edges but allows no kind.
  if (state.calm.size() != kCalmPoints) return tile;

  // Nine points 2 m apart span the tile with both borders. For x0 = 48 the columns run from 24 to
  // 32, the last of the 33.
  std::array<const std::vector<CalmWeight>*, 81> block{};
  for (std::size_t r = 0; r < 9; ++r) {
    for (std::size_t c = 0; c < 9; ++c) {
      block[c + 9 * r] =
          &state.calm[static_cast<std::size_t>(x0 / 2) + c + kCalmSide * (static_cast<std::size_t>(z0 / 2) + r)];
    }
  }
  std::vector<CalmWeight> seen;  // kinds in first-met order with their largest weight
  for (const auto* entry : block) {
    for (const CalmWeight& p : *entry) {
      auto it = std::find_if(seen.begin(), seen.end(), [&](const CalmWeight& s) { return s.kind == p.kind; });
      if (it == seen.end()) {
        seen.push_back(p);
      } else {
        it->weight = ov_base::max_num(it->weight, p.weight);
      }
    }
  }
  std::erase_if(seen, [](const CalmWeight& s) { return s.weight < kMinBudgetWeight || is_crop(s.kind); });
  std::bitset<kPlantKindCount> kept_kinds;
  for (const CalmWeight& s : seen) kept_kinds.set(s.kind);
  std::array<double, 81> competing_sum{};
  for (std::size_t c = 0; c < block.size(); ++c) {
    for (const CalmWeight& p : *block[c]) {
      if (plant_kind(p.kind).competes != 0 && kept_kinds.test(p.kind)) competing_sum[c] += p.weight;
    }
  }
  std::vector<BudgetEntry> entries;
  for (const CalmWeight& s : seen) {
    const double w = s.weight;
    const double density = plant_kind(s.kind).density;
    // y only decides whether an accent kind gets its second entry.
    double y = 0.6 * w;
    if (plant_kind(s.kind).competes != 0) {
      for (std::size_t c = 0; c < block.size(); ++c) {
        double du = 0.0;
        for (const CalmWeight& p : *block[c]) {
          if (p.kind == s.kind) du = p.weight;
        }
        // r is the kind's share among the competing kinds at this point, and a small share boosts
        // b up to 5. With r = 0.2, b = 0.8 × 0.9 / 0.2 + 1 = 4.6; a kind on its own has r = 1 and
        // b = 1.
        const double r = competing_sum[c] > 0.0 ? std::min(du / competing_sum[c], 1.0) : 1.0;
        const double b = std::min((1.0 - r) * 0.9 / std::max(r, 0.001) + 1.0, 5.0);
        y = std::max(y, du * 0.6 * 0.46 * b * 1.3);
      }
    }
    const double m = listed(kFavoured, s.kind) ? 4.0 : 1.0;
    entries.push_back({m * w * density, s.kind, false});
    // A kind that does not compete has y = 0.6 w, so it needs a weight above 0.5.
    if (listed(kAccents, s.kind) && y > 0.3) entries.push_back({0.5 * w * density, s.kind, true});
  }
  // Stable, so kinds of equal score keep their first-met order when the places run out between
  // them.
  std::stable_sort(entries.begin(), entries.end(), [](const BudgetEntry& a, const BudgetEntry& b) {
    return ov_base::total_cmp(a.score, b.score) == std::strong_ordering::greater;
  });
  std::bitset<kPlantKindCount> crops;
  const auto& cells = state.layers.crops;
  for (int z = z0; z <= z0 + 16; ++z) {
    for (int x = x0; x <= x0 + 16; ++x) {
      const CropCell& cell = cells[static_cast<std::size_t>(x + 65 * z)];
      // The bitset counts each crop kind once, however many cells grow it; the range test keeps
      // set from throwing.
      if (cell.planted == 1 && cell.crop < kPlantKindCount) crops.set(cell.crop);
    }
  }
  const std::size_t places = kBudgetPlaces - std::min(crops.count(), kMaxCropPlaces);
  for (std::size_t e = 0; e < std::min(places, entries.size()); ++e) {
    if (!entries[e].accent) tile.allowed.set(entries[e].kind);
  }
  return tile;
}

}  // namespace tile

float chunk_height_at(const chunk_data::ChunkData& terrain, float x, float z) {
  // NaN becomes 0, and the limit below 64 keeps i + 1 and j + 1 inside the grid.
  const double cx = ov_base::clamp(x != x ? 0.0 : static_cast<double>(x), 0.0, 63.9999);
  const double cz = ov_base::clamp(z != z ? 0.0 : static_cast<double>(z), 0.0, 63.9999);
  const auto i = static_cast<std::size_t>(cx), j = static_cast<std::size_t>(cz);
  const double fx = cx - static_cast<double>(i), fz = cz - static_cast<double>(j);
  const auto h = [&](std::size_t a, std::size_t b) { return static_cast<double>(terrain.heights[a + 65 * b]); };
  // On the diagonal both formulas give fx × h(i + 1, j) + fz × h(i, j + 1), so the surface has no
  // step there.
  if (fx + fz < 1.0) {
    return static_cast<float>(h(i, j) + fx * (h(i + 1, j) - h(i, j)) + fz * (h(i, j + 1) - h(i, j)));
  }
  return static_cast<float>(h(i + 1, j + 1) + (1.0 - fx) * (h(i, j + 1) - h(i + 1, j + 1)) +
                            (1.0 - fz) * (h(i + 1, j) - h(i + 1, j + 1)));
}

WaterTest under_water(const chunk_data::ChunkData& terrain, float x, float z) {
  WaterTest test;
  test.height = chunk_height_at(terrain, x, z);
  const auto corner = [](float v) {
    return static_cast<std::size_t>(
        ov_base::clamp(v != v ? 0.0 : std::floor(std::min(static_cast<double>(v), 63.9999)), 0.0, 63.0));
  };
  const std::size_t i = corner(x), j = corner(z);
  double highest = -std::numeric_limits<double>::infinity();
  bool any = false;
  for (std::size_t b = j; b <= j + 1; ++b) {
    for (std::size_t a = i; a <= i + 1; ++a) {
      // A NaN, or a vertex past the end of a short grid, counts as dry.
      const std::optional<float> w = tile::at(terrain.water, a + 65 * b);
      if (w && *w == *w) {
        highest = std::max(highest, static_cast<double>(*w));
        any = true;
      }
    }
  }
  test.under = any && highest > static_cast<double>(test.height);
  return test;
}

std::optional<EdgeGrid> edge_distance_grid(const chunk_data::ChunkData& terrain, int x0, int z0) {
  std::vector<std::array<int, 2>> edges;
  // The search ends at the chunk's border, so class-7 ground in a neighbouring chunk has no
  // effect.
  for (int z = std::max(z0 - 4, 0); z <= std::min(z0 + 20, 64); ++z) {
    for (int x = std::max(x0 - 4, 0); x <= std::min(x0 + 20, 64); ++x) {
      if (tile::at(terrain.ground_a, static_cast<std::size_t>(x + 65 * z)) == 7) edges.push_back({x, z});
    }
  }
  if (edges.empty()) return std::nullopt;
  EdgeGrid grid{};
  for (int z = 0; z <= 16; ++z) {
    for (int x = 0; x <= 16; ++x) {
      // Distances of 3.5 m and more all read 7, so a single vertex 4 m outside the tile yields a
      // grid of nothing but 7.
      double best = 7.0;
      for (const auto& e : edges) {
        const double dx = e[0] - (x0 + x), dz = e[1] - (z0 + z);
        best = std::min(best, round_away(2.0 * std::sqrt(dx * dx + dz * dz)));
      }
      grid[static_cast<std::size_t>(x + 17 * z)] = static_cast<std::uint8_t>(ov_base::clamp(best, 0.0, 7.0));
    }
  }
  return grid;
}

bool grow_tile(CoverGrowState& state) {
  if (!state.detail) {
    scatter_tufts(state, 0, 0, 64, 64);
    state.tile = kTileCount;
    return true;
  }
  if (state.tile >= kTileCount) return true;
  // Tiles run row by row, four to a row: tile 6 has its corner at x = 32, z = 16.
  const int x0 = static_cast<int>(state.tile % 4) * 16;
  const int z0 = static_cast<int>(state.tile / 4) * 16;
  const tile::Tile t = tile::kind_budget(state, x0, z0);
  tile::place_plants(state, t);
  // The edge grid also exists when the class-7 vertex lies up to 4 m outside; edge plants need one
  // among the tile's own vertices.
  bool has_edge_vertex = false;
  for (int z = z0; z <= z0 + 16 && !has_edge_vertex; ++z) {
    for (int x = x0; x <= x0 + 16; ++x) {
      if (tile::at(state.layers.chunk->ground_a, static_cast<std::size_t>(x + 65 * z)) == 7) {
        has_edge_vertex = true;
        break;
      }
    }
  }
  if (has_edge_vertex && t.edges) tile::place_edge_plants(state, t);
  tile::plant_crops(state, t);
  tile::grow_grass(state, t);
  scatter_tufts(state, x0, z0, x0 + 16, z0 + 16);
  tile::place_props(state, t);
  scatter_carpet(state, x0, z0);
  ++state.tile;
  return state.tile >= kTileCount;
}

}  // namespace ov_world::cover
