// This file defines the humanoid skeleton: `BodyProportions`, the twenty measures of a body, `humanoid_rig`,
// the 23 bone definitions built from them, and `gear_stow_rig`, the knights' rig of those 23 bones followed by
// six bones that carry gear (a shield on the left forearm, a helmet plume, four places where weapons hang put
// away). Other code relies on the indices: palettes group bones 4 to 8 (and the plume, 24) as the head, 9 to
// 14 and 17 to 22 as limbs; skinning takes bone 14 as the right hand and 15 as its prop bone.
//
//   #  bone        parent      #  bone        parent      #  bone        parent
//   0  root        -           8  mouth*      head        16 propLoad*   chest
//   1  hips        root        9  shoulderL   chest       17 thighL      hips
//   2  spine       hips        10 elbowL      shoulderL   18 kneeL       thighL
//   3  chest       spine       11 handL       elbowL      19 footL       kneeL
//   4  neck        chest       12 shoulderR   chest       20 thighR      hips
//   5  head        neck        13 elbowR      shoulderR   21 kneeR       thighR
//   6  eyeL        head        14 handR       elbowR      22 footR       kneeR
//   7  eyeR        head        15 propR*      handR       (* attachment bones)
//
// Gear rig: 23 shieldL (elbowL), 24 plume (head), 25 stowSword (hips), 26 stowShield, 27 stowBow and
// 28 stowStaff (chest), all attachment bones.
#pragma once

#include "ov_anim/rig.hpp"

#include <vector>

namespace ov_anim {

// The measures of one body, lengths in metres, in this order (the palettes' reference bodies fill them).
struct BodyProportions {
  float height = 0.0f;          // standing height
  float hip_height = 0.0f;      // root to hips
  float hip_half_width = 0.0f;  // hips to each thigh joint, along x
  float thigh = 0.0f;
  float shin = 0.0f;
  float measure_5 = 0.0f;  // positions 5 to 7: measures no rig reads, kept for the body records that carry them
  float measure_6 = 0.0f;
  float measure_7 = 0.0f;
  float spine = 0.0f;       // hips to spine joint
  float chest = 0.0f;       // spine to chest joint
  float neck = 0.0f;        // chest to neck joint
  float head = 0.0f;        // neck to head joint
  float shoulder_x = 0.0f;  // chest to each shoulder joint, across
  float shoulder_y = 0.0f;  // chest to each shoulder joint, up
  float upper_arm = 0.0f;
  float forearm = 0.0f;
  float hand = 0.0f;        // hand joint to the held-prop point
  float eye_x = 0.0f;       // head joint to each eye, across
  float eye_y = 0.0f;       // head joint to each eye, up
  float face_depth = 0.0f;  // how far eyes and mouth sit in front of the head joint
};

// The 23 humanoid bone definitions for `p`, in the order of the table above; pass them to `Rig`.
std::vector<BoneDef> humanoid_rig(const BodyProportions& p);

// The knights' gear rig for `p`: the humanoid bones and the six gear bones, 29 in all.
Rig gear_stow_rig(const BodyProportions& p);

}  // namespace ov_anim
