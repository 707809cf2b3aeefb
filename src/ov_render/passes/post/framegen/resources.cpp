/*
 * Creates the layouts, pipelines, textures, buffers and bind groups of frame generation and
 * records no pass itself. pipelines() must run first, because resources() takes its layouts,
 * sampler and surface format and keeps it alive through a shared pointer. resources() derives its
 * dimensions with sizes_of, builds the frame slots and then wires the passes together: what one
 * group writes is bound as input in another, so the groups fix the order in which passes can run.
 * A binding number has to agree in three places: the shader text, the layout in pipelines() and
 * the group in resources().
 */
#include "ov_render/passes/post/framegen/resources.hpp"

#include "ov_render/passes/post/framegen/shader_text.hpp"
#include "ov_render/core/timing.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace ov_render::framegen {

namespace {

using ov_gpu::BindGroupEntry;
using ov_gpu::BindGroupLayoutEntry;
using ov_gpu::BindingType;
using ov_gpu::BufferUsage;
using ov_gpu::ShaderStage;
using ov_gpu::StorageTextureAccess;
using ov_gpu::TextureFormat;
using ov_gpu::TextureSampleType;
using ov_gpu::TextureUsage;

// Entries with this visibility serve compute passes and full-screen draws alike. The storage
// entries below are limited to compute, so a fragment entry point cannot use them.
constexpr ShaderStage kStages = ShaderStage::Compute | ShaderStage::Fragment;

BindGroupLayoutEntry uniform_entry() { return {.binding = 0, .visibility = kStages, .type = BindingType::UniformBuffer}; }
BindGroupLayoutEntry texture_entry(std::uint32_t binding, TextureSampleType type) {
  return {.binding = binding, .visibility = kStages, .type = BindingType::SampledTexture, .sample_type = type};
}
// With write-only access a pass cannot read what it stores here. A later pass gets the result as a
// sampled texture under another number: the made picture is 36 when written and 30 when read.
BindGroupLayoutEntry storage_texture_entry(std::uint32_t binding, TextureFormat format) {
  return {.binding = binding, .visibility = ShaderStage::Compute, .type = BindingType::StorageTexture,
          .storage_format = format, .storage_access = StorageTextureAccess::WriteOnly};
}
// The same buffer can appear under two numbers, writable for the pass that fills it and read-only
// for those that consume it: half_depth is 17 and then 21, flow_x is 27 and then 33.
BindGroupLayoutEntry buffer_entry(std::uint32_t binding, bool read_only) {
  return {.binding = binding, .visibility = ShaderStage::Compute,
          .type = read_only ? BindingType::ReadOnlyStorageBuffer : BindingType::StorageBuffer};
}
BindGroupLayoutEntry sampler_entry() {
  return {.binding = 20, .visibility = kStages, .type = BindingType::Sampler};
}

constexpr TextureSampleType kFloat = TextureSampleType::Float;
// Unfilterable bindings also accept R32Float, the format of the depth at 15. A texture bound this
// way has to be read texel by texel; one that goes through the linear sampler needs kFloat.
constexpr TextureSampleType kLoad = TextureSampleType::UnfilterableFloat;
// Luma is stored as R32Uint and flow as Rg32Sint. Integer textures need the matching sample type
// and cannot be filtered.
constexpr TextureSampleType kUint = TextureSampleType::Uint;
constexpr TextureSampleType kSint = TextureSampleType::Sint;
// Can be written as storage and also filtered, which the disocclusion and the resolved flow both
// need: compute writes them at 31 and 39, and interpolation binds them as filterable at 35 and 40.
constexpr TextureFormat kHalf4 = TextureFormat::Rgba16Float;

ov_gpu::BindGroupLayout layout(const ov_gpu::Device& device, const std::string& label,
                               std::vector<BindGroupLayoutEntry> entries) {
  return device.create_bind_group_layout({label, std::move(entries)});
}

// Each call makes a new pipeline layout, even where pipelines share a group layout. Groups still
// fit them all, because compatibility rests on the bind group layout that is passed in.
ov_gpu::ComputePipeline compute(const ov_gpu::Device& device, const ov_gpu::ShaderModule& module,
                                const std::string& label, const std::string& entry,
                                const ov_gpu::BindGroupLayout& group_layout, const std::string& layout_label) {
  return device.create_compute_pipeline(
      {.label = label, .layout = device.create_pipeline_layout({layout_label, {group_layout}}), .module = module,
       .entry = entry});
}

// The target format is baked into the pipeline, so the attachment must have the same one: R32Uint
// for the two luma draws, the surface format for the two composites.
ov_gpu::RenderPipeline full_screen(const ov_gpu::Device& device, const ov_gpu::ShaderModule& module,
                                   const std::string& label, const std::string& entry,
                                   const ov_gpu::BindGroupLayout& group_layout, TextureFormat target) {
  return device.create_render_pipeline({.label = label,
                                        .layout = device.create_pipeline_layout({label, {group_layout}}),
                                        .module = module,
                                        .entry = entry,
                                        .targets = {{.format = target}}});
}

// A texture side must not be 0, yet an empty size or a long shift gives 0: 720 >> 10 is 0 and
// becomes 1 here.
Size clamp_size(std::uint32_t width, std::uint32_t height) { return {std::max(width, 1u), std::max(height, 1u)}; }

// `entries` counts 4-byte values, not bytes: 1920 × 1080 entries take 8,294,400 bytes. CopyDst
// allows clears and uploads, CopySrc allows reading back.
ov_gpu::Buffer storage_buffer(const ov_gpu::Device& device, const std::string& label, std::uint64_t entries) {
  return device.create_buffer({label, entries * 4, BufferUsage::Storage | BufferUsage::CopyDst | BufferUsage::CopySrc});
}

// Textures are also copy sources and destinations, so that the pictures can be read back and drawn in.
ov_gpu::Texture texture(const ov_gpu::Device& device, const std::string& label, Size size, TextureFormat format,
                        TextureUsage usage, std::uint32_t mips = 1,
                        std::optional<TextureFormat> view_format = std::nullopt) {
  return device.create_texture({.label = label,
                                .size = {size.width, size.height, 1},
                                .mip_level_count = mips,
                                .format = format,
                                .usage = usage | TextureUsage::CopySrc | TextureUsage::CopyDst,
                                .view_format = view_format});
}

// kStorage is for textures that compute passes write, kAttachment for those that are drawn into.
// Both include TextureBinding, because the results are sampled afterwards.
constexpr TextureUsage kStorage = TextureUsage::TextureBinding | TextureUsage::StorageBinding;
constexpr TextureUsage kAttachment = TextureUsage::TextureBinding | TextureUsage::RenderAttachment;

// A view of a single mip lets a pass read level j − 1 while it writes level j of the same texture.
// A view of all mips would overlap the level being written.
ov_gpu::TextureView mip_view(const ov_gpu::Texture& texture, std::uint32_t mip) {
  return texture.create_view({.base_mip_level = mip, .mip_level_count = 1});
}

// `levels` must not be empty, and each level must be the previous one halved and rounded down, at
// least 1, because the texture takes only the first size and its mips follow from that. sizes_of
// meets both rules: a 1920 × 1080 source gives a 960 × 540 texture with 10 mips, the last 1 × 1.
Pyramid pyramid(const ov_gpu::Device& device, const std::string& label, const std::vector<Size>& levels) {
  Pyramid p;
  p.texture = texture(device, label, levels.front(), kHalf4, kStorage, static_cast<std::uint32_t>(levels.size()));
  for (std::uint32_t j = 0; j < levels.size(); ++j) p.mips.push_back(mip_view(p.texture, j));
  p.all = p.texture.create_view();
  return p;
}

// The mips a texture of `size` can have.
std::uint32_t possible_mips(Size size) { return std::bit_width(std::max(size.width, size.height)); }

BindGroupEntry buffer(std::uint32_t binding, const ov_gpu::Buffer& b) { return {.binding = binding, .buffer = b}; }
BindGroupEntry view(std::uint32_t binding, const ov_gpu::TextureView& v) { return {.binding = binding, .view = v}; }

}  // namespace

