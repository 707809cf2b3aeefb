/*
 * Keeps the cliff chunks on the GPU and records their draws for the scene and for shadows.
 * `set_chunk` and `move_chunk` change the chunk map and, through `set_box`, a flat list of world
 * boxes sorted by key; the two must hold the same keys. `cull` reads only that list and yields
 * keys, which `draw` looks up in the map, so keys culled before a chunk was removed must not be
 * drawn afterwards. `draw_shadow` takes no key list and walks the map itself. Both leave bind
 * group 0, the view, to the caller.
 */
#include "ov_render/passes/ground/cliffs.hpp"

#include "ov_base/fatal.hpp"
#include "ov_render/passes/ground/internal/cliffs_text.hpp"
#include "ov_render/passes/ground/internal/scene_pipeline.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/core/view_planes.hpp"

#include <algorithm>
#include <array>

namespace ov_render::cliffs {

namespace {

// The fourth float pads the place to the 16 bytes of its uniform buffer.
std::array<float, 4> place_of(Vec3 at) { return {at[0], at[1], at[2], 0.0f}; }

std::pair<Vec3, Vec3> world_box(const CliffChunk& c) {
  return {Vec3{c.at[0] + c.box_min[0], c.at[1] + c.box_min[1], c.at[2] + c.box_min[2]},
          Vec3{c.at[0] + c.box_max[0], c.at[1] + c.box_max[1], c.at[2] + c.box_max[2]}};
}

}  // namespace

// The pipelines and the stone group stay unset here; until `build_pipelines` has run,
// `draw_shadow` records nothing.
CliffsPass build(const ov_gpu::Device& device, const ov_gpu::BindGroup& paint_group) {
  CliffsPass c;
  c.chunk_layout = device.create_bind_group_layout(
      {"cliff chunk",
       {{.binding = 0, .visibility = ov_gpu::ShaderStage::Vertex, .type = ov_gpu::BindingType::UniformBuffer}}});
  c.paint_group = paint_group;
  return c;
}

ov_gpu::VertexBufferLayout vertex_layout() {
  using V = ov_gpu::VertexFormat;
  // The offsets follow from the sizes: three floats end at 12, four signed bytes at 16 and four
  // unsigned bytes at 20, the stride.
  return {kVertexBytes, ov_gpu::VertexStepMode::Vertex, {{V::Float32x3, 0, 0}, {V::Snorm8x4, 12, 1}, {V::Unorm8x4, 16, 2}}};
}

void build_pipelines(CliffsPass& pass, const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout,
                     const ov_gpu::BindGroupLayout& shadow_view_layout, const ov_gpu::BindGroupLayout& paint_layout,
                     const ov_gpu::BindGroupLayout& stone_layout) {
  using C = ov_gpu::CompareFunction;
  // The position in this list is the group index that `draw` binds: view 0, chunk 1, paint 2,
  // stone 3. Reordering it means changing the draws too.
  const ov_gpu::PipelineLayout layout =
      device.create_pipeline_layout({"cliffs", {view_layout, pass.chunk_layout, paint_layout, stone_layout}});
  const ov_gpu::ShaderModule module =
      device.create_shader_module("cliffs.wgsl", compose_shader({internal::cliffs_text()}));
  using ov_render::internal::SceneDraw;
  const auto make = [&](SceneDraw draw) {
    return ov_render::internal::scene_pipeline(device, "cliffs", layout, module, vertex_layout(), draw);
  };
  pass.main = make(SceneDraw::ColourAndDepth);
  pass.depth = make(SceneDraw::DepthOnly);
  pass.equal = make(SceneDraw::ColourOnDepth);

  ov_gpu::RenderPipelineDescriptor s;
  s.label = "cliffs shadow";
  // The chunk layout stays at index 1 here as well, so one bind group per chunk serves both the
  // scene and the shadow draws.
  s.layout = device.create_pipeline_layout({"cliffs shadow", {shadow_view_layout, pass.chunk_layout}});
  s.module = module;
  s.buffers = {vertex_layout()};
  s.depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, true, C::Less, 0, 1.0f, 0.0f};
  // Without a fragment stage nothing can be discarded, so a caster's triangles go into the shadow
  // map whole.
  s.fragment = false;
  pass.shadow = device.create_render_pipeline(s);
}

