// This file defines what a pass drawing over the scene reads of the frame, `SceneContext`: the queue it
// uploads through, the GPU timer, the scene's colour, motion and depth targets, the main view's group 0 and
// the scene size. The frame makes one from the renderer (`scene_context`, frame/details/frame_view.hpp) and hands it
// to the passes, so that a pass sees only these and never the renderer record.
//
// `begin_scene_pass` opens a scene pass over it: its timing scope, one colour attachment and the scene depth,
// both stored; the viewport of the scene size; group 0 = the main "frame view" group.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/timing.hpp"

#include <cstdint>
#include <string_view>

namespace ov_render {

struct SceneContext {
  const ov_gpu::Queue& queue;
  timing::GpuTimer* timer = nullptr;  // none on a device without timestamps
  const ov_gpu::TextureView& hdr_scene;
  const ov_gpu::TextureView& velocity;
  const ov_gpu::TextureView& depth;
  const ov_gpu::BindGroup& frame_view_group;
  // The scene size, where every scene pass draws (`scene_side` of the display size).
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};

// How a scene pass begins: its colour and depth cleared (to `clear` and 0) or loaded.
struct SceneAttachments {
  bool clear = true;
  ov_gpu::Color clear_color{0.0, 0.0, 0.0, 1.0};
};

// Opens the labelled scene pass: its timing scope, one colour attachment (`target`) and the scene depth, both
// stored; the viewport of the scene size; group 0 = the main "frame view" group.
ov_gpu::RenderPass begin_scene_pass(const SceneContext& scene, std::string_view label, ov_gpu::CommandEncoder& encoder,
                                    const ov_gpu::TextureView& target, const SceneAttachments& attachments = {});

// Sets the viewport of the scene size over the depth range [min_depth, max_depth].
void set_scene_viewport(const SceneContext& scene, ov_gpu::RenderPass& pass, float min_depth, float max_depth);

// The viewport side of a scene pass: with a render scale s other than 1, max(1, round(W × s)), else
// max(1, W); then at most max(1, round(W × d)) for the dynamic scale d.
std::uint32_t scene_side(std::uint32_t chain_side, float render_scale, float dynamic_scale);

}  // namespace ov_render
