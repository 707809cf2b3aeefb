// This file defines the GPU side of the views: the group-0 buffers and placeholders made at construction
// ("frame view", the three "shadow caster view" buffers, "indoors", "no ambient occlusion" and the one-texel
// stand-ins of the wake and trail textures), `write_frame_views`, which writes the main view and its caster
// copies each frame, `frame_view`, which rebuilds the "frame view" bind groups after a bound resource was
// replaced, `scene_context`, what the passes over the scene read of the renderer, and `begin_scene_pass`, which
// opens a scene pass with the view bound.
//
// Bindings 6 and 7 take one-texel zero textures until the wake simulation is made, whose views then replace
// the stand-ins here. Binding 11 takes the snow trails' picture once the renderer makes it.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/scene_pass.hpp"
#include "ov_render/core/shadow_plan.hpp"
#include "ov_render/core/view.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/passes/shadow/shadow.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace ov_render {

struct Renderer;

struct ViewResources {
  ov_gpu::Buffer frame_view;  // "frame view": one `View`, uniform and copy destination
  std::array<ov_gpu::Buffer, shadow::kCascades> caster_views;  // "shadow caster view"
  std::array<ov_gpu::BindGroup, shadow::kCascades> caster_groups;
  ov_gpu::Buffer indoors;  // "indoors": one `Indoors`, written whole by the interiors presenter
  ov_gpu::Texture no_ao;   // "no ambient occlusion": 1 × 1 Rgba16Float bound as `ao_tex` while AO is off
  ov_gpu::TextureView ao_view;  // the view bound at binding 8: the AO result or `no_ao`'s
  // 1 × 1 zero textures until the wake simulation and the snow trails exist, then their views.
  ov_gpu::Texture wake_surface, wake_shore, trail;
  ov_gpu::TextureView wake_surface_view, wake_shore_view, trail_view;
  ov_gpu::BindGroup frame_view_group;       // the main view's group on the "frame view" layout
  ov_gpu::BindGroup cloud_mask_view_group;  // the main view buffer on the "shadow caster view" layout
};

// Makes the buffers and placeholders; the bind groups are made by `frame_view`.
ViewResources view_resources(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                             const ov_gpu::BindGroupLayout& caster_layout);

// A "frame view" group on `layout` over the renderer's current group-0 resources, with `view` at binding 0
// and `indoors` at binding 10: the main view's, and any other view's with its own buffer.
ov_gpu::BindGroup frame_view_group(const Renderer& renderer, const ov_gpu::BindGroupLayout& layout,
                                   const ov_gpu::Buffer& view, const ov_gpu::Buffer& indoors);

// Rebuilds the "frame view" bind groups over the current resources: called after the shadow maps, the
// wake targets or the ambient-occlusion view were replaced, which the groups would otherwise still hold.
void frame_view(Renderer& renderer);

// Builds the main view from the frame input and the plan, writes it into "frame view", then a caster copy
// into each caster buffer of a planned cascade. Gives the main view as written.
View write_frame_views(Renderer& renderer, const FrameInput& input, const shadow::CascadePlan* plan);

// What the passes over the scene read of the renderer this frame (`core/scene_pass.hpp`).
SceneContext scene_context(Renderer& renderer);

// Opens the labelled scene pass over the renderer's scene context (`begin_scene_pass` of `scene_pass.hpp`).
ov_gpu::RenderPass begin_scene_pass(Renderer& renderer, std::string_view label, ov_gpu::CommandEncoder& encoder,
                                    const ov_gpu::TextureView& target, const SceneAttachments& attachments = {});

}  // namespace ov_render
