#include "ov_render/frame/details/frame_view.hpp"

#include "ov_base/numeric.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/frame/details/renderer.hpp"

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
  // Sized by the format, 8 bytes for Rgba16Float and 2 for R16Float. Zero bytes are 0.0 in half
  // floats, so the texel reads as zero in each channel.
  const std::vector<std::byte> zeros(ov_gpu::texel_bytes(format));
  queue.write_texture({texture}, zeros, {0, ov_gpu::texel_bytes(format), 1}, {1, 1, 1});
  return texture;
}

}  // namespace

// The caster groups and the cloud mask group are complete on return, because they bind nothing but
// buffers made here that stay for good. The main group also binds shadow resources, which this
// function does not receive.
ViewResources view_resources(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                             const ov_gpu::BindGroupLayout& caster_layout) {
  using ov_gpu::BufferUsage;
  using ov_gpu::TextureFormat;
  ViewResources r;
  r.frame_view = device.create_buffer({"frame view", kViewBytes, BufferUsage::Uniform | BufferUsage::CopyDst});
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
  // Starts on the placeholder, so binding 8 has a valid view before any occlusion result exists.
  r.ao_view = r.no_ao.create_view();
  r.wake_surface = zero_texel(device, queue, "wake surface", TextureFormat::Rgba16Float);
  r.wake_shore = zero_texel(device, queue, "wake shore", TextureFormat::Rgba16Float);
  r.trail = zero_texel(device, queue, "snow trail", TextureFormat::R16Float);
  r.wake_surface_view = r.wake_surface.create_view();
  r.wake_shore_view = r.wake_shore.create_view();
  r.trail_view = r.trail.create_view();
  // Shares the main view's buffer, so it sees each frame's write without being made again. It has
  // to come after that buffer is made.
  r.cloud_mask_view_group =
      device.create_bind_group({"cloud shadow mask view", caster_layout, {{.binding = 0, .buffer = r.frame_view}}});
  return r;
}

// Takes the shadow, wake, occlusion and trail views as they are at the call. The group goes on
// holding those, even when the renderer's fields change later. The binding numbers must agree with
// the layout and with the shaders.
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

// Replaces the main view's group alone. A group made through `frame_view_group` for another view
// keeps the old resources until its holder makes a new one.
void frame_view(Renderer& renderer) {
  renderer.views.frame_view_group =
      frame_view_group(renderer, renderer.frame_view_layout, renderer.views.frame_view, renderer.views.indoors);
}

View write_frame_views(Renderer& renderer, const FrameInput& input, const shadow::CascadePlan* plan) {
  // Built before the casters, since each caster view is derived from it.
  const View main = view::main_view(renderer.view_state, input, plan);
  timing::write_buffer(renderer.queue, renderer.views.frame_view, 0, std::as_bytes(std::span(&main, 1)));
  // Without a plan the caster buffers are not written and keep what the last planned frame put
  // there. With one, entry i goes to buffer i, the one bound by caster group i.
  if (plan != nullptr) {
    for (std::size_t i = 0; i < shadow::kCascades; ++i) {
      const View caster = view::caster_view(main, plan->entries[i]);
      timing::write_buffer(renderer.queue, renderer.views.caster_views[i], 0, std::as_bytes(std::span(&caster, 1)));
    }
  }
  return main;
}

// The width and height are the scene's, scaled from the display size by both scales, and not the
// display's own. The timer is null when the renderer has none; otherwise it points into the
// renderer, so the context must not outlive it.
SceneContext scene_context(Renderer& renderer) {
  const auto [w, h] = renderer.display_size();
  return {.queue = renderer.queue,
          .timer = renderer.timer ? &*renderer.timer : nullptr,
          .hdr_scene = renderer.hdr_scene_view,
          .velocity = renderer.velocity_view,
          .depth = renderer.depth_view,
          .frame_view_group = renderer.views.frame_view_group,
          .width = scene_side(w, renderer.render_scale, renderer.dynamic_scale),
          .height = scene_side(h, renderer.render_scale, renderer.dynamic_scale)};
}

ov_gpu::RenderPass begin_scene_pass(Renderer& renderer, std::string_view label, ov_gpu::CommandEncoder& encoder,
                                    const ov_gpu::TextureView& target, const SceneAttachments& attachments) {
  // Calls the overload that takes a context. The context is gathered anew for each pass, so a view
  // or scale changed since the last pass is picked up.
  return begin_scene_pass(scene_context(renderer), label, encoder, target, attachments);
}

}  // namespace ov_render
