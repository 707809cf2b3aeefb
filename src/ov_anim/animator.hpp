// This file defines `LayerRequest`, an activity that plays on a named overlay layer over a figure's body, as
// the catalogues register it in the clip set, and a crowd figure's `Animator`: its legs and stance, main track,
// look, rig, poses, overlay layers (one `Layer` per group, started by request index), springs and per-person
// measures. Besides starting layers the animator shows, places and hides a held prop (`hold_prop`) and bends
// an arm toward a point (`reach_arm`); the crowd's figure step calls both. Nothing here allocates once the
// layers and events have grown.
#pragma once

#include "ov_anim/look.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/motion.hpp"
#include "ov_anim/pose.hpp"
#include "ov_anim/rig.hpp"
#include "ov_anim/stance.hpp"
#include "ov_anim/track.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_anim::clip {
struct ClipSet;
struct ReachingArm;
}  // namespace ov_anim::clip

namespace ov_anim::animator {

// An overlay act. (The people's clip library calls it `LayerEntry`.)
struct LayerRequest {
  std::string name;            // the act name the presenters play it by
  std::size_t group = 0;       // index of the layer's name in the set's group names (`ClipSet::name_index`)
  float fade_in = 0.2f;        // seconds in which the layer's weight rises from 0 to 1
  float fade_out = 0.2f;       // seconds in which it falls from 1 to 0
  std::uint16_t activity = 0;  // the activity the layer's track plays
};

// An overlay layer of a figure: one per group, its track playing the group's latest request.
struct Layer {
  track::Track track;
  std::uint32_t active = 0;
  std::size_t request = 0;  // the layer request it plays
  std::size_t group = 0;    // the layer's key
  float weight = 0.0f;      // current weight
  float target = 0.0f;      // wanted weight; the figure step fades `weight` toward it with the request's times
};

// The place of an object a figure holds or handles.
struct HoldTarget {
  std::uint8_t present = 0;
  Vec3 position{};                // in the space of the figure position
  std::array<float, 3> angles{};  // the object's Euler angles x, y, z
  Vec3 figure_position{};
  float heading = 0.0f;  // radians about +Y
};

// A bone that a person's posture moves, as the figure step applies it (see `Animator::posture_bones`).
struct PostureBone {
  std::uint16_t bone = 0;
  Quat rotation;  // the posture's rotation of the bone
  Vec3 offset;    // and its offset
};

// A crowd figure's animation state. The figure's owner prepares every per-person value before handing it to
// the crowd; the figure step reads and writes the rest.
struct Animator {
  Figure figure;                          // legs, feet and stance springs
  track::Track track;                     // the main track: the figure's activity
  std::optional<look::LookState> look;    // absent: the figure does not look around
  Rig rig;                                // built from the person's proportions
  Pose pose;                              // the local pose each step builds
  ModelPose model;                        // the solved pose
  std::vector<std::string_view> events;   // cues fired during the last step
  std::vector<Layer> layers;
  Pose walk_pose;                         // the sampled walk and run cycle
  Pose scratch_pose;                      // the second sample blended into it
  Pose posture;                           // the person's own posture (rotations and offsets)
  std::uint32_t seed = 0;
  float speed = 1.0f;        // playback speed factor of the person's tracks
  float swing = 1.0f;        // arm swing when walking
  float bounce = 1.0f;       // scale of the hips' bounce in the walk cycle
  float breath_rate = 1.0f;  // breathing rate factor
  float crouch = 0.0f;       // metres the hips sink at full stance weight, before scale
  float height = 1.72f;      // the eye point lies 0.12 × height above the head joint
  float foot_rise = 0.07f;
  float foot_reach = 0.14f;
  float thigh = 0.44f;
  float shin = 0.41f;
  float upper_arm = 0.285f;
  float forearm = 0.255f;
  float grip_offset = 0.0f;  // along the hand's Y from the hand joint to the grip
  SpringState walk_spring;
  SpringState lean_spring;
  SpringState bank_spring;
  double walk_phase = 0.0;  // cycles
  std::optional<std::uint16_t> activity;
  float walk = 0.0f;  // walk weight; the reach damping of `hold_prop`
  float stance_weight = 0.0f;
  float clock = 0.0f;
  float prop_fade = 0.0f;
  float posture_weight = 0.0f;
  Vec3 eye_point{};
  float scale = 1.0f;
  std::uint16_t run_clip = 0;
  std::uint8_t started = 0;
  // The layer part.
  std::size_t bones = 0;  // bone count of the figure's rig
  std::uint32_t seed_base = 0;
  std::uint8_t prefers_alternative = 0;
  // What the figure step reads in place of `rig` and `posture`, set by `crowd::Crowd::add` (neither may change
  // after): `joints`, the rig's table, one shared by every figure of the crowd with the same rig; and the bones
  // the posture moves, in bone order, each with a rotation the step applies (w at most 0.9999995) or an offset
  // that is not +0 in every component, out of `posture_size` bones. A bone of the posture left out takes its
  // offset of +0 and keeps its rotation, which `posture` itself would do to the same bits. Without `joints`,
  // `reach_arm` solves from `rig`.
  std::shared_ptr<const rig::Joints> joints;
  std::vector<PostureBone> posture_bones;
  std::size_t posture_size = 0;

  // Starts or refreshes the overlay layer of request `request` of `set`: the group's layer (made on first use
  // with a seed derived from `seed_base` and the layer count) takes the request with target weight 1 and
  // chooses its activity, cross-fading min(fade in, 0.2) s when the layer is visible (weight above 0.01) and at
  // once otherwise. A layer already playing the request at full target changes nothing unless the activity
  // holds. An index outside the requests stops the program.
  void update(const clip::ClipSet& set, std::size_t request);

  // Shows, places and hides the set's prop bone (nothing without one) in the solved pose: the main clip's prop
  // window fades the prop in and out (when `follow_clip`), a present target pulls the prop toward the held
  // object and, unless `no_reach`, the reaching arm toward it around the clip's reach time.
  void hold_prop(const clip::ClipSet& set, float dt, const HoldTarget& target, bool no_reach, bool follow_clip);

  // Bends `arm` toward the model-space `point` (the grip offset along the hand taken off) by `weight`, the
  // elbow toward (pole_x, −0.6, 0.6), and solves the skeleton from the shoulder on. A shoulder without a parent
  // stops the program ("shoulder parent").
  void reach_arm(const clip::ReachingArm& arm, Vec3 point, float pole_x, float weight);
};

}  // namespace ov_anim::animator
