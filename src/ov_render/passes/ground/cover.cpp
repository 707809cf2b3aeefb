/*
 * Prepares, culls, sorts and draws instanced ground cover. `build` comes first, since `make_kind`
 * and `make_chunk` create their bind groups from the layouts and sampler it leaves in the
 * `CoverPass`. Each frame `visible_items` turns the chunk map into a sorted list of draw items,
 * and `draw` replays that list with whichever pipeline and wind group it is given, so one list can
 * serve the depth, main and velocity pipelines. The quality factors reach the culling as well as
 * the GPU, because both take their distances from the block kept in `written`.
 */
#include "ov_render/passes/ground/cover.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/passes/ground/internal/cover_text.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/shader_snippets.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/core/view_planes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace ov_render::cover {

// Works on a copy, so the caller's unscaled block stays intact. All four `band0` values and the
// first two of `band1` are distances here; only `keep[0]` takes the density. With reach 0.5, a
// `band0[3]` of 60 becomes 30.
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
  // An empty optional equals no pair, so the first call goes through whatever the values are. A
  // NaN factor never equals itself and would rewrite the blocks on every call.
  if (pass.applied == knobs) return;
  pass.applied = knobs;
  for (CoverKind& kind : pass.kinds) {
    // A kind that is loaded later does not miss the change: `make_kind` scales its block by
    // `pass.applied`.
    if (!kind.loaded) continue;
    // Scaling starts from `base`, not from `written`, so changes do not compound: reach 0.5
    // followed by 1.0 gives the original distances back. `written` is set even without a `write`
    // callback, and the culling follows it at once.
    kind.written = scaled_kind(kind.base, reach, kind.wild ? wild_density : 1.0f);
    if (write) write(kind, kind.written);
  }
}

