// This file defines what the stream stones' presenter hands the renderer and is handed of it: the water's
// foam colour of this frame, which the collars take, and a record of the presenter's own with the collars'
// colour and mesh, which the renderer's prepare step (`face/water/foam_makers.hpp`: `prepare_foam`) puts into the
// falls pass, whose foam slot draws them. The water's own presenters have their hand-over apart; the stones are
// the ground's and need only this much of the water: plain data, the collars' vertices being the falls'
// (`fall_vertex.hpp`), so that this header brings in none of the GPU side.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/water/fall_vertex.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_render::falls {

// What the stones' foam step hands in every frame of the world passes: the collars' colour, and their mesh
// when it was made anew (both lists empty empty the foam slot), held by the record until the prepare step.
struct FoamRecord {
  Vec4 colour{};  // rgb, 0
  bool mesh_built = false;
  std::vector<FallVertex> vertices{};
  std::vector<std::uint32_t> indices{};
};

// The foam colour as the water step set it (`WaterLook::foam`) when the hand-over was made, and the step's
// record, which the prepare step puts into the falls pass (the colour into its pending block, a new mesh into its
// foam slot) right after the step, then empties.
struct FoamHandOver {
  Vec3 foam_colour{};
  std::optional<FoamRecord> record{};  // none: nothing handed in this step
};

}  // namespace ov_render::falls
