/*
 * Builds the GPU pipelines, layouts and buffers that draw figures, and fills those buffers for
 * each frame. make_pipelines runs once and leaves its objects in Figures; prepare then plans the
 * frame against a PlanView, uploads the instance records and palette rows, and lists the draws.
 * Two palette buffers take turns, so that the velocity pipeline can read last frame's rows beside
 * this frame's. prepare stops fatally if the pipelines were not made first. plan_view turns a
 * camera, and a shadow plan if there is one, into the view that prepare takes.
 */
#include "ov_render/passes/figures/figures.hpp"

#include "ov_base/fatal.hpp"
#include "ov_render/core/pictures.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/shader_snippets.hpp"
#include "ov_render/core/timing.hpp"

#include <algorithm>
#include <bit>
#include <string>

namespace ov_render::figures {

namespace {

using ov_gpu::BindingType;
using ov_gpu::ShaderStage;
using ov_gpu::VertexFormat;

// Starting sizes only, counted in elements and not bytes: 1024 rows of 16 bytes and 256 records of
// 64 bytes are 16 KiB per buffer either way. prepare replaces a buffer once a frame needs more.
constexpr std::uint64_t kFirstRows = 1024;
constexpr std::uint64_t kFirstInstances = 256;

// A row is four floats, 16 bytes. The shaders index the rows as a storage buffer, and CopyDst is
// what permits the queue writes in prepare.
ov_gpu::Buffer palette_buffer(const ov_gpu::Device& device, std::uint64_t rows) {
  return device.create_buffer(
      {"figure palettes", rows * 16, ov_gpu::BufferUsage::Storage | ov_gpu::BufferUsage::CopyDst});
}

// The 64 bytes per record must stay equal to the instance strides in figure_buffers and
// velocity_buffers, and to the size of the records prepare uploads, or every instance after the
// first is read from the wrong offset.
ov_gpu::Buffer instance_buffer(const ov_gpu::Device& device, const char* label, std::uint64_t records) {
  return device.create_buffer({label, records * 64, ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst});
}

// Per palette buffer its "figure palettes" group, and the velocity's "now and before" group with that buffer
// now and the other before: the buffer written this frame is bound at 0, last frame's at 1.
void make_palette_groups(Figures& figures, const ov_gpu::Device& device) {
  // Reads figures.resources, so they must be in place already. Bind groups keep hold of the
  // buffers they were made with, so this has to run again whenever a palette buffer is replaced.
  const FigureResources& res = *figures.resources;
  for (std::size_t i = 0; i < 2; ++i) {
    ov_gpu::BindGroupDescriptor group{"figure palettes", res.palette_layout, {}};
    group.entries.push_back({.binding = 0, .buffer = res.palette_buffers[i]});
    figures.palettes[i] = device.create_bind_group(group);
    ov_gpu::BindGroupDescriptor motion{"figure palettes, now and before", res.motion_layout, {}};
    motion.entries.push_back({.binding = 0, .buffer = res.palette_buffers[i]});
    // i ^ 1 is the other of the two buffers: group 0 pairs buffer 0 with 1, and group 1 pairs
    // buffer 1 with 0. Each buffer is therefore in both motion groups.
    motion.entries.push_back({.binding = 1, .buffer = res.palette_buffers[i ^ 1]});
    figures.palettes_motion[i] = device.create_bind_group(motion);
  }
}

// Vertex slots in the order a draw must bind them: sheet vertices, instances, vertex colours. Each
// attribute is format, byte offset, shader location, and the offsets must follow the CPU structs.
// The last attribute of a 64-byte layout ends at its stride: 56 + 8 for the vertices, 48 + 16 for
// the instances.
std::vector<ov_gpu::VertexBufferLayout> figure_buffers() {
  return {{64,
           ov_gpu::VertexStepMode::Vertex,
           {{VertexFormat::Float32x3, 0, 0},
            {VertexFormat::Float32x3, 12, 1},
            {VertexFormat::Float32x2, 24, 2},
            {VertexFormat::Uint16x4, 32, 3},
            {VertexFormat::Unorm16x4, 40, 4},
            {VertexFormat::Uint32, 48, 5},
            {VertexFormat::Snorm16x2, 52, 10},
            {VertexFormat::Uint32x2, 56, 15}}},
          {64,
           ov_gpu::VertexStepMode::Instance,
           {{VertexFormat::Float32x4, 0, 6},
            {VertexFormat::Float32x4, 16, 7},
            {VertexFormat::Float32x4, 32, 8},
            {VertexFormat::Uint32x4, 48, 9}}},
          // The sheet's vertex colours beside its vertices, at a location the lit stages leave free.
          {4, ov_gpu::VertexStepMode::Vertex, {{VertexFormat::Unorm8x4, 0, 11}}}};
}

// Makes one half of a pair: the prepass pipeline when depth is true, the lit one when it is false.
// Both take the same buffers, layout and culling, so the lit draw covers the faces the prepass
// laid down.
ov_gpu::RenderPipeline figure_pipeline(const ov_gpu::Device& device, const ov_gpu::PipelineLayout& layout,
                                       const ov_gpu::ShaderModule& module, bool depth, bool double_sided) {
  ov_gpu::RenderPipelineDescriptor d;
  d.label = "figures";
  d.layout = layout;
  d.module = module;
  d.entry = depth ? "fs_depth" : "fs_main";
  d.buffers = figure_buffers();
  d.cull_mode = double_sided ? ov_gpu::CullMode::None : ov_gpu::CullMode::Back;
  // The prepass writes depth and keeps the greater value, so nearer is greater here. The lit draw
  // writes none and passes only where its depth equals the stored one; it thus shades just the
  // front surface, and needs the prepass drawn first with exactly the same positions.
  d.depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, depth,
                                              depth ? ov_gpu::CompareFunction::GreaterEqual
                                                    : ov_gpu::CompareFunction::Equal};
  // The prepass still declares the colour target, since a pipeline's targets must match the
  // attachments of its pass, but masks out all writes to it.
  d.targets = {{.format = ov_gpu::TextureFormat::Rgba16Float,
                .write_mask = depth ? ov_gpu::ColorWrites::None : ov_gpu::ColorWrites::All}};
  return device.create_render_pipeline(d);
}

// The motion vectors' buffers: the sheet vertices as far as `vs_velocity` reads them (position, joints,
// weights, part word), the instances, and their before records at locations 11 to 14.
std::vector<ov_gpu::VertexBufferLayout> velocity_buffers() {
  // The strides stay 64 although fewer attributes are read, because the same buffers are bound as
  // for the lit draws. Location 11 is a before record here and the vertex colour in
  // figure_buffers, so the two layouts cannot be merged. Of the before record's last 16 bytes only
  // the first word is fetched.
  return {{64,
           ov_gpu::VertexStepMode::Vertex,
           {{VertexFormat::Float32x3, 0, 0},
            {VertexFormat::Uint16x4, 32, 3},
            {VertexFormat::Unorm16x4, 40, 4},
            {VertexFormat::Uint32, 48, 5}}},
          {64,
           ov_gpu::VertexStepMode::Instance,
           {{VertexFormat::Float32x4, 0, 6},
            {VertexFormat::Float32x4, 16, 7},
            {VertexFormat::Float32x4, 32, 8},
            {VertexFormat::Uint32x4, 48, 9}}},
          {64,
           ov_gpu::VertexStepMode::Instance,
           {{VertexFormat::Float32x4, 0, 11},
            {VertexFormat::Float32x4, 16, 12},
            {VertexFormat::Float32x4, 32, 13},
            {VertexFormat::Uint32, 48, 14}}}};
}

// "figures velocity": both sides, the motion into the RGBA16 float "velocity" on the depth the figure wrote
// (equal, not written).
ov_gpu::RenderPipeline velocity_pipeline(const ov_gpu::Device& device, const ov_gpu::PipelineLayout& layout,
                                         const ov_gpu::ShaderModule& module) {
  ov_gpu::RenderPipelineDescriptor d;
  d.label = "figures velocity";
  d.layout = layout;
  d.module = module;
  d.entry = "fs_velocity";
  d.buffers = velocity_buffers();
  // Without culling one pipeline serves plain, double-sided and mirrored draws alike; the equal
  // depth test drops the faces that are not the visible ones.
  d.cull_mode = ov_gpu::CullMode::None;
  d.depth_stencil =
      ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, false, ov_gpu::CompareFunction::Equal};
  d.targets = {{.format = ov_gpu::TextureFormat::Rgba16Float, .write_mask = ov_gpu::ColorWrites::All}};
  return device.create_render_pipeline(d);
}