std::uint32_t level_count(std::uint32_t width, std::uint32_t height) {
  // 1920 has a bit width of 11, so it gets 10 levels, and the last one, 1920 >> 10, is 1 wide. A
  // side of 1 would give no level at all, so the result is raised to 1 and the pyramids are never
  // empty.
  const std::uint32_t side = std::max({width, height, 1u});
  return std::max<std::uint32_t>(std::bit_width(side) - 1, 1);
}

Sizes sizes_of(std::uint32_t display_width, std::uint32_t display_height, std::uint32_t render_width,
               std::uint32_t render_height) {
  Sizes s;
  s.display = clamp_size(display_width, display_height);
  s.render = clamp_size(render_width, render_height);
  // Rounding up gives a partly covered 8 × 8 block at the right or bottom edge its own flow cell:
  // a width of 1366 gives 171 cells, not 170.
  s.flow[0] = {(s.display.width + 7) / 8, (s.display.height + 7) / 8};
  for (std::uint32_t l = 1; l < kFlowLevels; ++l) {
    const Size f = s.flow[l - 1];
    // x − x / 2 also rounds up, so a coarser level covers the whole finer one and cannot reach 0:
    // a height of 135 goes on as 68, 34, 17, 9, 5, 3.
    s.flow[l] = {f.width - f.width / 2, f.height - f.height / 2};
  }
  for (std::uint32_t l = 0; l < kFlowLevels; ++l) {
    // Luma rounds down, as mips do, so that these sizes match the mips of the luma texture. Flow
    // and luma levels are therefore not exactly 8 to 1: at level 6 a height of 1080 has 16 luma
    // rows but 3 flow rows.
    s.luma[l] = clamp_size(s.display.width >> l, s.display.height >> l);
  }
  const std::uint32_t lg = level_count(s.render.width, s.render.height);
  // The shift is j + 1 because level 0 is already half the source. A 1280 × 720 render size gives
  // 10 levels, from 640 × 360 down to 1 × 1, where the clamp raises the height from 0.
  for (std::uint32_t j = 0; j < lg; ++j) s.game.push_back(clamp_size(s.render.width >> (j + 1), s.render.height >> (j + 1)));
  const std::uint32_t lc = level_count(s.display.width, s.display.height);
  for (std::uint32_t j = 0; j < lc; ++j) {
    s.colour.push_back(clamp_size(s.display.width >> (j + 1), s.display.height >> (j + 1)));
  }
  return s;
}

