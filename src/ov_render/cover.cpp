/*
 * Decides which runs of plants are drawn in a frame and records their draws. `visible_items` walks
 * a flat copy of the chunk map, culls by view, horizon and fade distance, and leaves a sorted item
 * list in the pass; `draw` then replays that list, changing bindings where kind or chunk changes.
 * It must therefore run after `visible_items`, with the items' chunks still in the map. Quality
 * scaling and the picking of treaders are independent of that path.
 */
#include "ov_render/cover.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/timing.hpp"
#include "ov_render/view_planes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace ov_render::cover {

// `band1[2]` is a share and `band1[3]` a mode, so the reach leaves them alone. With reach 1.25, a
// fade-out end of 40 m becomes 50 m.
Kind scaled_kind(const Kind& kind, float reach, float density) {
  Kind k = kind;
  for (float& d : k.band0) d *= reach;
  k.band1[0] *= reach;
  k.band1[1] *= reach;
  k.keep[0] *= density;
  return k;
}

void apply_quality(CoverPass& pass, float reach, float wild_density,
                   const std::function<void(CoverKind&, const Kind&)>& write) {
  const std::pair<float, float> knobs{reach, wild_density};
  if (pass.applied == knobs) return;
  pass.applied = knobs;
  for (CoverKind& kind : pass.kinds) {
    if (!kind.loaded) continue;
    // Scaling starts from `base`, not from `written`, so repeated changes do not compound.
    kind.written = scaled_kind(kind.base, reach, kind.wild ? wild_density : 1.0f);
    if (write) write(kind, kind.written);
  }
}

