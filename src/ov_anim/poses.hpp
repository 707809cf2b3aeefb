// This file defines the pose builders the clip catalogues share: `arm_pose` aims one arm at a hand position
// (optionally turning the hand), `arm_pair_pose` both arms mirrored, `hips_key` and `root_key` one-key poses,
// `mirror_pose` the left/right mirror of a pose, and the two shared body poses `seated_pose` and `stand_pose`.
// All are pure functions returning fresh poses of the humanoid rig (humanoid.hpp).
//
// Positions are metres in the axes of the `chest` bone: +x the figure's right, +y up, +z backward. A hand
// target is where the hand joint should sit, relative to that side's shoulder joint.
#pragma once

#include "ov_anim/clip.hpp"
#include "ov_anim/math.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_anim {

// The sides `arm_pose` takes: 0 the left arm, any other value the right arm.
inline constexpr std::uint8_t kLeftArm = 0;
inline constexpr std::uint8_t kRightArm = 1;

// How the hand is turned: its local −Z along `forward`, its local −X along `side` made perpendicular to it.
// `side` must not be parallel to `forward`.
struct HandAim {
  Vec3 forward;
  Vec3 side;
};

// The keys that put one hand at `target`: the shoulder (`shoulderL`/`shoulderR`) rotation (x, y, z), the
// elbow rotation (x, 0, 0) and, with `hand`, the hand's rotation (x, y, z); no offsets or scales. A two-bone
// reach of 0.285 (upper arm) and 0.255 (forearm) stretching to 0.998 of their sum, the elbow toward `pole`
// (default (0.3, −0.1, 1.0) on the right, (−0.3, −0.1, 1.0) on the left). A target out of reach is met in its
// direction at the nearest reachable distance. The elbow angle may come out in any turn; clip baking unwraps
// angles between keys, so the turn does not show.
std::vector<clip::BoneKey> arm_pose(std::uint8_t side, Vec3 target, std::optional<Vec3> pole = std::nullopt,
                                    std::optional<HandAim> hand = std::nullopt);

// Both arms: the right arm's pose for `target` and `pole` merged with the left arm's for the target mirrored
// (−x, y, z) and the pole mirrored the same way (the left default without one). Keys shoulderR, elbowR,
// shoulderL, elbowL.
std::vector<clip::BoneKey> arm_pair_pose(Vec3 target, std::optional<Vec3> pole = std::nullopt);

// The one-key pose [hips with `rotation` and `offset`], both present.
std::vector<clip::BoneKey> hips_key(std::array<float, 3> rotation, Vec3 offset);
// The one-key pose [root with `rotation` and `offset`], both present.
std::vector<clip::BoneKey> root_key(std::array<float, 3> rotation, Vec3 offset);

// `pose` mirrored left for right: the side bones' names swap (shoulder, elbow, hand, thigh, knee, foot, eye;
// every other name, `propR` among them, stays), rotations (x, y, z) become (x, −y, −z), offsets (x, y, z)
// become (−x, y, z), scales stay. Applied twice it gives the pose back.
std::vector<clip::BoneKey> mirror_pose(const std::vector<clip::BoneKey>& pose);

// A person seated on a bench or stool, hands resting on the thighs; the legs are not keyed.
std::vector<clip::BoneKey> seated_pose();
// A relaxed upright stance, arms hanging close to the body.
std::vector<clip::BoneKey> stand_pose();

}  // namespace ov_anim
