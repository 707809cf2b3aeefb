// Costs of the world's scenery beside the ground, each beside the plainest work of its kind in one run:
// - `far::draw_tiles` of 200 tiles on lavapipe beside the same commands recorded straight through `ov_gpu`
//   (no counting, no map look-ups), target at most 1.3 times;
// - `far::visible_tiles`, `cliffs::cull` and `cover::visible_items` of 2000 entries (with a ready horizon)
//   each beside a plain loop of the same plane and horizon tests over a vector (for the far tiles also their
//   nearest-first sort, `BM_PlainCullNearestFirst`), target at most 1.5 times;
// - `horizon::rect_beyond` over 2000 boxes beside a plain loop of the same distance, ring, corner-angle and
//   sector tests (`BM_PlainRectSpanLoop`; `BM_PlainRectLoop` reads one sector only), target at most 1.5 times;
// - `cliffs::draw` of 200 chunks beside the same commands recorded straight through `ov_gpu`, at most 1.3 times;
// - `walls::draw` of 200 chunks (wall range, three tagged pieces of which two are shown, flat triangles) and
//   `cover::draw` of 600 items (4 kinds, 200 chunks, sorted by kind) beside the same commands recorded
//   straight through `ov_gpu`, at most 1.3 times each;
// - `horizon::update` with a moving eye (a whole field of 256 × 128 queries), for the note.
// Recording is timed up to the encoder's finish; nothing is submitted. The machine is shared: compare with
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include "scene_bench.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/passes/ground/cliffs.hpp"
#include "ov_render/passes/ground/cover.hpp"
#include "ov_render/passes/ground/far.hpp"
#include "ov_render/passes/ground/horizon.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/core/view_planes.hpp"
#include "ov_render/passes/ground/walls.hpp"
#include "ov_render/passes/ground/walls_draw.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/core/pictures.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace ov_render;

constexpr std::size_t kBoxes = 2000;

// A horizon rising gently in every direction from an eye at (10, 30, 5).
const horizon::Horizon& rising() {
  // The horizon is built once, on the first call, and is never freed, so the reference stays good
  // until the process ends. The culling and rect benchmarks all read this same one, which keeps
  // their counts comparable.
  static const horizon::Horizon& h = *[] {
    auto* out = new horizon::Horizon();
    out->ready = true;
    out->eye = {10, 30, 5};
    for (std::size_t s = 0; s < horizon::kDirections; ++s) {
      for (std::size_t i = 0; i < horizon::kRings; ++i) {
        // Slopes grow with the ring index and vary a little from sector to sector, so neighbouring
        // sectors give different answers. Ring 100 of sector 3 gets -0.05 + 0.04 + 0.0003 =
        // -0.0097. The lowest value is -0.05, so whatever looks lower than that from the eye is
        // hidden in every direction.
        out->rows[s].slopes[i] = -0.05f + 0.0004f * static_cast<float>(i) + 0.0001f * static_cast<float>(s % 7);
      }
    }
    return out;
  }();
  return h;
}

using bench::culling_view;
using bench::grid_boxes;
using Box = bench::GridBox;

// The plain loop every culling benchmark is compared with: five planes, then the horizon.
void plain_cull(const std::vector<Box>& boxes, const std::array<Vec4, 5>& planes, std::vector<std::uint64_t>& out) {
  // Clearing keeps the vector's capacity, so repeated calls with the same vector don't allocate
  // again.
  out.clear();
  const horizon::Horizon& h = rising();
  for (const Box& b : boxes) {
    bool inside = true;
    for (const Vec4& p : planes) {
      // On each axis this takes the box side lying farther along the plane's normal, so d belongs
      // to the corner deepest inside. If even that corner is negative, the whole box is outside.
      // With the plane (1, 0, 0, -10) and a box from x = 0 to 5, d is -10 + 5 = -5 and the box is
      // dropped.
      const float d = p[3] + p[0] * (p[0] >= 0 ? b.hi[0] : b.lo[0]) + p[1] * (p[1] >= 0 ? b.hi[1] : b.lo[1]) +
                      p[2] * (p[2] >= 0 ? b.hi[2] : b.lo[2]);
      if (d < 0.0f) {
        inside = false;
        break;
      }
    }
    // The horizon is asked only about boxes that passed all five planes, so its share of the cost
    // depends on the view. The key goes out in the order of the input boxes, with no sorting.
    if (inside && !horizon::rect_beyond(h, b.lo[0], b.lo[2], b.hi)) out.push_back(b.key);
  }
}

