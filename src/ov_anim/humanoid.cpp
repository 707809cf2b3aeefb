#include "ov_anim/humanoid.hpp"

namespace ov_anim {

std::vector<BoneDef> humanoid_rig(const BodyProportions& p) {
  return {
      {"root", std::nullopt, {0.0f, 0.0f, 0.0f}, 0},
      {"hips", "root", {0.0f, p.hip_height, 0.0f}, 0},
      {"spine", "hips", {0.0f, p.spine, 0.0f}, 0},
      {"chest", "spine", {0.0f, p.chest, 0.0f}, 0},
      {"neck", "chest", {0.0f, p.neck, 0.0f}, 0},
      {"head", "neck", {0.0f, p.head, 0.0f}, 0},
      {"eyeL", "head", {-p.eye_x, p.eye_y, -p.face_depth}, 0},
      {"eyeR", "head", {p.eye_x, p.eye_y, -p.face_depth}, 0},
      {"mouth", "head", {0.0f, 0.38f * p.eye_y, -p.face_depth}, 1},
      {"shoulderL", "chest", {-p.shoulder_x, p.shoulder_y, 0.0f}, 0},
      {"elbowL", "shoulderL", {0.0f, -p.upper_arm, 0.0f}, 0},
      {"handL", "elbowL", {0.0f, -p.forearm, 0.0f}, 0},
      {"shoulderR", "chest", {p.shoulder_x, p.shoulder_y, 0.0f}, 0},
      {"elbowR", "shoulderR", {0.0f, -p.upper_arm, 0.0f}, 0},
      {"handR", "elbowR", {0.0f, -p.forearm, 0.0f}, 0},
      {"propR", "handR", {0.0f, -p.hand, 0.0f}, 1},
      {"propLoad", "chest", {0.75f * p.shoulder_x, p.shoulder_y + 0.07f, 0.02f}, 1},
      {"thighL", "hips", {-p.hip_half_width, 0.0f, 0.0f}, 0},
      {"kneeL", "thighL", {0.0f, -p.thigh, 0.0f}, 0},
      {"footL", "kneeL", {0.0f, -p.shin, 0.0f}, 0},
      {"thighR", "hips", {p.hip_half_width, 0.0f, 0.0f}, 0},
      {"kneeR", "thighR", {0.0f, -p.thigh, 0.0f}, 0},
      {"footR", "kneeR", {0.0f, -p.shin, 0.0f}, 0},
  };
}

Rig gear_stow_rig(const BodyProportions& p) {
  std::vector<BoneDef> defs = humanoid_rig(p);
  const float h = p.height / 1.72f;
  // The plume sits on top of the head: the height less the joints below the head joint, plus a little.
  const float plume_y = p.height - (p.hip_height + p.spine + p.chest + p.neck + p.head) + 0.06f * h;
  defs.push_back({"shieldL", "elbowL", {-0.07f * h, -0.57f * p.forearm, 0.0f}, 1});
  defs.push_back({"plume", "head", {0.0f, plume_y, 0.02f * h}, 1});
  defs.push_back({"stowSword", "hips", {-0.22f * h, 0.02f * h, -0.03f * h}, 1});
  defs.push_back({"stowShield", "chest", {0.0f, 0.01f * h, 0.17f * h}, 1});
  defs.push_back({"stowBow", "chest", {0.0f, 0.01f * h, 0.16f * h}, 1});
  defs.push_back({"stowStaff", "chest", {0.05f * h, 0.05f * h, 0.2f * h}, 1});
  return Rig(defs);
}

}  // namespace ov_anim
