// This file defines the GPU objects of the own frame generation, which makes pictures between two real frames
// from their pictures without interface, their motion, depth and an optical flow of their luminance:
//
//   `FramegenPipelines`  the shader "framegen.wgsl", 14 layouts, 13 compute and 4 render pipelines and the
//                        sampler, made once per device and surface format (on the "present" worker)
//   `FramegenResources`  three frame slots, the flow levels, the pyramids, the accumulation buffers, the
//                        uniforms and every bind group, made for one display size, render size and number n
//                        of made frames per real frame; replaced whole, never resized
//
// Slot s's previous slot is (s + 2) mod 3: the renderer fills slot s + 1 while the worker reads s − 1 and s.
#pragma once

#include "ov_gpu/device.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ov_render::framegen {

inline constexpr std::uint32_t kSlots = 3;
inline constexpr std::uint32_t kFlowLevels = 7;
inline constexpr std::size_t kUniformBytes = 80;

struct Size {
  std::uint32_t width = 1, height = 1;
  friend bool operator==(const Size&, const Size&) = default;
};

// Every size the objects take, from the display and render sizes (a side of 0 taken as 1).
struct Sizes {
  Size display, render;
  std::array<Size, kFlowLevels> flow{};  // level 0 is ceil(display / 8); each coarser side x − floor(x / 2)
  std::array<Size, kFlowLevels> luma{};  // max(side >> l, 1)
  std::vector<Size> game;                // game pyramid levels: max(render side >> (j + 1), 1)
  std::vector<Size> colour;              // colour pyramid levels: max(display side >> (j + 1), 1)
};
Sizes sizes_of(std::uint32_t display_width, std::uint32_t display_height, std::uint32_t render_width,
               std::uint32_t render_height);

// max(floor(log2(max(w, h))), 1).
std::uint32_t level_count(std::uint32_t width, std::uint32_t height);

constexpr std::uint32_t previous_slot(std::uint32_t slot) { return (slot + 2) % kSlots; }

// The `Fg` block: sizes, flow (level 0 size, near plane, half-field tangent), misc (aspect, t), counts
// (consecutive count, flow level, 7, Lg) and counts2 (Lc).
struct FgBlock {
  std::array<float, 4> sizes{};
  std::array<float, 4> flow{};
  std::array<float, 4> misc{};
  std::array<std::uint32_t, 4> counts{};
  std::array<std::uint32_t, 4> counts2{};
};
static_assert(sizeof(FgBlock) == kUniformBytes);

// The template written into every uniform at creation: misc (Dw / Dh, 0, 0, 0), counts (0, 0, 7, Lg).
FgBlock uniform_template(const Sizes& sizes, float near_plane, float half_fov_tangent);
std::array<std::byte, kUniformBytes> bytes_of(const FgBlock& block);

struct FramegenPipelines {
  // Layouts, in the order of their labels' table.
  ov_gpu::BindGroupLayout prepare_layout, luma_layout, luma_down_layout, flow_resolve_layout, flow_layout,
      game_field_layout, game_pyramid_layout, pyramid_layout, colour_pyramid_layout, flow_field_layout,
      disocclusion_layout, interpolate_layout, made_layout, real_layout;
  ov_gpu::ComputePipeline prepare, flow_search, flow_filter, flow_scale, game_field, game_pyramid, game_pyramid_down,
      colour_pyramid, colour_pyramid_down, flow_field, disocclusion, interpolate, flow_resolve;
  ov_gpu::RenderPipeline luma, luma_down, made, real;
  ov_gpu::Sampler linear;  // "framegen linear"
  ov_gpu::TextureFormat surface_format = ov_gpu::TextureFormat::Undefined;
};

// Compiles "framegen.wgsl" for `surface_format` (a linear format: the composites write the display-encoded
// values as they are).
std::shared_ptr<const FramegenPipelines> pipelines(const ov_gpu::Device& device, ov_gpu::TextureFormat surface_format);

