/*
 * Packs ground vertices, uploads chunks, culls them and records their draws. `build` makes the
 * layouts, pipelines, placeholder pictures and the one index list that chunks share;
 * `upload_chunk` then fills the `chunks` map, `visible_chunks` picks keys from it for a camera,
 * and the draw functions look those keys up again, so the map must not lose a picked key in
 * between. The draw functions set groups 1 to 3 as they need them and leave group 0 to the caller.
 * Shadow draws cull the map themselves against the planes they are given.
 */
#include "ov_render/passes/ground/terrain.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/passes/ground/internal/scene_pipeline.hpp"
#include "ov_render/passes/ground/internal/terrain_text.hpp"
#include "ov_render/core/pictures.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/timing.hpp"

#include <algorithm>
#include <atomic>

#include <cmath>
#include <cstring>

namespace ov_render::terrain {
namespace {

// clamp(v, 0, 1), NaN 0.
float unit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// round(clamp(v, 0, 1) × scale), halves up: NaN and negatives 0, above 1 the largest code. The product is
// never negative, so it rounds as its truncation plus one where the (exact) fraction reaches a half; written
// without branches, as the fractions follow no pattern a branch predictor could learn.
std::int32_t unorm(float v, float scale) {
  // With v 0.5 and scale 255 this is 127.5: the whole part is 127, the fraction reaches a half,
  // and the code is 128.
  const float p = unit(v) * scale;
  const auto whole = static_cast<std::int32_t>(p);
  return whole + static_cast<std::int32_t>(p - static_cast<float>(whole) >= 0.5f);
}

}  // namespace

// Writes byte 7 and bytes 12 to 35 only. The caller has to fill the rest of the vertex, which
// `vertex_layout` reads as well. The scales and offsets here are undone in the shader, so a change
// to one needs the same change in the other.
void pack_vertex(const VertexAttributes& f, PackedVertex& vertex) {
  // snorm8 of the canopy: round(max(v, -1) × 127), 127 above 1.
  const float canopy = f[20] > 1.0f ? 1.0f : ov_base::max_num(f[20], -1.0f);
  vertex[7] = static_cast<std::uint8_t>(static_cast<std::int8_t>(ov_base::round_half_away(canopy * 127.0f)));
  // The first three values may reach 8 before they clip, and get 16 bits to keep fine steps over
  // that range.
  const std::array<float, 4> wide{f[14] / 8.0f, f[15] / 8.0f, f[16] / 8.0f, f[17]};  // tint, sown
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const std::int32_t code = unorm(wide[i], 65535.0f);
    // Low byte first. A tint of 2 is 0.25 × 65535 = 16383.75, rounded to 16384, and is stored as
    // 0x00, 0x40.
    vertex[12 + 2 * i] = static_cast<std::uint8_t>(code & 0xFF);
    vertex[13 + 2 * i] = static_cast<std::uint8_t>(code >> 8);
  }
  // Signed values are moved into 0 to 1 first: `f[4]` covers -2 to 2 and `f[5]` and `f[6]` cover
  // -1 to 1. A zero in `f[4]` gives 127.5 and so code 128, which reads back as about 0.008, not
  // exactly 0.
  const std::array<float, 16> bytes{f[18], f[19], f[12], f[13],                            // attrs
                                    f[0], f[1], f[2], f[3] / 2.0f,                         // floor
                                    (f[4] + 2.0f) / 4.0f, (f[5] + 1.0f) / 2.0f,            // cobble
                                    (f[6] + 1.0f) / 2.0f, f[7] / 5.0f,
                                    f[8], f[9], f[10], f[11]};                             // mats
  for (std::size_t i = 0; i < bytes.size(); ++i) vertex[20 + i] = static_cast<std::uint8_t>(unorm(bytes[i], 255.0f));
}

