// This file defines the "velocity" pass: the screen motion of every pixel towards the previous frame, in uv
// units, from the scene depth and the main view's inverse and previous matrices (the camera's own motion;
// moving models and figures draw theirs over it in the same pass). Sky pixels move by the rotation alone; a
// point behind the previous camera, or a motion of 4 uv or more, gets none.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/timing.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace ov_render::post {

// The text of "velocity": the view text followed by `fs_camera`.
std::string velocity_shader_text();

// "velocity camera": group 0 the frame view, group 1 "velocity depth"; Rgba16Float, depth compared always and
// never written.
ov_gpu::RenderPipeline velocity_pipeline(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& frame_view,
                                         const ov_gpu::BindGroupLayout& velocity_depth);

// What "velocity" reads of the frame: the device its pipeline is made on, the timer, the motion target and the
// scene depth, the frame view's layout and group, the "velocity depth" layout and group, and the scene size.
struct VelocityContext {
  const ov_gpu::Device& device;
  timing::GpuTimer* timer = nullptr;
  const ov_gpu::TextureView& velocity;
  const ov_gpu::TextureView& depth;
  const ov_gpu::BindGroupLayout& frame_view_layout;
  const ov_gpu::BindGroup& frame_view_group;
  const ov_gpu::BindGroupLayout& velocity_depth_layout;
  const ov_gpu::BindGroup& velocity_depth;
  std::pair<std::uint32_t, std::uint32_t> scene_size{1, 1};
};

// Records "velocity": the target cleared to 0 over the scene size, the depth read only; the camera's motion,
// then `draw_own`'s draws in the same pass (the moving things' own motion over the camera's). The pipeline is
// made on first use.
void record_velocity(const VelocityContext& context, std::optional<ov_gpu::RenderPipeline>& pipeline,
                     ov_gpu::CommandEncoder& encoder, const std::function<void(ov_gpu::RenderPass&)>& draw_own);

}  // namespace ov_render::post
