// This file defines the boats' three models, built by hand for the pictures and the sample world: the rowboat's
// open hull, its oar and the plain man at the oars, with `write_boat_models`, which writes them as the sample
// world's boat models ("boat/rowboat", "boat/oar", "people/man"). The boats' scene draws them
// (`boat_scene.hpp`); the sample world's tool only writes them, and needs nothing of the renderer.
#pragma once

#include "ov_assets/model/model.hpp"

#include <filesystem>

namespace ov_app::sample {

// The hull: variants "v0_lod0" to "v2_lod0", each a shade darker, their inside open above a keel at y = 0 and its
// gunwale at y = 0.45, widest (0.72 m to each side) amidships, the bow at +z. Vertex colours of oiled wood.
ov_assets::model::Model rowboat_model();
// The plain man: the box mannequin on the humanoid rig of the broader reference body, skinned joint for bone,
// so that the crew figure binds to it.
ov_assets::model::Model man_model();
// The oar along +x from its handle (x = −0.55) past its pivot (x = 0) to its blade (0.95 to 1.55, 0.16 wide), as
// the hull in three variants.
ov_assets::model::Model oar_model();

// Writes the three models as the sample world's boat models, `folder`/baked/{name}.glb for each name of
// `ov_assets::boat_models::kBoatModels`, creating folders; stops the program when a file cannot be written.
void write_boat_models(const std::filesystem::path& folder);

}  // namespace ov_app::sample