// `sizes` must come from sizes_of: its clamped height keeps the aspect ratio (1.778 for 1920 ×
// 1080) from dividing by zero. The zeros are slots for values that vary by use; resources() puts
// the flow level into counts[1].
FgBlock uniform_template(const Sizes& sizes, float near_plane, float half_fov_tangent) {
  FgBlock b;
  b.sizes = {static_cast<float>(sizes.display.width), static_cast<float>(sizes.display.height),
             static_cast<float>(sizes.render.width), static_cast<float>(sizes.render.height)};
  b.flow = {static_cast<float>(sizes.flow[0].width), static_cast<float>(sizes.flow[0].height), near_plane,
            half_fov_tangent};
  b.misc = {b.sizes[0] / b.sizes[1], 0.0f, 0.0f, 0.0f};
  b.counts = {0, 0, kFlowLevels, static_cast<std::uint32_t>(sizes.game.size())};
  b.counts2 = {static_cast<std::uint32_t>(sizes.colour.size()), 0, 0, 0};
  return b;
}

// The block is copied byte for byte, so the member order is the uniform's layout: five groups of
// four 4-byte values, 80 bytes. The static_assert beside the struct catches a changed size but not
// swapped members, so a change here has to be matched in the shader.
std::array<std::byte, kUniformBytes> bytes_of(const FgBlock& block) {
  std::array<std::byte, kUniformBytes> out{};
  std::memcpy(out.data(), &block, kUniformBytes);
  return out;
}

