// This file defines the rigs of the figures the animation library holds no rig of its own for, as the figures
// presenter poses them and the sample world's models are laid out on them: the skeleton's (`skeleton_rig`), a
// beast's 14 parts hung as the beast skeleton hangs them (`beast_stand_in_rig`), and a wild species' part
// slots (`wild_stand_in_rig`). Pure: the same kind gives the same rig on every thread.
#pragma once

#include "ov_anim/rig.hpp"

#include <cstdint>

namespace ov_anim::figure_rigs {

// The skeleton's 13 bones: body, hips, spine, head, jaw, shoulders, elbows, thighs and knees (left before
// right), x to the side, y up, z forward. Built once, never destroyed.
const Rig& skeleton_rig();

// The bones of a beast of `kind` (the wolf's by default) as a rig (parents as the beast skeleton hangs, offsets
// from the kind's rest pose), for its stand-in sheet.
Rig beast_stand_in_rig(std::uint8_t kind = 15);

// The part slots of wild species `kind` (`animal_kinds::wild_layout`) as a rig, bone k slot k at its pivot.
Rig wild_stand_in_rig(std::uint8_t kind);

}  // namespace ov_anim::figure_rigs
