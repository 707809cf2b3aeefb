// This file defines what the water's presenters are handed of the renderer, one small record per job, so that
// none of them sees the rest of the renderer:
//
//   water::HandOver  the world passes on and in the water: the surfaces and their look, the waterfalls, and
//                    the hull mask the boats draw ahead of the water (made once the world passes are in)
//   wakes::HandOver  what the water step writes every frame, world passes or not: the wake record and the
//                    mirror's switch, with whether the device draws in software
//   pools::HandOver  the light pools of the groves (made once the world passes are in)
//
// Each holds what it hands by reference: a hand-over lives for the one step it is made for, and the renderer
// outlives it. The renderer makes them (`frame/water_hand_over.hpp`).
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/passes/water/falls.hpp"
#include "ov_render/passes/water/hull_mask.hpp"
#include "ov_render/passes/water/mirror.hpp"
#include "ov_render/passes/water/pools.hpp"
#include "ov_render/passes/water/wakes.hpp"
#include "ov_render/passes/water/water_pass.hpp"

namespace ov_render::water {

// The water step's world passes: the surfaces by `set_surface` and `move_chunk`, the look and the reflection
// map, the wave block by `write_waves`; the falls' wind and mesh; the boats' hull shapes by `set_hulls`.
struct HandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  WaterPass& pass;
  falls::FallsPass& falls;
  hull_mask::HullMaskPass& hull_mask;
};

}  // namespace ov_render::water

namespace ov_render::wakes {

// The wake record the wakes presenter fills each frame (its GPU side is the renderer's), the mirror whose
// second look from under the water the step switches, and whether the adapter is a CPU: there the wakes run
// lean and the mirror stays off.
struct HandOver {
  WakeState& wake;
  mirror::MirrorState& mirror;
  bool software = false;
};

}  // namespace ov_render::wakes

namespace ov_render::pools {

// The pools step's share: the pass's glow and records by `set_pools`.
struct HandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  PoolsPass& pass;
};

}  // namespace ov_render::pools