// The list is built on the first call and kept for the rest of the program, so the returned span
// stays valid.
std::span<const std::uint16_t, kGridIndexCount> grid_indices() {
  static const std::array<std::uint16_t, kGridIndexCount> list = [] {
    std::array<std::uint16_t, kGridIndexCount> out{};
    std::size_t at = 0;
    for (std::uint16_t qr = 0; qr < 64; ++qr) {
      for (std::uint16_t qc = 0; qc < 64; ++qc) {
        // A row of 64 quads has 65 vertices. The last quad starts at 65 × 63 + 63 = 4158 and its
        // far corner is 4224, the last of the 65 × 65 vertices, well within 16 bits.
        const auto v = static_cast<std::uint16_t>(65 * qr + qc);
        // Quad 0 becomes the triangles 0, 65, 1 and 1, 65, 66, which share the edge from 1 to 65
        // and wind the same way.
        for (const int step : {0, 65, 1, 1, 65, 66}) out[at++] = static_cast<std::uint16_t>(v + step);
      }
    }
    return out;
  }();
  return list;
}

}  // namespace ov_render::terrain


namespace ov_render::terrain {

namespace {

using ov_gpu::BindingType;
using ov_gpu::ShaderStage;

// The binding numbers and view dimensions here have to agree with `ground_bind_group` and with the
// shader's declarations; binding 3 is the one array.
ov_gpu::BindGroupLayout ground_layout(const ov_gpu::Device& device) {
  const auto texture = [](std::uint32_t binding, ov_gpu::TextureViewDimension dimension) {
    return ov_gpu::BindGroupLayoutEntry{.binding = binding,
                                        .visibility = ShaderStage::Fragment,
                                        .type = BindingType::SampledTexture,
                                        .view_dimension = dimension};
  };
  using D = ov_gpu::TextureViewDimension;
  return device.create_bind_group_layout(
      {"ground pictures",
       {texture(0, D::D2), texture(1, D::D2),
        {.binding = 2, .visibility = ShaderStage::Fragment, .type = BindingType::Sampler},
        texture(3, D::D2Array), texture(4, D::D2),
        {.binding = 5, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer}}});
}

ov_gpu::Texture placeholder(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const PictureLevels& picture) {
  ov_gpu::Texture texture = picture_texture(device, "ground picture", picture);
  write_texture_levels(queue, texture, 0, picture);
  return texture;
}

// The terrain vertex: nine attributes over 40 bytes.
ov_gpu::VertexBufferLayout vertex_layout() {
  using V = ov_gpu::VertexFormat;
  // These offsets are the other half of `pack_vertex`: byte 7 is the fourth component of attribute
  // 1, the 16-bit values start at 12, and the bytes it writes from 20 fill attributes 4 to 7.
  return {kVertexBytes,
          ov_gpu::VertexStepMode::Vertex,
          {{V::Float32, 0, 0},
           {V::Snorm8x4, 4, 1},
           {V::Unorm8x4, 8, 2},
           {V::Unorm16x4, 12, 3},
           {V::Unorm8x4, 20, 4},
           {V::Unorm8x4, 24, 5},
           {V::Unorm8x4, 28, 6},
           {V::Unorm8x4, 32, 7},
           {V::Unorm8x4, 36, 8}}};
}

// Expects the shared index list to be bound on entry and leaves it bound on exit, so chunks with
// and without their own indices can follow in any order.
void index_list(ov_gpu::RenderPass& pass, const TerrainChunk& chunk, const TerrainPass& terrain) {
  if (chunk.indices.valid()) {
    pass.set_index_buffer(chunk.indices, ov_gpu::IndexFormat::Uint16);
    timing::draw_indexed(pass, 0, chunk.index_count, 0, 0, 1);
    // Without this the next chunk that has no indices of its own would draw with this chunk's.
    pass.set_index_buffer(terrain.shared_indices, ov_gpu::IndexFormat::Uint16);
  } else {
    timing::draw_indexed(pass, 0, static_cast<std::uint32_t>(kGridIndexCount), 0, 0, 1);
  }
}

// A key that is not in the map ends the program instead of skipping the chunk, so callers must
// pass only keys still loaded.
const TerrainChunk& chunk_of(const TerrainPass& terrain, std::uint64_t key) {
  const auto found = terrain.chunks.find(key);
  if (found == terrain.chunks.end()) ov_base::fatal("no entry found for key");
  return found->second;
}

}  // namespace

// The views are taken from the textures held in `p` at the time of the call. Replacing a texture
// later changes nothing on screen until a new group is built and stored.
ov_gpu::BindGroup ground_bind_group(const ov_gpu::Device& device, const GroundPictures& p) {
  return device.create_bind_group(
      {"ground pictures",
       p.layout,
       {{.binding = 0, .view = p.cobble_color.create_view()},
        {.binding = 1, .view = p.cobble_relief.create_view()},
        {.binding = 2, .sampler = p.sampler},
        {.binding = 3, .view = p.layers.create_view({.dimension = ov_gpu::TextureViewDimension::D2Array})},
        {.binding = 4, .view = p.snow.create_view()},
        {.binding = 5, .buffer = p.ground}}});
}

// The group is built last, once the layout, sampler, uniform buffer and all four textures exist.
// Until pictures are loaded, one-texel textures stand in for them, so the ground can be drawn from
// the start.
GroundPictures ground_pictures(const ov_gpu::Device& device, const ov_gpu::Queue& queue, GroundDetail detail) {
  GroundPictures p;
  p.layout = ground_layout(device);
  p.sampler = picture_sampler(device, "ground pictures", picture_anisotropy(detail));
  p.ground = device.create_buffer(
      {"ground", 16, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst, false});
  const std::array<std::byte, 16> zero{};
  timing::write_buffer(queue, p.ground, 0, zero);
  // This texel only gives the array its size and format; the loop below writes the colours.
  p.layers = picture_texture(device, "ground picture", one_texel(0, 0, 0, 0, true), 14);
  for (std::uint32_t layer = 0; layer < ov_world::ground_files::kLayerPlaceholders.size(); ++layer) {
    const auto& c = ov_world::ground_files::kLayerPlaceholders[layer];
    write_texture_levels(queue, p.layers, layer, one_texel(c[0], c[1], c[2], c[3], true));
  }
  p.cobble_color = placeholder(device, queue, one_texel(128, 126, 107, 255, true));
  p.cobble_relief = placeholder(device, queue, one_texel(128, 153, 150, 255, false));
  p.snow = placeholder(device, queue, one_texel(196, 237, 255, 128, false));
  p.group = ground_bind_group(device, p);
  return p;
}

// A CPU device runs the fragment shader in software, so it gets the form without relief marches.
GroundDetail ground_detail_for(ov_gpu::DeviceType type) {
  return type == ov_gpu::DeviceType::Cpu ? GroundDetail::Flat : GroundDetail::Full;
}

// An anisotropy of 1 is plain filtering, with no extra samples along the slope.
std::uint16_t picture_anisotropy(GroundDetail detail, std::uint16_t full) {
  return detail == GroundDetail::Flat ? std::uint16_t{1} : full;
}

TerrainPass build(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const ov_gpu::BindGroupLayout& view_layout,
                  const ov_gpu::BindGroupLayout& shadow_view_layout, const ov_gpu::BindGroupLayout& cliff_paint_layout,
                  GroundDetail detail) {
  // The counter is shared by all passes in the process, so each build gets its own number,
  // starting at 1. Relaxed order is enough, since nothing else is published through it.
  static std::atomic<std::uint64_t> made{0};
  TerrainPass t;
  t.made = made.fetch_add(1, std::memory_order_relaxed) + 1;
  t.pictures = ground_pictures(device, queue, detail);
  t.chunk_layout = device.create_bind_group_layout(
      {"terrain chunk", {{.binding = 0, .visibility = ShaderStage::Vertex, .type = BindingType::UniformBuffer}}});
  const ov_gpu::PipelineLayout ground =
      device.create_pipeline_layout({"terrain ground", {view_layout, t.chunk_layout, t.pictures.layout, cliff_paint_layout}});
  std::vector<std::string_view> pieces = internal::terrain_pieces();
  // Placed first because a define only affects the text that comes after it.
  if (detail == GroundDetail::Flat) pieces.insert(pieces.begin(), internal::kFlatReliefDefine);
  const ov_gpu::ShaderModule module = device.create_shader_module("terrain.wgsl", compose_shader(pieces));
  using ov_render::internal::SceneDraw;
  // The three camera pipelines share one module, layout and vertex format, so they differ only in
  // what `scene_pipeline` sets for the draw.
  const auto make = [&](SceneDraw draw) {
    return ov_render::internal::scene_pipeline(device, "terrain", ground, module, vertex_layout(), draw);
  };
  t.colour_with_depth = make(SceneDraw::ColourAndDepth);
  t.depth_only = make(SceneDraw::DepthOnly);
  t.colour_on_prepass = make(SceneDraw::ColourOnDepth);
  using C = ov_gpu::CompareFunction;

  // Uses the same `chunk_layout` at slot 1 as the ground layout does, which lets a chunk's single
  // bind group serve both the camera and the shadow draws.
  const ov_gpu::PipelineLayout shadow_layout =
      device.create_pipeline_layout({"terrain shadow", {shadow_view_layout, t.chunk_layout}});
  const ov_gpu::ShaderModule shadow_module =
      device.create_shader_module("terrain.wgsl", compose_shader({internal::terrain_shadow_text()}));
  ov_gpu::RenderPipelineDescriptor s;
  s.label = "terrain ground shadow";
  s.layout = shadow_layout;
  s.module = shadow_module;
  s.buffers = {vertex_layout()};
  // The smaller depth wins in the shadow map, and the slope bias of 1 pushes tilted ground back a
  // little so that it doesn't shade itself.
  s.depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, true, C::Less, 0, 1.0f, 0.0f};
  s.fragment = false;
  t.shadow = device.create_render_pipeline(s);