void BM_PlainCull(benchmark::State& state) {
  const std::vector<Box> boxes = grid_boxes();
  const std::array<Vec4, 5> planes = view_planes(culling_view());
  std::vector<std::uint64_t> out;
  // Room for every box is set aside before timing starts, so no iteration pays for growth.
  out.reserve(boxes.size());
  for (auto _ : state) {
    plain_cull(boxes, planes, out);
    benchmark::DoNotOptimize(out.data());
  }
  // The count comes from the last iteration. It can be held against the kept counters of the
  // culling benchmarks below, which use the same grid, view and horizon.
  state.counters["kept"] = static_cast<double>(out.size());
}
BENCHMARK(BM_PlainCull)->Unit(benchmark::kMicrosecond);

// The plain loop with the far tiles' ordering: the kept boxes sorted by the distance to their centres.
void BM_PlainCullNearestFirst(benchmark::State& state) {
  const std::vector<Box> boxes = grid_boxes();
  const std::array<Vec4, 5> planes = view_planes(culling_view());
  std::vector<std::uint64_t> kept;
  std::vector<std::pair<float, std::uint64_t>> order;
  // The map holds pointers into boxes, so that vector must not grow or go away while the benchmark
  // runs. Looking each kept key up here puts a map search into the plain version too.
  std::map<std::uint64_t, const Box*> by_key;
  for (const Box& b : boxes) by_key.emplace(b.key, &b);
  for (auto _ : state) {
    plain_cull(boxes, planes, kept);
    order.clear();
    for (const std::uint64_t key : kept) {
      const Box& b = *by_key.at(key);
      // Adding 32 gives the middle of a box 64 m wide, and 10 and 5 are the eye's x and z, which
      // must match the eye in rising(). A box starting at x = 64, z = 0 is hypot(86, 27), about
      // 90.1 m away.
      order.emplace_back(std::hypot(b.lo[0] + 32.0f - 10.0f, b.lo[2] + 32.0f - 5.0f), key);
    }
    // Pairs compare by distance first and by key second, so boxes equally far away still come out
    // in a fixed order.
    std::sort(order.begin(), order.end());
    benchmark::DoNotOptimize(order.data());
  }
}
BENCHMARK(BM_PlainCullNearestFirst)->Unit(benchmark::kMicrosecond);

