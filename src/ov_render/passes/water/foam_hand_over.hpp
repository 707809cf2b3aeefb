// This file defines what the stream stones' presenter hands the renderer and is handed of it: the water's
// foam colour of this frame, which the collars take, and the call that puts the collars' colour and mesh into
// the falls pass, whose foam slot draws them. The water's own presenters have their hand-over apart; the
// stones are the ground's and need only this much of the water: plain data, the collars' vertices being the
// falls' (`fall_vertex.hpp`), so that this header brings in none of the GPU side.
#pragma once

#include "ov_render/core/frame_input.hpp"
#include "ov_render/passes/water/fall_vertex.hpp"

#include <cstdint>
#include <functional>
#include <span>

namespace ov_render::falls {

// What the stones' foam step hands in every frame of the world passes: the collars' colour, and their mesh
// when it was made anew (both lists empty empty the foam slot), borrowed for the call.
struct FoamRecord {
  Vec4 colour{};  // rgb, 0
  bool mesh_built = false;
  std::span<const FallVertex> vertices{};
  std::span<const std::uint32_t> indices{};
};

// The foam colour as the water step set it (`WaterLook::foam`) when the hand-over was made, and the call that
// puts a record into the falls pass (the colour into its pending block, a new mesh into its foam slot), for
// one step.
struct FoamHandOver {
  Vec3 foam_colour{};
  std::function<void(const FoamRecord& record)> hand_in{};
};

}  // namespace ov_render::falls
