// This file defines what the effects presenter hands the renderer's particle record (`frame_particles.hpp`): it
// fills a plain `ParticlesRecord` (a new kind table of `Emitter` records, the time and wind, its burst requests
// relative to the render origin) into a hand-over of its own, and the renderer's prepare step
// (`face/particles.hpp`: `prepare_particles`) makes the bursts within the frame's limits, thinned by
// the quality's particle share, right after the step. Nothing of the particle record or the GPU side is here.
#pragma once

#include "ov_render/face/particles/emitter.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ov_render::particles {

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

// The effects presenter's hand-over for one step: the quality's particle share, as the renderer made it
// (`face/particles.hpp`), and the presenter's record, whose lists it keeps alive through the step.
struct HandOver {
  float share = 1.0f;  // held to 0.25 .. 1 where the bursts are made
  std::optional<ParticlesRecord> record{};  // none: nothing handed in this step
};

}  // namespace ov_render::particles
