/*
 * Makes the view buffers and zero textures, binds them as group 0, writes the view blocks and
 * opens scene passes on them. view_resources leaves the frame view group unset: frame_view has to
 * build it once the views and shadow resources are in the renderer, and before begin_scene_pass
 * binds it. write_frame_views refills the same buffers, so new view contents need no new group.
 */
#include "ov_render/frame/frame_view.hpp"

#include "ov_base/numeric.hpp"
#include "ov_render/frame/renderer.hpp"
#include "ov_render/core/shader_blocks.hpp"
#include "ov_render/core/timing.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace ov_render {

namespace {

// A 1 × 1 texture of zeros in `format`, sampled only.
ov_gpu::Texture zero_texel(const ov_gpu::Device& device, const ov_gpu::Queue& queue, std::string label,
                           ov_gpu::TextureFormat format) {
  ov_gpu::Texture texture = device.create_texture(
      {std::move(label), {1, 1, 1}, 1, 1, format, ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::CopyDst});
  // One texel's worth of bytes, which is also the row pitch: 8 for Rgba16Float, 2 for R16Float.
  // All bits zero read as 0.0 in both.
  const std::vector<std::byte> zeros(ov_gpu::texel_bytes(format));
  queue.write_texture({texture}, zeros, {0, ov_gpu::texel_bytes(format), 1}, {1, 1, 1});
  return texture;
}

// Rounds to the nearest texel with halves going up, and gives at least 1, as a texture or viewport
// side of 0 is of no use: 1081 at 0.5 is 540.5 and gives 541, while 1 at 0.25 rounds to 0 and
// gives 1.
std::uint32_t rounded_side(std::uint32_t side, float scale) {
  return std::max(ov_base::saturating_cast<std::uint32_t>(std::round(static_cast<double>(side) * scale)), 1u);
}

}  // namespace

ViewResources view_resources(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                             const ov_gpu::BindGroupLayout& caster_layout) {
  using ov_gpu::BufferUsage;
  using ov_gpu::TextureFormat;
  ViewResources r;
  r.frame_view = device.create_buffer({"frame view", kViewBytes, BufferUsage::Uniform | BufferUsage::CopyDst});
  // Each cascade has its own buffer and group, so the views of all cascades stand side by side
  // when the frame's passes are drawn; in a shared buffer one cascade's view would overwrite
  // another's.
  for (std::size_t i = 0; i < shadow::kCascades; ++i) {
    r.caster_views[i] =
        device.create_buffer({"shadow caster view", kViewBytes, BufferUsage::Uniform | BufferUsage::CopyDst});
    r.caster_groups[i] =
        device.create_bind_group({"shadow caster view", caster_layout, {{.binding = 0, .buffer = r.caster_views[i]}}});
  }
  r.indoors = device.create_buffer({"indoors", kIndoorsBytes, BufferUsage::Uniform | BufferUsage::CopyDst});
  // Zeros until the interiors presenter writes it: no building, so nothing is indoors.
  const Indoors none{};
  queue.write_buffer(r.indoors, 0, std::as_bytes(std::span(&none, 1)));
  r.no_ao = zero_texel(device, queue, "no ambient occlusion", TextureFormat::Rgba16Float);
  // The frame group binds a view at each of its texture slots, so this one, the wakes and the
  // trail start on zero texels and the group can be built before any real content exists.
  r.ao_view = r.no_ao.create_view();
  r.wake_surface = zero_texel(device, queue, "wake surface", TextureFormat::Rgba16Float);
  r.wake_shore = zero_texel(device, queue, "wake shore", TextureFormat::Rgba16Float);
  r.trail = zero_texel(device, queue, "snow trail", TextureFormat::R16Float);
  r.wake_surface_view = r.wake_surface.create_view();
  r.wake_shore_view = r.wake_shore.create_view();
  r.trail_view = r.trail.create_view();
  // Uses the casters' layout but the main view's buffer, so this group follows the camera and not
  // a cascade.
  r.cloud_mask_view_group =
      device.create_bind_group({"cloud shadow mask view", caster_layout, {{.binding = 0, .buffer = r.frame_view}}});
  return r;
}

