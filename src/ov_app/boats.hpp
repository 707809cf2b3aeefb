// This file defines the boats presenter's wave step: once a frame, before anything else of the boats, the
// simulation's water waves (`ov_sim::boating::WaterWaves`) become the water shader's 608-byte "water waves"
// block (`ov_render::water::WavesBlock`), with everything that depends on world position or time folded in so
// that the shader works relative to the render origin: each of the four trains' direction, wave number and
// phase at the origin (in [0, 2π)), their shares, the open-water amplitude, and the 16 lakes nearest the origin
// (by squared distance from the origin to their rectangle, equal distances in list order) with their rectangle
// and level relative to the origin and their wave height.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/renderer.hpp"
#include "ov_render/water_pass.hpp"
#include "ov_sim/boating.hpp"

#include <array>
#include <cstddef>

namespace ov_app::boats {

inline constexpr std::size_t kMostLakes = 16;

// The block for `waves` at render origin `origin`, `alpha` of a tick after the current snapshot: the wave
// time is the waves' stamp less (1 − alpha) / 30 s.
ov_render::water::WavesBlock wave_block(const ov_sim::boating::WaterWaves& waves, const std::array<double, 3>& origin,
                                        double alpha);

// Writes this frame's block into the water pass: nothing before the world passes are in, nor in a world
// without a simulation host or water waves.
void sync_wave_block(ov_ecs::World& play_world, ov_render::Renderer& renderer);

}  // namespace ov_app::boats
