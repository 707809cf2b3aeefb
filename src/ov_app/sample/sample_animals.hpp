// This file defines the sample world's animal models: the animals presenter's farm and wild kinds and the
// figures presenter's bear, skinned or parted figures of boxes laid out on the rigs that pose them, so that
// each binds as a drawn model would and walks with its rig:
//
//   farm kinds           "farm/sheep" … "farm/chick", "horse/farmhorse", "horse/foal"
//                        (`ov_anim::animal_kinds::kAnimalModels`' first 14): the 14 beast parts
//                        (`ov_anim::beast::BONE_NAMES`) at the kind's rest pose and the joint "neckBase"
//                        between trunk and neck, bound by `ov_anim::beast::fit_for`; a box trunk, neck, head
//                        and muzzle, legs, ears and tail after the kind's proportions, with what tells the
//                        kinds apart (wool, horns, a snout, a mane, a bird's wings, beak and comb over its
//                        folded fore legs);
//   "wild/bear"          the same on the bear's rest pose (kind 16), bound by `figures::bind_beast_rig`;
//   "wild/deer"          skinned: one joint a deer part (`ov_anim::animals::DEER_PARTS`, the names the wild
//                        animals presenter maps), laid out in the parts' rest model matrices, which its palette
//                        carries vertices from;
//   the other wild kinds "wild/rabbit", "wild/songbird", "wild/crow", "wild/owl", "wild/fish", "wild/frog",
//                        "wild/squirrel": rigid, part z the member in slot z of the kind's layout
//                        (`ov_anim::animal_kinds::wild_layout`), at its rest place.
//
// Every figure is in two look parts, 0 the second colour (ears, hooves, wings, antlers) and 1 the coat, and its
// vertices carry the colours the tints are multiplied by (a horn's cream, a beak's yellow, a bear's brown).
//
//   ov_app::sample::write_sample_animals(folder);   // folder/baked/farm/sheep.glb, ...
//   ov_app::testing::ready_sample_animals(registry);  // a test's, straight into a registry (testing/ready_models.hpp)
#pragma once

#include "ov_anim/animal_kinds.hpp"
#include "ov_assets/model/model.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::sample {

// The model names written, without "baked/" and ".glb": the 22 animals the animals presenter asks for, then
// "wild/bear".
std::vector<std::string> sample_animal_names();

// The farm kind's model (0 sheep … 14 chick; 5, the draught ox, is the ox's), or the bear's for 16.
ov_assets::model::Model beast_model(std::uint8_t kind);
// The wild kind's model (0 rabbit … 7 squirrel; 1 the deer).
ov_assets::model::Model wild_model(std::uint8_t kind);

// The glTF binary file of one of `sample_animal_names`; empty for any other name.
std::vector<std::uint8_t> sample_animal(std::string_view name);

// Writes each of `sample_animal_names` to `folder`/baked/{name}.glb, creating folders; stops the program when a
// file cannot be written.
void write_sample_animals(const std::filesystem::path& folder);

}  // namespace ov_app::sample