// The view and indoors buffers are parameters, so a group for another view can share the
// renderer's shadow, wake, occlusion and trail textures. The group keeps the texture views it was
// built with: after one of them is replaced in the renderer, it has to be built again.
ov_gpu::BindGroup frame_view_group(const Renderer& renderer, const ov_gpu::BindGroupLayout& layout,
                                   const ov_gpu::Buffer& view, const ov_gpu::Buffer& indoors) {
  const ViewResources& v = renderer.views;
  const shadow::ShadowResources& s = renderer.shadows;
  return renderer.device.create_bind_group({"frame view",
                                            layout,
                                            {
                                                {.binding = 0, .buffer = view},
                                                {.binding = 1, .view = s.maps.array_view},
                                                {.binding = 2, .sampler = s.compare},
                                                {.binding = 3, .view = s.cloud_mask_view},
                                                {.binding = 4, .sampler = s.cloud_mask_sampler},
                                                {.binding = 5, .view = s.land_heights_view},
                                                {.binding = 6, .view = v.wake_surface_view},
                                                {.binding = 7, .view = v.wake_shore_view},
                                                {.binding = 8, .view = v.ao_view},
                                                {.binding = 9, .sampler = s.depths},
                                                {.binding = 10, .buffer = indoors},
                                                {.binding = 11, .view = v.trail_view},
                                            }});
}

void frame_view(Renderer& renderer) {
  renderer.views.frame_view_group =
      frame_view_group(renderer, renderer.frame_view_layout, renderer.views.frame_view, renderer.views.indoors);
}

// The main view comes first because each caster view is derived from it. Without a plan the caster
// buffers keep what they held. The view returned is the one written to the buffer, so callers work
// with the same values as the shaders.
View write_frame_views(Renderer& renderer, const FrameInput& input, const shadow::CascadePlan* plan) {
  const View main = view::main_view(renderer.view_state, input, plan);
  timing::write_buffer(renderer.queue, renderer.views.frame_view, 0, std::as_bytes(std::span(&main, 1)));
  if (plan != nullptr) {
    for (std::size_t i = 0; i < shadow::kCascades; ++i) {
      const View caster = view::caster_view(main, plan->entries[i]);
      timing::write_buffer(renderer.queue, renderer.views.caster_views[i], 0, std::as_bytes(std::span(&caster, 1)));
    }
  }
  return main;
}

// The smaller of the two scaled sides wins; the scales are not multiplied. A side of 1920 at
// render scale 0.75 and dynamic scale 0.5 gives min(1440, 960) = 960, and at 1.5 and 1.0 it gives
// min(2880, 1920) = 1920. A side of 0 gives 1.
std::uint32_t scene_side(std::uint32_t chain_side, float render_scale, float dynamic_scale) {
  const std::uint32_t scaled = render_scale != 1.0f ? rounded_side(chain_side, render_scale) : std::max(chain_side, 1u);
  return std::min(scaled, rounded_side(chain_side, dynamic_scale));
}

ov_gpu::RenderPass begin_scene_pass(Renderer& renderer, std::string_view label, ov_gpu::CommandEncoder& encoder,
                                    const ov_gpu::TextureView& target, const SceneAttachments& attachments) {
  // Taken before the pass begins, since the timestamps are part of its descriptor. The timer is
  // optional and goes in as null when there is none.
  auto writes = timing::scope_begin(renderer.timer ? &*renderer.timer : nullptr, label);
  // Colour and depth share one load operation: a pass that does not clear draws on over both,
  // which works because both are stored at the end of each scene pass.
  const ov_gpu::LoadOp load = attachments.clear ? ov_gpu::LoadOp::Clear : ov_gpu::LoadOp::Load;
  ov_gpu::Color clear = attachments.clear_color;
  // The target is cleared opaque whatever alpha the caller's colour has.
  clear.a = 1.0;
  ov_gpu::RenderPass pass = encoder.begin_render_pass(
      {.label = std::string(label),
       .color_attachments = {{target, load, ov_gpu::StoreOp::Store, clear}},
       .depth_stencil_attachment =
           ov_gpu::RenderPassDepthStencilAttachment{renderer.depth_view, load, ov_gpu::StoreOp::Store, 0.0f},
       .timestamp_writes = writes});
  const auto [w, h] = renderer.display_size();
  // The scale is applied through the viewport, which starts at the target's corner: at a dynamic
  // scale of 0.5 a display 1920 wide is drawn 960 wide. The sides come from scene_side, so other
  // code that needs the drawn area must use it too or it will be off by the rounding.
  pass.set_viewport(0.0f, 0.0f, static_cast<float>(scene_side(w, renderer.render_scale, renderer.dynamic_scale)),
                    static_cast<float>(scene_side(h, renderer.render_scale, renderer.dynamic_scale)), 0.0f, 1.0f);
  timing::set_bind_group(pass, 0, renderer.views.frame_view_group);
  return pass;
}

}  // namespace ov_render
