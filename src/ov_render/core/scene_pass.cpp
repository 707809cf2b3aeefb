/*
 * Works out the size a scene pass draws at and opens such passes on an encoder. `begin_scene_pass`
 * takes the timer's writes first, since they are part of the pass descriptor, then sets the
 * viewport and group 0 on the open pass. The caller gets the pass still open and records its draws
 * into it.
 */
#include "ov_render/core/scene_pass.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace ov_render {

namespace {

std::uint32_t rounded_side(std::uint32_t side, float scale) {
  return std::max(ov_base::saturating_cast<std::uint32_t>(std::round(static_cast<double>(side) * scale)), 1u);
}

}  // namespace

std::uint32_t scene_side(std::uint32_t chain_side, float render_scale, float dynamic_scale) {
  const std::uint32_t scaled = render_scale != 1.0f ? rounded_side(chain_side, render_scale) : std::max(chain_side, 1u);
  // The dynamic scale caps the side: for 1000 with a render scale of 1.5 and a dynamic scale of 1,
  // the result is min(1500, 1000) = 1000.
  return std::min(scaled, rounded_side(chain_side, dynamic_scale));
}

void set_scene_viewport(const SceneContext& scene, ov_gpu::RenderPass& pass, float min_depth, float max_depth) {
  pass.set_viewport(0.0f, 0.0f, static_cast<float>(scene.width), static_cast<float>(scene.height), min_depth,
                    max_depth);
}

ov_gpu::RenderPass begin_scene_pass(const SceneContext& scene, std::string_view label, ov_gpu::CommandEncoder& encoder,
                                    const ov_gpu::TextureView& target, const SceneAttachments& attachments) {
  auto writes = timing::scope_begin(scene.timer, label);
  const ov_gpu::LoadOp load = attachments.clear ? ov_gpu::LoadOp::Clear : ov_gpu::LoadOp::Load;
  ov_gpu::Color clear = attachments.clear_color;
  // The target is cleared to alpha 1 whatever alpha the caller gave.
  clear.a = 1.0;
  ov_gpu::RenderPass pass = encoder.begin_render_pass(
      {.label = std::string(label),
       .color_attachments = {{target, load, ov_gpu::StoreOp::Store, clear}},
       .depth_stencil_attachment =
           ov_gpu::RenderPassDepthStencilAttachment{scene.depth, load, ov_gpu::StoreOp::Store, 0.0f},
       .timestamp_writes = writes});
  set_scene_viewport(scene, pass, 0.0f, 1.0f);
  timing::set_bind_group(pass, 0, scene.frame_view_group);
  return pass;
}

}  // namespace ov_render
