// This file defines how the renderer hands its water passes to the water's presenters and takes their records
// back (`face/water/hand_over.hpp`): the world passes' hand-overs exist only once the world passes are in
// (`Renderer::world_ready`), the wakes' every frame. Each prepare step runs right after its presenter and makes
// every upload of what the presenter handed in.
#pragma once

#include "ov_render/face/renderer/fwd.hpp"
#include "ov_render/face/water/fall_vertex.hpp"
#include "ov_render/face/water/foam.hpp"
#include "ov_render/face/water/foam_makers.hpp"
#include "ov_render/face/water/hand_over.hpp"
#include "ov_render/face/water/pool_instance.hpp"
#include "ov_render/face/water/wake_state.hpp"
#include "ov_render/face/water/water_look.hpp"
#include "ov_render/face/water/water_mesh.hpp"

#include <optional>

namespace ov_render {

// The water step's hand-over, with the numbers of the wave block; none before the world passes are in.
std::optional<water::HandOver> water_hand_over(Renderer& renderer);
// What was handed in, in the water step's order: the falls' record, the water's, then the wave block; each taken
// is emptied (the water's pointer cleared), so that a second run takes only what came in since. What the pass
// kept of the water's record (all 0 when none was handed).
water::WaterStatus prepare_water(Renderer& renderer, water::HandOver& handed);

// The pools step's hand-over; none before the world passes are in.
std::optional<pools::HandOver> pools_hand_over(Renderer& renderer);
// The pools' record, if any, into the pools pass; then the record is emptied.
void prepare_pools(Renderer& renderer, pools::HandOver& handed);

// The wake record, moved out of the renderer, and whether the adapter is a CPU. The frame sync makes it every
// frame, world passes or not; making it switches the mirror's second look from under the water off on a CPU
// adapter, on for any other.
wakes::HandOver wakes_hand_over(Renderer& renderer);
// The wake record back into the renderer, whose frame uploads its ground and steps it.
void prepare_wakes(Renderer& renderer, wakes::HandOver& handed);

}  // namespace ov_render
