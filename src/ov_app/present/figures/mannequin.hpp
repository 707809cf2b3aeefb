// This file defines what the town's figures are drawn with until the people's body models come with the
// sample world: `mannequin_model`, a skinned figure of boxes on the humanoid rig (one box a bone segment,
// driven by the segment's upper bone), in four look parts (0 skin, 1 shirt, 2 trousers, 3 shoes);
// `mannequin_skin`, its skin model for the crowd (joint i is rig bone i, no curling hands); and `person_look`,
// the tints a person's key gives (each person's animator is `ov_anim::crowd::person_animator`); and
// `stick_model`, a box-per-bone figure of any rig; and `box_model`, a figure of boxes laid out by hand.
#pragma once

#include "ov_anim/animator.hpp"
#include "ov_anim/clip_set.hpp"
#include "ov_anim/humanoid.hpp"
#include "ov_anim/rig.hpp"
#include "ov_anim/skin.hpp"
#include "ov_assets/model/model.hpp"
#include "ov_render/passes/figures/figures_frame.hpp"

#include <cstdint>
#include <span>

namespace ov_app::figures {

inline constexpr std::uint32_t kSkin = 0, kShirt = 1, kTrousers = 2, kShoes = 3;

ov_assets::model::Model mannequin_model(const ov_anim::Rig& rig);
ov_anim::palette::SkinModel mannequin_skin(const ov_anim::Rig& rig);
// A figure of one box a bone (from its parent's joint to its own, `across` half wide, driven by the parent; a
// bone nothing hangs from also gets a box of its own, as long as its parent's and driven by itself; a root at the
// ground point, half a metre below all its children, joins them one to the next instead), look part 1, joint i
// rig bone i: what the knights' foes and horses are drawn with until their models come with
// the sample world.
ov_assets::model::Model stick_model(const ov_anim::Rig& rig, float across);
ov_render::figures::FigureLook person_look(std::uint32_t key);

// One box of `box_model`: from `from` to `to` (rest space), half widths `across` and `deep`, driven by joint
// `bone`, in look part `part`.
struct PartBox {
  ov_anim::Vec3 from{}, to{};
  float across = 0.0f, deep = 0.0f;
  std::uint16_t bone = 0;
  std::uint32_t part = 0;
};
// A figure of `boxes`, skinned with joint i as rig bone i at its rest place.
ov_assets::model::Model box_model(const ov_anim::Rig& rig, std::span<const PartBox> boxes);

}  // namespace ov_app::figures
