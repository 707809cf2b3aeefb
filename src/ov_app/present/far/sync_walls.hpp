// This file defines the frame sync's walls step, "sync walls": every chunk's built walls (`walls::Walls`) into
// the walls' record (`ov_render::walls::HandOver`), one entry per chunk entity with its version, place and
// meshes, which the walls prepare in the chunk mirrors' one pattern (see terrain_hand_over.hpp): a chunk is
// uploaded when it has no entry or its walls' version changed, only re-placed when the render origin moved,
// and its entry dropped once the chunk or its walls are gone.
//
// Before them, on every frame whether or not the world passes are in, the step hands the building kit over
// as it loads (`hand_over_kit`, into the renderer's kit record, `ov_render::walls::KitHandOver`): once its
// atlas and surfaces are in (`WallKit::stage` 1), the layers and the atlas, so the walls show their atlas
// colours; once every layer texture is ready or failed (`stage` 2), again with the layers' paints and
// reliefs, and the kit's texture loader is emptied. The paints go over only when every layer's two textures
// are ready and all share one size, kind and level count (they become one texture array each); otherwise the
// walls keep the atlas colours. A software GPU takes the paints too: with the plain walls text they cost the
// walls' draws a few milliseconds of a frame of about two seconds there.
//
// The walls' prepare step then makes the interiors the interiors presenter handed to the world record
// (ascending) the walls pass's shown part ids (`ov_render::walls::set_shown`), so an inside's tagged pieces (its
// part id is its interior's key) are drawn in the main view while its interior is shown.
//
// The step sits with the far scenery, not the walls, because the walls map also holds the far buildings'
// shells, whose keys the far buildings presenter owns (`far_buildings::kFarBuildingKeys`): the step keeps
// them. Main thread only.
#pragma once

#include "ov_app/present/walls/building_walls.hpp"
#include "ov_app/textures/loader.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/ground.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace ov_app::walls {

// A chunk's meshes borrowed as they lie, for the walls' record: the settlement's walls, the chunk's
// flat-shaded walls, the glass (kit surface 21) and the parts with their ranges (the walls copy them,
// `ov_render::walls::mesh_of`, only when they make the chunk's record).
ov_render::walls::MeshView mesh_view(const WallMeshes& meshes);

// The layer textures of a kit, in layer order: the paints (slot 2k) and the reliefs (slot 2k + 1).
struct KitPictures {
  std::vector<ov_render::PictureLevels> paints;
  std::vector<ov_render::PictureLevels> reliefs;
};

// The layer textures of a finished kit loader for `layers` layers, or none when a slot is missing or not
// ready, a layer's paint and relief differ in size, or a paint (a relief) differs in size, kind or level
// count from the first paint (the first relief).
std::optional<KitPictures> kit_pictures(const textures::TextureLoader& loader, std::size_t layers);

// The renderer's kit of a loaded kit: one layer per surface (name, span, relief depth, tint, turned; with
// `pictures`, a surface naming a layer paints with that layer's texture) and the atlas.
ov_render::KitSurfaces kit_surfaces(const KitSurfaces& surfaces, const KitAtlas& atlas,
                                    std::optional<KitPictures> pictures = std::nullopt);

// The kit's share of the step, on every frame: the kit into `kit_record` when its level rose past the stage
// handed (none otherwise). Nothing without the walls presenter's `WallKit`.
void hand_over_kit(ov_ecs::World& play_world, ov_render::walls::KitHandOver& kit_record);

// The step's work on a frame whose world passes are ready (its hand-over exists only then): fills the chunks
// of `walls_record`. Needs the play world's render origin. The record borrows the meshes until the walls have
// prepared it, this frame.
void hand_over_walls(ov_ecs::World& play_world, ov_render::walls::HandOver& walls_record);

}  // namespace ov_app::walls
