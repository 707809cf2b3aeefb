/*
 * Makes a skin model with one joint for each bone of the rig and computes both hands.
 */
#include "ov_anim/testing/skin_fixture.hpp"

#include <numeric>

namespace ov_anim::testing {

palette::SkinModel humanoid_skin_model(const Rig& rig) {
  palette::SkinModel skin;
  skin.joints.resize(rig.bones.size());
  // Joint i stands for bone i, so joints and bones share their indices.
  std::iota(skin.joints.begin(), skin.joints.end(), std::uint16_t{0});
  // State 0: present, not yet computed; `side_frames` computes both.
  skin.hands.sides[0].state = 0;
  skin.hands.sides[0].set_bones(11, 10, 3, 4);
  skin.hands.sides[1].state = 0;
  skin.hands.sides[1].set_bones(14, 13, 3, 4);
  // Has to come last, once both sides have their state and bones.
  palette::side_frames(skin.hands, rig.rest);
  return skin;
}

}  // namespace ov_anim::testing
