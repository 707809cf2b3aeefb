// This file defines the frame sync's walls step, "sync walls": every chunk's built walls (`walls::Walls`) into
// the renderer's walls map, one entry per chunk entity, in the chunk mirrors' one pattern (see
// sync_terrain.hpp): a chunk is uploaded when it has no entry or its walls' version changed, only re-placed
// when the render origin moved, and its entry dropped once the chunk or its walls are gone.
//
// It also hands the building kit over once its atlas and surfaces are loaded (`WallKit::stage` 0 → 1): the
// layers and the atlas, without paints or reliefs, so the walls show their atlas colours.
//
// Main thread only.
#pragma once

#include "ov_app/walls/building_walls.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/building_kit_textures.hpp"
#include "ov_render/renderer.hpp"

namespace ov_app::game {

// The renderer's mesh of a chunk's walls: the settlement's walls, the chunk's flat-shaded walls, the glass
// (kit surface 21) and the parts with their ranges.
ov_render::walls::WallsMesh walls_mesh(const walls::WallMeshes& meshes);

// The renderer's kit of a loaded kit: one layer per surface (name, span, relief depth, tint, turned; no
// paint) and the atlas.
ov_render::KitSurfaces kit_surfaces(const walls::KitSurfaces& surfaces, const walls::KitAtlas& atlas);

// The step's work on a frame whose world passes are ready. Needs the play world's render origin.
void sync_walls(ov_ecs::World& play_world, ov_render::Renderer& renderer);

}  // namespace ov_app::game