  const auto indices = grid_indices();
  t.shared_indices = device.create_buffer(
      {"terrain indices", indices.size_bytes(), ov_gpu::BufferUsage::Index | ov_gpu::BufferUsage::CopyDst, false});
  timing::write_buffer(queue, t.shared_indices, 0, std::as_bytes(indices));
  return t;
}

// Needs a built `pass`, whose chunk and picture layouts it reuses so that the existing bind groups
// fit the new pipeline. It doesn't know which detail the pass was built with: for flat relief the
// caller has to include that define in `defines`.
ov_gpu::RenderPipeline variant_pipeline(const ov_gpu::Device& device, const TerrainPass& pass,
                                        const ov_gpu::BindGroupLayout& view_layout,
                                        const ov_gpu::BindGroupLayout& cliff_paint_layout, std::string_view defines) {
  const ov_gpu::PipelineLayout layout = device.create_pipeline_layout(
      {"terrain ground", {view_layout, pass.chunk_layout, pass.pictures.layout, cliff_paint_layout}});
  std::vector<std::string_view> pieces = internal::terrain_pieces();
  pieces.insert(pieces.begin(), defines);
  const ov_gpu::ShaderModule module = device.create_shader_module("terrain.wgsl", compose_shader(pieces));
  return ov_render::internal::scene_pipeline(device, "terrain", layout, module, vertex_layout(),
                                             ov_render::internal::SceneDraw::ColourAndDepth);
}

