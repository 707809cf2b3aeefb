/*
 * Draws the water chunks over the scene colour and plans the mirrored view that the water can
 * sample. `water_pass` builds the pipelines and fixed resources once; later calls move chunks or
 * replace the waves and the reflection map. Each frame `record_water` culls the chunks, renews
 * group 3 if a bound resource changed, writes the block, copies the scene and then draws surfaces
 * before spray. `plan_mirror` reads the same chunk map, choosing one level to reflect about and
 * cropping the view to the water on screen.
 */
#include "ov_render/passes/water/water_pass.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_base/mat4.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/shader_snippets.hpp"
#include "ov_render/core/view_planes.hpp"
#include "ov_render/passes/water/internal/water_text.hpp"
#include "ov_render/passes/water/mirror.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <compare>
#include <cstring>
#include <limits>

namespace ov_render::water {

namespace {

using ov_gpu::BindingType;
using ov_gpu::ShaderStage;
using ov_gpu::VertexFormat;

constexpr std::uint64_t kWindBytes = 240;  // `Wind`: 15 vec4

// Starts without data from the CPU; CopyDst allows the later queue writes.
ov_gpu::Buffer uniform(const ov_gpu::Device& device, std::string label, std::uint64_t size) {
  return device.create_buffer({std::move(label), size, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
}

// Uploads through a buffer mapped at creation, rounding the size up to whole words. The minimum of
// 4 bytes means that even an empty list gets a buffer with a size.
template <class T>
ov_gpu::Buffer filled(const ov_gpu::Device& device, std::string label, ov_gpu::BufferUsage usage,
                      std::span<const T> records) {
  const std::uint64_t size = std::max<std::uint64_t>((records.size_bytes() + 3) / 4 * 4, 4);
  ov_gpu::Buffer buffer = device.create_buffer({std::move(label), size, usage, true});
  std::memcpy(buffer.mapped_range(0, size).data(), records.data(), records.size_bytes());
  buffer.unmap();
  return buffer;
}

// A texel is four 32-bit floats, 16 bytes. The format is not filterable by default, which is why
// binding 4 is declared UnfilterableFloat.
ov_gpu::Texture reflection_texture(const ov_gpu::Device& device, std::uint32_t side) {
  return device.create_texture({"water reflection map",
                                {side, side, 1},
                                1,
                                1,
                                ov_gpu::TextureFormat::Rgba32Float,
                                ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::CopyDst});
}

Vec4 v4(const Vec3& v, float w) { return {v[0], v[1], v[2], w}; }

}  // namespace

// Cuts the unit square into 4 by 4 squares of two triangles each, 16 * 6 = 96 vertices without an
// index list. `record_water` draws `kCellVertices` of them per quad, so that constant must agree
// with these loops.
std::vector<std::array<float, 2>> fine_cell_mesh() {
  std::vector<std::array<float, 2>> v;
  v.reserve(kCellVertices);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const float y0 = 0.25f * static_cast<float>(i);
      const float y1 = y0 + 0.25f;
      const float x0 = 0.25f * static_cast<float>(j);
      const float x1 = x0 + 0.25f;
      v.insert(v.end(), {{x0, y0}, {x0, y1}, {x1, y1}, {x0, y0}, {x1, y1}, {x1, y0}});
    }
  }
  return v;
}

std::string water_shader_text() {
  return compose_shader({pcg_hash_snippet(), wind_snippet(), internal::waves_text(), internal::water_body_text()});
}

// Builds what does not depend on the frame's targets. Group 3 is left empty here, because it binds
// views that arrive with each frame; `record_water` makes it.
WaterPass water_pass(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout,
                     const ov_gpu::BindGroupLayout& sky_layout) {
  WaterPass p;
  p.state = water_state(device);
  const ShaderStage both = ShaderStage::Vertex | ShaderStage::Fragment;
  const ShaderStage frag = ShaderStage::Fragment;
  using ov_gpu::TextureSampleType;
  // The numbers and types must agree with the shader text and with the group made in
  // `record_water`. Depth and 32-bit float textures cannot be read through a filtering sampler,
  // hence the UnfilterableFloat entries and the separate NonFiltering sampler at 11.
  p.layout = device.create_bind_group_layout(
      {"water",
       {{.binding = 0, .visibility = both, .type = BindingType::UniformBuffer},
        {.binding = 1, .visibility = frag, .type = BindingType::SampledTexture, .sample_type = TextureSampleType::Float},
        {.binding = 2, .visibility = frag, .type = BindingType::SampledTexture,
         .sample_type = TextureSampleType::UnfilterableFloat},
        {.binding = 3, .visibility = frag, .type = BindingType::Sampler},
        {.binding = 4, .visibility = frag, .type = BindingType::SampledTexture,
         .sample_type = TextureSampleType::UnfilterableFloat},
        {.binding = 5, .visibility = both, .type = BindingType::UniformBuffer},
        {.binding = 6, .visibility = frag, .type = BindingType::UniformBuffer},
        {.binding = 7, .visibility = frag, .type = BindingType::SampledTexture, .sample_type = TextureSampleType::Float},
        {.binding = 8, .visibility = frag, .type = BindingType::SampledTexture, .sample_type = TextureSampleType::Float},
        {.binding = 9, .visibility = frag, .type = BindingType::SampledTexture,
         .sample_type = TextureSampleType::UnfilterableFloat},
        {.binding = 10, .visibility = both, .type = BindingType::UniformBuffer},
        {.binding = 11, .visibility = frag, .type = BindingType::Sampler,
         .sampler_type = ov_gpu::SamplerBindingType::NonFiltering}}});
  // The order fixes the group numbers: 0 view, 1 chunk, 2 sky, 3 this pass. `record_water` sets
  // them by those numbers.
  const ov_gpu::PipelineLayout layout =
      device.create_pipeline_layout({"water", {view_layout, p.state.chunk_layout, sky_layout, p.layout}});
  const ov_gpu::ShaderModule module = device.create_shader_module("water.wgsl", water_shader_text());

  // Mixes by the shader's alpha: an alpha of 0.25 keeps three quarters of the scene's colour.
  const ov_gpu::BlendComponent colour{ov_gpu::BlendFactor::SrcAlpha, ov_gpu::BlendFactor::OneMinusSrcAlpha,
                                      ov_gpu::BlendOperation::Add};
  // Alpha accumulates as coverage instead: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
  const ov_gpu::BlendComponent alpha{ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::OneMinusSrcAlpha,
                                     ov_gpu::BlendOperation::Add};
  // The three pipelines differ only in vertex entry and buffers, so groups stay bound across
  // pipeline switches. Depth is tested but not written, as the pass attaches it read-only while
  // the shader samples it. A fragment passes when its depth is greater or equal, so larger means
  // nearer. The second target, velocity, has no blend state and is overwritten. Without culling,
  // the surface shows from both sides.
  const auto pipeline = [&](std::string entry, std::vector<ov_gpu::VertexBufferLayout> buffers) {
    return device.create_render_pipeline(
        {.label = "water",
         .layout = layout,
         .module = module,
         .entry = std::move(entry),
         .buffers = std::move(buffers),
         .topology = ov_gpu::PrimitiveTopology::TriangleList,
         .cull_mode = ov_gpu::CullMode::None,
         .depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, false,
                                                    ov_gpu::CompareFunction::GreaterEqual},
         .targets = {{ov_gpu::TextureFormat::Rgba16Float, false, ov_gpu::BlendState{colour, alpha}},
                     {ov_gpu::TextureFormat::Rgba16Float, false}}});
  };
  // Must follow the memory layout of `WaterVertex`, since `set_chunk` uploads the vertices byte
  // for byte. The last attribute starts at 32 and takes 8 bytes, which gives the stride of 40.
  const ov_gpu::VertexBufferLayout chunk_vertex{
      40,
      ov_gpu::VertexStepMode::Vertex,
      {{VertexFormat::Float32x3, 0, 0},
       {VertexFormat::Float32, 12, 1},
       {VertexFormat::Float32x2, 16, 2},
       {VertexFormat::Float32, 24, 3},
       {VertexFormat::Float32, 28, 4},
       {VertexFormat::Float32x2, 32, 5}}};
  // Steps once per instance through the `FineQuad` records. Location 0 is left to the cell mesh's
  // vertex position.
  ov_gpu::VertexBufferLayout fine_instance{136, ov_gpu::VertexStepMode::Instance, {{VertexFormat::Float32x2, 0, 1}}};
  // The eight vec4 of `a` and `b` follow the 8-byte origin: k = 0 is at offset 8, location 2, and
  // k = 7 at offset 120, location 9, ending at 136.
  for (std::uint32_t k = 0; k < 8; ++k) {
    fine_instance.attributes.push_back({VertexFormat::Float32x4, 8 + 16 * std::uint64_t{k}, 2 + k});
  }
  p.main = pipeline("vs_main", {chunk_vertex});
  // Slot 0 walks the shared cell mesh per vertex and slot 1 gives one quad record per instance.
  p.fine = pipeline("vs_fine", {{8, ov_gpu::VertexStepMode::Vertex, {{VertexFormat::Float32x2, 0, 0}}}, fine_instance});
  // One 24-byte spray point per instance: position and strength in the vec4, then flow. There is
  // no per-vertex buffer, so the vertices of an instance all read the same record.
  p.spray = pipeline("vs_spray", {{24,
                                   ov_gpu::VertexStepMode::Instance,
                                   {{VertexFormat::Float32x4, 0, 0}, {VertexFormat::Float32x2, 16, 1}}}});

