// This file defines the renderer's particle record and what the effects presenter is handed of it: the
// frame's bursts and clocks, the kind table with its written flag and the ring slot the next burst starts at,
// which the frame sync fills, beside the system the frame makes on the first burst; and the quality's
// particle share, which thins the bursts.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/passes/particles/particle_recording.hpp"
#include "ov_render/passes/particles/system.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_render::particles {

struct FrameParticles {
  std::optional<ParticleSystem> system;
  ov_gpu::Texture attached;  // the chain's particle target the system's groups were made over
  particle_recording::ParticleState state;
  // The kind records the frame sync hands over (written to the system's emitter buffer once, when it
  // exists) and the ring slot the next burst starts at.
  std::vector<Emitter> kinds;
  bool kinds_written = false;
  std::uint32_t ring = 0;
};

// The effects presenter's share, by reference for one step; the renderer makes it
// (`frame/particles_hand_over.hpp`).
struct HandOver {
  FrameParticles& particles;
  float share = 1.0f;  // the quality's particle share, 0.25 .. 1
};

}  // namespace ov_render::particles
