#include "ov_app/present/air/cave_haze.hpp"

#include "ov_base/numeric.hpp"
#include "ov_world/cave_light.hpp"
#include "ov_world/origin.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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
  std::vector<float> distance;   // per cave cell, the walk to the nearest open one; written in the spans only
  std::vector<PointClass> classes;
  std::vector<std::uint16_t> along;  // cave cells within 3 columns, per cell; written on cave rows only
  // Per row, the columns [first, end) that hold all its cave cells (first == end: none). Most of a window
  // lies far from any cave, and every pass after the classing walks only these spans and the 3 cells around.
  std::array<std::int32_t, static_cast<std::size_t>(kSide)> first{}, end{};
};

// Classes the `n` cells of a run whose cave cells are marked open (any other cell is none and stays so) as
// `classify` does, and gives each its top: its own, never within 0.6 m of its ground. Also written for cells
// that are none, which nothing reads. Gives whether a cell is closed, and the cells [lo, hi) from the first
// cave cell to the last (lo == hi: none).
struct RunClasses {
  bool closed = false;
  std::size_t lo = 0, hi = 0;
};
RunClasses class_run(PointClass* classes, const float* ground, const float* floor, const float* roof, float* spill,
                     std::size_t n) {
  bool closed = false;
  std::size_t lo = n, hi = 0;
  std::size_t k = 0;
#if defined(__SSE2__)
  static_assert(static_cast<int>(PointClass::None) == 0 && static_cast<int>(PointClass::Closed) == 1 &&
                static_cast<int>(PointClass::Open) == 2);
  // Four cells a step. A cave cell's floor lies below its ground, so neither is NaN and its top is the
  // scalar one: max(roof, floor) keeps the floor for a NaN roof and on a tie, min(ground − 0.6, top) keeps
  // the top on a tie, as `max_num` and `min_num` choose. A cell that is none gets a top nothing reads.
  const __m128 lift = _mm_set1_ps(6.0f), sink = _mm_set1_ps(0.6f), margin = _mm_set1_ps(0.01f);
  // Bit b of a 4-bit mask to the low bit of byte b.
  const auto bytes_of = [](int mask) { return (static_cast<std::uint32_t>(mask) * 0x00204081u) & 0x01010101u; };
  bool any_closed = false;
  for (; k + 4 <= n; k += 4) {
    const __m128 g = _mm_loadu_ps(ground + k), f = _mm_loadu_ps(floor + k), t = _mm_loadu_ps(roof + k);
    const __m128 top = _mm_add_ps(_mm_max_ps(t, f), lift);
    _mm_storeu_ps(spill + k, _mm_min_ps(_mm_sub_ps(g, sink), top));
    const int below = _mm_movemask_ps(_mm_cmplt_ps(f, g));
    const int open = _mm_movemask_ps(_mm_or_ps(_mm_cmple_ps(_mm_sub_ps(g, margin), f), _mm_cmple_ps(g, t)));
    std::uint32_t marks;
    std::memcpy(&marks, classes + k, 4);
    const std::uint32_t cave = ((marks | marks >> 1) & 0x01010101u) & bytes_of(below);
    const std::uint32_t lit = cave & bytes_of(open);
    const std::uint32_t out = cave + lit;  // 0 none, 1 closed, 2 open
    std::memcpy(classes + k, &out, 4);
    any_closed = any_closed || cave != lit;
    if (out != 0) {
      lo = std::min(lo, k + static_cast<std::size_t>(std::countr_zero(out)) / 8);
      hi = k + 4 - static_cast<std::size_t>(std::countl_zero(out)) / 8;
    }
  }
  closed = any_closed;
#endif
  for (; k < n; ++k) {
    const float g = ground[k], f = floor[k], t = roof[k];
    // Without the branches of `classify`, so the run goes by in vector steps; a NaN floor is none there too.
    const PointClass open = ((g - 0.01f <= f) | (t >= g)) ? PointClass::Open : PointClass::Closed;
    const PointClass c = classes[k] != PointClass::None && f < g ? open : PointClass::None;
    classes[k] = c;
    closed |= c == PointClass::Closed;
    spill[k] = ov_base::min_num(own_top(f, t), g - 0.6f);
    if (c != PointClass::None) {
      lo = std::min(lo, k);
      hi = k + 1;
    }
  }
  return {closed, std::min(lo, hi), hi};
}

