// This file defines a stand-in for the GPU particle system in recording tests: the buffers, groups and four
// pipelines the recording drives, with shaders that only count. `cs_emit` adds one to `probe`[0] per
// started particle; `cs_step` lists the first `listed` particles into the draw arguments and adds one to
// `probe`[1]; every listed particle draws a full-screen quad of colour (0.8, 0.4, 0.2) that lowers the
// revealage by 0.25, with no glow; the blend pass puts the average colour over the scene by the total
// cover (1 − revealage), and the cover over the velocity target's blue. The device has no independent
// blending, so every target of a pipeline blends alike.
#pragma once

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/particles/particle_recording.hpp"

namespace ov_render::testing {

struct StandInParticles {
  particle_recording::ParticleGpu gpu;
  ov_gpu::Texture accum, reveal, glow;
  particle_recording::ParticleTargets targets;
  ov_gpu::Buffer probe;  // four counters, copy source
};

// A stand-in at the renderer's render size whose step pass lists `listed` particles.
StandInParticles stand_in_particles(Renderer& renderer, std::uint32_t listed);

// The recording's frame over the renderer's scene colour, velocity, depth and main view group.
particle_recording::ParticleFrame particle_frame(Renderer& renderer, const DVec3& origin);

}  // namespace ov_render::testing