  const std::vector<std::array<float, 2>> cell = fine_cell_mesh();
  p.cell_mesh = filled(device, "water fine cell", ov_gpu::BufferUsage::Vertex, std::span<const std::array<float, 2>>(cell));
  p.water = uniform(device, "water", sizeof(WaterBlock));
  // Uploaded without setting `waves_written`, so the first `write_waves` has nothing to compare
  // with and writes its block.
  const WavesBlock calm{};
  p.waves = filled(device, "water waves", ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst,
                   std::span<const WavesBlock>(&calm, 1));
  const std::vector<float> still(kWindBytes / 4, 0.0f);
  std::vector<float> wind = still;
  wind[6 * 4] = 1.0f;  // misc.x: the gusts' length scale, never 0
  // The gusts fill vec4 1 to 5 and the value is the y of each: g = 0 writes float 5 and g = 4
  // writes float 21, just before misc at 24.
  for (int g = 0; g < 5; ++g) wind[4 + 4 * g + 1] = 1.0f;  // the gusts' half lengths
  // Bound in place of the frame's wind when that buffer is not valid, so that the group can still
  // be made.
  p.wind_stand_in = filled(device, "water wind", ov_gpu::BufferUsage::Uniform, std::span<const float>(wind));
  const std::array<float, 8> mask = {0.0f, 0.0f, 64.0f, 0.0f, 0.0f, 0.0f, 1024.0f, 0.0f};
  p.mask_stand_in = filled(device, "water near mask", ov_gpu::BufferUsage::Uniform, std::span<const float>(mask));
  // Fills binding 7 when the frame brings no valid near-chunk texture, as a group needs every
  // entry of its layout.
  p.mask_texture_stand_in = device.create_texture({"water near mask",
                                                   {1, 1, 1},
                                                   1,
                                                   1,
                                                   ov_gpu::TextureFormat::R8Unorm,
                                                   ov_gpu::TextureUsage::TextureBinding});
  // Blends linearly between texels but picks a single mip level.
  p.below_sampler = device.create_sampler({.label = "water below",
                                           .mag_filter = ov_gpu::FilterMode::Linear,
                                           .min_filter = ov_gpu::FilterMode::Linear,
                                           .mipmap_filter = ov_gpu::FilterMode::Nearest,
                                           .lod_min_clamp = 0.0f,
                                           .lod_max_clamp = 32.0f});
  // Goes to binding 11, which accepts only a sampler without linear filtering.
  p.texel_sampler = device.create_sampler({.label = "water texels"});
  // A single texel lets the group be made before any map is set. `water_block` tells the shader
  // through `reflect_box` whether a map is present.
  p.reflection.texture = reflection_texture(device, 1);
  p.reflection.view = p.reflection.texture.create_view();
  return p;
}