// The result is shared and const, so an old and a new FramegenResources can use one set at the
// same time while one replaces the other. A different surface format needs a new set, because the
// composites are built for it.
std::shared_ptr<const FramegenPipelines> pipelines(const ov_gpu::Device& device, TextureFormat surface_format) {
  auto p = std::make_shared<FramegenPipelines>();
  p->surface_format = surface_format;
  // All entry points come from one module with one range of binding numbers, so a layout lists a
  // subset and leaves gaps. Groups made for it must supply exactly the numbers listed.
  p->prepare_layout = layout(device, "framegen prepare",
                             {uniform_entry(), texture_entry(1, kLoad), texture_entry(2, kLoad),
                              storage_texture_entry(3, kHalf4), storage_texture_entry(4, TextureFormat::R32Float),
                              buffer_entry(5, false)});
  p->luma_layout = layout(device, "framegen luma", {texture_entry(6, kLoad)});
  p->luma_down_layout = layout(device, "framegen luma down", {texture_entry(7, kUint)});
  p->flow_resolve_layout = layout(device, "framegen flow resolve",
                                  {uniform_entry(), buffer_entry(33, true), buffer_entry(34, true),
                                   storage_texture_entry(39, kHalf4)});
  // Shared by the search, filter and scale pipelines. Every group for it must fill all five
  // bindings, whichever of the three passes it is for.
  p->flow_layout = layout(device, "framegen flow",
                          {uniform_entry(), texture_entry(8, kUint), texture_entry(9, kUint), texture_entry(10, kSint),
                           storage_texture_entry(11, TextureFormat::Rg32Sint)});
  p->game_field_layout = layout(device, "framegen game field",
                                {uniform_entry(), texture_entry(12, kFloat), texture_entry(13, kFloat),
                                 texture_entry(14, kLoad), texture_entry(15, kLoad), buffer_entry(17, false),
                                 buffer_entry(18, false), buffer_entry(19, false), sampler_entry()});
  p->game_pyramid_layout = layout(device, "framegen game pyramid",
                                  {uniform_entry(), buffer_entry(22, true), buffer_entry(23, true),
                                   storage_texture_entry(24, kHalf4)});
  // Shared by the downward passes of the game and colour pyramids. It has no uniform, so those
  // passes can learn sizes only from the two bound textures.
  p->pyramid_layout = layout(device, "framegen pyramid", {storage_texture_entry(24, kHalf4), texture_entry(25, kLoad)});
  p->colour_pyramid_layout = layout(device, "framegen colour pyramid",
                                    {uniform_entry(), storage_texture_entry(24, kHalf4), texture_entry(30, kLoad)});
  p->flow_field_layout = layout(device, "framegen flow field",
                                {uniform_entry(), texture_entry(12, kFloat), texture_entry(13, kFloat), sampler_entry(),
                                 texture_entry(26, kSint), buffer_entry(27, false), buffer_entry(28, false)});
  p->disocclusion_layout = layout(device, "framegen disocclusion",
                                  {uniform_entry(), texture_entry(15, kLoad), buffer_entry(16, true),
                                   buffer_entry(21, true), buffer_entry(22, true), buffer_entry(23, true),
                                   texture_entry(29, kLoad), storage_texture_entry(31, kHalf4)});
  // The pictures at 12 and 13 are filterable in the two field layouts but not here. In this pass
  // the linear sampler can serve only 35 and 40.
  p->interpolate_layout = layout(device, "framegen interpolate",
                                 {uniform_entry(), texture_entry(12, kLoad), texture_entry(13, kLoad),
                                  texture_entry(14, kLoad), sampler_entry(), texture_entry(32, kLoad),
                                  texture_entry(35, kFloat), storage_texture_entry(36, kHalf4),
                                  texture_entry(40, kFloat)});
  p->made_layout = layout(device, "framegen made",
                          {uniform_entry(), texture_entry(13, kLoad), texture_entry(30, kLoad), texture_entry(37, kLoad),
                           texture_entry(38, kLoad)});
  p->real_layout = layout(device, "framegen real", {texture_entry(13, kLoad), texture_entry(38, kLoad)});

  const ov_gpu::ShaderModule module = device.create_shader_module("framegen.wgsl", std::string(shader_text()));
  p->prepare = compute(device, module, "framegen prepare", "cs_prepare", p->prepare_layout, "framegen prepare");
  p->flow_search = compute(device, module, "framegen flow search", "cs_flow_search", p->flow_layout, "framegen flow");
  p->flow_filter = compute(device, module, "framegen flow filter", "cs_flow_filter", p->flow_layout, "framegen flow");
  p->flow_scale = compute(device, module, "framegen flow scale", "cs_flow_scale", p->flow_layout, "framegen flow");
  p->game_field =
      compute(device, module, "framegen game field", "cs_game_field", p->game_field_layout, "framegen game field");
  p->game_pyramid = compute(device, module, "framegen game pyramid", "cs_game_pyramid0", p->game_pyramid_layout,
                            "framegen game pyramid");
  p->game_pyramid_down = compute(device, module, "framegen game pyramid down", "cs_game_pyramid", p->pyramid_layout,
                                 "framegen pyramid");
  p->colour_pyramid = compute(device, module, "framegen colour pyramid", "cs_colour_pyramid0",
                              p->colour_pyramid_layout, "framegen colour pyramid");
  p->colour_pyramid_down = compute(device, module, "framegen colour pyramid down", "cs_colour_pyramid",
                                   p->pyramid_layout, "framegen pyramid");
  p->flow_field =
      compute(device, module, "framegen flow field", "cs_flow_field", p->flow_field_layout, "framegen flow field");
  p->disocclusion = compute(device, module, "framegen disocclusion", "cs_disocclusion", p->disocclusion_layout,
                            "framegen disocclusion");
  p->interpolate = compute(device, module, "framegen interpolate", "cs_interpolate", p->interpolate_layout,
                           "framegen interpolate");
  p->flow_resolve = compute(device, module, "framegen flow resolve", "cs_flow_resolve", p->flow_resolve_layout,
                            "framegen flow resolve");
  p->luma = full_screen(device, module, "framegen luma", "fs_luma", p->luma_layout, TextureFormat::R32Uint);
  p->luma_down =
      full_screen(device, module, "framegen luma down", "fs_luma_down", p->luma_down_layout, TextureFormat::R32Uint);
  p->made = full_screen(device, module, "framegen made", "fs_made", p->made_layout, surface_format);
  p->real = full_screen(device, module, "framegen real", "fs_real", p->real_layout, surface_format);
  p->linear = device.create_sampler({.label = "framegen linear",
                                     .mag_filter = ov_gpu::FilterMode::Linear,
                                     .min_filter = ov_gpu::FilterMode::Linear});
  return p;
}

