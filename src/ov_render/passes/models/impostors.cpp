/*
 * Turns a mesh into an impostor: pictures of it from several sides in two rows, one level and one
 * tilted, which are later drawn on flat cards. `impostor_pipelines` makes the shared pipelines,
 * layouts and sampler that each bake needs. `bake_impostor` then has `impostor_measure` choose the
 * picture's size and extents, renders the mesh into three textures and returns them with the bind
 * group for the cards. The measure block is bound both when baking and when drawing cards, so both
 * work from the same numbers.
 */
#include "ov_render/passes/models/impostors.hpp"

#include "ov_base/fatal.hpp"
#include "ov_gpu/command.hpp"
#include "ov_render/passes/models/internal/impostor_text.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/timing.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace ov_render::models {

namespace {

using ov_gpu::BindingType;
using ov_gpu::ShaderStage;
using ov_gpu::TextureFormat;

// Rounded up to a multiple of 8, at least 8; a negative size counts as 0.
std::uint32_t cell_size(double texels) {
  const double up = std::ceil(std::max(texels, 0.0));
  // The cap keeps the cast to an integer in range for huge sizes. As an example, 49 texels make 7
  // eights and so 56.
  const double eights = std::ceil(std::min(up, 1.0e6) / 8.0);
  return std::max(8u, static_cast<std::uint32_t>(eights) * 8u);
}

}  // namespace

ImpostorPipelines impostor_pipelines(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout,
                                     ov_gpu::TextureFormat scene_format,
                                     const ov_gpu::BindGroupLayout& material_layout,
                                     const ov_gpu::VertexBufferLayout& vertex) {
  ImpostorPipelines made;
  made.bake_layout = device.create_bind_group_layout(
      {"impostor bake",
       {{.binding = 0, .visibility = ShaderStage::Vertex | ShaderStage::Fragment, .type = BindingType::UniformBuffer}}});
  // The order of the three targets has to match the colour attachments in `bake_impostor`: colour,
  // normal, rest. Depth keeps the smaller value and goes with a clear to 1, the reverse of the
  // card pipelines below.
  made.bake = device.create_render_pipeline(
      {.label = "impostor bake",
       .layout = device.create_pipeline_layout({"impostor bake", {made.bake_layout, material_layout}}),
       .module = device.create_shader_module("impostor_bake.wgsl", std::string(internal::impostor_bake_text())),
       .buffers = {vertex},
       .front_face = ov_gpu::FrontFace::Ccw,
       .cull_mode = ov_gpu::CullMode::None,
       .depth_stencil = ov_gpu::DepthStencilState{.depth_write_enabled = true,
                                                  .depth_compare = ov_gpu::CompareFunction::Less},
       .targets = {{.format = TextureFormat::Rgba8UnormSrgb}, {.format = TextureFormat::Rgba8Unorm},
                   {.format = TextureFormat::Rgba8Unorm}}});

  ov_gpu::BindGroupLayoutDescriptor layout{"impostor", {}};
  // Binding 0 is the measure block, 1 to 3 the three pictures and 4 the sampler; the bind group at
  // the end of `bake_impostor` has to follow the same numbering.
  layout.entries.push_back(
      {.binding = 0, .visibility = ShaderStage::Vertex | ShaderStage::Fragment, .type = BindingType::UniformBuffer});
  for (std::uint32_t binding = 1; binding <= 3; ++binding) {
    layout.entries.push_back({.binding = binding, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture});
  }
  layout.entries.push_back({.binding = 4, .visibility = ShaderStage::Fragment, .type = BindingType::Sampler});
  made.layout = device.create_bind_group_layout(layout);

  const ov_gpu::PipelineLayout cards_layout = device.create_pipeline_layout({"impostors", {view_layout, made.layout}});
  const ov_gpu::ShaderModule module =
      device.create_shader_module("impostor.wgsl", compose_shader(internal::impostor_pieces()));
  // Three four-float vectors per card, advanced once per instance, so no buffer supplies data per
  // corner.
  const ov_gpu::VertexBufferLayout card{kCardStride,
                                        ov_gpu::VertexStepMode::Instance,
                                        {{ov_gpu::VertexFormat::Float32x4, 0, 0},
                                         {ov_gpu::VertexFormat::Float32x4, 16, 1},
                                         {ov_gpu::VertexFormat::Float32x4, 32, 2}}};
  // Pipeline 0 writes only depth and pipeline 1 only colour, where the depth is exactly equal. The
  // cards must therefore be drawn with 0 first and with the same positions in both, or the colour
  // pass finds no match.
  for (std::uint32_t index = 0; index < 2; ++index) {
    const bool depth = index == 0;
    made.cards[index] = device.create_render_pipeline(
        {.label = "impostors",
         .layout = cards_layout,
         .module = module,
         .entry = depth ? "fs_depth" : "fs_main",
         .buffers = {card},
         .front_face = ov_gpu::FrontFace::Ccw,
         .cull_mode = ov_gpu::CullMode::None,
         .depth_stencil = ov_gpu::DepthStencilState{.depth_write_enabled = depth,
                                                    .depth_compare = depth ? ov_gpu::CompareFunction::GreaterEqual
                                                                           : ov_gpu::CompareFunction::Equal},
         .targets = {{.format = scene_format, .write_mask = depth ? ov_gpu::ColorWrites::None : ov_gpu::ColorWrites::All}}});
  }
  // The sides fill the whole width, so u may wrap from the last to the first. The height holds two
  // different rows, so v is clamped to keep the top edge from blending with the bottom one.
  made.sampler = device.create_sampler({.label = "impostors",
                                        .address_mode_u = ov_gpu::AddressMode::Repeat,
                                        .address_mode_v = ov_gpu::AddressMode::ClampToEdge,
                                        .address_mode_w = ov_gpu::AddressMode::ClampToEdge,
                                        .mag_filter = ov_gpu::FilterMode::Linear,
                                        .min_filter = ov_gpu::FilterMode::Linear,
                                        .mipmap_filter = ov_gpu::FilterMode::Linear,
                                        .lod_min_clamp = 0.0f,
                                        .lod_max_clamp = 32.0f,
                                        .max_anisotropy = 1});
  return made;
}