// One real frame's pictures and inputs.
struct FrameSlot {
  ov_gpu::Texture hudless, interface_layer, motion, depth, luma;
  // Levels a small display's luma texture cannot hold as mips (each 1 × 1, like its last mip).
  std::vector<ov_gpu::Texture> luma_tail;
  ov_gpu::TextureView hudless_view;       // the surface format
  ov_gpu::TextureView hudless_srgb_view;  // its sRGB form, for drawing with sRGB encoding
  ov_gpu::TextureView interface_view, motion_view, depth_view;
  std::array<ov_gpu::TextureView, kFlowLevels> luma_mips;
  ov_gpu::Buffer previous_depth;  // "framegen previous depth"
};
FrameSlot frame_slot(const ov_gpu::Device& device, const Sizes& sizes, ov_gpu::TextureFormat surface_format);

// A texture with one view per mip and one of all mips.
struct Pyramid {
  ov_gpu::Texture texture;
  std::vector<ov_gpu::TextureView> mips;
  ov_gpu::TextureView all;
};

// The bind groups of one made frame of one slot.
struct MadeGroups {
  ov_gpu::BindGroup game_field, flow_field, disocclusion, interpolate, made;
};

struct SlotGroups {
  ov_gpu::BindGroup prepare, luma;
  std::array<ov_gpu::BindGroup, kFlowLevels - 1> luma_down;  // [l − 1] writes mip l
  std::array<ov_gpu::BindGroup, kFlowLevels> flow_search;
  std::array<ov_gpu::BindGroup, kFlowLevels - 1> flow_scale;  // [l] scales level l + 1 into level l
  std::vector<MadeGroups> made;                               // one per made frame
  ov_gpu::BindGroup real;
};

struct FramegenResources {
  std::shared_ptr<const FramegenPipelines> pipelines;
  Sizes sizes;
  std::uint32_t made_frames = 1;  // n
  FgBlock uniform;                // the template
  ov_gpu::Buffer prepare_uniform;
  std::vector<ov_gpu::Buffer> frame_uniforms;  // n
  std::array<ov_gpu::Buffer, kFlowLevels> flow_level_uniforms;
  std::array<FrameSlot, kSlots> slots;
  ov_gpu::Buffer half_depth, game_x, game_y, flow_x, flow_y;
  std::array<ov_gpu::Texture, kFlowLevels> flow_predicted, flow_found, flow;
  std::array<ov_gpu::TextureView, kFlowLevels> flow_predicted_views, flow_found_views, flow_views;
  Pyramid game_pyramid;
  std::vector<Pyramid> colour_pyramids;  // n
  ov_gpu::Texture disocclusion;
  ov_gpu::TextureView disocclusion_view;
  std::vector<ov_gpu::Texture> made;  // n
  std::vector<ov_gpu::TextureView> made_views;
  ov_gpu::Texture flow_resolved;
  ov_gpu::TextureView flow_resolved_view;
  std::array<SlotGroups, kSlots> slot_groups;
  std::array<ov_gpu::BindGroup, kFlowLevels> flow_filter_groups;
  std::vector<ov_gpu::BindGroup> game_pyramid_groups;                // Lg
  std::vector<std::vector<ov_gpu::BindGroup>> colour_pyramid_groups;  // n × Lc
  ov_gpu::BindGroup flow_resolve_group;
};

// What the resources read from the renderer's frame: the scene depth and the velocity target (render size).
struct ResourceInputs {
  std::uint32_t display_width = 1, display_height = 1, render_width = 1, render_height = 1;
  ov_gpu::TextureView scene_depth{}, velocity{};
  float near_plane = 0.1f;
  float half_fov_tangent = 0.7673270f;
  std::uint32_t made_frames = 1;
};

// Makes every object and writes the template into the prepare, frame and flow-level uniforms.
std::shared_ptr<const FramegenResources> resources(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                                                   std::shared_ptr<const FramegenPipelines> pipelines,
                                                   const ResourceInputs& inputs);

// One bind group of (binding, resource) entries.
ov_gpu::BindGroup bind_group(const ov_gpu::Device& device, const std::string& label, const ov_gpu::BindGroupLayout& layout,
                             std::vector<ov_gpu::BindGroupEntry> entries);

}  // namespace ov_render::framegen
