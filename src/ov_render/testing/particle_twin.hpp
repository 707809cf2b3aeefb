// This file defines the C++ twin of the particle shaders: `cs_emit` (the hash, burst search, ring slots,
// spawn jitter and the draws of every random value in the shader's order), `cs_step` (drag, flutter, landing
// on the scene depth, rest and bounce, listing and thinning) and the weighted blend of "particle_blend",
// for the particle system's tests.
#pragma once

#include "ov_render/passes/particles/system.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace ov_render::testing {

std::uint32_t pcg_hash(std::uint32_t v);

// Runs `cs_emit` for every thread below the step's emit count.
void twin_emit(std::span<particles::Particle> ring, const particles::Step& step,
               std::span<const particles::Emitter> emitters, std::span<const particles::Burst> bursts);

// Runs `cs_step` over the ring; `depth(x, y)` is the scene depth at a pixel. Gives the listed slots in
// ascending order.
std::vector<std::uint32_t> twin_step(std::span<particles::Particle> ring, const particles::Step& step,
                                     const std::function<float(int, int)>& depth);

// The blend of one pixel: the scene colour after the blend (over `scene`) and the velocity target's blue.
struct BlendTwin {
  std::array<float, 4> scene;
  float velocity_blue;
};
BlendTwin blend_twin(const std::array<float, 4>& accum, float reveal, const std::array<float, 4>& glow,
                     const std::array<float, 4>& scene, float velocity_blue);

}  // namespace ov_render::testing