void set_chunk(CliffsPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue, std::uint64_t key,
               const CliffMesh& mesh, Vec3 at) {
  // Counted before the mesh is looked at, so removals raise it too, even for a key that was
  // absent.
  pass.changes += 1;
  const std::uint64_t bytes = std::uint64_t{mesh.vertex_count} * kVertexBytes;
  // A span shorter than its vertex count promises is treated like an empty mesh: 3 vertices need
  // 60 bytes, and 59 remove the chunk. The box goes with the entry, otherwise `cull` would still
  // list the key.
  if (mesh.vertex_count == 0 || mesh.vertices.size() < bytes) {
    pass.chunks.erase(key);
    set_box(pass.boxes, key, nullptr);
    return;
  }
  // A replacement starts from a fresh entry, so `version` is back at 0 until the caller sets it.
  CliffChunk c;
  c.vertices = device.create_buffer(
      {"cliff chunk", bytes, ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst, false});
  timing::write_buffer(queue, c.vertices, 0, mesh.vertices.first(bytes));
  c.bytes = bytes;
  // The place has a buffer of its own so that a move rewrites 16 bytes and leaves the vertices and
  // the bind group as they are.
  c.place = device.create_buffer(
      {"cliff chunk place", 16, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst, false});
  const std::array<float, 4> place = place_of(at);
  timing::write_buffer(queue, c.place, 0, std::as_bytes(std::span(place)));
  c.group = device.create_bind_group({"cliff chunk", pass.chunk_layout, {{.binding = 0, .buffer = c.place}}});
  c.vertex_count = mesh.vertex_count;
  c.at = at;
  c.box_min = mesh.box_min;
  c.box_max = mesh.box_max;
  c.shadow = mesh.shadow;
  c.pass = mesh.pass;
  // The box is taken from `c` before the entry is moved into the map.
  set_box(pass.boxes, key, &c);
  pass.chunks.insert_or_assign(key, std::move(c));
}

void move_chunk(CliffsPass& pass, const ov_gpu::Queue& queue, std::uint64_t key, Vec3 at) {
  const auto found = pass.chunks.find(key);
  if (found == pass.chunks.end() || found->second.at == at) return;
  // The new place must be stored before `set_box`, which computes the world box from it. `changes`
  // is not raised by a move.
  found->second.at = at;
  set_box(pass.boxes, key, &found->second);
  const std::array<float, 4> place = place_of(at);
  timing::write_buffer(queue, found->second.place, 0, std::as_bytes(std::span(place)));
}

void set_box(std::vector<CullBox>& boxes, std::uint64_t key, const CliffChunk* chunk) {
  // The binary search relies on the list being sorted and gives the first box whose key is not
  // less. With keys 2 and 5, key 4 lands on 5 and is inserted before it, giving 2, 4, 5.
  const auto at = std::lower_bound(boxes.begin(), boxes.end(), key,
                                   [](const CullBox& b, std::uint64_t k) { return b.key < k; });
  // The end test has to come first, since the iterator may point past the last box.
  const bool present = at != boxes.end() && at->key == key;
  if (chunk == nullptr) {
    if (present) boxes.erase(at);
    return;
  }
  const auto [lo, hi] = world_box(*chunk);
  if (present) {
    *at = {key, lo, hi};
  } else {
    boxes.insert(at, {key, lo, hi});
  }
}

void cull(std::span<const CullBox> boxes, const Mat4& view_proj, std::vector<std::uint64_t>& keys,
          const horizon::Horizon* horizon) {
  keys.clear();
  const std::array<Vec4, 5> planes = view_planes(view_proj);
  for (const CullBox& b : boxes) {
    if (!box_in_planes(planes, b.lo, b.hi)) continue;
    // The horizon is asked only about boxes that passed the planes; a null horizon turns this test
    // off.
    if (horizon != nullptr && horizon::rect_beyond(*horizon, b.lo[0], b.lo[2], b.hi)) continue;
    keys.push_back(b.key);
  }
}

void draw(const CliffsPass& cliffs, ov_gpu::RenderPass& pass, const ov_gpu::RenderPipeline& pipeline,
          Selector selector, std::span<const std::uint64_t> keys) {
  if (keys.empty()) return;
  timing::set_pipeline(pass, pipeline);
  timing::set_bind_group(pass, 2, cliffs.paint_group);
  if (cliffs.stone_group) timing::set_bind_group(pass, 3, *cliffs.stone_group);
  for (const std::uint64_t key : keys) {
    const auto found = cliffs.chunks.find(key);
    // A listed key without a chunk means the list is stale, and that is fatal rather than skipped.
    if (found == cliffs.chunks.end()) ov_base::fatal("no entry found for key");
    const CliffChunk& chunk = found->second;
    // The selector's values are the pass bytes themselves: `Prepass` is 0 and so skips a chunk
    // whose byte is 1. `All` is 2 and is tested apart because it stands for no byte.
    if (selector != Selector::All && static_cast<std::uint8_t>(selector) != chunk.pass) continue;
    timing::set_bind_group(pass, 1, chunk.group);
    pass.set_vertex_buffer(0, chunk.vertices);
    timing::draw(pass, 0, chunk.vertex_count, 0, 1);
  }
}

void draw_shadow(const CliffsPass& cliffs, ov_gpu::RenderPass& pass, std::span<const Vec4> planes) {
  if (!cliffs.shadow) return;
  bool set = false;
  for (const auto& [key, chunk] : cliffs.chunks) {
    if (chunk.shadow == 0) continue;
    const auto [lo, hi] = world_box(chunk);
    if (!box_in_planes(planes, lo, hi)) continue;
    // The pipeline is set at the first caster that passes both tests, so a cascade without casters
    // records no commands.
    if (!set) timing::set_pipeline(pass, *cliffs.shadow);
    set = true;
    timing::set_bind_group(pass, 1, chunk.group);
    pass.set_vertex_buffer(0, chunk.vertices);
    timing::draw(pass, 0, chunk.vertex_count, 0, 1);
  }
}

}  // namespace ov_render::cliffs
