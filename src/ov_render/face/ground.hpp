// This file defines the renderer's side of the ground's hand-overs (`face/ground/hand_over.hpp`): the prepare
// steps that take the terrain's, the ground pictures', the cliffs', the cover's, the walls' and the far tiles'
// records (the presenters' own) into the installed world passes' records of their group, with what the terrain
// and the cover steps read of them, and the building kit's record into the renderer's kit. The world passes
// must be installed, but for the kit's (the renderer's own from its construction): asked before
// `Renderer::world_ready`, each other stops the program with "a pass of the world's read before it was made
// (Renderer::world_ready)", as a read of the passes does, handed something or not.
#pragma once

#include "ov_render/face/ground/cover_data.hpp"
#include "ov_render/face/ground/far_grid.hpp"
#include "ov_render/face/ground/hand_over.hpp"
#include "ov_render/face/ground/kit_surfaces.hpp"
#include "ov_render/face/ground/terrain_vertex.hpp"
#include "ov_render/face/ground/walls_mesh.hpp"
#include "ov_render/face/ground/walls_packing.hpp"
#include "ov_render/face/renderer/fwd.hpp"

namespace ov_render {

// The terrain pass's chunk table as it stands, which the terrain step starts from.
terrain::ChunkTable terrain_table(Renderer& renderer);
// The table's answer to the places the record lists (each one's `held`), and the table as it left it; nothing
// when none is listed. The list stays for the presenter to read.
void place_chunks(Renderer& renderer, terrain::HandOver& handed);
// The uploads the record lists, then its keep, each emptied once done, and the table as it left them. Alive keys
// out of order stop the program.
void prepare_terrain(Renderer& renderer, terrain::HandOver& handed);
// The seeds into the ground buffer, then the pictures by `paving::set_cobble`, `set_snow` and `set_layers`; the
// record is emptied.
void prepare_ground_pictures(Renderer& renderer, terrain::PicturesHandOver& handed);
// The faces, when handed, into the cliff faces' pass; the paint by `world::set_cliff_paint`; the stone maps
// become the renderer's stone group, shared with the installed passes (`share_stone_maps`).
void prepare_cliffs(Renderer& renderer, cliffs::HandOver& handed);
// The treaders as the cover pass holds them; `prepare_cover` takes the step's record into the pass.
cover::HandOver cover_hand_over(Renderer& renderer);
void prepare_cover(Renderer& renderer, const cover::CoverRecord& record);
// The walls presenter's record of the building kit into the renderer's kit, on every frame's path: a handed
// kit's objects become the kit (its group and its copy of the surface list); none handed, the kit stays. Read
// only: the presenter makes the record anew each frame, so nothing of it waits for a second step.
void prepare_kit(Renderer& renderer, const walls::KitHandOver& handed);
// The walls presenters' record (their own, kept between frames for its storage) into the walls' chunk map:
// the chunks and shells, then the interiors the world record holds (`WorldRecord::interiors`) made the shown
// part ids. Its lists are emptied, their meshes borrowed for the frame, and its `alive` is the step's scratch.
void prepare_walls(Renderer& renderer, walls::HandOver& handed);
// The far presenter's record (its own, kept between frames for its storage), filled whole, into the far pass
// before anything of the frame draws. Its marks are sorted in place and its tile list emptied, the meshes
// borrowed for the frame.
void prepare_far(Renderer& renderer, far::HandOver& handed);

}  // namespace ov_render
