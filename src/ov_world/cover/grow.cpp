/*
 * Turns a chunk's terrain data into the finished list of items to draw. Ground layers come first,
 * then the calm weights when detail is on, and both go into one state that grow_tile is called on
 * until it returns true. The list is then thinned, shaded, extended with copies under extra draw
 * kinds and sorted. That order matters, because a copy takes over the shade of an item that has
 * passed both removals.
 */
#include "ov_world/cover/grow.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_world/cover/ground_layers.hpp"
#include "ov_world/cover/weights.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace ov_world::cover {
namespace {

constexpr double kCalmFloor = 0.004;             // weights at or below it are left out of the calm grid
constexpr std::uint16_t kHoneyFungusProp = 129;  // ground-class prop variant 7

// Class 7 is missing here, unlike in the placement stage's bare_class: points on path ground keep
// their weights, so that path kinds can still be placed there.
bool bare_for_calm(std::uint8_t g) { return g == 3 || g == 4 || g == 8 || g == 15 || g == 16; }

// The vertex of an item for the path and shade steps: floors of its f32 coordinates clamped to 0..64.
std::size_t item_vertex(const CoverPlant& p) {
  const auto coord = [](float v) {
    // The saturating cast comes before the clamp, so a huge coordinate ends at the edge of the
    // grid instead of overflowing. An item at x 3.7, z 2.1 reads vertex 3 + 65 × 2 = 133.
    return static_cast<std::size_t>(ov_base::clamp(ov_base::saturating_cast<std::int32_t>(std::floor(v)), 0, 64));
  };
  return coord(p.x) + 65 * coord(p.z);
}

bool on_blocked_cell(const GroundLayers& layers, const CoverPlant& p) {
  const float u = 4.0f * p.x, w = 4.0f * p.z;
  // Cells are a quarter metre wide: x 10.3, z 2.6 gives column 41, row 10, cell 2601. The negated
  // test also turns away NaN before the casts to an unsigned index.
  if (!(u >= 0.0f && u < 256.0f && w >= 0.0f && w < 256.0f)) return false;
  const std::size_t cell = static_cast<std::size_t>(w) * 256 + static_cast<std::size_t>(u);
  return cell < layers.blocked.size() && layers.blocked[cell] == 1;
}

bool removed_by_path(const chunk_data::ChunkData& chunk, const CoverPlant& p) {
  const std::size_t v = item_vertex(p);
  if (v >= chunk.ground_a.size()) return false;
  const std::uint8_t g = chunk.ground_a[v];
  if (g != 7 && g != 16) return false;
  return !(p.draw_kind < kPlantKindCount && path_kinds()[p.draw_kind] != 0);
}

}  // namespace

const std::array<std::uint8_t, kPlantKindCount>& path_kinds() {
  static std::once_flag once;
  static std::array<std::uint8_t, kPlantKindCount> flags{};
  std::call_once(once, [] {
    for (std::string_view name : {"clover", "yarrow", "matGrass", "setStone", "woodRush", "rockLichen"}) {
      flags[weights::kind_index(name)] = 1;
    }
  });
  return flags;
}

const std::array<MushroomDraw, kPlantKindCount>& mushroom_draws() {
  static std::once_flag once;
  static std::array<MushroomDraw, kPlantKindCount> draws{};
  std::call_once(once, [] {
    std::uint16_t before = 0;
    for (std::size_t k = 0; k < kPlantKindCount; ++k) {
      if (plant_kind(k).group != static_cast<std::uint8_t>(PlantGroup::Mushrooms)) continue;
      // Numbers follow the order of the plants' table, so moving a mushroom row there changes its
      // extra draw kind. With nine mushroom kinds they fill 139 to 147, which leaves 148 to the
      // honey fungus prop and 149 to bracken.
      draws[k] = {true, static_cast<std::uint16_t>(139 + before)};
      ++before;
    }
  });
  return draws;
}

std::uint16_t mushroom_count() {
  const auto& draws = mushroom_draws();
  return static_cast<std::uint16_t>(
      std::count_if(draws.begin(), draws.end(), [](const MushroomDraw& d) { return d.mushroom; }));
}

std::uint16_t bracken_kind() {
  static std::once_flag once;
  static std::uint16_t kind = 0;
  std::call_once(once, [] {
    const auto& rows = plant_kinds();
    const auto it = std::find_if(rows.begin(), rows.end(), [](const PlantKind& k) { return k.name == "bracken"; });
    if (it == rows.end()) ov_base::fatal("the bracken is in the plants' table");
    kind = static_cast<std::uint16_t>(it - rows.begin());
  });
  return kind;
}

