// This file defines the "velocity" pass: the screen motion of every pixel towards the previous frame, in uv
// units, from the scene depth and the main view's inverse and previous matrices (the camera's own motion;
// moving models and figures draw theirs over it in the same pass). Sky pixels move by the rotation alone; a
// point behind the previous camera, or a motion of 4 uv or more, gets none.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"

#include <string_view>

namespace ov_render {
struct Renderer;
}

namespace ov_render::post {

// The text of "velocity": the view text followed by `fs_camera`.
std::string velocity_shader_text();

// "velocity camera": group 0 the frame view, group 1 "velocity depth"; Rgba16Float, depth compared always and
// never written.
ov_gpu::RenderPipeline velocity_pipeline(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& frame_view,
                                         const ov_gpu::BindGroupLayout& velocity_depth);

// Records "velocity": the target cleared to 0 over the scene size, the depth read only; the camera's motion.
void record_velocity(Renderer& renderer, ov_gpu::CommandEncoder& encoder);

}  // namespace ov_render::post