namespace {

float smoothstep(float e0, float e1, float x) {
  const float t = ov_base::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Sixteenths of a metre: 54 m gives 864. The negated test sends NaN to 0 as well, and the upper
// bound comes before the cast because converting an out-of-range value is undefined.
std::uint32_t distance_bucket(float d) {
  const double scaled = static_cast<double>(d) * 16.0;
  if (!(scaled >= 0.0)) return 0;
  if (scaled > 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(scaled);
}

bool item_before(const DrawItem& a, const DrawItem& b) {
  return std::tie(a.kind, a.bucket, a.chunk, a.first, a.end) < std::tie(b.kind, b.bucket, b.chunk, b.first, b.end);
}

// Sorts items made in chunk-key order by kind, bucket, chunk key, first and end: a stable radix sort on
// (kind, bucket), 8 bits a pass and only the bytes that differ, keeps the chunk-key order among equals;
// then an insertion pass puts a chunk's runs of one kind in order of first and end (already so, unless the
// chunk lists them otherwise).
void order_items(std::vector<DrawItem>& items) {
  if (items.size() < 2) return;
  // Kept between calls for its capacity; the swap after each pass exchanges the two buffers.
  static thread_local std::vector<DrawItem> spare;
  spare.resize(items.size());
  // 16 bits of kind above 32 bits of bucket, hence the 48-bit limit of the passes.
  const auto key = [](const DrawItem& i) { return (std::uint64_t{i.kind} << 32) | i.bucket; };
  std::uint64_t all_or = 0, all_and = ~std::uint64_t{0};
  for (const DrawItem& i : items) {
    all_or |= key(i);
    all_and &= key(i);
  }
  // A bit is set where at least two keys disagree. Buckets 0 and 864 (0x360) of one kind need
  // passes for the two lowest bytes and skip the other four.
  const std::uint64_t differ = all_or ^ all_and;
  for (unsigned shift = 0; shift < 48; shift += 8) {
    if (((differ >> shift) & 0xff) == 0) continue;
    std::array<std::size_t, 257> start{};
    // Counting one place up makes the running sum below turn `start[b]` into the first slot for
    // byte b.
    for (const DrawItem& i : items) ++start[((key(i) >> shift) & 0xff) + 1];
    for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    // Walking forward keeps equal bytes in their earlier order, on which the later passes and the
    // chunk-key order rely.
    for (const DrawItem& i : items) spare[start[(key(i) >> shift) & 0xff]++] = i;
    items.swap(spare);
  }
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (!item_before(items[i], items[i - 1])) continue;
    const DrawItem moving = items[i];
    std::size_t at = i;
    while (at > 0 && item_before(moving, items[at - 1])) {
      items[at] = items[at - 1];
      --at;
    }
    items[at] = moving;
  }
}

}  // namespace

// Replacing a chunk leaves the map's size unchanged, so `visible_items` would miss it without the
// flag.
void set_chunk(CoverPass& pass, std::uint64_t key, CoverChunk chunk) {
  pass.chunks.insert_or_assign(key, std::move(chunk));
  pass.boxes_stale = true;
}

void remove_chunk(CoverPass& pass, std::uint64_t key) {
  pass.chunks.erase(key);
  pass.boxes_stale = true;
}

namespace {

// The flat copy the per-frame walk reads: the map's nodes lie scattered, a vector does not.
void index_chunks(CoverPass& pass) {
  pass.boxes.clear();
  pass.box_runs.clear();
  for (const auto& [key, chunk] : pass.chunks) {
    const auto first = static_cast<std::uint32_t>(pass.box_runs.size());
    pass.box_runs.insert(pass.box_runs.end(), chunk.runs.begin(), chunk.runs.end());
    pass.boxes.push_back({key,
                          {chunk.offset[0], chunk.offset[1] + chunk.lowest, chunk.offset[2]},
                          {chunk.offset[0] + 64.0f, chunk.offset[1] + chunk.highest, chunk.offset[2] + 64.0f},
                          first,
                          static_cast<std::uint32_t>(pass.box_runs.size())});
  }
  pass.boxes_stale = false;
}

}  // namespace

void visible_items(CoverPass& pass, const Mat4& view_proj, Vec3 eye, const horizon::Horizon& horizon) {
  if (pass.boxes_stale || pass.boxes.size() != pass.chunks.size()) index_chunks(pass);
  pass.items.clear();
  const std::array<Vec4, 5> planes = view_planes(view_proj);
  for (const ChunkBox& box : pass.boxes) {
    const Vec3& lo = box.lo;
    const Vec3& hi = box.hi;
    if (!box_in_planes(planes, lo, hi)) continue;
    if (horizon::rect_beyond(horizon, lo[0], lo[2], hi)) continue;
    if (box.runs_first == box.runs_end) continue;
    // Distance to the box along one axis, 0 when the eye is within its extent. With the eye at z =
    // -10 and a chunk from -128 to -64, the z gap is 54 m.
    const float gap_x = ov_base::max_num(ov_base::max_num(lo[0] - eye[0], eye[0] - hi[0]), 0.0f);
    const float gap_z = ov_base::max_num(ov_base::max_num(lo[2] - eye[2], eye[2] - hi[2]), 0.0f);
    const float d = std::sqrt(gap_x * gap_x + gap_z * gap_z);
    const std::uint32_t bucket = distance_bucket(d);
    for (std::uint32_t r = box.runs_first; r < box.runs_end; ++r) {
      const Run& run = pass.box_runs[r];
      // Chunks may name a kind beyond the table; such a run is passed over before the lookup.
      if (run.kind >= pass.kinds.size()) continue;
      const CoverKind& kind = pass.kinds[run.kind];
      // Strictly greater: a kind that ends at 70 m makes no item for a chunk exactly 70 m away.
      if (!kind.loaded || !(kind.written.band0[3] > d)) continue;
      pass.items.push_back({box.key, bucket, run.first, run.kind, run.end});
    }
  }
  order_items(pass.items);
  pass.item_count = pass.items.size();
  pass.instance_count = 0;
  for (const DrawItem& item : pass.items) {
    // The difference is unsigned, so a run with its end before its start would wrap to a huge
    // count.
    if (item.end > item.first) pass.instance_count += item.end - item.first;
  }
}

std::array<Vec4, 8> pick_treaders(std::span<const Walker> walkers, Vec3 eye) {
  constexpr float kReach = 24.0f;
  // Eight slots ordered by distance, filled by insertion.
  std::array<std::pair<float, const Walker*>, 8> slots{};
  std::size_t used = 0;
  for (const Walker& w : walkers) {
    const float d = std::hypot(w.x - eye[0], w.z - eye[2]);
    // Written as a negation so that a NaN distance is dropped too.
    if (!(d <= kReach)) continue;
    if (used == slots.size() && !(d < slots.back().first)) continue;
    // Once the slots are full, this is the last one, and the farthest walker is overwritten. On
    // equal distances the earlier walker keeps its place.
    std::size_t at = std::min(used, slots.size() - 1);
    while (at > 0 && d < slots[at - 1].first) {
      slots[at] = slots[at - 1];
      --at;
    }
    slots[at] = {d, &w};
    used = std::min(used + 1, slots.size());
  }
  std::array<Vec4, 8> out{};
  for (std::size_t i = 0; i < used; ++i) {
    const auto [d, w] = slots[i];
    // Strength is full up to 14.4 m and reaches 0 at 24 m; at 20 m it is about 0.38. The radius
    // stays within 0.6 to 1.4 whatever the walker's size.
    out[i] = {w->x, w->z, ov_base::clamp(0.8f * w->size, 0.6f, 1.4f), 1.0f - smoothstep(14.4f, 24.0f, d)};
  }
  return out;
}

void draw(ov_gpu::RenderPass& pass, const CoverPass& cover, const ov_gpu::RenderPipeline& pipeline,
          const ov_gpu::BindGroup& wind_group) {
  if (cover.items.empty()) return;
  timing::set_pipeline(pass, pipeline);
  timing::set_bind_group(pass, 3, wind_group);
  bool any_set = false;  // the kind and chunk below are set in the pass
  std::uint16_t kind_set = 0;
  std::uint64_t chunk_set = 0;
  for (const DrawItem& item : cover.items) {
    if (item.kind >= cover.kinds.size() || !cover.kinds[item.kind].loaded) continue;
    const CoverKind& kind = cover.kinds[item.kind];
    // Kind 0 and chunk 0 are valid values, so the initial zeros cannot stand for "nothing bound
    // yet".
    const bool first = !any_set;
    any_set = true;
    if (first || kind_set != item.kind) {
      timing::set_bind_group(pass, 1, kind.group);
      if (kind.indices.valid()) pass.set_index_buffer(kind.indices, ov_gpu::IndexFormat::Uint32);
      kind_set = item.kind;
    }
    if (first || chunk_set != item.chunk) {
      const auto found = cover.chunks.find(item.chunk);
      // An item whose chunk was removed after `visible_items` stops the program here.
      if (found == cover.chunks.end()) ov_base::fatal("no entry found for key");
      timing::set_bind_group(pass, 2, found->second.group);
      pass.set_vertex_buffer(0, found->second.instances);
      chunk_set = item.chunk;
    }
    if (kind.indices.valid()) {
      // `item.first` and `item.end` select instances in the chunk's buffer; indices or vertices
      // come from the kind.
      timing::draw_indexed(pass, 0, kind.index_count, 0, item.first, item.end);
    } else {
      timing::draw(pass, 0, kind.vertices_per_variant, item.first, item.end);
    }
  }
}

}  // namespace ov_render::cover