FrameSlot frame_slot(const ov_gpu::Device& device, const Sizes& sizes, TextureFormat surface_format) {
  FrameSlot s;
  const TextureFormat srgb = ov_gpu::srgb_form(surface_format);
  // A view in another format is allowed only if that format is named when the texture is made. If
  // the sRGB form equals the surface format, nothing is named and both views below have the same
  // format.
  s.hudless = texture(device, "framegen hudless", sizes.display, surface_format, kAttachment, 1,
                      srgb != surface_format ? std::optional(srgb) : std::nullopt);
  s.hudless_view = s.hudless.create_view();
  s.hudless_srgb_view = s.hudless.create_view({.format = srgb});
  s.interface_layer = texture(device, "framegen interface", sizes.display, surface_format, kAttachment);
  s.interface_view = s.interface_layer.create_view();
  s.motion = texture(device, "framegen motion", sizes.render, kHalf4, kStorage);
  s.motion_view = s.motion.create_view();
  s.depth = texture(device, "framegen depth", sizes.render, TextureFormat::R32Float, kStorage);
  s.depth_view = s.depth.create_view();
  // A texture holds at most as many mips as the bit width of its longer side. 40 × 30 allows six
  // (widths 40, 20, 10, 5, 2, 1), so level 6 becomes a separate 1 × 1 texture in luma_tail. From a
  // longer side of 64 on, all seven levels fit and the tail stays empty. Either way luma_mips has
  // a view for each flow level, so its users need no special case.
  const std::uint32_t mips = std::min(kFlowLevels, possible_mips(sizes.display));
  s.luma = texture(device, "framegen luma", sizes.display, TextureFormat::R32Uint, kAttachment, mips);
  for (std::uint32_t l = 0; l < kFlowLevels; ++l) {
    if (l < mips) {
      s.luma_mips[l] = mip_view(s.luma, l);
    } else {
      s.luma_tail.push_back(texture(device, "framegen luma", sizes.luma[l], TextureFormat::R32Uint, kAttachment));
      s.luma_mips[l] = s.luma_tail.back().create_view();
    }
  }
  // One value per render pixel, kept per slot: this slot's prepare group binds it writable at 5
  // and its disocclusion groups read it at 16. One factor is widened first so that the product is
  // computed in 64 bits.
  s.previous_depth = storage_buffer(device, "framegen previous depth",
                                    std::uint64_t{sizes.render.width} * sizes.render.height);
  return s;
}

// Entries may stand in any order, since each carries its own number, but together they must match
// the layout's set.
ov_gpu::BindGroup bind_group(const ov_gpu::Device& device, const std::string& label,
                             const ov_gpu::BindGroupLayout& group_layout, std::vector<BindGroupEntry> entries) {
  return device.create_bind_group({label, group_layout, std::move(entries)});
}

