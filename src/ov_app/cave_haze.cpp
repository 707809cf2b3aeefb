#include "ov_app/cave_haze.hpp"

#include "ov_base/numeric.hpp"
#include "ov_render/cave_haze.hpp"
#include "ov_render/renderer.hpp"
#include "ov_world/cave_light.hpp"
#include "ov_world/origin.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <span>
#include <tuple>
#include <vector>

namespace ov_app::cave_haze {
namespace {

using ov_world::cave_light::PointClass;

constexpr std::size_t kGrid = 65;
constexpr std::size_t kGridCells = kGrid * kGrid;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool whole(const std::vector<float>& grid) { return grid.size() == kGridCells; }

// A cave cell's own top: 6 m over its floor or roof (a roof with no value gives the floor's).
float own_top(float floor, float roof) { return ov_base::max_num(floor, roof) + 6.0f; }

// The field's working grids, kept between builds on the thread that builds (a build of a moved window
// would otherwise map and fault in a megabyte of fresh pages each time).
struct FieldScratch {
  std::vector<float> ground, floor, roof;
  std::vector<float> spill_top;  // per cave cell, the top it lends the open cells around it
  std::vector<PointClass> classes;
  std::vector<std::uint16_t> along;  // cave cells within 3 columns, per cell
  std::vector<std::uint8_t> near;    // 1 where a cave cell lies within 3 cells along both axes
};

// Fills `near` (see FieldScratch) from `classes`: two running counts, along the rows and then down the columns.
void near_cave(FieldScratch& s) {
  const auto side = static_cast<std::size_t>(kSide);
  const std::vector<PointClass>& classes = s.classes;
  s.along.resize(classes.size());  // every cell is written below
  for (std::size_t r = 0; r < side; ++r) {
    std::uint16_t count = 0;
    // The window of row r over columns c − 3 … c + 3, slid one column at a time.
    for (std::size_t c = 0; c < side + 3; ++c) {
      if (c < side && classes[r * side + c] != PointClass::None) ++count;
      if (c >= 7 && classes[r * side + c - 7] != PointClass::None) --count;
      if (c >= 3) s.along[r * side + c - 3] = count;
    }
  }
  // Down the columns, all columns at once: row r − 3 of `near` takes the counts of rows r − 6 … r.
  s.near.resize(classes.size());
  std::array<std::uint32_t, static_cast<std::size_t>(kSide)> count{};
  for (std::size_t r = 0; r < side + 3; ++r) {
    if (r < side) {
      for (std::size_t c = 0; c < side; ++c) count[c] += s.along[r * side + c];
    }
    if (r >= 7) {
      for (std::size_t c = 0; c < side; ++c) count[c] -= s.along[(r - 7) * side + c];
    }
    if (r >= 3) {
      for (std::size_t c = 0; c < side; ++c) s.near[(r - 3) * side + c] = count[c] > 0 ? 1 : 0;
    }
  }
}

}  // namespace

std::array<double, 2> window_corner(std::optional<std::array<double, 2>> kept, double x, double z) {
  if (kept && std::abs(x - ((*kept)[0] + 128.0)) < 48.0 && std::abs(z - ((*kept)[1] + 128.0)) < 48.0) return *kept;
  return {std::round(x) - 128.0, std::round(z) - 128.0};
}

bool build_field(std::array<double, 2> corner, const std::vector<FieldChunk>& chunks, std::vector<HazeCell>& cells) {
  thread_local FieldScratch scratch;
  FieldScratch& s = scratch;
  std::vector<float>& ground = s.ground;
  std::vector<float>& floor = s.floor;
  std::vector<float>& roof = s.roof;
  std::vector<PointClass>& classes = s.classes;
  // Cells outside every chunk have no ground (and no cave). A cave chunk's cells are first marked open: only
  // they hold a floor and a roof, and they are classed once every chunk has given its ground (a later chunk
  // sharing the edge gives the ground its own value).
  ground.assign(kCells, kInfinity);
  classes.assign(kCells, PointClass::None);
  floor.resize(kCells);
  roof.resize(kCells);
  s.spill_top.resize(kCells);
  // A window on whole metres (as `window_corner` places it) takes each chunk's rows as runs of the grids; any
  // other corner goes a vertex at a time, each to the cell its position falls in.
  const bool on_metres = corner[0] == std::floor(corner[0]) && corner[1] == std::floor(corner[1]) &&
                         std::abs(corner[0]) < 0x1p40 && std::abs(corner[1]) < 0x1p40;
  for (const FieldChunk& c : chunks) {
    if (c.data == nullptr || !whole(c.data->heights)) continue;
    const bool cave = c.data->cave && whole(c.data->cave->floor) && whole(c.data->cave->roof);
    const double col0 = 64.0 * static_cast<double>(c.i) - corner[0];
    const double row0 = 64.0 * static_cast<double>(c.j) - corner[1];
    if (on_metres) {
      // The vertices whose cells lie in the window: columns vx0 … vx1 − 1 of rows vz0 … vz1 − 1.
      const auto first = [](double at) { return static_cast<std::size_t>(std::clamp(-at, 0.0, double{kGrid})); };
      const auto end = [](double at) { return static_cast<std::size_t>(std::clamp(256.0 - at, 0.0, double{kGrid})); };
      const std::size_t vx0 = first(col0), vx1 = end(col0), vz0 = first(row0), vz1 = end(row0);
      if (vx0 >= vx1) continue;
      const std::size_t run = vx1 - vx0;
      for (std::size_t vz = vz0; vz < vz1; ++vz) {
        const auto cell = static_cast<std::size_t>(row0 + static_cast<double>(vz)) * kSide +
                          static_cast<std::size_t>(col0 + static_cast<double>(vx0));
        const std::size_t v = vz * kGrid + vx0;
        std::copy_n(c.data->heights.data() + v, run, ground.data() + cell);
        if (cave) {
          std::copy_n(c.data->cave->floor.data() + v, run, floor.data() + cell);
          std::copy_n(c.data->cave->roof.data() + v, run, roof.data() + cell);
          std::fill_n(classes.data() + cell, run, PointClass::Open);
        }
      }
      continue;
    }
    for (std::size_t vz = 0; vz < kGrid; ++vz) {
      const double row = row0 + static_cast<double>(vz);
      if (row < 0.0 || row > 255.0) continue;
      for (std::size_t vx = 0; vx < kGrid; ++vx) {
        const double col = col0 + static_cast<double>(vx);
        if (col < 0.0 || col > 255.0) continue;
        const std::size_t cell = static_cast<std::size_t>(row) * kSide + static_cast<std::size_t>(col);
        const std::size_t v = vz * kGrid + vx;
        ground[cell] = c.data->heights[v];
        if (cave) {
          floor[cell] = c.data->cave->floor[v];
          roof[cell] = c.data->cave->roof[v];
          classes[cell] = PointClass::Open;
        }
      }
    }
  }
  bool covered = false;
  for (std::size_t k = 0; k < kCells; ++k) {
    if (classes[k] == PointClass::None) continue;
    // A cell without a cave floor is none (as `classify` says), found without the call.
    classes[k] = std::isnan(floor[k]) ? PointClass::None : ov_world::cave_light::classify(ground[k], floor[k], roof[k]);
    covered = covered || classes[k] == PointClass::Closed;
    if (classes[k] != PointClass::None) s.spill_top[k] = ov_base::min_num(own_top(floor[k], roof[k]), ground[k] - 0.6f);
  }
  if (!covered) return false;
  const std::vector<float> distance = ov_world::cave_light::distance_to_open(classes, kSide);
  near_cave(s);
  // Half the length of each step of the 7 × 7 neighbourhood, at (dl + 3) × 7 + dk + 3.
  std::array<float, 49> half_step{};
  for (std::int32_t dl = -3; dl <= 3; ++dl) {
    for (std::int32_t dk = -3; dk <= 3; ++dk) {
      const auto fk = static_cast<float>(dk);
      const auto fl = static_cast<float>(dl);
      half_step[static_cast<std::size_t>((dl + 3) * 7 + dk + 3)] = std::sqrt(fk * fk + fl * fl) * 0.5f;
    }
  }
  // The grids through plain pointers: the scratch is the thread's own, and every access through it would
  // read its vectors' places again after each store.
  const PointClass* const cls = classes.data();
  const float* const dist = distance.data();
  const float* const spill = s.spill_top.data();
  const float* const floors = floor.data();
  const float* const roofs = roof.data();
  const float* const grounds = ground.data();
  const std::uint16_t* const along = s.along.data();
  const std::uint8_t* const near = s.near.data();
  HazeCell* const out = cells.data();
  bool any = false;
  for (std::int32_t r = 0; r < kSide; ++r) {
    for (std::int32_t c = 0; c < kSide; ++c) {
      const std::size_t k = static_cast<std::size_t>(r) * kSide + static_cast<std::size_t>(c);
      float d = kInfinity;
      float top0 = 0.0f;
      if (cls[k] != PointClass::None) {
        d = dist[k];
        top0 = own_top(floors[k], roofs[k]);
      } else {
        // Open ground within 3 cells of a cave takes the nearest way in and the highest top around.
        if (near[k] == 0) continue;
        top0 = -kInfinity;
        for (std::int32_t l = std::max(r - 3, 0); l <= std::min(r + 3, kSide - 1); ++l) {
          const std::size_t row = static_cast<std::size_t>(l) * kSide;
          if (along[row + static_cast<std::size_t>(c)] == 0) continue;  // no cave cell in this row's reach
          const std::int32_t step0 = (l - r + 3) * 7 + 3 - c;           // + m: the step to column m
          for (std::int32_t m = std::max(c - 3, 0); m <= std::min(c + 3, kSide - 1); ++m) {
            const std::size_t n = row + static_cast<std::size_t>(m);
            if (cls[n] == PointClass::None) continue;
            // As std::min and std::max choose, held in registers.
            const float way = half_step[static_cast<std::size_t>(step0 + m)] + dist[n];
            d = way < d ? way : d;
            top0 = top0 < spill[n] ? spill[n] : top0;
          }
        }
      }
      const float light = ov_world::cave_light::light_from_distance(d);
      const float top = ov_base::min_num(top0, grounds[k] - 0.6f);
      out[k] = {light, top};
      any = true;
    }
  }
  return any;
}

void update_cave_haze(ov_ecs::ResMut<CaveHaze> haze_param, ov_ecs::Res<ov_world::streaming::ChunkIndex> index,
                      HazeFocus focus, HazeChunks chunks, HazeChanged changed) {
  CaveHaze& haze = *haze_param;
  const std::optional<ov_world::WorldPos> at = sole_focus(focus);
  if (!at) return;
  const std::array<double, 2> corner = window_corner(haze.origin, at->x, at->z);
  bool any_changed = false;
  changed.each([&](ov_ecs::Entity) { any_changed = true; });
  if (haze.origin == corner && haze.index_counter == index->generation && !any_changed) return;
  haze.index_counter = index->generation;

  std::vector<WindowChunk> under;
  std::map<std::pair<std::int32_t, std::int32_t>, std::shared_ptr<const ov_world::chunk_data::ChunkData>> held;
  bool caves = false;
  chunks.each([&](const ov_world::streaming::Chunk& chunk, const ov_world::chunk_data::ChunkContent& content) {
    if (!content.attachment) return;
    const double x = chunk.coord.origin_x();
    const double z = chunk.coord.origin_z();
    if (!(corner[0] <= x + 64.0 && x < corner[0] + 256.0 && corner[1] <= z + 64.0 && z < corner[1] + 256.0)) return;
    std::shared_ptr<const ov_world::chunk_data::ChunkData> data = content.data();
    caves = caves || (data && data->cave.has_value());
    under.push_back({chunk.coord.i, chunk.coord.j, content.attachment});
    held[{chunk.coord.i, chunk.coord.j}] = std::move(data);
  });
  if (!caves) {
    under.clear();
  } else {
    std::sort(under.begin(), under.end(), [](const WindowChunk& a, const WindowChunk& b) {
      return std::tuple{a.j, a.i, a.content.get()} < std::tuple{b.j, b.i, b.content.get()};
    });
  }
  if (haze.origin == corner && under == haze.chunks) return;
  haze.origin = corner;
  haze.chunks = std::move(under);
  haze.cells.assign(kCells, HazeCell{});
  haze.any = false;
  haze.version += 1;
  if (haze.chunks.empty()) return;
  std::vector<FieldChunk> field;
  field.reserve(held.size());
  for (const auto& [c, data] : held) field.push_back({c.first, c.second, data.get()});
  haze.any = build_field(corner, field, haze.cells);
}

std::uint32_t height_key(double origin_y) {
  const auto bits = std::bit_cast<std::uint64_t>(origin_y);
  return static_cast<std::uint32_t>(bits) ^ static_cast<std::uint32_t>(bits >> 32);
}

void haze_texels(const std::vector<HazeCell>& cells, double origin_y, std::vector<std::array<float, 2>>& out) {
  out.resize(cells.size());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const HazeCell& c = cells[k];
    out[k] = {c.light, c.top == kNoTop ? kNoTop : static_cast<float>(static_cast<double>(c.top) - origin_y)};
  }
}

void sync_cave_haze(ov_ecs::World& play_world, ov_render::Renderer& renderer) {
  const std::array<double, 3> origin = play_world.resource<ov_world::origin::RenderOrigin>().origin;
  CaveHaze& haze = play_world.resource_mut<CaveHaze>();
  ov_render::cave_haze::CaveHazePass& pass = renderer.world.passes().cave_haze;
  if (!haze.origin) {
    pass.corner = {0.0f, 0.0f};
    pass.active = false;
    return;
  }
  pass.corner = {static_cast<float>((*haze.origin)[0] - origin[0]), static_cast<float>((*haze.origin)[1] - origin[2])};
  pass.active = haze.any;
  if (!haze.any) return;
  const std::uint32_t key = height_key(origin[1]);
  if (haze.uploaded && haze.uploaded->first == haze.version && haze.uploaded->second == key) return;
  std::vector<std::array<float, 2>> texels;
  haze_texels(haze.cells, origin[1], texels);
  if (ov_render::cave_haze::upload_light(pass, renderer.queue, texels)) haze.uploaded = std::pair{haze.version, key};
}

}  // namespace ov_app::cave_haze