// A view-model pipeline: colour and depth in one draw, depth written and tested greater or equal.
ov_gpu::RenderPipeline held_pipeline(const ov_gpu::Device& device, const ov_gpu::PipelineLayout& layout,
                                     const ov_gpu::ShaderModule& module, ov_gpu::CullMode cull) {
  ov_gpu::RenderPipelineDescriptor d;
  d.label = "figures";
  d.layout = layout;
  d.module = module;
  d.entry = "fs_main";
  d.buffers = figure_buffers();
  d.cull_mode = cull;
  // Depth is written in the same draw as the colour, so the piece sorts its own triangles without
  // a prepass.
  d.depth_stencil =
      ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, true, ov_gpu::CompareFunction::GreaterEqual};
  d.targets = {{.format = ov_gpu::TextureFormat::Rgba16Float, .write_mask = ov_gpu::ColorWrites::All}};
  return device.create_render_pipeline(d);
}

// A studio pipeline: lit in one draw, depth written and tested greater or equal, as a portrait has no prepass.
ov_gpu::RenderPipeline studio_pipeline(const ov_gpu::Device& device, const ov_gpu::PipelineLayout& layout,
                                       const ov_gpu::ShaderModule& module, bool double_sided) {
  return held_pipeline(device, layout, module, double_sided ? ov_gpu::CullMode::None : ov_gpu::CullMode::Back);
}

