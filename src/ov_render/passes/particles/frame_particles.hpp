// This file defines the renderer's particle record: the frame's bursts and clocks, the kind table with its
// written flag and the ring slot the next burst starts at, beside the system the frame makes on the first
// burst. The effects presenter fills it through its hand-over (`hand_over.hpp`); the frame records it
// (`frame/details/frame_particles.hpp`).
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/face/particles/emitter.hpp"
#include "ov_render/face/particles/hand_over.hpp"
#include "ov_render/passes/particles/particle_recording.hpp"
#include "ov_render/passes/particles/system.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_render::particles {

// The renderer's particles between frames: the system (none before the first burst) with what the frame
// sync handed in for it.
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

// The effects presenter's record, if any (`hand_over.hpp`), into the particles: the kind table when new, the
// time and the wind, then each request as a burst within the frame's 2,048 bursts and 8,192 particles: one of a
// kind outside the table, or of no particles, is left out, the others thinned by the share (never below one
// particle) and started at the ring slot after the last burst's.
void hand_particles(FrameParticles& particles, const HandOver& handed);

}  // namespace ov_render::particles