// Fits an upright cylinder around the y axis to the points, then derives the texel density, the
// cell sizes and the layout of the picture from it.
ImpostorMeasure impostor_measure(std::span<const std::array<float, 3>> positions) {
  double reach = -1.0;
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  for (const std::array<float, 3>& p : positions) {
    // A single infinite or NaN coordinate would spoil the extents, so such a point is left out
    // whole.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
    reach = std::max(reach, std::hypot(double{p[0]}, double{p[2]}));
    low = std::min(low, double{p[1]});
    high = std::max(high, double{p[1]});
  }
  ImpostorMeasure m;
  // Adds 8 percent of margin to a reach of at least 0.05: a reach of 1 gives 1.08. With no usable
  // point, `reach` is still negative and the radius is that of the minimum, 0.054.
  const double r = reach < 0.0 ? 0.054 : 1.08 * std::max(0.05, reach);
  // True for a list without usable points, where `low` is still infinite, and for a flat mesh.
  // Both get a height of 0.1, so `high - low` is positive below.
  if (!(low < high)) {
    low = 0.0;
    high = 0.1;
  }
  // Texels per unit: at most 6, and fewer where a cell would exceed 144 across or 192 in height.
  // Radius 20 and height 40 allow 3.6 and 4.8, so 3.6 wins and the side cell is 144 by 144. Radius
  // 1.08 and height 2 stay at 6; 12.96 by 12 texels round up to 16 by 16.
  const double s = std::min({144.0 / (2.0 * r), 192.0 / (high - low), 6.0});
  m.radius = static_cast<float>(r);
  m.low = static_cast<float>(low);
  m.high = static_cast<float>(high);
  m.density = static_cast<float>(s);
  m.cell_width = cell_size(2.0 * r * s);
  m.side_height = cell_size((high - low) * s);
  // The cylinder's extent along the up direction of a view tilted by `kTilt`: heights shrink by
  // the cosine, and the rims reach out by the radius times the sine at both ends.
  const double lo = low * std::cos(kTilt) - r * std::sin(kTilt);
  const double hi = high * std::cos(kTilt) + r * std::sin(kTilt);
  m.tilted_height = cell_size((hi - lo) * s);
  m.tilted_low = static_cast<float>(lo);
  m.tilted_high = static_cast<float>(hi);
  m.width = kImpostorSides * m.cell_width;
  // Eight empty texel rows separate the side row from the tilted one, so that filtering does not
  // mix them.
  m.height = m.side_height + 8 + m.tilted_height;
  const double rows = m.height;
  m.block.m = {m.radius, m.low, m.high, static_cast<float>(kImpostorSides)};
  // Where the side row ends and the tilted row starts, as fractions of the height. Rows of 16 and
  // 24 texels make 48 in all, giving 16/48 and 24/48.
  m.block.t = {static_cast<float>(m.side_height / rows), static_cast<float>((m.side_height + 8) / rows), m.tilted_low,
               m.tilted_high};
  // These are the tilted extents divided by the cosine of `kTilt`: an upright card looks shortened
  // by that factor from the tilted view, so it has to be this much taller to cover them.
  m.bottom = static_cast<float>(low - r * std::tan(kTilt));
  m.top = static_cast<float>(high + r * std::tan(kTilt));
  return m;
}

