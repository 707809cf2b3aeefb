// This file defines the humanoid skin model that skinning tests and the skinning benchmark share: one joint
// per bone of the 23-bone humanoid rig (joint j driven by bone j), both hands curling about the hand and elbow
// joints (axis a) and the chest and neck joints (axis b), their frames filled from the rig's rest positions, no
// lean joints. Callers add leans or joints past the rig's bones as their case needs.
#pragma once

#include "ov_anim/rig.hpp"
#include "ov_anim/skin.hpp"

namespace ov_anim::testing {

// The skin model above for `rig`, a humanoid rig.
palette::SkinModel humanoid_skin_model(const Rig& rig);

}  // namespace ov_anim::testing