// Uploading under a key already in use replaces the whole record. The new one has no solids
// buffer, so solids have to be attached again afterwards.
void upload_chunk(TerrainPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue, std::uint64_t key,
                  const ChunkMesh& mesh) {
  // The buffer has a fixed size and the shared index list reaches the last grid vertex, so a mesh
  // of any other size stops the program.
  if (mesh.vertices.size() != kChunkVertexBytes) {
    ov_base::fatal("terrain chunk of {} vertex bytes, not {}", mesh.vertices.size(), kChunkVertexBytes);
  }
  TerrainChunk c;
  c.vertices = device.create_buffer(
      {"terrain chunk", kChunkVertexBytes, ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst, false});
  timing::write_buffer(queue, c.vertices, 0, std::as_bytes(mesh.vertices));
  c.place = device.create_buffer(
      {"terrain chunk place", 16, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst, false});
  // The fourth float only fills the vec4 that the uniform block holds.
  const std::array<float, 4> place{mesh.offset[0], mesh.offset[1], mesh.offset[2], 0.0f};
  timing::write_buffer(queue, c.place, 0, std::as_bytes(std::span(place)));
  c.group = device.create_bind_group({"terrain chunk", pass.chunk_layout, {{.binding = 0, .buffer = c.place}}});
  // An empty list leaves `indices` invalid, which tells `index_list` to draw the full shared grid.
  if (!mesh.indices.empty()) {
    // Queue writes move whole 4-byte words: an odd count is padded with one index that is never drawn.
    const std::uint64_t bytes = (mesh.indices.size_bytes() + 3) & ~std::uint64_t{3};
    c.indices = device.create_buffer(
        {"terrain chunk indices", bytes, ov_gpu::BufferUsage::Index | ov_gpu::BufferUsage::CopyDst, false});
    std::vector<std::uint16_t> padded(mesh.indices.begin(), mesh.indices.end());
    // Seven indices take 14 bytes, rounded up to 16, so `padded` holds 8 entries while
    // `index_count` stays 7.
    padded.resize(bytes / 2, 0);
    timing::write_buffer(queue, c.indices, 0, std::as_bytes(std::span(padded)));
    c.index_count = static_cast<std::uint32_t>(mesh.indices.size());
  }
  c.offset = mesh.offset;
  c.height_min = mesh.height_min;
  c.height_max = mesh.height_max;
  c.block_heights = mesh.block_heights;
  pass.chunks.insert_or_assign(key, std::move(c));
  // Goes up on a replacement as well as on a new key, so an equal version means no upload came in
  // between.
  pass.version += 1;
}

