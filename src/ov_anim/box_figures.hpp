// This file defines the figures made of boxes that stand in for the people's, the beasts' and the knight's
// models until theirs come with the data, and that the sample world's models are built from: `mannequin_model`,
// a skinned figure of boxes on the humanoid rig (one box a bone segment, driven by the segment's upper bone), in
// four look parts (0 skin, 1 shirt, 2 trousers, 3 shoes); `mannequin_skin`, its skin model for the crowd (joint
// i is rig bone i, no curling hands); `stick_model`, a box-per-bone figure of any rig; and `box_model`, a
// figure of boxes laid out by hand. Pure: the same rig gives the same model on every thread.
#pragma once

#include "ov_anim/math.hpp"
#include "ov_anim/rig.hpp"
#include "ov_anim/skin.hpp"
#include "ov_assets/model/model.hpp"

#include <cstdint>
#include <span>

namespace ov_anim::box_figures {

inline constexpr std::uint32_t kSkin = 0, kShirt = 1, kTrousers = 2, kShoes = 3;

ov_assets::model::Model mannequin_model(const Rig& rig);
palette::SkinModel mannequin_skin(const Rig& rig);
// A figure of one box a bone (from its parent's joint to its own, `across` half wide, driven by the parent; a
// bone nothing hangs from also gets a box of its own, as long as its parent's and driven by itself; a root at the
// ground point, half a metre below all its children, joins them one to the next instead), look part 1, joint i
// rig bone i: what the knights' foes and horses are drawn with until their models come with
// the sample world.
ov_assets::model::Model stick_model(const Rig& rig, float across);

// One box of `box_model`: from `from` to `to` (rest space), half widths `across` and `deep`, driven by joint
// `bone`, in look part `part`.
struct PartBox {
  Vec3 from{}, to{};
  float across = 0.0f, deep = 0.0f;
  std::uint16_t bone = 0;
  std::uint32_t part = 0;
};
// A figure of `boxes`, skinned with joint i as rig bone i at its rest place.
ov_assets::model::Model box_model(const Rig& rig, std::span<const PartBox> boxes);

}  // namespace ov_anim::box_figures