// Moves a chunk without rebuilding its mesh or group. An unknown key is ignored and an unchanged
// place costs no write. The stored offset serves culling and distance tests while the uniform
// serves the shader, so both must change together.
void move_chunk(WaterPass& pass, const ov_gpu::Queue& queue, std::uint64_t key, Vec3 place) {
  const auto it = pass.state.chunks.find(key);
  if (it == pass.state.chunks.end()) return;
  WaterChunk& chunk = it->second;
  if (chunk.offset[0] == place[0] && chunk.offset[1] == place[1] && chunk.offset[2] == place[2]) return;
  chunk.offset = place;
  // The same four floats as `set_chunk` writes; the last one is repeated because the whole block
  // is replaced.
  const std::array<float, 4> block = {place[0], place[1], place[2], chunk.middle ? 1.0f : 0.0f};
  timing::write_buffer(queue, chunk.place, 0, std::as_bytes(std::span(block)));
}

// Uploads the waves only if their bits changed, and returns whether it did.
bool write_waves(WaterPass& pass, const ov_gpu::Queue& queue, const WavesBlock& waves) {
  // Compared as bytes (a block of floats has no padding): the same bits are the same block to the shader.
  // A steady frame's block is found equal by memcmp first: the helper's compare goes byte by byte, which
  // costs little only where the blocks differ early.
  if (pass.waves_written && std::memcmp(pass.waves_written->data(), &waves, sizeof(WavesBlock)) == 0) return false;
  if (!timing::write_buffer_if_changed(queue, pass.waves, 0, pass.waves_written,
                                       std::bit_cast<std::array<std::byte, sizeof(WavesBlock)>>(waves))) {
    return false;
  }
  // Numbered only after a real upload, so an unchanged serial means unchanged waves.
  pass.waves_serial = new_waves_number();
  return true;
}

