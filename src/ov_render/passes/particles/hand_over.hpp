// This file defines what the effects presenter is handed of the renderer's particle record
// (`frame_particles.hpp`): it fills a plain `ParticlesRecord` (a new kind table of `Emitter` records, the
// time and wind, its burst requests relative to the render origin) and hands it in; the hand-over makes the
// bursts within the frame's limits, thinned by the quality's particle share. The record, which holds the
// system and its GPU side, is only named here, so that this header brings in none of the GPU side.
#pragma once

#include "ov_render/passes/particles/emitter.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace ov_render::particles {

struct FrameParticles;  // frame_particles.hpp

// One burst the effects presenter asks for.
struct BurstRequest {
  std::uint64_t kind = 0;   // an index into the kind table
  std::uint32_t count = 0;  // particles; 0: the kind's base count and `strength` times its extra count
  float strength = 0.0f;
  Vec4 at{};    // relative to the render origin; w the strength
  Vec4 dir{};   // burst direction; w the spawn heights' scale
  Vec4 to{};    // line kinds spread from `at` to here, relative to the render origin; w the start speed's scale
  Vec4 tint{};  // rgb; w the extra upward speed's scale
};

// What the effects presenter hands in each frame.
struct ParticlesRecord {
  bool kinds_new = false;           // `kinds` replaces the kind table (written to the system once it exists)
  std::span<const Emitter> kinds{};   // the presenter's, alive through the step
  float step = 0.0f;                // seconds since the last hand-in, at least 0
  std::array<float, 3> wind{};
  std::span<const BurstRequest> bursts{};  // the presenter's, alive through the step
};

// The effects presenter's side of the renderer's particles, for one step; the renderer makes it
// (`frame/particles_hand_over.hpp`).
class HandOver {
 public:
  // `share` is the quality's particle share, held to 0.25 .. 1.
  HandOver(FrameParticles& particles, float share) : particles_(particles), share_(share) {}

  // The kind table when new, the time and the wind, then each request as a burst within the frame's 2,048
  // bursts and 8,192 particles: one of a kind outside the table, or of no particles, is left out, the others
  // thinned by the share (never below one particle) and started at the ring slot after the last burst's.
  void hand_particles(const ParticlesRecord& record) const;

 private:
  FrameParticles& particles_;
  float share_;
};

}  // namespace ov_render::particles
