// This file defines the renderer's side of the ground's hand-overs (`passes/ground/hand_over.hpp`): the
// terrain's, the cliffs' and the cover's calls work on the installed world passes' records of their group;
// for the building kit, the walls and the far tiles it hands out the record the presenters fill and the step
// that prepares it. The world passes must be installed, but for the kit's (the renderer's own from its
// construction): asked before `Renderer::world_ready`, each other stops the program with "a pass of the
// world's read before it was made (Renderer::world_ready)", as a read of the passes does.
#pragma once

#include "ov_render/frame/fwd.hpp"
#include "ov_render/passes/ground/hand_over.hpp"

namespace ov_render {

// Its chunk table is the terrain pass's as the hand-over is made.
terrain::HandOver terrain_hand_over(Renderer& renderer);
// Its paint goes in by `world::set_cliff_paint`; its stone maps become the renderer's stone group, shared
// with the installed passes (`share_stone_maps`).
cliffs::HandOver cliffs_hand_over(Renderer& renderer);
cover::HandOver cover_hand_over(Renderer& renderer);
// The walls presenter's record of the building kit, the renderer's own, on every frame's path; `prepare_kit`
// then makes a handed kit's objects the renderer's kit (its group and its copy of the surface list).
walls::KitHandOver& kit_hand_over(Renderer& renderer);
void prepare_kit(Renderer& renderer);
// The walls presenters' record, the renderer's own, to be filled each frame; `prepare_walls` then takes the
// chunks and shells into the walls' chunk map and makes the interiors the world record holds
// (`WorldRecord::interiors`) the shown part ids.
walls::HandOver& walls_hand_over(Renderer& renderer);
void prepare_walls(Renderer& renderer);
// The far presenter's record, the renderer's own (kept between frames for its storage), to be filled whole;
// `prepare_far` then takes it into the far pass, before anything of the frame draws.
far::HandOver& far_hand_over(Renderer& renderer);
void prepare_far(Renderer& renderer);

}  // namespace ov_render
