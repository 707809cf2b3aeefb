// This file defines `model_glb`, which writes a model built in code (`ov_assets::model::Model`) as the glTF
// binary file `load_model` reads back to the same model: for scenes whose models are made as records (the
// boats' hull, oar and plain man of ov_app's sample) and that must also be files of the sample world.
//
//   const auto bytes = ov_assets::sample::model_glb(rowboat_model());
//   // load_model(bytes) gives the meshes, materials, parts and skin again
//
// What goes into the file: each mesh as a mesh of one primitive on a node of the mesh's name (so variant
// meshes "v{n}_lod{level}" come back as the same parts), with every vertex list it has, custom attributes
// included, and 32-bit indices; each material's colour, cut-off, sides and alpha mode; the skin's joints as
// a node tree of their local matrices with the inverse bind matrices, and every mesh with joints placed by
// it. Meshes lie at the scene root, so the model space of the file is the model's own. Not written: images and
// textures (a model with any stops the program), and a root joint's parent space other than the identity (it
// would need nodes above the joint that the file does not have; stops the program too).
#pragma once

#include "ov_assets/model/model.hpp"

#include <cstdint>
#include <vector>

namespace ov_assets::sample {

// The glTF binary file of `model`.
std::vector<std::uint8_t> model_glb(const model::Model& model);

}  // namespace ov_assets::sample