Impostor bake_impostor(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const ImpostorPipelines& pipelines,
                       const BakeSource& source) {
  if (source.slot == nullptr || source.mesh >= source.slot->meshes.size()) {
    ov_base::fatal("an impostor bake of mesh {} of a model without it", source.mesh);
  }
  const ModelSlot& slot = *source.slot;
  const MeshRecord& mesh = slot.meshes[source.mesh];
  if (mesh.material >= slot.materials.size()) ov_base::fatal("material {} of {}", mesh.material, slot.materials.size());
  const ImpostorMeasure m = impostor_measure(source.positions);

  Impostor made;
  const auto picture = [&](const char* label, TextureFormat format, bool sampled) {
    ov_gpu::TextureUsage usage = ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::CopySrc;
    if (sampled) usage = usage | ov_gpu::TextureUsage::TextureBinding;
    return device.create_texture({.label = label, .size = {m.width, m.height, 1}, .mip_level_count = kImpostorLevels,
                                  .format = format, .usage = usage});
  };
  made.colour = picture("impostor colour", TextureFormat::Rgba8UnormSrgb, true);
  made.normal = picture("impostor normal", TextureFormat::Rgba8Unorm, true);
  made.rest = picture("impostor rest", TextureFormat::Rgba8Unorm, true);
  // Depth needs the same size and levels as the pictures, because all attachments of a pass must
  // match in size. It serves only the bake and is not kept in the result.
  const ov_gpu::Texture depth = picture("impostor bake depth", TextureFormat::Depth32Float, false);
  // The buffer is created mapped, so the block is copied in directly; it must be unmapped before
  // the GPU may use it.
  made.measure = device.create_buffer({"impostor measure", sizeof(MeasureBlock), ov_gpu::BufferUsage::Uniform, true});
  std::memcpy(made.measure.mapped_range(0, sizeof(MeasureBlock)).data(), &m.block, sizeof(MeasureBlock));
  made.measure.unmap();
  const ov_gpu::BindGroup bake_group =
      device.create_bind_group({"impostor bake", pipelines.bake_layout, {{.binding = 0, .buffer = made.measure}}});

  ov_gpu::CommandEncoder encoder = device.create_command_encoder("impostor bake");
  // Each level is rendered from the mesh itself, not scaled down from the level above. A render
  // attachment may cover only one mip level, hence the single-level views.
  for (std::uint32_t level = 0; level < kImpostorLevels; ++level) {
    const auto at_level = [&](const ov_gpu::Texture& texture) {
      return texture.create_view({.base_mip_level = level, .mip_level_count = 1});
    };
    const ov_gpu::Color clear{0.0, 0.0, 0.0, 0.0};
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {.label = "impostor bake",
         .color_attachments = {{at_level(made.colour), ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, clear},
                               {at_level(made.normal), ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, clear},
                               {at_level(made.rest), ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, clear}},
         .depth_stencil_attachment = ov_gpu::RenderPassDepthStencilAttachment{
             at_level(depth), ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, 1.0f}});
    timing::set_pipeline(pass, pipelines.bake);
    timing::set_bind_group(pass, 0, bake_group);
    timing::set_bind_group(pass, 1, slot.materials[mesh.material].bind_group);
    pass.set_vertex_buffer(0, slot.vertices);
    pass.set_index_buffer(slot.indices, slot.index_format);
    // One instance per cell: `kImpostorSides` cells in each of the two rows, all filled by a
    // single draw.
    timing::draw_indexed(pass, mesh.first_index, mesh.first_index + mesh.index_count, mesh.base_vertex, 0,
                         2 * kImpostorSides);
    pass.end();
  }
  // Nothing waits for the GPU here. Work submitted later to the same queue runs after the bake, so
  // cards drawn then see the finished pictures.
  submit(queue, {encoder.finish()});

  made.cards = device.create_bind_group({"impostor",
                                         pipelines.layout,
                                         {{.binding = 0, .buffer = made.measure},
                                          {.binding = 1, .view = made.colour.create_view()},
                                          {.binding = 2, .view = made.normal.create_view()},
                                          {.binding = 3, .view = made.rest.create_view()},
                                          {.binding = 4, .sampler = pipelines.sampler}}});
  // Until this flag is set, `fill_cull_lists` gives the impostor's cards an empty draw; the three
  // values after it become the shape the cards are culled with.
  made.baked = true;
  made.radius = m.radius;
  made.bottom = m.bottom;
  made.top = m.top;
  return made;
}

}  // namespace ov_render::models