// Tests one corner per plane, the one farthest along the plane's normal; if even that is behind,
// the whole box is. The answer leans toward keeping: a box beyond a corner of the volume can pass
// each plane. With no planes the result is true.
bool box_inside(const TerrainChunk& c, std::span<const Vec4> planes) {
  const float x0 = c.offset[0], y0 = c.offset[1] + c.height_min, z0 = c.offset[2];
  const float x1 = x0 + 64.0f, y1 = c.offset[1] + c.height_max, z1 = z0 + 64.0f;
  for (const Vec4& p : planes) {
    // For the plane (1, 0, 0, -100), a chunk at x 0 reaches 64 and gives -36, so it is dropped; a
    // chunk at x 64 reaches 128, gives 28 and stays.
    const float d = p[3] + p[0] * (p[0] >= 0.0f ? x1 : x0) + p[1] * (p[1] >= 0.0f ? y1 : y0) + p[2] * (p[2] >= 0.0f ? z1 : z0);
    if (d < 0.0f) return false;
  }
  return true;
}

// Replaces the content of `out` with the keys of chunks that may be seen, in rising order.
// `horizon` may be null; otherwise a chunk is left out when the test returns true for its
// footprint and top height.
void visible_chunks(const std::map<std::uint64_t, TerrainChunk>& chunks, const Mat4& m, std::vector<std::uint64_t>& out,
                    const HorizonTest* horizon) {
  out.clear();
  // Row k of the column-major matrix: (m[k], m[4 + k], m[8 + k], m[12 + k]).
  const auto row = [&m](int k) { return Vec4{m[k], m[4 + k], m[8 + k], m[12 + k]}; };
  const auto add = [](Vec4 a, Vec4 b, float s) { return Vec4{a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2], a[3] + s * b[3]}; };
  const Vec4 r3 = row(3);
  // A point is in view when x and y lie between -w and w, and each bound turns into a sum or
  // difference of matrix rows. The fifth plane is z ≤ w; z ≥ 0 is not tested, so no chunk is
  // dropped on that side. The planes needn't be normalised, because only the sign is used.
  const std::array<Vec4, 5> planes{add(r3, row(0), 1.0f), add(r3, row(0), -1.0f), add(r3, row(1), 1.0f),
                                   add(r3, row(1), -1.0f), add(r3, row(2), -1.0f)};
  for (const auto& [key, c] : chunks) {
    if (!box_inside(c, std::span<const Vec4>(planes))) continue;
    if (horizon != nullptr &&
        (*horizon)(c.offset[0], c.offset[2], c.offset[0] + 64.0f, c.offset[1] + c.height_max, c.offset[2] + 64.0f)) {
      continue;
    }
    out.push_back(key);
  }
  // The map walks its keys in order already: the sort is only the promise kept for any other order.
  if (!std::is_sorted(out.begin(), out.end())) std::sort(out.begin(), out.end());
}