// Gives numbers unique across all passes in the process, starting at 1. Relaxed order is enough,
// as only the number matters and no other data is published with it.
std::uint64_t new_waves_number() {
  static std::atomic<std::uint64_t> numbers{0};
  return numbers.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Replaces the map's texels and its world corner. A zero side, a side over the device limit or a
// wrong texel count is logged and refused, leaving the earlier map in use. The expected count is
// multiplied in 64 bits, where two 32-bit sides cannot overflow.
bool set_reflection_map(WaterPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue, std::uint32_t side,
                        double corner_x, double corner_z, std::span<const Vec4> texels) {
  if (side == 0 || side > device.limits().max_texture_dimension_2d ||
      texels.size() != std::uint64_t{side} * std::uint64_t{side}) {
    ov_base::log(ov_base::LogLevel::Warn, "ov_render::water", "reflection map of side {} and {} texels refused", side,
                 texels.size());
    return false;
  }
  ReflectionMap& map = pass.reflection;
  // The texture is kept while the side stays the same, so a routine update only writes texels.
  if (side != map.side || !map.texture.valid()) {
    map.texture = reflection_texture(device, side);
    map.view = map.texture.create_view();
    map.side = side;
    // The group still binds the old view; emptying it makes the next `record_water` bind the new
    // one.
    pass.group = {};
  }
  // The row pitch is 16 bytes per texel, so a side of 256 gives rows of 4096 bytes.
  timing::write_texture(queue, {map.texture}, std::as_bytes(texels), {0, side * 16, side}, {side, side, 1});
  map.corner_x = corner_x;
  map.corner_z = corner_z;
  map.present = true;
  return true;
}

// Returns the keys of chunks whose boxes are not wholly outside any one plane, in ascending order.
// The test is conservative: a box near a corner of the view may pass without being visible.
std::vector<std::uint64_t> visible_chunks(const WaterState& state, const Mat4& view_proj) {
  const std::array<Vec4, 5> planes = view_planes(view_proj);
  std::vector<std::uint64_t> keys;
  for (const auto& [key, chunk] : state.chunks) {
    // The mesh heights are local to the chunk, so the offset is added, and the box gets half a
    // metre more above and below.
    const Vec3 lo{chunk.offset[0], chunk.offset[1] + chunk.lowest - 0.5f, chunk.offset[2]};
    const Vec3 hi{chunk.offset[0] + chunk.size, chunk.offset[1] + chunk.highest + 0.5f, chunk.offset[2] + chunk.size};
    bool inside = true;
    for (const Vec4& p : planes) {
      // Takes the box corner farthest along the plane's normal; if even that is behind, the whole
      // box is. For plane (1, 0, 0, -10), a box over x 2 to 8 gives 8 - 10 = -2 and is dropped,
      // while 2 to 12 gives 2 and stays.
      const float x = p[0] >= 0.0f ? hi[0] : lo[0];
      const float y = p[1] >= 0.0f ? hi[1] : lo[1];
      const float z = p[2] >= 0.0f ? hi[2] : lo[2];
      if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0.0f) {
        inside = false;
        break;
      }
    }
    if (inside) keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Splits the chunk's quads between the plain mesh and the tessellated one by distance from the eye
// to their cell. The ranges count quads, and each quad lands in just one list, so no surface is
// blended twice.
ChunkDraws chunk_draws(const WaterChunk& chunk, Vec3 eye) {
  ChunkDraws draws;
  // A chunk without runs is drawn whole from its index buffer, or not at all with fewer than six
  // indices.
  if (chunk.runs.empty()) {
    if (chunk.index_count >= 6) draws.coarse.push_back({0, chunk.index_count / 6});
    return draws;
  }
  const float ex = eye[0] - chunk.offset[0];
  const float ez = eye[2] - chunk.offset[2];
  // Joins a run to the previous range when they touch: [0, 5) and [5, 9) become one draw of [0,
  // 9). Runs come in ascending order, so looking at the last range is enough.
  const auto add = [](std::vector<DrawRange>& list, const FineRun& run) {
    if (!list.empty() && list.back().end == run.first) {
      list.back().end = run.end;
    } else {
      list.push_back({run.first, run.end});
    }
  };
  for (const FineRun& run : chunk.runs) {
    // Measures to the nearest point of the cell, on the ground plane only. With the eye at x = 20
    // and a cell from 0 to 8, dx is 8 - 20 = -12; an eye inside the cell gives 0.
    const float dx = std::clamp(ex, run.x0, run.x1) - ex;
    const float dz = std::clamp(ez, run.z0, run.z1) - ez;
    // Squares are compared to save a root. A cell at exactly `kFineEnd` is coarse.
    add(dx * dx + dz * dz < kFineEnd * kFineEnd ? draws.fine : draws.coarse, run);
  }
  return draws;
}

// Measures from the eye to the chunk's square, not to single spray points, so a chunk's spray is
// drawn entirely or not at all. Height is left out.
bool spray_near(const WaterChunk& chunk, Vec3 eye) {
  if (chunk.spray_count == 0) return false;
  const float ex = eye[0] - chunk.offset[0];
  const float ez = eye[2] - chunk.offset[2];
  const float dx = std::clamp(ex, 0.0f, chunk.size) - ex;
  const float dz = std::clamp(ez, 0.0f, chunk.size) - ez;
  return dx * dx + dz * dz < kSprayReach * kSprayReach;
}

// Gathers the look, the pass's maps and the frame's size into the uniform. Single values travel in
// the fourth component of the colours, and an absent map or mirror is marked by a 0 flag with
// harmless values beside it.
WaterBlock water_block(const WaterPass& pass, const BlockInput& input) {
  const WaterLook& l = pass.look;
  WaterBlock b;
  b.deep = v4(l.deep, l.clarity);
  b.shallow = v4(l.shallow, l.day);
  b.foam = v4(l.foam, l.rain);
  b.glint = v4(l.glint, l.mirror);
  const float length = std::sqrt(l.glint_dir[0] * l.glint_dir[0] + l.glint_dir[1] * l.glint_dir[1] +
                                 l.glint_dir[2] * l.glint_dir[2]);
  const float inverse = 1.0f / length;
  // A zero direction gives an infinite inverse, an infinite one gives 0, and NaN stays NaN. All
  // three fail here and the direction becomes straight up.
  if (std::isfinite(inverse) && inverse > 0.0f) {
    b.glint_dir = {l.glint_dir[0] * inverse, l.glint_dir[1] * inverse, l.glint_dir[2] * inverse, l.tint};
  } else {
    b.glint_dir = {0.0f, 1.0f, 0.0f, l.tint};
  }
  b.reflect_light = v4(l.reflect_light, 0.0f);
  const ReflectionMap& map = pass.reflection;
  if (map.present) {
    // Subtracts in double before narrowing, since a float cannot hold large world coordinates
    // exactly: 16777217 would lose its last unit, while 16777217 - 16777216 leaves exactly 1.
    b.reflect_box = {static_cast<float>(map.corner_x - pass.origin[0]), static_cast<float>(map.corner_z - pass.origin[2]),
                     static_cast<float>(map.side), 1.0f};
  } else {
    b.reflect_box = {0.0f, 0.0f, 1.0f, 0.0f};
  }
  b.misc = {static_cast<float>(pass.origin[1]), 1.0f, 0.0f, 0.0f};
  // A zero size counts as 1, so the reciprocals below stay finite.
  const float w = static_cast<float>(std::max(input.width, 1u));
  const float h = static_cast<float>(std::max(input.height, 1u));
  b.screen = {1.0f / w, 1.0f / h, w, h};
  // The third component is the flag: 1 with a mirror, 0 without. The identity matrices fill the
  // places of a mirror that is absent.
  if (input.mirror != nullptr && input.mirror->present) {
    b.mirror = {input.mirror->used[0], input.mirror->used[1], 1.0f, input.mirror->level};
    b.mirror_proj = input.mirror->view_proj;
    b.mirror_inv = input.mirror->inverse;
  } else {
    b.mirror = {};
    b.mirror_proj = ov_base::kIdentity;
    b.mirror_inv = ov_base::kIdentity;
  }
  return b;
}

// Records the whole water pass and returns whether it recorded anything. With no visible chunk the
// scene copy and the uniform write are skipped too. The encoder must have no pass open, since a
// texture copy comes before the render pass begun here. `frame.scene` and `frame.below` are
// dereferenced, so both must be set once water is visible.
bool record_water(WaterPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                  ov_gpu::CommandEncoder& encoder, const WaterFrame& frame) {
  // 1. The visible chunks.
  pass.visible = visible_chunks(pass.state, frame.view_proj);
  // Reset before the early return, so a frame without water reports zero draws and triangles.
  pass.draws = 0;
  pass.triangles = 0;
  if (pass.visible.empty()) return false;
  // 2. The group, over this frame's targets.
  const ov_gpu::Buffer& wind = frame.wind.valid() ? frame.wind : pass.wind_stand_in;
  const ov_gpu::Buffer& mask = frame.near_mask.valid() ? frame.near_mask : pass.mask_stand_in;
  const ov_gpu::Texture& mask_texture = frame.near_chunks.valid() ? frame.near_chunks : pass.mask_texture_stand_in;
  // The view is cached by the texture's identity, which avoids a new view, and with it a new
  // group, in each frame.
  if (mask_texture.impl().get() != pass.mask_source || !pass.mask_view.valid()) {
    pass.mask_view = mask_texture.create_view();
    pass.mask_source = mask_texture.impl().get();
  }
  const ov_gpu::TextureView& mask_view = pass.mask_view;
  // Lists the bound resources that can change between frames. The water and waves buffers and the
  // two samplers are made once in `water_pass` and rewritten in place, so they need no entry.
  const std::array<const void*, 8> over = {frame.below_view.impl().get(),      frame.depth_view.impl().get(),
                                           frame.mirror_view.impl().get(),     frame.mirror_depth_view.impl().get(),
                                           pass.reflection.view.impl().get(), wind.impl().get(),
                                           mask.impl().get(),                  mask_view.impl().get()};
  // Views are checked only when the group is rebuilt; with unchanged identities they passed when
  // it was made.
  if (pass.group.impl() == nullptr || over != pass.group_over) {
    if (!frame.below_view.valid() || !frame.mirror_view.valid() || !frame.mirror_depth_view.valid()) {
      ov_base::fatal("sized by `resize`");
    }
    pass.group = device.create_bind_group({"water",
                                           pass.layout,
                                           {{.binding = 0, .buffer = pass.water},
                                            {.binding = 1, .view = frame.below_view},
                                            {.binding = 2, .view = frame.depth_view},
                                            {.binding = 3, .sampler = pass.below_sampler},
                                            {.binding = 4, .view = pass.reflection.view},
                                            {.binding = 5, .buffer = wind},
                                            {.binding = 6, .buffer = mask},
                                            {.binding = 7, .view = mask_view},
                                            {.binding = 8, .view = frame.mirror_view},
                                            {.binding = 9, .view = frame.mirror_depth_view},
                                            {.binding = 10, .buffer = pass.waves},
                                            {.binding = 11, .sampler = pass.texel_sampler}}});
    pass.group_over = over;
  }
  // 3. The block.
  const WaterBlock block = water_block(pass, {frame.width, frame.height, frame.mirror});
  // A queue write takes effect before command buffers submitted later, so the block is in place
  // when this encoder's draws run.
  timing::write_buffer(queue, pass.water, 0, std::as_bytes(std::span(&block, 1)));
  // 4. The scene copy.
  const ov_gpu::Extent3d scene = frame.scene->size();
  const ov_gpu::Extent3d below = frame.below->size();
  // The copy must fit all three sizes: a frame and scene 1920 wide over a copy 1280 wide take
  // 1280. One texel is the least.
  const std::uint32_t cw = std::max(std::min({frame.width, scene.width, below.width}), 1u);
  const std::uint32_t ch = std::max(std::min({frame.height, scene.height, below.height}), 1u);
  // The copy has to be recorded before the pass, because the scene is then a colour attachment and
  // cannot be sampled at the same time. The shader reads the copy instead.
  encoder.copy_texture_to_texture({*frame.scene}, {*frame.below}, {cw, ch, 1});
  // 5. The pass.
  ov_gpu::RenderPass rp = encoder.begin_render_pass(
      {.label = "water",
       .color_attachments = {{frame.scene_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {}},
                             {frame.velocity_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {}}},
       .depth_stencil_attachment = ov_gpu::RenderPassDepthStencilAttachment{.view = frame.depth_view,
                                                                            .depth_read_only = true},
       .timestamp_writes = timing::scope_begin(frame.timer, "water")});
  rp.set_viewport(0.0f, 0.0f, static_cast<float>(frame.width), static_cast<float>(frame.height), 0.0f, 1.0f);
  // These three groups hold for all chunks; group 1 is set per chunk below.
  timing::set_bind_group(rp, 0, frame.view_group);
  timing::set_bind_group(rp, 2, frame.sky_group);
  timing::set_bind_group(rp, 3, pass.group);
  // 6. Each chunk's ranges.
  for (const std::uint64_t key : pass.visible) {
    const WaterChunk& chunk = pass.state.chunks.at(key);
    timing::set_bind_group(rp, 1, chunk.group);
    const ChunkDraws draws = chunk_draws(chunk, frame.eye);
    if (!draws.coarse.empty()) {
      timing::set_pipeline(rp, pass.main);
      rp.set_vertex_buffer(0, chunk.vertices);
      rp.set_index_buffer(chunk.indices, ov_gpu::IndexFormat::Uint16);
      // Ranges are in quads of six indices: [4, 10) draws indices 24 to 60, as one instance.
      for (const DrawRange& r : draws.coarse) timing::draw_indexed(rp, r.first * 6, r.end * 6, 0, 0, 1);
    }
    if (!draws.fine.empty()) {
      timing::set_pipeline(rp, pass.fine);
      rp.set_vertex_buffer(0, pass.cell_mesh);
      rp.set_vertex_buffer(1, chunk.fine);
      // The quad range serves as the instance range here: [4, 10) draws the cell mesh six times,
      // over records 4 to 9.
      for (const DrawRange& r : draws.fine) timing::draw(rp, 0, kCellVertices, r.first, r.end);
    }
    pass.draws += draws.coarse.size() + draws.fine.size();
    // Counts the triangles of the chunk's own mesh; the finer subdivision and spray do not enter.
    pass.triangles += chunk.index_count / 3;
  }
  // 7. Spray.
  for (const std::uint64_t key : pass.visible) {
    const WaterChunk& chunk = pass.state.chunks.at(key);
    if (!spray_near(chunk, frame.eye)) continue;
    timing::set_pipeline(rp, pass.spray);
    // Group 1 still holds the last chunk of the previous loop and must be set again.
    timing::set_bind_group(rp, 1, chunk.group);
    rp.set_vertex_buffer(0, chunk.spray);
    timing::draw(rp, 0, kSprayVertices, 0, chunk.spray_count);
    pass.draws += 1;
  }
  // 8.
  rp.end();
  return true;
}

}  // namespace ov_render::water

// The mirror plan (mirror.hpp) lives beside the water pass that samples the mirror.

namespace ov_render::mirror {
namespace {

// Water counts for the mirror only if it lies at least this many metres under the eye.
constexpr float kBelowEye = 0.05f;
// The least clip w that is projected; dividing by it keeps points near or behind the eye from
// blowing up or flipping sides.
constexpr float kNearW = 0.1f;

// Whether the box [lo, hi] is not wholly outside any of the planes (its corner farthest along each normal).
bool box_inside(const std::array<Vec4, 5>& planes, const Vec3& lo, const Vec3& hi) {
  for (const Vec4& p : planes) {
    const float x = p[0] >= 0.0f ? hi[0] : lo[0];
    const float y = p[1] >= 0.0f ? hi[1] : lo[1];
    const float z = p[2] >= 0.0f ? hi[2] : lo[2];
    if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0.0f) return false;
  }
  return true;
}

// Starts inside out, so the first point sets all four edges. If no point is added, clamping gives
// x0 = 1 and x1 = -1, which `plan_mirror` rejects as empty.
struct Rect {
  float x0 = std::numeric_limits<float>::infinity(), y0 = std::numeric_limits<float>::infinity();
  float x1 = -std::numeric_limits<float>::infinity(), y1 = -std::numeric_limits<float>::infinity();
  void widen(float x, float y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
};

// Widens `rect` by the screen points of a square's corners in front of w = 0.1, and by the points where its
// edges cross w = 0.1.
void widen_by_square(Rect& rect, const Mat4& camera, float cx, float cz, float half, float level) {
  const std::array<Vec4, 4> corners{ov_base::mat4_apply(camera, {cx - half, level, cz - half, 1.0f}),
                                    ov_base::mat4_apply(camera, {cx + half, level, cz - half, 1.0f}),
                                    ov_base::mat4_apply(camera, {cx + half, level, cz + half, 1.0f}),
                                    ov_base::mat4_apply(camera, {cx - half, level, cz + half, 1.0f})};
  for (std::size_t k = 0; k < 4; ++k) {
    const Vec4& a = corners[k];
    const Vec4& b = corners[(k + 1) % 4];
    if (a[3] >= kNearW) rect.widen(a[0] / a[3], a[1] / a[3]);
    if ((a[3] >= kNearW) != (b[3] >= kNearW)) {
      // The two ends lie on different sides of the limit, so the divisor is not 0. With w of -0.4
      // and 0.6, t = 0.5 / 1.0 = 0.5.
      const float t = (kNearW - a[3]) / (b[3] - a[3]);
      rect.widen((a[0] + t * (b[0] - a[0])) / kNearW, (a[1] + t * (b[1] - a[1])) / kNearW);
    }
  }
}

Vec4 combine(const Vec4& a, float s, const Vec4& b) { return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2], a[3] + s * b[3]}; }
Vec4 scaled(const Vec4& a, float s) { return {a[0] * s, a[1] * s, a[2] * s, a[3] * s}; }

// Storage goes column by column: row r of column c sits at c * 4 + r.
Mat4 from_rows(const Vec4& x, const Vec4& y, const Vec4& z, const Vec4& w) {
  Mat4 m{};
  for (int c = 0; c < 4; ++c) {
    m[static_cast<std::size_t>(c * 4 + 0)] = x[static_cast<std::size_t>(c)];
    m[static_cast<std::size_t>(c * 4 + 1)] = y[static_cast<std::size_t>(c)];
    m[static_cast<std::size_t>(c * 4 + 2)] = z[static_cast<std::size_t>(c)];
    m[static_cast<std::size_t>(c * 4 + 3)] = w[static_cast<std::size_t>(c)];
  }
  return m;
}

// Scales a plane by the length of its normal alone, so that the fourth value becomes a distance:
// (0, 2, 0, -6) turns into (0, 1, 0, -3). A zero normal is returned unchanged.
Vec4 normalised(const Vec4& p) {
  const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  return length > 0.0f ? scaled(p, 1.0f / length) : p;
}

}  // namespace

