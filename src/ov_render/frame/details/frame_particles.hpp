// This file defines the frame's particles: the particle system the renderer makes on the first frame that
// has a burst (a game that never emits one never builds its pipelines or pictures), the frame sync's bursts
// and clocks, and the frame's step that records them over the scene.
//
//   particles::hand_particles(renderer.particle_frame, handed);  // the prepare step, before the frame
//   record_frame_particles(renderer, encoder, input, main_view);  // the frame graph
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/passes/particles/frame_particles.hpp"
#include "ov_render/passes/particles/particle_recording.hpp"
#include "ov_render/passes/particles/system.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_render {

struct Renderer;

// The record is the particle area's, so that the effects presenter fills it without the renderer.
using FrameParticles = particles::FrameParticles;

// The recording's handles onto the system's buffers, groups and pipelines.
particle_recording::ParticleGpu particle_gpu(const particles::ParticleSystem& system);

// Records the frame's particles after the world's transparent passes (or after the velocity pass when the
// world is not ready): the system made when the first burst arrives, its groups remade whenever the upscale
// chain made new particle targets. True when anything was recorded.
bool record_frame_particles(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const FrameInput& input,
                            const View& main_view);

}  // namespace ov_render
