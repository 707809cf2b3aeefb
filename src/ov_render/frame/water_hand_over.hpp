// This file defines how the renderer hands its water passes to the water's presenters
// (`passes/water/hand_over.hpp`): the world passes' hand-overs exist only once the world passes are in
// (`Renderer::world_ready`), the wakes' every frame.
#pragma once

#include "ov_render/frame/fwd.hpp"
#include "ov_render/passes/water/hand_over.hpp"

#include <optional>

namespace ov_render {

// The water, falls and hull mask passes; none before the world passes are in.
std::optional<water::HandOver> water_hand_over(Renderer& renderer);
// The pools pass; none before the world passes are in.
std::optional<pools::HandOver> pools_hand_over(Renderer& renderer);
// The wake record and whether the adapter is a CPU. The frame sync makes it every frame, world passes or
// not; making it switches the mirror's second look from under the water off on a CPU adapter, on for any
// other.
wakes::HandOver wakes_hand_over(Renderer& renderer);

}  // namespace ov_render