// "figures shadow": depth only into a sun-shadow cascade (cleared to 1, nearer is less), both sides, the
// fragment stage kept for its cut and alpha cutoff.
ov_gpu::RenderPipeline shadow_pipeline(const ov_gpu::Device& device, const ov_gpu::PipelineLayout& layout,
                                       const ov_gpu::ShaderModule& module) {
  ov_gpu::RenderPipelineDescriptor d;
  d.label = "figures shadow";
  d.layout = layout;
  d.module = module;
  d.entry = "fs_shadow";
  d.buffers = figure_buffers();
  d.cull_mode = ov_gpu::CullMode::None;
  // The comparison runs the opposite way to the camera pipelines: a cascade keeps the smallest
  // depth.
  d.depth_stencil =
      ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, true, ov_gpu::CompareFunction::Less};
  // There is no colour target, so the fragment stage has to be asked for; without it, cut or
  // transparent texels would cast solid shadows.
  d.depth_fragment = true;
  return device.create_render_pipeline(d);
}

// Rounds up to a power of two, so that a slowly rising count does not replace the buffer every
// frame: 257 gives 512, 1500 gives 2048, 512 stays 512 and 0 gives 1.
std::uint64_t grown(std::uint64_t need) { return std::bit_ceil(std::max<std::uint64_t>(need, 1)); }

}  // namespace