namespace {

float smoothstep(float e0, float e1, float x) {
  // `e0` and `e1` must differ, as their difference is the divisor. The clamp makes the curve flat
  // outside the two edges.
  const float t = ov_base::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

std::uint32_t distance_bucket(float d) {
  // One bucket is 1/16 of a unit: 10.03 gives 160.48, hence bucket 160. The product is a double
  // because a float cannot hold 4294967295 exactly, which the upper limit below needs.
  const double scaled = static_cast<double>(d) * 16.0;
  // Written as a negation so that NaN lands in bucket 0 along with negative values; converting
  // either, or a value too large, to an unsigned integer would be undefined.
  if (!(scaled >= 0.0)) return 0;
  if (scaled > 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(scaled);
}

// The drawing order of items: kind, bucket, chunk key, first, end. Written out field by field so that it
// inlines into the sort's loop (through `std::tie` it was a call of its own for every item).
inline bool item_before(const DrawItem& a, const DrawItem& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.bucket != b.bucket) return a.bucket < b.bucket;
  if (a.chunk != b.chunk) return a.chunk < b.chunk;
  if (a.first != b.first) return a.first < b.first;
  return a.end < b.end;
}

// The part of the drawing order the radix passes sort by.
inline std::uint64_t radix_key(const DrawItem& i) { return (std::uint64_t{i.kind} << 32) | i.bucket; }

// Sorts items into their drawing order (`item_before`). `differ` holds the bits in which the items' radix
// keys differ (the OR of the keys XOR their AND, gathered while the items were made). A stable radix sort
// on (kind, bucket), 8 bits a pass and only the bytes that differ, its counts for every pass taken in one
// walk over the items; then an insertion pass orders the few items of equal kind and bucket by chunk key,
// first and end (the walk meets the chunks in their order on the land, not by key).
void order_items(std::vector<DrawItem>& items, std::uint64_t differ) {
  if (items.size() < 2) return;
  // Keeps its storage from call to call, so a steady frame does not allocate. It must have the
  // same size as `items`, because the passes write into it by index and then swap the two.
  static thread_local std::vector<DrawItem> spare;
  spare.resize(items.size());
  constexpr unsigned kBytes = 6;  // kind (16 bits) and bucket (32 bits)
  std::array<std::array<std::uint32_t, 256>, kBytes> counts;
  std::array<unsigned, kBytes> passes{};
  unsigned used = 0;
  for (unsigned b = 0; b < kBytes; ++b) {
    // Bytes are taken from the lowest up, as a radix sort of this kind requires. If `differ` is
    // 0x2000001F0, bytes 0, 1 and 4 are non-zero and three passes run instead of six. Only the
    // tables of those bytes are cleared; the others stay uninitialised and are not read.
    if (((differ >> (8 * b)) & 0xff) == 0) continue;
    passes[used++] = b;
    counts[b].fill(0);
  }
  for (const DrawItem& i : items) {
    const std::uint64_t k = radix_key(i);
    // How often a byte value occurs does not depend on the order of the items, so these counts
    // still hold after earlier passes have moved them.
    for (unsigned p = 0; p < used; ++p) ++counts[passes[p]][(k >> (8 * passes[p])) & 0xff];
  }
  for (unsigned p = 0; p < used; ++p) {
    const unsigned shift = 8 * passes[p];
    std::array<std::uint32_t, 256>& start = counts[passes[p]];
    std::uint32_t sum = 0;
    // Turns counts into start positions: counts 3, 0, 2 become 0, 3, 3. The exchange stores the
    // running sum in the slot and yields the old count, which is then added to the sum.
    for (std::uint32_t& c : start) sum += std::exchange(c, sum);
    // Walking forward and advancing the slot after each write keeps items with equal bytes in
    // their previous order. Later passes rely on this, or they would undo the work of the earlier
    // ones.
    for (const DrawItem& i : items) spare[start[(radix_key(i) >> shift) & 0xff]++] = i;
    items.swap(spare);
  }
  // Cheap while few items share a kind and bucket, since an item already in place costs one
  // comparison. The cost grows with the square of the length of such a group when it is out of
  // order.
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (!item_before(items[i], items[i - 1])) continue;
    // A copy is needed, because the shifting below overwrites this item's place.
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

void set_chunk(CoverPass& pass, std::uint64_t key, CoverChunk chunk) {
  pass.chunks.insert_or_assign(key, std::move(chunk));
  // Replacing a chunk leaves the map's size unchanged, so the size comparison in `visible_items`
  // could not notice it without this flag.
  pass.boxes_stale = true;
}

void remove_chunk(CoverPass& pass, std::uint64_t key) {
  pass.chunks.erase(key);
  pass.boxes_stale = true;
}

namespace {

// The flat copy the per-frame walk reads: the map's nodes lie scattered, a vector does not. The boxes go in
// rows across the land (z, then x, then key), whatever their keys: neighbours pass and fail the view planes
// and the horizon together, so the walk's branches follow the land rather than the keys' order (keys that
// do not follow the grid cost the walk about a seventh more). The items are sorted in full afterwards, so
// the walk's order never shows in them.
void index_chunks(CoverPass& pass) {
  pass.boxes.clear();
  pass.box_runs.clear();
  for (const auto& [key, chunk] : pass.chunks) {
    // The runs are appended in the map's order while the boxes are sorted later. That is sound
    // because each box carries its own half-open range into `box_runs`.
    const auto first = static_cast<std::uint32_t>(pass.box_runs.size());
    pass.box_runs.insert(pass.box_runs.end(), chunk.runs.begin(), chunk.runs.end());
    // The footprint is 64 by 64 from the offset, and the heights are lifted by the offset's y.
    // Offset (64, 10, 128) with lowest -2 and highest 5 gives the corners (64, 8, 128) and (128,
    // 15, 192).
    pass.boxes.push_back({key,
                          {chunk.offset[0], chunk.offset[1] + chunk.lowest, chunk.offset[2]},
                          {chunk.offset[0] + 64.0f, chunk.offset[1] + chunk.highest, chunk.offset[2] + 64.0f},
                          first,
                          static_cast<std::uint32_t>(pass.box_runs.size())});
  }
  // The total order of floats, so that a NaN corner sorts too.
  std::sort(pass.boxes.begin(), pass.boxes.end(), [](const ChunkBox& a, const ChunkBox& b) {
    if (const auto z = ov_base::total_cmp(a.lo[2], b.lo[2]); z != 0) return z < 0;
    if (const auto x = ov_base::total_cmp(a.lo[0], b.lo[0]); x != 0) return x < 0;
    // Keys are unique in the map, so no two boxes tie and the order is the same on every rebuild.
    return a.key < b.key;
  });
  pass.boxes_stale = false;
}

}  // namespace

void visible_items(CoverPass& pass, const Mat4& view_proj, Vec3 eye, const horizon::Horizon& horizon) {
  if (pass.boxes_stale || pass.boxes.size() != pass.chunks.size()) index_chunks(pass);
  pass.items.clear();
  pass.instance_count = 0;
  // The start values are neutral for OR and AND. A bit ends up set in their XOR only if some items
  // have it and others do not. With no items the XOR is all ones, which does no harm as
  // `order_items` returns early.
  std::uint64_t keys_or = 0, keys_and = ~std::uint64_t{0};
  const std::array<Vec4, 5> planes = view_planes(view_proj);
  for (const ChunkBox& box : pass.boxes) {
    const Vec3& lo = box.lo;
    const Vec3& hi = box.hi;
    if (!box_in_planes(planes, lo, hi)) continue;
    if (horizon::rect_beyond(horizon, lo[0], lo[2], hi)) continue;
    if (box.runs_first == box.runs_end) continue;
    // The gap from the eye to the box along x, zero when the eye is within its span. For a box
    // from 64 to 128, an eye at 54 gives max(10, -74) = 10, and an eye at 100 gives max(-36, -28),
    // raised to 0. Height plays no part in the distance.
    const float gap_x = ov_base::max_num(ov_base::max_num(lo[0] - eye[0], eye[0] - hi[0]), 0.0f);
    const float gap_z = ov_base::max_num(ov_base::max_num(lo[2] - eye[2], eye[2] - hi[2]), 0.0f);
    const float d = std::sqrt(gap_x * gap_x + gap_z * gap_z);
    const std::uint32_t bucket = distance_bucket(d);
    for (std::uint32_t r = box.runs_first; r < box.runs_end; ++r) {
      const Run& run = pass.box_runs[r];
      // Runs name their kind by index, and this check keeps an index past the end of the list from
      // being read.
      if (run.kind >= pass.kinds.size()) continue;
      const CoverKind& kind = pass.kinds[run.kind];
      // `d` is measured to the nearest point of the chunk, so a run stays as long as part of the
      // chunk may lie within the fade-out end. With an end of 48, a distance of 47.9 is kept and
      // 48 is dropped; a NaN on either side drops the run.
      if (!kind.loaded || !(kind.written.band0[3] > d)) continue;
      const DrawItem& item = pass.items.emplace_back(DrawItem{box.key, bucket, run.first, run.kind, run.end});
      keys_or |= radix_key(item);
      keys_and &= radix_key(item);
      // The subtraction is unsigned and would wrap to a huge count if `end` lay below `first`.
      if (item.end > item.first) pass.instance_count += item.end - item.first;
    }
  }
  order_items(pass.items, keys_or ^ keys_and);
  pass.item_count = pass.items.size();
}

std::array<Vec4, 8> pick_treaders(std::span<const Walker> walkers, Vec3 eye) {
  constexpr float kReach = 24.0f;
  // Eight slots ordered by distance, filled by insertion.
  std::array<std::pair<float, const Walker*>, 8> slots{};
  std::size_t used = 0;
  for (const Walker& w : walkers) {
    const float d = std::hypot(w.x - eye[0], w.z - eye[2]);
    // The negated test also leaves out a walker whose distance is NaN, which would upset the
    // ordering of the slots.
    if (!(d <= kReach)) continue;
    // With all slots taken, a newcomer must be strictly nearer than the last one; on a tie the
    // earlier walker stays.
    if (used == slots.size() && !(d < slots.back().first)) continue;
    // The insertion starts at the first free slot, or at the last slot when all are taken, whose
    // occupant is the farthest and drops out.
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
    // Sizes 0.5, 1 and 2 give radii 0.6, 0.8 and 1.4. The strength is 1 up to 14.4, 0.5 at 19.2
    // and 0 at 24, so a walker crossing the reach limit appears or vanishes without a jump.
    out[i] = {w->x, w->z, ov_base::clamp(0.8f * w->size, 0.6f, 1.4f), 1.0f - smoothstep(14.4f, 24.0f, d)};
  }
  return out;
}

void draw(ov_gpu::RenderPass& pass, const CoverPass& cover, const ov_gpu::RenderPipeline& pipeline,
          const ov_gpu::BindGroup& wind_group) {
  if (cover.items.empty()) return;
  // Group 0 belongs to the view in the pipeline layouts and is not bound here, so the caller has
  // to bind it.
  timing::set_pipeline(pass, pipeline);
  timing::set_bind_group(pass, 3, wind_group);
  // A separate flag is needed because 0 is a valid kind index and a possible chunk key, so neither
  // can mean "nothing bound yet".
  bool any_set = false;  // the kind and chunk below are set in the pass
  std::uint16_t kind_set = 0;
  std::uint64_t chunk_set = 0;
  for (const DrawItem& item : cover.items) {
    // The items hold indices taken when the list was made, so they are checked again against the
    // kinds as they are now. A skipped item leaves the binding state untouched.
    if (item.kind >= cover.kinds.size() || !cover.kinds[item.kind].loaded) continue;
    const CoverKind& kind = cover.kinds[item.kind];
    const bool first = !any_set;
    any_set = true;
    if (first || kind_set != item.kind) {
      timing::set_bind_group(pass, 1, kind.group);
      if (kind.indices.valid()) pass.set_index_buffer(kind.indices, ov_gpu::IndexFormat::Uint32);
      kind_set = item.kind;
    }
    if (first || chunk_set != item.chunk) {
      const auto found = cover.chunks.find(item.chunk);
      // The items refer to chunks by key. After a chunk is removed, `visible_items` has to run
      // again before `draw`, or a leftover item ends here.
      if (found == cover.chunks.end()) ov_base::fatal("no entry found for key");
      timing::set_bind_group(pass, 2, found->second.group);
      pass.set_vertex_buffer(0, found->second.instances);
      chunk_set = item.chunk;
    }
    if (kind.indices.valid()) {
      timing::draw_indexed(pass, 0, kind.index_count, 0, item.first, item.end);
    } else {
      // Draws one variant's worth of vertices per instance. No vertex buffer holds the mesh: the
      // vertices are bound as storage in the kind's group, and slot 0 carries the instances.
      timing::draw(pass, 0, kind.vertices_per_variant, item.first, item.end);
    }
  }
}

Wind start_wind() {
  Wind w;
  w.dir_base = {1.0f, 0.0f, 0.3f, 0.0f};
  w.misc = {12.0f, 0.0f, 0.0f, 0.0f};
  return w;
}

ov_gpu::VertexBufferLayout instance_layout() {
  using V = ov_gpu::VertexFormat;
  // The offsets must match the memory layout of `Inst`: 12 bytes, then four fields of 4 bytes
  // each, 28 in all. Stepping per instance lets an item's `first` and `end` select records in the
  // chunk's buffer.
  return {sizeof(Inst),
          ov_gpu::VertexStepMode::Instance,
          {{V::Float32x3, 0, 0}, {V::Unorm16x2, 12, 1}, {V::Unorm8x4, 16, 2}, {V::Snorm16x2, 20, 3}, {V::Unorm8x4, 24, 4}}};
}

namespace {

ov_gpu::Buffer uniform_buffer(const ov_gpu::Device& device, std::string label, std::uint64_t bytes) {
  return device.create_buffer(
      {std::move(label), bytes, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst | ov_gpu::BufferUsage::CopySrc,
       false});
}

}  // namespace

CoverPass build(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const ov_gpu::BindGroupLayout& view_layout,
                ov_gpu::TextureFormat colour) {
  using ov_gpu::BindingType;
  using ov_gpu::ShaderStage;
  using C = ov_gpu::CompareFunction;
  CoverPass c;
  c.kind_layout = device.create_bind_group_layout(
      {"cover kind",
       {{.binding = 0, .visibility = ShaderStage::Vertex | ShaderStage::Fragment, .type = BindingType::UniformBuffer},
        {.binding = 1, .visibility = ShaderStage::Vertex, .type = BindingType::ReadOnlyStorageBuffer},
        {.binding = 2, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture},
        {.binding = 3, .visibility = ShaderStage::Fragment, .type = BindingType::Sampler}}});
  c.chunk_layout = device.create_bind_group_layout(
      {"cover chunk", {{.binding = 0, .visibility = ShaderStage::Vertex, .type = BindingType::UniformBuffer}}});
  c.wind_layout = device.create_bind_group_layout(
      {"cover wind", {{.binding = 0, .visibility = ShaderStage::Vertex, .type = BindingType::UniformBuffer}}});
  // The velocity pipeline takes this pair in group 3 where the other two take the single wind
  // buffer, so `draw` needs `wind_then_and_now` with `velocity` and `wind_group` with `depth` and
  // `main`.
  c.wind_pair_layout = device.create_bind_group_layout(
      {"cover wind, then and now",
       {{.binding = 0, .visibility = ShaderStage::Vertex, .type = BindingType::UniformBuffer},
        {.binding = 1, .visibility = ShaderStage::Vertex, .type = BindingType::UniformBuffer}}});
  c.sampler = device.create_sampler({.label = "cover textures",
                                     .mag_filter = ov_gpu::FilterMode::Linear,
                                     .min_filter = ov_gpu::FilterMode::Linear,
                                     .mipmap_filter = ov_gpu::FilterMode::Linear,
                                     .lod_min_clamp = 0.0f,
                                     .lod_max_clamp = 32.0f,
                                     .max_anisotropy = 4});
  c.wind = uniform_buffer(device, "cover wind", sizeof(Wind));
  c.wind_before = uniform_buffer(device, "cover wind before", sizeof(Wind));
  write_wind(queue, c, start_wind(), start_wind());
  c.wind_group = device.create_bind_group({"cover wind", c.wind_layout, {{.binding = 0, .buffer = c.wind}}});
  c.wind_then_and_now = device.create_bind_group(
      {"cover wind, then and now", c.wind_pair_layout, {{.binding = 0, .buffer = c.wind}, {.binding = 1, .buffer = c.wind_before}}});

  const ov_gpu::ShaderModule module = device.create_shader_module(
      "cover.wgsl", compose_shader({pcg_hash_snippet(), ft_hash_snippet(), wind_snippet(), internal::cover_text()}));
  // The position in this list is the group number that `draw` binds: view 0, kind 1, chunk 2, wind
  // 3. Reordering it means changing `draw` too.
  const ov_gpu::PipelineLayout layout =
      device.create_pipeline_layout({"cover", {view_layout, c.kind_layout, c.chunk_layout, c.wind_layout}});
  const ov_gpu::PipelineLayout velocity_layout =
      device.create_pipeline_layout({"cover velocity", {view_layout, c.kind_layout, c.chunk_layout, c.wind_pair_layout}});
  const auto make = [&](const char* label, const ov_gpu::PipelineLayout& l, const char* entry, ov_gpu::TextureFormat target,
                        bool colour_written, bool depth_write, C compare) {
    ov_gpu::RenderPipelineDescriptor d;
    d.label = label;
    d.layout = l;
    d.module = module;
    d.entry = entry;
    d.buffers = {instance_layout()};
    d.cull_mode = ov_gpu::CullMode::None;
    d.depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, depth_write, compare};
    // The depth pipeline still declares a colour target, masked off, since a pipeline's targets
    // have to match the attachments of the pass it is used in.
    d.targets = {{.format = target, .write_mask = colour_written ? ov_gpu::ColorWrites::All : ov_gpu::ColorWrites::None}};
    return device.create_render_pipeline(d);
  };
  // The greatest depth value wins here. The other two pipelines test for equality and write no
  // depth, so they show only the surfaces already laid down, and this one must be drawn first with
  // the same items.
  c.depth = make("cover", layout, "fs_depth", colour, false, true, C::GreaterEqual);
  c.main = make("cover", layout, "fs_main", colour, true, false, C::Equal);
  c.velocity = make("cover velocity", velocity_layout, "fs_velocity", ov_gpu::TextureFormat::Rgba16Float, true, false, C::Equal);
  return c;
}

void write_kind(const ov_gpu::Queue& queue, CoverKind& kind, const Kind& block) {
  kind.written = block;
  timing::write_buffer(queue, kind.block, 0, std::as_bytes(std::span(&block, 1)));
}

CoverKind make_kind(const CoverPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue, const Kind& base,
                    bool wild, const KindMesh& mesh, const PictureLevels& picture) {
  CoverKind k;
  k.loaded = true;
  k.wild = wild;
  k.base = base;
  k.vertices_per_variant = mesh.vertices_per_variant;
  k.block = uniform_buffer(device, "cover kind", sizeof(Kind));
  // Applies the current quality at once, because `apply_quality` does nothing until its factors
  // change again.
  const Kind block = pass.applied ? scaled_kind(base, pass.applied->first, wild ? pass.applied->second : 1.0f) : base;
  write_kind(queue, k, block);
  // A storage binding may not be empty: a kind without vertices holds one zeroed vertex.
  const std::uint64_t vertex_bytes = std::max<std::uint64_t>(mesh.vertices.size_bytes(), sizeof(Vert));
  k.vertices = device.create_buffer({"cover kind vertices", vertex_bytes,
                                     ov_gpu::BufferUsage::Storage | ov_gpu::BufferUsage::CopyDst | ov_gpu::BufferUsage::CopySrc,
                                     false});
  if (mesh.vertices.empty()) {
    const Vert zero{};
    timing::write_buffer(queue, k.vertices, 0, std::as_bytes(std::span(&zero, 1)));
  } else {
    timing::write_buffer(queue, k.vertices, 0, std::as_bytes(mesh.vertices));
  }
  // Without indices the buffer stays default-made, and `draw` takes the non-indexed path by
  // testing its validity.
  if (!mesh.indices.empty()) {
    k.indices = device.create_buffer(
        {"cover kind indices", mesh.indices.size_bytes(), ov_gpu::BufferUsage::Index | ov_gpu::BufferUsage::CopyDst, false});
    timing::write_buffer(queue, k.indices, 0, std::as_bytes(mesh.indices));
    k.index_count = static_cast<std::uint32_t>(mesh.indices.size());
  }
  const ov_gpu::Texture texture = picture_texture(device, "cover colour", picture);
  write_texture_levels(queue, texture, 0, picture);
  // The group refers to the block's buffer, so later calls to `write_kind` change what the shader
  // reads without a new group.
  k.group = device.create_bind_group({"cover kind",
                                      pass.kind_layout,
                                      {{.binding = 0, .buffer = k.block},
                                       {.binding = 1, .buffer = k.vertices},
                                       {.binding = 2, .view = texture.create_view()},
                                       {.binding = 3, .sampler = pass.sampler}}});
  return k;
}

CoverChunk make_chunk(const CoverPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue, Vec3 offset,
                      std::span<const Inst> instances, std::vector<Run> runs, float lowest, float highest) {
  CoverChunk c;
  c.offset = offset;
  c.lowest = lowest;
  c.highest = highest;
  c.runs = std::move(runs);
  // An empty chunk still gets a buffer of one record, so there is something to bind; the write
  // below is skipped for it.
  const std::uint64_t bytes = std::max<std::uint64_t>(instances.size_bytes(), sizeof(Inst));
  c.instances = device.create_buffer({"cover chunk instances", bytes,
                                      ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst | ov_gpu::BufferUsage::CopySrc,
                                      false});
  if (!instances.empty()) timing::write_buffer(queue, c.instances, 0, std::as_bytes(instances));
  c.place = uniform_buffer(device, "cover chunk place", 16);
  // The fourth float only fills the block up to its 16 bytes.
  const std::array<float, 4> place{offset[0], offset[1], offset[2], 0.0f};
  timing::write_buffer(queue, c.place, 0, std::as_bytes(std::span(place)));
  c.group = device.create_bind_group({"cover chunk", pass.chunk_layout, {{.binding = 0, .buffer = c.place}}});
  return c;
}

// Both blocks are written whole, including the range that `write_treaders` fills. In a frame that
// uses both, `write_treaders` has to come second unless the given winds already carry the
// treaders.
void write_wind(const ov_gpu::Queue& queue, const CoverPass& pass, const Wind& now, const Wind& before) {
  timing::write_buffer(queue, pass.wind, 0, std::as_bytes(std::span(&now, 1)));
  timing::write_buffer(queue, pass.wind_before, 0, std::as_bytes(std::span(&before, 1)));
}

void write_treaders(const ov_gpu::Queue& queue, CoverPass& pass, const std::array<Vec4, 8>& now) {
  // Must happen before the new slots are stored, or both blocks would hold the same ones. Call
  // this once a frame: a second call with the same slots would make the previous positions equal
  // the current ones.
  pass.treaders_before = pass.treaders;
  pass.treaders = now;
  timing::write_buffer(queue, pass.wind, kTreadersOffset, std::as_bytes(std::span(pass.treaders)));
  timing::write_buffer(queue, pass.wind_before, kTreadersOffset, std::as_bytes(std::span(pass.treaders_before)));
}

}  // namespace ov_render::cover
