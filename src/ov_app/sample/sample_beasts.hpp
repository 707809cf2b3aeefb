// This file defines the sample world's foe and horse models, the figures presenter's "wild/skeleton",
// "wild/wolf" and "horse/horse": skinned figures of boxes whose joints are named as the rigs that pose them
// ask, so that each binds the way a drawn model would:
//
//   "wild/skeleton"  one joint a bone of the skeleton rig (`ov_anim::figure_rigs::skeleton_rig`), bound with
//                    `figures::build_figure`: a skull with dark sockets and a jaw, a spine, four ribs, pelvis,
//                    arm and leg bones and feet, in bone white;
//   "wild/wolf"      the 14 beast parts (`ov_anim::beast::BONE_NAMES`) at the wolf's rest pose and the
//                    joint "neckBase" between trunk and neck, bound with `figures::bind_beast_rig`: a grey
//                    trunk, neck, head and muzzle, legs, and darker ears and tail;
//   "horse/horse"    one joint a bone of the shared horse rig (`ov_anim::horse_rig`), laid out in the rig's
//                    settled standing pose (the pose its palette carries vertices from), bound with
//                    `figures::build_figure`: a brown barrel, rump, neck, head and legs, and dark mane, tail
//                    and hooves.
//
// Each is one variant of two look parts: 0 the dark part (sockets, ears and tail, hooves), 1 the body.
//
//   ov_app::sample::write_sample_beasts(folder);   // folder/baked/wild/skeleton.glb, ...
//   ov_app::testing::ready_sample_beasts(registry);  // a test's, straight into a registry (testing/ready_models.hpp)
#pragma once

#include "ov_assets/model/model.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace ov_app::sample {

// The model names written, without "baked/" and ".glb".
inline constexpr std::array<std::string_view, 3> kSampleBeasts{"wild/skeleton", "wild/wolf", "horse/horse"};

ov_assets::model::Model skeleton_model();
ov_assets::model::Model wolf_model();
ov_assets::model::Model horse_model();

// The glTF binary file of one of `kSampleBeasts`; empty for any other name.
std::vector<std::uint8_t> sample_beast(std::string_view name);

// Writes each of `kSampleBeasts` to `folder`/baked/{name}.glb, creating folders; stops the program when a file
// cannot be written.
void write_sample_beasts(const std::filesystem::path& folder);
// Writes `glb` as the model `name`'s file, `folder`/baked/{name}.glb, creating folders; stops the program when
// the file cannot be written.
void write_sample_model(const std::filesystem::path& folder, std::string_view name,
                        const std::vector<std::uint8_t>& glb);

}  // namespace ov_app::sample