// Gathers the layouts and buffers in a local FigureResources and moves it into figures near the
// end. The two view layouts come from the caller and become group 0 of the camera and shadow
// pipelines.
void make_pipelines(Figures& figures, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                    const ov_gpu::BindGroupLayout& frame_view_layout,
                    const ov_gpu::BindGroupLayout& shadow_view_layout, std::uint16_t anisotropy) {
  FigureResources res;
  ov_gpu::BindGroupLayoutDescriptor material{"figure material", {}};
  const ShaderStage both = ShaderStage::Vertex | ShaderStage::Fragment;
  material.entries.push_back({.binding = 0, .visibility = both, .type = BindingType::UniformBuffer});
  material.entries.push_back({.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture});
  material.entries.push_back({.binding = 2, .visibility = ShaderStage::Fragment, .type = BindingType::Sampler});
  res.material_layout = device.create_bind_group_layout(material);
  ov_gpu::BindGroupLayoutDescriptor palettes{"figure palettes", {}};
  palettes.entries.push_back({.binding = 0, .visibility = both, .type = BindingType::ReadOnlyStorageBuffer});
  res.palette_layout = device.create_bind_group_layout(palettes);
  // The order here sets the group numbers: 0 the view, 1 the material, 2 the palettes. The
  // velocity and shadow layouts keep the same numbering.
  res.layout = device.create_pipeline_layout({"figures", {frame_view_layout, res.material_layout, res.palette_layout}});
  ov_gpu::BindGroupLayoutDescriptor motion{"figure palettes, now and before", {}};
  motion.entries.push_back({.binding = 0, .visibility = ShaderStage::Vertex, .type = BindingType::ReadOnlyStorageBuffer});
  motion.entries.push_back({.binding = 1, .visibility = ShaderStage::Vertex, .type = BindingType::ReadOnlyStorageBuffer});
  res.motion_layout = device.create_bind_group_layout(motion);
  // The velocity reads no material: its group 1 is empty.
  const ov_gpu::BindGroupLayout no_material = device.create_bind_group_layout({"figures velocity, no material", {}});
  res.velocity_layout =
      device.create_pipeline_layout({"figures velocity", {frame_view_layout, no_material, res.motion_layout}});
  // An empty group still has to be bound at index 1, so one is kept for the velocity draws.
  figures.no_material = device.create_bind_group({"figures velocity, no material", no_material, {}});
  res.shadow_layout =
      device.create_pipeline_layout({"figures shadow", {shadow_view_layout, res.material_layout, res.palette_layout}});
  res.sampler = picture_sampler(device, "figure sheets", anisotropy);
  // One white texel: 255 decodes to 1.0 in sRGB, so a colour multiplied by it is unchanged.
  res.white = device.create_texture({.label = "figure white",
                                     .size = {1, 1, 1},
                                     .format = ov_gpu::TextureFormat::Rgba8UnormSrgb,
                                     .usage = ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::CopyDst});
  const std::array<std::uint8_t, 4> texel{255, 255, 255, 255};
  queue.write_texture({res.white}, std::as_bytes(std::span(texel)), {0, 4, 1}, {1, 1, 1});
  res.white_view = res.white.create_view();
  for (std::size_t i = 0; i < 2; ++i) {
    res.palette_buffers[i] = palette_buffer(device, kFirstRows);
    res.palette_rows[i] = kFirstRows;
  }
  res.instance_capacity = kFirstInstances;
  figures.instances = instance_buffer(device, "figure instances", kFirstInstances);
  figures.instances_before = instance_buffer(device, "figure instances before", kFirstInstances);
  // All the pipelines below share this one module and differ by entry point and state.
  const std::string text = compose_shader({ov_bayer_snippet(), figure_text()});
  const ov_gpu::ShaderModule module = device.create_shader_module("figure.wgsl", text);
  // Index 0 culls back faces, index 1 draws both sides.
  for (std::size_t sided = 0; sided < 2; ++sided) {
    figures.pipelines.depth[sided] = figure_pipeline(device, res.layout, module, true, sided == 1);
    figures.pipelines.opaque[sided] = figure_pipeline(device, res.layout, module, false, sided == 1);
  }
  // The order is back, front, none. Culling front faces suits a mirrored piece, whose triangles
  // wind the other way.
  figures.pipelines.held = {held_pipeline(device, res.layout, module, ov_gpu::CullMode::Back),
                            held_pipeline(device, res.layout, module, ov_gpu::CullMode::Front),
                            held_pipeline(device, res.layout, module, ov_gpu::CullMode::None)};
  figures.pipelines.studio = {studio_pipeline(device, res.layout, module, false),
                              studio_pipeline(device, res.layout, module, true)};
  figures.pipelines.velocity = velocity_pipeline(device, res.velocity_layout, module);
  figures.pipelines.shadow = shadow_pipeline(device, res.shadow_layout, module);
  // The move must come before make_palette_groups, which reads figures.resources; the local res is
  // not to be used after it.
  figures.resources = std::move(res);
  make_palette_groups(figures, device);
  // prepare flips the slot before writing, so the first frame goes into buffer 1.
  figures.frame_slot = 0;
}