// `pipelines` must not be null. Sizes come first, then uniforms, slots and textures, and the bind
// groups last, because a group refers to buffers and views that must already exist.
std::shared_ptr<const FramegenResources> resources(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                                                   std::shared_ptr<const FramegenPipelines> pipelines,
                                                   const ResourceInputs& in) {
  auto r = std::make_shared<FramegenResources>();
  // This refers to the pointed-to object, so it stays valid when the shared pointer is moved on
  // the next line. Taken after the move, it would dereference null.
  const FramegenPipelines& p = *pipelines;
  r->pipelines = std::move(pipelines);
  r->sizes = sizes_of(in.display_width, in.display_height, in.render_width, in.render_height);
  // A count of 0 is taken as 1, so the per-frame vectors below have at least one element.
  r->made_frames = std::max(in.made_frames, 1u);
  r->uniform = uniform_template(r->sizes, in.near_plane, in.half_fov_tangent);
  const Sizes& z = r->sizes;
  const std::uint32_t n = r->made_frames;

  // Creates a buffer and fills it at once through the queue. CopyDst is needed for this write and
  // for later ones that replace the template.
  const auto uniform_buffer = [&](const std::string& label, const FgBlock& block) {
    ov_gpu::Buffer b = device.create_buffer({label, kUniformBytes, BufferUsage::Uniform | BufferUsage::CopyDst});
    const auto bytes = bytes_of(block);
    timing::write_buffer(queue, b, 0, bytes);
    return b;
  };
  r->prepare_uniform = uniform_buffer("framegen prepare uniform", r->uniform);
  for (std::uint32_t k = 0; k < n; ++k) r->frame_uniforms.push_back(uniform_buffer("framegen frame uniform", r->uniform));
  // Each level has its own buffer, so that passes in one submission can see different level
  // numbers; level 3 gets counts (0, 3, 7, Lg).
  for (std::uint32_t l = 0; l < kFlowLevels; ++l) {
    FgBlock level = r->uniform;
    level.counts[1] = l;
    r->flow_level_uniforms[l] = uniform_buffer("framegen flow level", level);
  }
  for (FrameSlot& slot : r->slots) slot = frame_slot(device, z, p.surface_format);

  // The half-depth and game buffers have one value per render pixel, the flow buffers one per
  // level 0 flow cell: 240 × 135 = 32,400 for a 1920 × 1080 display.
  const std::uint64_t render_pixels = std::uint64_t{z.render.width} * z.render.height;
  const std::uint64_t flow_pixels = std::uint64_t{z.flow[0].width} * z.flow[0].height;
  r->half_depth = storage_buffer(device, "framegen half depth", render_pixels);
  r->game_x = storage_buffer(device, "framegen game x", render_pixels);
  r->game_y = storage_buffer(device, "framegen game y", render_pixels);
  r->flow_x = storage_buffer(device, "framegen flow x", flow_pixels);
  r->flow_y = storage_buffer(device, "framegen flow y", flow_pixels);
  // A pass cannot read the storage texture it writes, so a level needs three: the search reads
  // `predicted` and writes `found`, the filter writes `flow`, and the scale pass turns that into
  // `predicted` of the next finer level.
  for (std::uint32_t l = 0; l < kFlowLevels; ++l) {
    r->flow_predicted[l] = texture(device, "framegen flow predicted", z.flow[l], TextureFormat::Rg32Sint, kStorage);
    r->flow_found[l] = texture(device, "framegen flow found", z.flow[l], TextureFormat::Rg32Sint, kStorage);
    r->flow[l] = texture(device, "framegen flow", z.flow[l], TextureFormat::Rg32Sint, kStorage);
    r->flow_predicted_views[l] = r->flow_predicted[l].create_view();
    r->flow_found_views[l] = r->flow_found[l].create_view();
    r->flow_views[l] = r->flow[l].create_view();
  }
  r->game_pyramid = pyramid(device, "framegen game pyramid", z.game);
  // Only the made picture and its colour pyramid exist once per made frame. The accumulation
  // buffers, game pyramid, disocclusion and resolved flow are single and get overwritten, so frame
  // k's passes up to interpolation must come before those of frame k + 1.
  for (std::uint32_t k = 0; k < n; ++k) {
    r->colour_pyramids.push_back(pyramid(device, "framegen colour pyramid", z.colour));
    r->made.push_back(texture(device, "framegen made", z.display, kHalf4, kStorage));
    r->made_views.push_back(r->made.back().create_view());
  }
  r->disocclusion = texture(device, "framegen disocclusion", z.render, kHalf4, kStorage);
  r->disocclusion_view = r->disocclusion.create_view();
  r->flow_resolved = texture(device, "framegen flow resolved", z.flow[0], kHalf4, kStorage);
  r->flow_resolved_view = r->flow_resolved.create_view();

  const BindGroupEntry sampler{.binding = 20, .sampler = p.linear};
  for (std::uint32_t s = 0; s < kSlots; ++s) {
    const FrameSlot& cur = r->slots[s];
    const FrameSlot& prev = r->slots[previous_slot(s)];
    SlotGroups& g = r->slot_groups[s];
    // Without both inputs the prepare group stays default-constructed while all other groups are
    // still made, so check it before binding.
    if (in.scene_depth.valid() && in.velocity.valid()) {
      g.prepare = bind_group(device, "framegen prepare", p.prepare_layout,
                             {buffer(0, r->prepare_uniform), view(1, in.scene_depth), view(2, in.velocity),
                              view(3, cur.motion_view), view(4, cur.depth_view), buffer(5, cur.previous_depth)});
    }
    g.luma = bind_group(device, "framegen luma", p.luma_layout, {view(6, cur.hudless_view)});
    // Entry l − 1 reads mip l − 1 for the draw into mip l, so the draws must run in rising order
    // after the full-size luma.
    for (std::uint32_t l = 1; l < kFlowLevels; ++l) {
      g.luma_down[l - 1] = bind_group(device, "framegen luma down", p.luma_down_layout, {view(7, cur.luma_mips[l - 1])});
    }
    // Binding 8 is this slot's luma and 9 the previous slot's; for slot 0 that is slot 2. The
    // previous slot must therefore have had its luma drawn before this search runs.
    for (std::uint32_t l = 0; l < kFlowLevels; ++l) {
      g.flow_search[l] = bind_group(device, "framegen flow", p.flow_layout,
                                    {buffer(0, r->flow_level_uniforms[l]), view(8, cur.luma_mips[l]),
                                     view(9, prev.luma_mips[l]), view(10, r->flow_predicted_views[l]),
                                     view(11, r->flow_found_views[l])});
    }
    // The uniform and both lumas belong to the coarser source level l + 1, and only the output
    // belongs to level l: at 1920 × 1080, entry 0 reads 120 × 68 cells and writes 240 × 135. These
    // groups fill `predicted` for levels 0 to 5, so level 6 has no scaled prediction to start
    // from.
    for (std::uint32_t l = 0; l + 1 < kFlowLevels; ++l) {
      g.flow_scale[l] = bind_group(device, "framegen flow", p.flow_layout,
                                   {buffer(0, r->flow_level_uniforms[l + 1]), view(8, cur.luma_mips[l + 1]),
                                    view(9, prev.luma_mips[l + 1]), view(10, r->flow_views[l + 1]),
                                    view(11, r->flow_predicted_views[l])});
    }
    for (std::uint32_t k = 0; k < n; ++k) {
      const ov_gpu::Buffer& u = r->frame_uniforms[k];
      MadeGroups m;
      // Fills half_depth, game_x and game_y, which the disocclusion reads at 21 to 23. The game
      // pyramid is made from game_x and game_y in between, since the disocclusion also reads it at
      // 29.
      m.game_field = bind_group(device, "framegen game field", p.game_field_layout,
                                {buffer(0, u), view(12, prev.hudless_view), view(13, cur.hudless_view),
                                 view(14, cur.motion_view), view(15, cur.depth_view), buffer(17, r->half_depth),
                                 buffer(18, r->game_x), buffer(19, r->game_y), sampler});
      // Starts from the finished level 0 flow and fills flow_x and flow_y. The flow resolve group
      // has to run on them before interpolation reads the result at 40.
      m.flow_field = bind_group(device, "framegen flow field", p.flow_field_layout,
                                {buffer(0, u), view(12, prev.hudless_view), view(13, cur.hudless_view), sampler,
                                 view(26, r->flow_views[0]), buffer(27, r->flow_x), buffer(28, r->flow_y)});
      m.disocclusion = bind_group(device, "framegen disocclusion", p.disocclusion_layout,
                                  {buffer(0, u), view(15, cur.depth_view), buffer(16, cur.previous_depth),
                                   buffer(21, r->half_depth), buffer(22, r->game_x), buffer(23, r->game_y),
                                   view(29, r->game_pyramid.all), view(31, r->disocclusion_view)});
      // Takes motion from both slots, the current at 14 and the previous at 32, and needs this
      // frame's disocclusion and resolved flow to be complete.
      m.interpolate = bind_group(device, "framegen interpolate", p.interpolate_layout,
                                 {buffer(0, u), view(12, prev.hudless_view), view(13, cur.hudless_view),
                                  view(14, cur.motion_view), sampler, view(32, prev.motion_view),
                                  view(35, r->disocclusion_view), view(36, r->made_views[k]),
                                  view(40, r->flow_resolved_view)});
      // Reads the made picture and its whole colour pyramid, so it comes after interpolation and
      // after every level of that pyramid. The interface layer is the current slot's, the same one
      // the real frame uses.
      m.made = bind_group(device, "framegen made", p.made_layout,
                          {buffer(0, u), view(13, cur.hudless_view), view(30, r->made_views[k]),
                           view(37, r->colour_pyramids[k].all), view(38, cur.interface_view)});
      g.made.push_back(std::move(m));
    }
    g.real = bind_group(device, "framegen real", p.real_layout, {view(13, cur.hudless_view), view(38, cur.interface_view)});
  }
  for (std::uint32_t l = 0; l < kFlowLevels; ++l) {
    // Level 0 filters the vectors scaled up from level 1, the other levels filter what their
    // search found. The layout requires textures at 8 and 9, so slot 0's luma fills them; these
    // groups serve every slot, so the filter must not rely on those two for the current picture.
    const ov_gpu::TextureView& source = l == 0 ? r->flow_predicted_views[0] : r->flow_found_views[l];
    r->flow_filter_groups[l] = bind_group(device, "framegen flow", p.flow_layout,
                                          {buffer(0, r->flow_level_uniforms[l]), view(8, r->slots[0].luma_mips[l]),
                                           view(9, r->slots[0].luma_mips[l]), view(10, source),
                                           view(11, r->flow_views[l])});
  }
  // Level 0 is made from the two accumulation buffers, each later level from the mip before it, so
  // the groups must be dispatched in index order.
  for (std::uint32_t j = 0; j < z.game.size(); ++j) {
    if (j == 0) {
      r->game_pyramid_groups.push_back(bind_group(device, "framegen game pyramid", p.game_pyramid_layout,
                                                  {buffer(0, r->prepare_uniform), buffer(22, r->game_x),
                                                   buffer(23, r->game_y), view(24, r->game_pyramid.mips[0])}));
    } else {
      r->game_pyramid_groups.push_back(bind_group(device, "framegen pyramid", p.pyramid_layout,
                                                  {view(24, r->game_pyramid.mips[j]),
                                                   view(25, r->game_pyramid.mips[j - 1])}));
    }
  }
  // Indexed [k][j]. Level 0 reads the display-size made picture and writes the half-size mip 0,
  // using frame k's uniform; the other levels need only the mip before them.
  for (std::uint32_t k = 0; k < n; ++k) {
    std::vector<ov_gpu::BindGroup> groups;
    const Pyramid& c = r->colour_pyramids[k];
    for (std::uint32_t j = 0; j < z.colour.size(); ++j) {
      if (j == 0) {
        groups.push_back(bind_group(device, "framegen colour pyramid", p.colour_pyramid_layout,
                                    {buffer(0, r->frame_uniforms[k]), view(24, c.mips[0]), view(30, r->made_views[k])}));
      } else {
        groups.push_back(bind_group(device, "framegen pyramid", p.pyramid_layout,
                                    {view(24, c.mips[j]), view(25, c.mips[j - 1])}));
      }
    }
    r->colour_pyramid_groups.push_back(std::move(groups));
  }
  // One group is enough, because flow_x, flow_y and the resolved texture are shared by all slots
  // and made frames. It must run again after each flow field pass.
  r->flow_resolve_group = bind_group(device, "framegen flow resolve", p.flow_resolve_layout,
                                     {buffer(0, r->prepare_uniform), buffer(33, r->flow_x), buffer(34, r->flow_y),
                                      view(39, r->flow_resolved_view)});
  return r;
}

}  // namespace ov_render::framegen