// The nearest way in from open cell (c, r) and the highest top over the cave cells of the 7 × 7 around it,
// rows r0 … r1 (those of the window), written into `way` and `top` (left as they are without any).
struct Around {
  const PointClass* classes;
  const float* distance;
  const float* spill;
  const std::uint16_t* along;
  const std::int32_t* first;
  const std::int32_t* end;
  const float* half_step;  // 7 rows of 8, at (dl + 3) × 8 + dk + 3 (the eighth of a row is padding)
};
[[gnu::noinline]] bool borrow(const Around& a, std::int32_t r, std::int32_t c, std::int32_t r0, std::int32_t r1,
                              float& way, float& top) {
  // Held in locals, and so in registers: through the references, which might alias the grids read below,
  // every step would store and reload them.
  float d = way, t = top;
  bool near = false;
  const std::int32_t m0 = std::max(c - 3, 0), m1 = std::min(c + 3, kSide - 1);
#if defined(__SSE2__)
  // Away from the window's sides the seven columns go as two steps of four, the eighth lane (column c + 4)
  // always left out. Every way is a sum of non-negative lengths and no top is NaN or −0, so the
  // least and the greatest do not depend on the order they are taken in.
  if (c >= 3 && c + 4 < kSide) {
    const __m128 none_way = _mm_set1_ps(kInfinity), none_top = _mm_set1_ps(-kInfinity);
    const __m128i zero = _mm_setzero_si128();
    const __m128 eighth = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
    __m128 dv = _mm_set1_ps(d), tv = _mm_set1_ps(t);
    for (std::int32_t l = r0; l <= r1; ++l) {
      const std::size_t row = static_cast<std::size_t>(l) * kSide;
      if (a.first[l] >= a.end[l] || a.along[row + static_cast<std::size_t>(c)] == 0) continue;
      near = true;
      const std::size_t n = row + static_cast<std::size_t>(c - 3);
      const float* const step = a.half_step + (l - r + 3) * 8;
      std::uint64_t marks;
      std::memcpy(&marks, a.classes + n, 8);
      const __m128i bytes = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(marks)), zero);
      const __m128 none_lo = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_unpacklo_epi16(bytes, zero), zero));
      const __m128 none_hi =
          _mm_or_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_unpackhi_epi16(bytes, zero), zero)), eighth);
      const __m128 way_lo = _mm_add_ps(_mm_loadu_ps(step), _mm_loadu_ps(a.distance + n));
      const __m128 way_hi = _mm_add_ps(_mm_loadu_ps(step + 4), _mm_loadu_ps(a.distance + n + 4));
      dv = _mm_min_ps(dv, _mm_or_ps(_mm_and_ps(none_lo, none_way), _mm_andnot_ps(none_lo, way_lo)));
      dv = _mm_min_ps(dv, _mm_or_ps(_mm_and_ps(none_hi, none_way), _mm_andnot_ps(none_hi, way_hi)));
      tv = _mm_max_ps(tv, _mm_or_ps(_mm_and_ps(none_lo, none_top), _mm_andnot_ps(none_lo, _mm_loadu_ps(a.spill + n))));
      tv = _mm_max_ps(tv,
                      _mm_or_ps(_mm_and_ps(none_hi, none_top), _mm_andnot_ps(none_hi, _mm_loadu_ps(a.spill + n + 4))));
    }
    dv = _mm_min_ps(dv, _mm_movehl_ps(dv, dv));
    dv = _mm_min_ss(dv, _mm_shuffle_ps(dv, dv, 1));
    tv = _mm_max_ps(tv, _mm_movehl_ps(tv, tv));
    tv = _mm_max_ss(tv, _mm_shuffle_ps(tv, tv, 1));
    way = _mm_cvtss_f32(dv);
    top = _mm_cvtss_f32(tv);
    return near;
  }
