// This file defines the sample world's knight models, the figures presenter's "body/man_dressed",
// "body/woman_dressed" and "knight/figure": skinned figures of boxes whose joints are the bones of the rigs
// the knight binds them to, laid out in those rigs' rest pose on the reference bodies the knight's fits
// carry them from (`figures::fit_to_reference`, `figures::dress_figure`), so that each stands on the ground
// at the knight's own height once fitted and posed:
//
//   "body/man_dressed"    the 23 humanoid bones on the broader reference body (1.72 m); one mesh a dressed
//                         part (`ov_assets::figures::dressed::kDressedParts`, so sheet part i is dressed part
//                         i): the bare head, hands, top, bottom and feet, every hair, top, bottom, boots,
//                         beard and apron variant and the five faces, each vertex in one of the 16 tone slots
//                         (`ov_assets::figures::kToneBases`: 0 skin, 1 and 2 hair, 3 beard) in its colour;
//   "body/woman_dressed"  the same on the slighter reference body (1.64 m), a little narrower;
//   "knight/figure"       the 29 bones of the knights' gear rig on the broader reference body; one mesh a group
//                         of the knight kit's part table (0 face, 1 hair, 2 clothes, 3 plate, 4 helmets, 5
//                         weapons and shield, so sheet part g is group g), each vertex in the look part of its
//                         kit part (`ov_assets::figures::knight::kKnightParts`) in that part's authored colour.
//                         The sword is in the right hand's prop bone and again on the hip's stowing bone, the
//                         shield on the left forearm's and again on the back's, the bow and the staff on the
//                         back: the rig's bone scales show the one the knight's animation holds. Its joints
//                         are listed with the six gear bones first, so that joint i is not rig bone i.
//
// The people's children are dressed the same way: "body/child_dressed" is the dressed body's parts on the
// dressed child's measures at 1.3 m (`people::dress::body_measures`), a little slighter still, and
// "folk/child", its plain stand-in, the box mannequin on the folk child's.
//
// No finger joints: the hands do not curl, and a held item's grip is the hand joint.
//
//   ov_app::sample::write_sample_knight(folder);   // folder/baked/body/man_dressed.glb, ...
//   ov_app::testing::ready_sample_knight(registry);  // a test's, straight into a registry (testing/ready_models.hpp)
#pragma once

#include "ov_assets/model/model.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace ov_app::sample {

// The model names written, without "baked/" and ".glb".
inline constexpr std::array<std::string_view, 3> kSampleKnight{"body/man_dressed", "body/woman_dressed",
                                                               "knight/figure"};

// The children's models, without "baked/" and ".glb", and the height of the body they are laid out on.
inline constexpr std::array<std::string_view, 2> kSampleChildren{"body/child_dressed", "folk/child"};
inline constexpr float kChildHeight = 1.3f;

// The dressed body, the slighter one when `slighter`: a woman's, whose trunk is her own (fuller hips, a narrower
// waist, a bust), not the broader body made smaller.
ov_assets::model::Model dressed_body_model(bool slighter);
ov_assets::model::Model dressed_child_model();
ov_assets::model::Model folk_child_model();
ov_assets::model::Model knight_kit_model();

// The glTF binary file of one of `kSampleKnight`; empty for any other name.
std::vector<std::uint8_t> sample_knight(std::string_view name);

// The glTF binary file of one of `kSampleChildren`; empty for any other name.
std::vector<std::uint8_t> sample_child(std::string_view name);
// Writes each of `kSampleChildren` to `folder`/baked/{name}.glb, as `write_sample_knight` does.
void write_sample_children(const std::filesystem::path& folder);

// Writes each of `kSampleKnight` to `folder`/baked/{name}.glb, creating folders; stops the program when a file
// cannot be written.
void write_sample_knight(const std::filesystem::path& folder);

}  // namespace ov_app::sample