// Call it once per frame, before recording the draws: each call swaps the palette buffers, so a
// second call in one frame would make that frame's own rows pass for last frame's. Returns the
// count that plan_figures gives.
std::uint64_t prepare(Figures& figures, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                      const PlanView& view) {
  if (!figures.resources) ov_base::fatal("figures prepared before their pipelines");
  FigureResources& res = *figures.resources;
  FigureFrame& frame = figures.frame;
  // Planning comes first, because the view decides what is drawn and the lists read below are its
  // result.
  const std::uint64_t visible = plan_figures(frame, view);

  const std::uint64_t total = frame.gpu_now.size();
  // One capacity covers both instance buffers, so they grow together, and gpu_before may not hold
  // more records than gpu_now. Nothing is copied from the old buffers, as both are written from
  // the start below. With 300 records the capacity goes from 256 to 512.
  if (total > res.instance_capacity) {
    res.instance_capacity = grown(total);
    figures.instances = instance_buffer(device, "figure instances", res.instance_capacity);
    figures.instances_before = instance_buffer(device, "figure instances before", res.instance_capacity);
  }
  if (total > 0) {
    timing::write_buffer(queue, figures.instances, 0, std::as_bytes(std::span(frame.gpu_now)));
    timing::write_buffer(queue, figures.instances_before, 0, std::as_bytes(std::span(frame.gpu_before)));
  }
  // The items are rebuilt from this frame's draws, each with its instance range from first up to
  // end.
  figures.items.clear();
  for (const FigureDraw& d : frame.draws) {
    figures.items.push_back({static_cast<std::int32_t>(d.sheet), d.primitive, d.kind, d.first, d.end});
  }

  // Picks the buffer that was not written last frame; the other still holds last frame's rows and
  // must stay untouched.
  const std::uint32_t slot = figures.frame_slot ^ 1u;
  const std::uint64_t rows = frame.palette.size();
  // Only this frame's buffer grows, since replacing the other would lose the rows the velocity
  // needs; that one grows on its own turn. The groups are remade at once, because both motion
  // groups refer to the replaced buffer.
  if (res.palette_rows[slot] < rows) {
    res.palette_rows[slot] = grown(rows);
    res.palette_buffers[slot] = palette_buffer(device, res.palette_rows[slot]);
    make_palette_groups(figures, device);
  }
  timing::write_buffer(queue, res.palette_buffers[slot], 0, std::as_bytes(std::span(frame.palette)));
  // From here frame_slot names the buffer just written, and so the index of the palette groups
  // that have this frame's rows as now.
  figures.frame_slot = slot;
  return visible;
}

// With a null plan the shadow fields keep PlanView's defaults, so a caller without sun shadows
// passes nullptr.
PlanView plan_view(const FrameCamera& camera, const shadow::CascadePlan* plan) {
  PlanView view;
  std::copy(camera.view_proj.begin(), camera.view_proj.end(), view.view_proj.begin());
  view.eye = camera.eye;
  view.origin = camera.origin;
  if (plan != nullptr) {
    // Planes and unit come from the first cascade's entry alone, while the number of views and the
    // redraw mask stand for the whole plan.
    const shadow::PlanEntry& near = plan->entries[0];
    for (std::size_t i = 0; i < near.planes.size(); ++i) {
      std::copy(near.planes[i].begin(), near.planes[i].end(), view.shadow_planes[i].begin());
    }
    view.shadow_unit = near.range[3];
    view.shadow_views = shadow::kCascades;
    view.shadow_mask = plan->redraw;
  }
  return view;
}

}  // namespace ov_render::figures