#endif
  for (std::int32_t l = r0; l <= r1; ++l) {
    const std::size_t row = static_cast<std::size_t>(l) * kSide;
    // No cave cell in this row, or none within its reach.
    if (a.first[l] >= a.end[l] || a.along[row + static_cast<std::size_t>(c)] == 0) continue;
    near = true;
    const float* const step = a.half_step + (l - r + 3) * 8 + 3 - c;  // step[m]: the step to column m
    for (std::int32_t m = m0; m <= m1; ++m) {
      const std::size_t n = row + static_cast<std::size_t>(m);
      if (a.classes[n] == PointClass::None) continue;
      // As std::min and std::max choose.
      const float through = step[m] + a.distance[n];
      d = through < d ? through : d;
      t = t < a.spill[n] ? a.spill[n] : t;
    }
  }
  way = d;
  top = t;
  return near;
}

// Fills the rows of `along` (see FieldScratch) that hold cave cells: the window of columns c − 3 … c + 3,
// slid one column at a time. Rows without a cave cell are left as they are; readers skip them by their span.
void count_along(FieldScratch& s) {
  const auto side = static_cast<std::size_t>(kSide);
  const PointClass* const classes = s.classes.data();
  std::uint16_t* const along = s.along.data();
  for (std::size_t r = 0; r < side; ++r) {
    if (s.first[r] >= s.end[r]) continue;
    const PointClass* const row = classes + r * side;
    std::uint16_t* const out = along + r * side;
    std::uint16_t count = 0;
    for (std::size_t c = 0; c < side + 3; ++c) {
      if (c < side && row[c] != PointClass::None) ++count;
      if (c >= 7 && row[c - 7] != PointClass::None) --count;
      if (c >= 3) out[c - 3] = count;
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
  s.distance.resize(kCells);
  s.along.resize(kCells);
  s.first.fill(kSide);
  s.end.fill(0);
  // Widens row `r`'s span to hold columns [a, b).
  const auto mark = [&s](std::size_t r, std::size_t a, std::size_t b) {
    s.first[r] = std::min(s.first[r], static_cast<std::int32_t>(a));
    s.end[r] = std::max(s.end[r], static_cast<std::int32_t>(b));
  };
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
        const auto row = static_cast<std::size_t>(row0 + static_cast<double>(vz));
        const auto col = static_cast<std::size_t>(col0 + static_cast<double>(vx0));
        const std::size_t cell = row * kSide + col;
        const std::size_t v = vz * kGrid + vx0;
        std::copy_n(c.data->heights.data() + v, run, ground.data() + cell);
        if (cave) {
          std::copy_n(c.data->cave->floor.data() + v, run, floor.data() + cell);
          std::copy_n(c.data->cave->roof.data() + v, run, roof.data() + cell);
          std::fill_n(classes.data() + cell, run, PointClass::Open);
          mark(row, col, col + run);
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
          mark(static_cast<std::size_t>(row), static_cast<std::size_t>(col), static_cast<std::size_t>(col) + 1);
        }
      }
    }
  }
  // Only the spans hold open marks; each is narrowed to the cave cells the classing leaves.
  bool covered = false;
  for (std::size_t r = 0; r < static_cast<std::size_t>(kSide); ++r) {
    const auto a = static_cast<std::size_t>(s.first[r]), b = static_cast<std::size_t>(s.end[r]);
    s.first[r] = kSide;
    s.end[r] = 0;
    if (a >= b) continue;
    const RunClasses run =
        class_run(classes.data() + r * kSide + a, ground.data() + r * kSide + a, floor.data() + r * kSide + a,
                  roof.data() + r * kSide + a, s.spill_top.data() + r * kSide + a, b - a);
    covered = covered || run.closed;
    if (run.lo < run.hi) mark(r, a + run.lo, a + run.hi);
  }
  if (!covered) return false;
  // Swept over the spans alone: every cave cell lies in its row's span, and nothing reads the walk of a cell
  // that is none.
  ov_world::cave_light::distance_to_open_in_spans(classes, kSide, s.first, s.end, s.distance);
  count_along(s);
  // Half the length of each step of the 7 × 7 neighbourhood, at (dl + 3) × 8 + dk + 3, each row padded to 8.
  std::array<float, 56> half_step{};
  for (std::int32_t dl = -3; dl <= 3; ++dl) {
    for (std::int32_t dk = -3; dk <= 3; ++dk) {
      const auto fk = static_cast<float>(dk);
      const auto fl = static_cast<float>(dl);
      half_step[static_cast<std::size_t>((dl + 3) * 8 + dk + 3)] = std::sqrt(fk * fk + fl * fl) * 0.5f;
    }
  }
  // The grids through plain pointers: the scratch is the thread's own, and every access through it would
  // read its vectors' places again after each store.
  const PointClass* const cls = classes.data();
  const float* const dist = s.distance.data();
  const float* const floors = floor.data();
  const float* const roofs = roof.data();
  const float* const grounds = ground.data();
  const std::uint16_t* const along = s.along.data();
  const std::int32_t* const first = s.first.data();
  const std::int32_t* const end = s.end.data();
  HazeCell* const out = cells.data();
  const Around around{cls, dist, s.spill_top.data(), along, first, end, half_step.data()};
  bool any = false;
  std::array<std::uint16_t, static_cast<std::size_t>(kSide)> reach_row;
  std::uint16_t* const reach = reach_row.data();
  for (std::int32_t r = 0; r < kSide; ++r) {
    // Only cells within 3 columns of a cave cell of the rows r − 3 … r + 3 can take a value.
    const std::int32_t l0 = std::max(r - 3, 0), l1 = std::min(r + 3, kSide - 1);
    std::int32_t c0 = kSide, c1 = 0;
    for (std::int32_t l = l0; l <= l1; ++l) {
      if (first[l] >= end[l]) continue;
      c0 = std::min(c0, first[l] - 3);
      c1 = std::max(c1, end[l] + 3);
    }
    c0 = std::max(c0, 0);
    c1 = std::min(c1, kSide);
    if (c0 >= c1) continue;
    // Per column, whether a cave cell lies within 3 columns in any of those rows: a span reaches across the
    // caves of its row, and most of its open cells have nothing around to borrow.
    std::fill(reach + c0, reach + c1, std::uint16_t{0});
    for (std::int32_t l = l0; l <= l1; ++l) {
      if (first[l] >= end[l]) continue;
      const std::uint16_t* const counts = along + static_cast<std::size_t>(l) * kSide;
      for (std::int32_t c = c0; c < c1; ++c) reach[c] |= counts[c];
    }
    for (std::int32_t c = c0; c < c1; ++c) {
      const std::size_t k = static_cast<std::size_t>(r) * kSide + static_cast<std::size_t>(c);
      float d = kInfinity;
      float top0 = 0.0f;
      if (cls[k] != PointClass::None) {
        d = dist[k];
        top0 = own_top(floors[k], roofs[k]);
      } else {
        // Open ground within 3 cells of a cave takes the nearest way in and the highest top around.
        if (reach[c] == 0) continue;
        top0 = -kInfinity;
        if (!borrow(around, r, c, l0, l1, d, top0)) continue;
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

void sync_cave_haze(ov_ecs::World& play_world, ov_render::weather::HandOver& weather) {
  const std::array<double, 3> origin = play_world.resource<ov_world::origin::RenderOrigin>().origin;
  CaveHaze& haze = play_world.resource_mut<CaveHaze>();
  if (!haze.origin) {
    weather.cave_haze = ov_render::cave_haze::HazeRecord{};
    return;
  }
  ov_render::cave_haze::HazeRecord record;
  record.corner = {static_cast<float>((*haze.origin)[0] - origin[0]),
                   static_cast<float>((*haze.origin)[1] - origin[2])};
  record.active = haze.any;
  const std::uint32_t key = height_key(origin[1]);
  if (!haze.any || (haze.uploaded && haze.uploaded->first == haze.version && haze.uploaded->second == key)) {
    weather.cave_haze = std::move(record);
    return;
  }
  haze_texels(haze.cells, origin[1], record.light);
  record.write_light = true;
  // Whether the map is taken is known as it is handed in: a refused one is offered again next frame.
  if (ov_render::cave_haze::takes_light(record)) haze.uploaded = std::pair{haze.version, key};
  weather.cave_haze = std::move(record);
}

}  // namespace ov_app::cave_haze