std::vector<std::vector<CalmWeight>> calm_grid(const GroundLayers& layers) {
  const chunk_data::ChunkData& chunk = *layers.chunk;
  std::vector<std::vector<CalmWeight>> grid(kCalmPoints);
  std::array<double, kPlantKindCount> weights{};
  for (std::size_t row = 0; row <= 32; ++row) {
    for (std::size_t col = 0; col <= 32; ++col) {
      // Calm points sit on every second vertex of the 65-wide grid. Row 3, column 5 reads vertex
      // 400, which is x 10, z 6, and fills entry 104.
      const std::size_t v = 130 * row + 2 * col;
      const std::optional<std::uint8_t> g =
          v < chunk.ground_a.size() ? std::optional<std::uint8_t>(chunk.ground_a[v]) : std::nullopt;
      if (g && bare_for_calm(*g)) continue;
      // Snow clears class 0 and points without a class; other classes keep their weights.
      if (layers.snow[v] > 0.5f && g.value_or(0) == 0) continue;
      weights::plant_weights_at(layer_sample_at(layers, v), layers.origin_x + 2.0 * static_cast<double>(col),
                                layers.origin_z + 2.0 * static_cast<double>(row), layers.seed, weights);
      std::vector<CalmWeight>& entry = grid[col + kCalmSide * row];
      for (std::size_t k = 0; k < kPlantKindCount; ++k) {
        if (weights[k] > kCalmFloor) entry.push_back({static_cast<std::uint16_t>(k), static_cast<float>(weights[k])});
      }
    }
  }
  return grid;
}

std::vector<CoverPlant> grow_chunk_cover(std::shared_ptr<const chunk_data::ChunkData> chunk,
                                         const regions::RegionMap* regions, bool detail) {
  std::optional<GroundLayers> layers = ground_layers(std::move(chunk), regions);
  if (!layers) return {};
  CoverGrowState state;
  // The weights are computed before the next line moves the layers away. Without detail the grid
  // stays empty, which makes place_plants return at once.
  state.calm = detail ? calm_grid(*layers) : std::vector<std::vector<CalmWeight>>{};
  state.layers = std::move(*layers);
  state.detail = detail;
  while (!grow_tile(state)) {
  }
  std::vector<CoverPlant>& items = state.output;
  const GroundLayers& grown = state.layers;
  const chunk_data::ChunkData& data = *grown.chunk;
  std::erase_if(items, [&](const CoverPlant& p) { return on_blocked_cell(grown, p); });
  std::erase_if(items, [&](const CoverPlant& p) { return removed_by_path(data, p); });
  for (CoverPlant& p : items) p.wood_shade = grown.shade[item_vertex(p)];

  const std::uint16_t mushrooms = mushroom_count();
  const std::uint16_t bracken = bracken_kind();
  const auto& draws = mushroom_draws();
  // Taken before anything is appended, so the loop does not visit its own copies.
  const std::size_t grown_count = items.size();
  for (std::size_t i = 0; i < grown_count; ++i) {
    const CoverPlant p = items[i];  // a copy: appending may move the list
    if (p.draw_kind == kHoneyFungusProp) {
      CoverPlant copy = p;
      copy.draw_kind = static_cast<std::uint16_t>(139 + mushrooms);
      items.push_back(copy);
    } else if (p.draw_kind == bracken) {
      CoverPlant copy = p;
      copy.draw_kind = static_cast<std::uint16_t>(140 + mushrooms);
      copy.height = static_cast<float>(0.61 * static_cast<double>(p.width));
      items.push_back(copy);
    } else if (p.draw_kind < kPlantKindCount && draws[p.draw_kind].mushroom) {
      CoverPlant copy = p;
      copy.draw_kind = draws[p.draw_kind].extra;
      items.push_back(copy);
    }
  }
  if (items.size() >= 2) {
    // Items of one draw kind keep the order they grew in; an unstable sort could order them
    // differently from one standard library to another.
    std::stable_sort(items.begin(), items.end(),
                     [](const CoverPlant& a, const CoverPlant& b) { return a.draw_kind < b.draw_kind; });
  }
  return std::move(state.output);
}

}  // namespace ov_world::cover