// Turns the grid boxes into far tiles under the same keys, then times the visibility call alone.
// No buffers or bind groups are made, because the call is given only the tiles, the view, the eye,
// the output list and the horizon.
void BM_VisibleTiles(benchmark::State& state) {
  std::map<std::uint64_t, far::FarTile> tiles;
  for (const Box& b : grid_boxes()) {
    far::FarTile t;
    t.origin_x = b.lo[0];
    t.origin_z = b.lo[2];
    t.base_y = b.lo[1];
    t.size_x = t.size_z = 64.0f;
    t.highest = 20.0f;
    tiles.emplace(b.key, std::move(t));
  }
  const Mat4 view = culling_view();
  std::vector<std::uint64_t> out;
  for (auto _ : state) {
    far::visible_tiles(tiles, view, {10, 30, 5}, out, &rising());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["kept"] = static_cast<double>(out.size());
}
BENCHMARK(BM_VisibleTiles)->Unit(benchmark::kMicrosecond);

// Builds the cull list through set_box, one entry per grid key, and times cull over it. The chunks
// carry just a position and a box; no device takes part.
void BM_CliffsCull(benchmark::State& state) {
  std::vector<cliffs::CullBox> chunks;
  for (const Box& b : grid_boxes()) {
    cliffs::CliffChunk c;
    c.at = b.lo;
    // The extent is counted from the chunk's own corner, not in world coordinates: at already
    // carries the box's low corner, and 64 is the width of a grid cell.
    c.box_max = {64.0f, 20.0f, 64.0f};
    cliffs::set_box(chunks, b.key, &c);
  }
  const Mat4 view = culling_view();
  std::vector<std::uint64_t> out;
  for (auto _ : state) {
    cliffs::cull(chunks, view, out, &rising());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["kept"] = static_cast<double>(out.size());
}
BENCHMARK(BM_CliffsCull)->Unit(benchmark::kMicrosecond);

// Times the cover pass's own selection, which leaves its result in pass.items instead of a
// separate vector. That is why the pass is changed in each iteration and the kept counter is read
// from it.
void BM_CoverVisibility(benchmark::State& state) {
  cover::CoverPass pass;
  cover::CoverKind kind;
  kind.loaded = true;
  kind.written.band0 = {0, 0, 5000, 6000};
  pass.kinds = {kind};
  for (const Box& b : grid_boxes()) {
    cover::CoverChunk c;
    c.offset = b.lo;
    c.highest = 20.0f;
    // A run is written as first plant, kind, end. This one covers plants 0 to 100 of kind 0, the
    // single kind put in the pass above, so each chunk has one run to offer.
    c.runs = {{0, 0, 100}};
    pass.chunks.emplace(b.key, std::move(c));
  }
  const Mat4 view = culling_view();
  for (auto _ : state) {
    cover::visible_items(pass, view, {10, 30, 5}, rising());
    benchmark::DoNotOptimize(pass.items.data());
  }
  state.counters["kept"] = static_cast<double>(pass.items.size());
}
BENCHMARK(BM_CoverVisibility)->Unit(benchmark::kMicrosecond);

// Measures the horizon test by itself: every box is asked, without the plane tests that would drop
// some of them first.
void BM_RectBeyond(benchmark::State& state) {
  const std::vector<Box> boxes = grid_boxes();
  const horizon::Horizon& h = rising();
  std::size_t hidden = 0;
  for (auto _ : state) {
    // The count starts again in each iteration, so the counter reports one pass over the boxes and
    // not a sum that grows with the iteration count.
    hidden = 0;
    for (const Box& b : boxes) hidden += horizon::rect_beyond(h, b.lo[0], b.lo[2], b.hi) ? 1 : 0;
    benchmark::DoNotOptimize(hidden);
  }
  state.counters["hidden"] = static_cast<double>(hidden);
}
BENCHMARK(BM_RectBeyond)->Unit(benchmark::kMicrosecond);

// The same distance, ring and slope arithmetic read against the box's first sector only.
void BM_PlainRectLoop(benchmark::State& state) {
  const std::vector<Box> boxes = grid_boxes();
  const horizon::Horizon& h = rising();
  for (auto _ : state) {
    std::size_t hidden = 0;
    for (const Box& b : boxes) {
      // The gap between the eye and the box along x, or zero when the eye's x lies within the box.
      // With the eye at 10, a box from 64 to 128 gives max(54, -118) = 54, and a box from 0 to 64
      // gives 0.
      const float gx = std::max(std::max(b.lo[0] - h.eye[0], h.eye[0] - b.hi[0]), 0.0f);
      const float gz = std::max(std::max(b.lo[2] - h.eye[2], h.eye[2] - b.hi[2]), 0.0f);
      const float near = std::sqrt(gx * gx + gz * gz);
      // The square root makes rings narrow near the eye and wide far out: a box at a quarter of
      // the reach falls in ring 64, halfway through the 128.
      const auto ring = static_cast<std::size_t>(std::sqrt(near / horizon::kFieldReach) * 128.0f);
      // Ring 0 means the eye is over the box or very close to it. Skipping it keeps near away from
      // zero in the division below and ring - 1 from wrapping round. Boxes beyond the reach are
      // left uncounted.
      if (ring == 0 || ring > 128) continue;
      const float p = horizon::pseudo_angle(b.lo[0] - h.eye[0], b.lo[2] - h.eye[2]);
      // A full turn is 4 units of pseudo-angle, so 64 sectors to the unit make 256 in all. An
      // angle of 1.5 reads sector 96.
      const auto sector = static_cast<std::size_t>(p * 64.0f) % 256;
      // The added 0.25 m and 0.001 of slope make the box look slightly higher than it is, so a box
      // just at the horizon counts as visible. A top at 20 seen from height 30 at 100 m gives
      // -9.75 / 100 + 0.001 = -0.0965.
      const float slope = (b.hi[1] + 0.25f - h.eye[1]) / near + 0.001f;
      hidden += h.rows[sector].slopes[ring - 1] > slope ? 1 : 0;
    }
    benchmark::DoNotOptimize(hidden);
  }
}
BENCHMARK(BM_PlainRectLoop)->Unit(benchmark::kMicrosecond);

// The tests `rect_beyond` makes, written plainly: the nearest and farthest distances, the ring below the
// nearest one, the pseudo-angles of the four corners and every sector between the extreme ones read against
// the box's slope. The floor the 1.5 times is read against (the loop above reads the first sector only).
void BM_PlainRectSpanLoop(benchmark::State& state) {
  const std::vector<Box> boxes = grid_boxes();
  const horizon::Horizon& h = rising();
  std::size_t hidden = 0;
  for (auto _ : state) {
    hidden = 0;
    for (const Box& b : boxes) {
      const float gx = std::max(std::max(b.lo[0] - h.eye[0], h.eye[0] - b.hi[0]), 0.0f);
      const float gz = std::max(std::max(b.lo[2] - h.eye[2], h.eye[2] - b.hi[2]), 0.0f);
      const float near = std::sqrt(gx * gx + gz * gz);
      // A signed type is needed here, since the search below may step the ring down to -1.
      auto ring = static_cast<std::ptrdiff_t>(std::sqrt(near / horizon::kFieldReach) * 128.0f);
      if (ring <= 0) continue;
      // A box past the reach is held to the last ring, where the simpler loop above skips it.
      // Taking one off turns the ring number into a slope index from 0 to 127. The loop that
      // follows steps back until the ring's outer boundary is no farther than the box's near side,
      // so that only ground in front of the box can hide it.
      ring = std::min<std::ptrdiff_t>(ring, 128) - 1;
      while (ring >= 0 && !(h.boundaries[static_cast<std::size_t>(ring) + 1] <= near)) --ring;
      if (ring < 0) continue;
      // The larger distance to the two sides on each axis together give the farthest corner of the
      // rectangle.
      const float fx = std::max(std::abs(b.lo[0] - h.eye[0]), std::abs(b.hi[0] - h.eye[0]));
      const float fz = std::max(std::abs(b.lo[2] - h.eye[2]), std::abs(b.hi[2] - h.eye[2]));
      // Inside this loop body the name hides the namespace far.
      const float far = std::sqrt(fx * fx + fz * fz);
      const float p0 = horizon::pseudo_angle(b.lo[0] - h.eye[0], b.lo[2] - h.eye[2]);
      // Both ends start at zero, which stands for the first corner itself; the other three corners
      // are measured as offsets from its angle p0 and can only widen the span.
      float lo = 0.0f, hi = 0.0f;
      for (const auto& [cx, cz] : {std::pair{b.hi[0], b.lo[2]}, std::pair{b.hi[0], b.hi[2]}, std::pair{b.lo[0], b.hi[2]}}) {
        float d = horizon::pseudo_angle(cx - h.eye[0], cz - h.eye[2]) - p0;
        // Brings the offset into half a turn either way, so a box lying across the place where the
        // angle starts again keeps a narrow span. From p0 = 3.9 to a corner at 0.1, d is -3.8,
        // which rounds to -1 turn and becomes 0.2.
        d -= 4.0f * ov_base::round_half_away(d / 4.0f);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
      }
      // Floor is used because a plain cast would round negative values towards zero and miss a
      // sector. In the example with p0 = 3.9 and offsets 0 to 0.2, the span runs from sector 249
      // to 262, and the wrap is left to the read below.
      const auto first = static_cast<std::ptrdiff_t>(std::floor((lo + p0) * 64.0f));
      const auto last = static_cast<std::ptrdiff_t>(std::floor((hi + p0) * 64.0f));
      // A box spreading over more than 49 sectors is counted as visible without reading any of
      // them, which also bounds the loop below.
      if (last - first > 48) continue;
      const float rise = b.hi[1] + 0.25f - h.eye[1];
      // The steepest slope any part of the top can have decides. Above the eye that is at the near
      // distance, below it at the far one: a rise of -10 between 100 and 200 m gives -0.1 and
      // -0.05, and -0.05 is the higher. Dividing by near in both cases would hide boxes whose far
      // edge still shows.
      const float slope = rise / (rise < 0.0f ? far : near) + 0.001f;
      bool above = true;
      // Every sector in the span must stand above the box, and the first that doesn't ends the
      // search. At least one sector is read, because the span always includes the first corner.
      for (std::ptrdiff_t k = first; k <= last && above; ++k) {
        // The remainder keeps its sign in C++, so 256 is added before the second one: -3 becomes
        // 253 and 262 becomes 6.
        above = h.rows[static_cast<std::size_t>(((k % 256) + 256) % 256)].slopes[static_cast<std::size_t>(ring)] > slope;
      }
      hidden += above ? 1 : 0;
    }
    benchmark::DoNotOptimize(hidden);
  }
  state.counters["hidden"] = static_cast<double>(hidden);  // as many as `rect_beyond` hides
}
BENCHMARK(BM_PlainRectSpanLoop)->Unit(benchmark::kMicrosecond);

void BM_HorizonField(benchmark::State& state) {
  // Near chunks over the 2 km square, rolling; far tiles of 129 × 129 samples 64 m apart around it.
  std::vector<std::pair<Vec3, std::array<float, 64>>> chunks;
  // The 32 by 32 chunks of 64 m reach from -1024 to 1024 on both axes.
  for (int z = -16; z < 16; ++z) {
    for (int x = -16; x < 16; ++x) {
      std::array<float, 64> blocks{};
      for (std::size_t k = 0; k < 64; ++k) blocks[k] = 10.0f * std::sin(0.1f * static_cast<float>(x * 8 + k % 8));
      chunks.push_back({{64.0f * static_cast<float>(x), 0.0f, 64.0f * static_cast<float>(z)}, blocks});
    }
  }
  std::vector<horizon::FarHeights> tiles;
  for (int tz = -1; tz < 1; ++tz) {
    for (int tx = -1; tx < 1; ++tx) {
      horizon::FarHeights t;
      // 129 samples have 128 gaps between them, and 128 × 64 m is the 8192 m step between tile
      // origins, so neighbouring tiles meet exactly. The four tiles reach from -8192 to 8192.
      t.count_x = t.count_z = 129;
      t.spacing = 64.0f;
      t.origin_x = 8192.0f * static_cast<float>(tx);
      t.origin_z = 8192.0f * static_cast<float>(tz);
      for (std::uint32_t k = 0; k < 129u * 129u; ++k) t.samples.push_back(40.0f * std::sin(0.01f * static_cast<float>(k)));
      tiles.push_back(std::move(t));
    }
  }
  horizon::Sources sources;
  sources.near_version = 1;
  // Both visitors hold the local vectors by reference, so chunks and tiles must outlive every
  // update call. The version numbers stay at 1 for the whole run, leaving the eye as the one input
  // that changes.
  sources.each_chunk = [&chunks](const std::function<void(Vec3, const std::array<float, 64>&)>& visit) {
    for (const auto& [offset, blocks] : chunks) visit(offset, blocks);
  };
  sources.far_version = 1;
  sources.each_tile = [&tiles](const std::function<void(const horizon::FarHeights&)>& visit) {
    for (const auto& t : tiles) visit(t);
  };
  horizon::Horizon h;
  float y = 40.0f;
  for (auto _ : state) {
    y += 0.001f;  // a moving eye: a whole field each time
    horizon::update(h, {3, y, 7}, sources);
    benchmark::DoNotOptimize(h.rows.data());
  }
}
BENCHMARK(BM_HorizonField)->Unit(benchmark::kMicrosecond);

// Holds a renderer with 200 far tiles put straight into its pass. Their buffers are created but
// never filled, which is enough for recording commands that are not submitted. The world has to be
// ensured first, since the bind groups are made with the pass's tile layout.
struct Drawing {
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(64, 64);
  std::vector<std::uint64_t> keys;
  Drawing() {
    shots::ensure_world(*renderer);
    far::FarPass& pass = renderer->world.passes().far;
    for (std::uint64_t k = 0; k < 200; ++k) {
      far::FarTile t;
      t.vertices = renderer->device.create_buffer(
          {"far tile", 65 * 65 * far::kVertexBytes * 2, ov_gpu::BufferUsage::Vertex, false});
      t.place = renderer->device.create_buffer({"far tile place", 16, ov_gpu::BufferUsage::Uniform, false});
      t.group = renderer->device.create_bind_group({"far tile", pass.tile_layout, {{.binding = 0, .buffer = t.place}}});
      // Every fifth tile is at level 0 and the rest at level 1. In key order the level changes at
      // tiles 0, 1, 5, 6 and so on, which makes 80 index buffer switches for the 200 tiles.
      t.level = static_cast<std::uint32_t>(k % 5 == 0 ? 0 : 1);
      pass.tiles.emplace(k, std::move(t));
      keys.push_back(k);
    }
  }
};

Drawing& drawing() {
  // Made on first use and kept for the life of the process, so both tile benchmarks record from
  // the same buffers and set-up stays out of their timings.
  static Drawing& d = *new Drawing();
  return d;
}

void BM_DrawTiles(benchmark::State& state) {
  Drawing& d = drawing();
  Renderer& r = *d.renderer;
  const world::WorldPasses& w = r.world.passes();
  bench::record_each(state, r, [&](ov_gpu::RenderPass& pass) {
    far::draw_tiles(pass, w.far, w.cliffs.group, *w.far.depth_only, d.keys);
  });
  state.counters["tiles"] = static_cast<double>(d.keys.size());
}
BENCHMARK(BM_DrawTiles)->Unit(benchmark::kMicrosecond);

void BM_RawTileRecording(benchmark::State& state) {
  Drawing& d = drawing();
  Renderer& r = *d.renderer;
  const world::WorldPasses& w = r.world.passes();
  // Tile pointers are gathered before timing, in rising key order as in d.keys, so the recorded
  // loop does no searching. Map entries stay where they are while nothing erases them.
  std::vector<const far::FarTile*> tiles;
  for (const auto& [key, tile] : w.far.tiles) tiles.push_back(&tile);
  bench::record_each(state, r, [&](ov_gpu::RenderPass& pass) {
    pass.set_pipeline(*w.far.depth_only);
    pass.set_bind_group(2, w.far.mask_group);
    pass.set_bind_group(3, w.cliffs.group);
    // No tile has level 99, so the first tile always binds an index buffer; later ones do so only
    // when the level changes.
    std::uint32_t level = 99;
    for (const far::FarTile* t : tiles) {
      if (t->level != level) pass.set_index_buffer(w.far.shared[t->level], ov_gpu::IndexFormat::Uint32);
      level = t->level;
      pass.set_bind_group(1, t->group);
      pass.set_vertex_buffer(0, t->vertices);
      pass.draw_indexed(w.far.shared_counts[t->level]);
    }
  });
}
BENCHMARK(BM_RawTileRecording)->Unit(benchmark::kMicrosecond);

// 200 cliff chunks of 600 vertices, drawn by `cliffs::draw` beside the same commands straight through `ov_gpu`.
struct CliffDrawing {
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(64, 64);
  std::vector<std::uint64_t> keys;
  CliffDrawing() {
    shots::ensure_world(*renderer);
    cliffs::CliffsPass& pass = renderer->world.passes().cliff_faces;
    const std::vector<std::byte> bytes(600 * cliffs::kVertexBytes, std::byte{0});
    // Keys are multiples of 7919, distinct but not consecutive, and chunks stand 20 to a row: k =
    // 45 goes to column 5, row 2, at (320, 0, 128). One chunk in four gets a 1 as the last value
    // of its mesh data, the others 0.
    for (std::uint64_t k = 0; k < 200; ++k) {
      cliffs::set_chunk(pass, renderer->device, renderer->queue, k * 7919,
                        {bytes, 600, {0, 0, 0}, {64, 30, 64}, 1, static_cast<std::uint8_t>(k % 4 == 0 ? 1 : 0)},
                        {64.0f * static_cast<float>(k % 20), 0.0f, 64.0f * static_cast<float>(k / 20)});
      keys.push_back(k * 7919);
    }
  }
};

CliffDrawing& cliff_drawing() {
  static CliffDrawing& d = *new CliffDrawing();
  return d;
}

void BM_CliffsDraw(benchmark::State& state) {
  CliffDrawing& d = cliff_drawing();
  Renderer& r = *d.renderer;
  const cliffs::CliffsPass& c = r.world.passes().cliff_faces;
  bench::record_each(state, r, [&](ov_gpu::RenderPass& pass) {
    // Selector::All is needed for a fair comparison, as the raw version draws each chunk whatever
    // its last mesh value was.
    cliffs::draw(c, pass, *c.depth, cliffs::Selector::All, d.keys);
  });
  state.counters["chunks"] = static_cast<double>(d.keys.size());
}
BENCHMARK(BM_CliffsDraw)->Unit(benchmark::kMicrosecond);

void BM_RawCliffRecording(benchmark::State& state) {
  CliffDrawing& d = cliff_drawing();
  Renderer& r = *d.renderer;
  const cliffs::CliffsPass& c = r.world.passes().cliff_faces;
  std::vector<const cliffs::CliffChunk*> chunks;
  // The look-ups are done here, before timing, and at throws if a key has no chunk, so a broken
  // set-up can't pass as a fast run.
  for (const std::uint64_t key : d.keys) chunks.push_back(&c.chunks.at(key));
  bench::record_each(state, r, [&](ov_gpu::RenderPass& pass) {
    pass.set_pipeline(*c.depth);
    pass.set_bind_group(2, c.paint_group);
    pass.set_bind_group(3, *c.stone_group);
    // Pipeline, paint and stone groups are bound once for the pass; only group 1, the vertex
    // buffer and the draw repeat for each chunk.
    for (const cliffs::CliffChunk* chunk : chunks) {
      pass.set_bind_group(1, chunk->group);
      pass.set_vertex_buffer(0, chunk->vertices);
      pass.draw(chunk->vertex_count);
    }
  });
}
BENCHMARK(BM_RawCliffRecording)->Unit(benchmark::kMicrosecond);

// 200 walls chunks of 600 wall, 90 piece and 60 flat vertices, drawn by `walls::draw` beside the same
// commands straight through `ov_gpu`.
struct WallDrawing {
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(64, 64);
  WallDrawing() {
    shots::ensure_world(*renderer);
    world::WorldPasses& w = renderer->world.passes();
    walls::WallsMesh mesh;
    mesh.walls.resize(600);
    mesh.flat.resize(60);
    mesh.pieces.resize(90);
    // Each range is tag, first vertex, end vertex, and the three split the 90 piece vertices
    // without gaps. One mesh serves all 200 chunks, which differ in key and position.
    mesh.piece_ranges = {{3, 0, 30}, {7, 30, 60}, {12, 60, 90}};
    for (std::uint64_t k = 0; k < 200; ++k) {
      walls::set_chunk(w.walls, renderer->device, k * 7919, 1, mesh,
                       {64.0f * static_cast<float>(k % 20), 0.0f, 64.0f * static_cast<float>(k / 20)}, {0.0f, 0.0f});
      w.wall_draws.main_keys.push_back(k * 7919);
    }
    // Tag 7 is left out, so the draw has to skip a range lying between two shown ones.
    w.wall_draws.shown = {3, 12};
  }
};

WallDrawing& wall_drawing() {
  static WallDrawing& d = *new WallDrawing();
  return d;
}

void BM_WallsDraw(benchmark::State& state) {
  WallDrawing& d = wall_drawing();
  const world::WorldPasses& w = d.renderer->world.passes();
  std::uint64_t draws = 0;
  bench::record_each(state, *d.renderer, [&](ov_gpu::RenderPass& pass) {
    const ov_gpu::BindGroup& kit = d.renderer->kit.textures.surfaces;
    // The number of draws is taken from the call's result and kept outside the lambda, so the
    // counter shows the last recording.
    draws = walls::draw(w.walls, w.wall_draws, pass, kit, *w.wall_draws.main, false).draws;
  });
  state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_WallsDraw)->Unit(benchmark::kMicrosecond);

void BM_RawWallsRecording(benchmark::State& state) {
  WallDrawing& d = wall_drawing();
  const world::WorldPasses& w = d.renderer->world.passes();
  std::vector<const walls::WallsChunk*> chunks;
  for (const std::uint64_t key : w.wall_draws.main_keys) chunks.push_back(&w.walls.chunks.at(key));
  bench::record_each(state, *d.renderer, [&](ov_gpu::RenderPass& pass) {
    pass.set_pipeline(*w.wall_draws.main);
    pass.set_bind_group(2, d.renderer->kit.textures.surfaces);
    for (const walls::WallsChunk* c : chunks) {
      pass.set_bind_group(1, c->group);
      pass.set_vertex_buffer(0, c->main);
      pass.draw(c->wall_range.end - c->wall_range.first, 1, c->wall_range.first, 0);
      for (const walls::Piece& piece : c->pieces) {
        // These tags repeat the shown list set in WallDrawing; change both together, or the two
        // benchmarks record different work. With two pieces shown, each chunk takes four draws,
        // 800 in all.
        if (piece.tag == 3 || piece.tag == 12) pass.draw(piece.end - piece.first, 1, piece.first, 0);
      }
      // The flat triangles have a vertex buffer of their own, so their draw starts again at vertex
      // 0.
      pass.set_vertex_buffer(0, c->flat);
      pass.draw(c->flat_count, 1, 0, 0);
    }
  });
}
BENCHMARK(BM_RawWallsRecording)->Unit(benchmark::kMicrosecond);

// 4 cover kinds of 12 vertices a variant and 200 chunks of three runs each, whose 600 items `cover::draw`
// records beside the same commands straight through `ov_gpu`.
struct CoverDrawing {
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(64, 64);
  CoverDrawing() {
    shots::ensure_world(*renderer, {.terrain = true, .cover = true});
    cover::CoverPass& pass = renderer->world.passes().cover;
    const std::vector<cover::Vert> verts(12);
    for (int k = 0; k < 4; ++k) {
      cover::Kind block;
      block.size = {1, 1, 12, 0.5f};
      block.band0 = {0, 0, 5000, 6000};
      block.look = {1, 0, 0, 0};
      block.keep = {1, 0, 0, 0};
      pass.kinds.push_back(cover::make_kind(pass, renderer->device, renderer->queue, block, false, {verts, 12, {}},
                                            one_texel(255, 255, 255, 255, true)));
    }
    const std::vector<cover::Inst> plants(300);
    for (std::uint64_t k = 0; k < 200; ++k) {
      // Each chunk uses three of the four kinds, starting from k % 4: chunk 5 has kinds 1, 2 and
      // 3, chunk 7 has 3, 0 and 1. Over 200 chunks that gives every kind 150 runs. The three runs
      // divide the 300 plants evenly.
      std::vector<cover::Run> runs{{0, static_cast<std::uint16_t>(k % 4), 100},
                                   {100, static_cast<std::uint16_t>((k + 1) % 4), 200},
                                   {200, static_cast<std::uint16_t>((k + 2) % 4), 300}};
      cover::set_chunk(pass, k * 7919,
                       cover::make_chunk(pass, renderer->device, renderer->queue,
                                         {64.0f * static_cast<float>(k % 20), 0.0f, 64.0f * static_cast<float>(k / 20)},
                                         plants, std::move(runs), 0.0f, 2.0f));
    }
    // The item list is filled by hand from every run, not by visible_items, so the number of draws
    // doesn't depend on a view.
    pass.items.clear();
    for (const auto& [key, chunk] : pass.chunks) {
      for (const cover::Run& r : chunk.runs) pass.items.push_back({key, 0, r.first, r.kind, r.end});
    }
    // Sorting by kind first means the kind's bind group changes just four times. A chunk appears
    // at most once within a kind, so its own group and instance buffer still change with each
    // item.
    std::sort(pass.items.begin(), pass.items.end(), [](const cover::DrawItem& a, const cover::DrawItem& b) {
      return std::tie(a.kind, a.chunk, a.first) < std::tie(b.kind, b.chunk, b.first);
    });
    // The count is stored apart from the list and has to be set again whenever the list is filled
    // by hand.
    pass.item_count = pass.items.size();
  }
};

CoverDrawing& cover_drawing() {
  static CoverDrawing& d = *new CoverDrawing();
  return d;
}

void BM_CoverDraw(benchmark::State& state) {
  CoverDrawing& d = cover_drawing();
  const cover::CoverPass& c = d.renderer->world.passes().cover;
  bench::record_each(state, *d.renderer, [&](ov_gpu::RenderPass& pass) { cover::draw(pass, c, *c.main, c.wind_group); });
  state.counters["items"] = static_cast<double>(c.items.size());
}
BENCHMARK(BM_CoverDraw)->Unit(benchmark::kMicrosecond);

void BM_RawCoverRecording(benchmark::State& state) {
  CoverDrawing& d = cover_drawing();
  const cover::CoverPass& c = d.renderer->world.passes().cover;
  // An item with its kind and chunk already resolved to pointers, so the timed loop needs no
  // look-ups. The pointers hold as long as nothing is added to the kinds or removed from the
  // chunks.
  struct Item {
    const cover::CoverKind* kind;
    const cover::CoverChunk* chunk;
    std::uint32_t first, end;
  };
  std::vector<Item> items;
  for (const cover::DrawItem& i : c.items) items.push_back({&c.kinds[i.kind], &c.chunks.at(i.chunk), i.first, i.end});
  bench::record_each(state, *d.renderer, [&](ov_gpu::RenderPass& pass) {
    pass.set_pipeline(*c.main);
    pass.set_bind_group(3, c.wind_group);
    // Starting from null makes the first item bind both its kind and its chunk.
    const cover::CoverKind* kind = nullptr;
    const cover::CoverChunk* chunk = nullptr;
    for (const Item& i : items) {
      if (i.kind != kind) pass.set_bind_group(1, i.kind->group);
      if (i.chunk != chunk) {
        pass.set_bind_group(2, i.chunk->group);
        pass.set_vertex_buffer(0, i.chunk->instances);
      }
      kind = i.kind;
      chunk = i.chunk;
      // The run's plants are drawn as instances: a run from 100 to 200 draws 100 of them, starting
      // at instance 100 of the chunk's buffer.
      pass.draw(i.kind->vertices_per_variant, i.end - i.first, 0, i.first);
    }
  });
}
BENCHMARK(BM_RawCoverRecording)->Unit(benchmark::kMicrosecond);

}  // namespace

// This defines main, so it must stay outside the unnamed namespace.
BENCHMARK_MAIN();