// The caller must have set group 0 and chosen a pipeline on the "terrain ground" layout. Pictures,
// cliff paint and the shared index list are bound once, as they stay the same from chunk to chunk.
void draw_chunks(ov_gpu::RenderPass& pass, const TerrainPass& terrain, const ov_gpu::RenderPipeline& pipeline,
                 std::span<const std::uint64_t> keys, const ov_gpu::BindGroup& cliff_paint) {
  timing::set_pipeline(pass, pipeline);
  timing::set_bind_group(pass, 2, terrain.pictures.group);
  timing::set_bind_group(pass, 3, cliff_paint);
  pass.set_index_buffer(terrain.shared_indices, ov_gpu::IndexFormat::Uint16);
  for (const std::uint64_t key : keys) {
    const TerrainChunk& chunk = chunk_of(terrain, key);
    timing::set_bind_group(pass, 1, chunk.group);
    pass.set_vertex_buffer(0, chunk.vertices);
    index_list(pass, chunk, terrain);
  }
}

void draw_solids(ov_gpu::RenderPass& pass, const TerrainPass& terrain, const ov_gpu::RenderPipeline& pipeline,
                 std::span<const std::uint64_t> keys) {
  timing::set_pipeline(pass, pipeline);
  // The stone group is optional; without one, slot 2 stays as the caller left it.
  if (terrain.stone_group.impl()) timing::set_bind_group(pass, 2, terrain.stone_group);
  for (const std::uint64_t key : keys) {
    const TerrainChunk& chunk = chunk_of(terrain, key);
    // Many chunks may have no solids: a key without them is passed over, but an unknown key is
    // still fatal.
    if (!chunk.solids.valid()) continue;
    timing::set_bind_group(pass, 1, chunk.group);
    pass.set_vertex_buffer(0, chunk.solids);
    timing::draw(pass, 0, chunk.solids_count, 0, 1);
  }
}

// Walks the whole map instead of the camera's keys, because ground outside the view can still cast
// a shadow into it. Group 0 again comes from the caller.
void draw_shadow_chunks(ov_gpu::RenderPass& pass, const TerrainPass& terrain, std::span<const Vec4> planes) {
  timing::set_pipeline(pass, terrain.shadow);
  pass.set_index_buffer(terrain.shared_indices, ov_gpu::IndexFormat::Uint16);
  for (const auto& [key, chunk] : terrain.chunks) {
    if (!box_inside(chunk, planes)) continue;
    timing::set_bind_group(pass, 1, chunk.group);
    pass.set_vertex_buffer(0, chunk.vertices);
    index_list(pass, chunk, terrain);
  }
  if (!terrain.solids_shadow) return;
  timing::set_pipeline(pass, *terrain.solids_shadow);
  // A second walk, so that the pipeline changes once and not for each chunk.
  for (const auto& [key, chunk] : terrain.chunks) {
    if (!chunk.solids.valid() || !box_inside(chunk, planes)) continue;
    timing::set_bind_group(pass, 1, chunk.group);
    pass.set_vertex_buffer(0, chunk.solids);
    timing::draw(pass, 0, chunk.solids_count, 0, 1);
  }
}

}  // namespace ov_render::terrain