// Picks a single water level, reflects the camera about it and crops the view to the screen area
// that water covers. There is no plan when the sky is hidden, no chunk exists, the water in view
// weighs too little or its rectangle is empty. `candidates` is working space of the caller; it is
// cleared but can keep its capacity between calls.
std::optional<MirrorPlan> plan_mirror(const FrameInput& input, const std::array<Vec4, 5>& planes,
                                      const water::WaterState& water, std::array<std::uint32_t, 2> target,
                                      std::vector<Candidate>& candidates) {
  candidates.clear();
  if (input.flags.sky_hidden != 0 || water.chunks.empty()) return std::nullopt;
  const Mat4& camera = input.camera.view_proj;
  const Vec3& eye = input.camera.eye;
  // 1–2. The patches in view below the eye, their weights and the screen rectangle they cover.
  Rect rect;
  float total = 0.0f;
  for (const auto& [key, chunk] : water.chunks) {
    const float low = chunk.offset[1] + chunk.lowest;
    // Written as a negation so that a NaN height is skipped too. The chunk's lowest point is
    // tested first, which can spare the loop over its blocks.
    if (!(low <= eye[1] - kBelowEye)) continue;
    if (!box_inside(planes, {chunk.offset[0], low, chunk.offset[2]},
                    {chunk.offset[0] + chunk.size, chunk.offset[1] + chunk.highest, chunk.offset[2] + chunk.size})) {
      continue;
    }
    const float s = chunk.block_size;
    const float half = 0.5f * s;
    for (const Vec3& block : chunk.block_centres) {
      const float cx = chunk.offset[0] + block[0];
      const float cz = chunk.offset[2] + block[1];
      const float level = chunk.offset[1] + block[2];
      if (!(level <= eye[1] - kBelowEye)) continue;
      if (!box_inside(planes, {cx - half, level, cz - half}, {cx + half, level, cz + half})) continue;
      const float dx = cx - eye[0];
      const float dy = level - eye[1];
      const float dz = cz - eye[2];
      const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      // A patch nearer than its own size counts as that far away, which bounds the weight close to
      // the eye.
      const float reach = std::max(s, d);
      // Approximates the patch's apparent size: area, times the sine of the viewing angle, over
      // distance squared. For s = 8 and the eye 2 m above, straight overhead gives 64 * 2 / 512 =
      // 0.25, while 80 m away gives 64 * 2 / 512000 = 0.00025.
      const float importance = s * s * (eye[1] - level) / (reach * reach * reach);
      candidates.push_back({level, importance});
      total += importance;
      widen_by_square(rect, camera, cx, cz, half, level);
    }
  }
  // 3–4. The weighted median level.
  if (!(total >= kLeastImportance)) return std::nullopt;
  // `strong_order` is a total order over floats, which satisfies the ordering `std::sort`
  // requires.
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return std::strong_order(a.level, b.level) < 0; });
  float h = candidates.back().level;
  float running = 0.0f;
  // Takes the first level at which half the weight is reached, so a real level is chosen and not a
  // mean between two. Weights 1, 3, 2 at levels 10, 12, 15 total 6; the sum runs 1, 4 and stops at
  // level 12.
  for (const Candidate& c : candidates) {
    running += c.importance;
    if (running >= 0.5f * total) {
      h = c.level;
      break;
    }
  }
  // 5. The rectangle on the screen.
  const auto clamp1 = [](float v, float limit) { return std::clamp(v, -limit, limit); };
  // Clamping folds an off-screen rectangle to nothing: x from 1.2 to 1.5 becomes 1 and 1, which is
  // not less, so there is no plan.
  if (!(clamp1(rect.x0, 1.0f) < clamp1(rect.x1, 1.0f)) || !(clamp1(rect.y0, 1.0f) < clamp1(rect.y1, 1.0f))) {
    return std::nullopt;
  }
  // 6. The reflection about y = h.
  const Mat4 reflect{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 2.0f * h, 0, 1};
  // The reflection applies to the world point first and the camera after it, which is the view
  // from an eye mirrored under the water.
  const Mat4 m0 = ov_base::mat4_multiply(camera, reflect);
  // 7. The crop onto the widened rectangle.
  const float x0 = clamp1(clamp1(rect.x0, 1.0f) - 0.15f, 1.15f);
  const float x1 = clamp1(clamp1(rect.x1, 1.0f) + 0.15f, 1.15f);
  const float y0 = clamp1(clamp1(rect.y0, 1.0f) - 0.15f, 1.15f);
  const float y1 = clamp1(clamp1(rect.y1, 1.0f) + 0.15f, 1.15f);
  const std::array<float, 2> centre{0.5f * (x0 + x1), 0.5f * (y0 + y1)};
  const std::array<float, 2> widened{x1 - x0, y1 - y0};
  // Scales the rectangle to fill the clip range, which is 2 wide: a width of 0.5 gives a factor of
  // 4.
  const std::array<float, 2> k{2.0f / std::max(widened[0], 0.001f), 2.0f / std::max(widened[1], 0.001f)};
  const Vec4 rx = ov_base::mat4_row(m0, 0);
  const Vec4 ry = ov_base::mat4_row(m0, 1);
  const Vec4 rw = ov_base::mat4_row(m0, 3);
  // Working on rows with w makes the crop hold after the perspective divide. The minus sign flips
  // x, which undoes the reversed triangle winding that a reflection brings. For edges -1.15 and
  // 0.35 the centre is -0.4 and the factor 1.33, so the right edge lands on -1.
  const Vec4 xr = scaled(combine(rx, -centre[0], rw), -k[0]);
  const Vec4 yr = scaled(combine(ry, -centre[1], rw), k[1]);
  // Sets z to w - 0.1 * (y - h), so the clip limit z <= w cuts away what lies below the water
  // level. At w = 5 and 2 m above the water, z is 4.8 and depth 0.96; at the level itself depth is
  // 1. The last culling plane, w - z, is therefore the water plane.
  const Vec4 zr = combine(rw, -0.1f, {0.0f, 1.0f, 0.0f, -h});
  MirrorPlan plan;
  plan.level = h;
  plan.matrix = from_rows(xr, yr, zr, rw);
  plan.inverse = ov_base::mat4_inverse(plan.matrix);
  // 8. The region of the target drawn.
  const auto region = [](float size, std::uint32_t side) {
    const double texels = std::ceil(static_cast<double>(size) * 0.5 * static_cast<double>(side));
    return static_cast<std::uint32_t>(std::min<double>(side, std::max(1.0, texels)));
  };
  plan.region = {region(widened[0], target[0]), region(widened[1], target[1])};
  // 9. The mirrored frame input.
  plan.input = input;
  plan.input.camera.view_proj = plan.matrix;
  // Mirrors the eye by the same rule as the matrix: h = 10 puts an eye at 12 down at 8. The other
  // fields of the frame input stay as copied, apart from the matrix and the size.
  plan.input.camera.eye = {eye[0], 2.0f * h - eye[1], eye[2]};
  plan.input.camera.width = plan.region[0];
  plan.input.camera.height = plan.region[1];
  // 10. The culling planes.
  plan.planes = {normalised(combine(rw, 1.0f, xr)), normalised(combine(rw, -1.0f, xr)),
                 normalised(combine(rw, 1.0f, yr)), normalised(combine(rw, -1.0f, yr)),
                 normalised(zr),                    normalised(combine(rw, -1.0f, zr))};
  return plan;
}

}  // namespace ov_render::mirror
