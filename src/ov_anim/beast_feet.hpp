// This file defines the foot stepping of four-legged animals: `step_feet` moves the four feet of one animal
// over the ground frame by frame. A gait cycle advances by the distance travelled; each foot lifts when its
// turn in the cycle comes (or when it has fallen too far behind), swings in an arc toward a landing point
// predicted for its touchdown and plants on the ground. `replant_feet` puts all four down at their rest
// places. The horse, the farm beasts and the foe beasts share it; each owner fills a `GaitParams` block per
// frame and reads the feet back to bend its legs. Nothing here allocates.
//
// Body frame: a point (ax, az) of an animal at ground point (x, z) with heading h lies at
// (x + cos h·ax + sin h·az, z − sin h·ax + cos h·az); the animal faces (−sin h, −cos h), so fore feet have
// negative z and left feet negative x. Foot order: 0 front left, 1 front right, 2 hind left, 3 hind right.
#pragma once

#include "ov_anim/math.hpp"
#include "ov_anim/motion.hpp"

#include <array>
#include <cstdint>

namespace ov_anim::beast {

// A rest place of a foot in the body frame.
struct Anchor {
  float x = 0.0f;
  float z = 0.0f;
};

struct FootState {
  Vec3 position{};           // where the foot is now, render space
  float progress = 0.0f;     // swing progress 0..1 while lifted; 0 while planted
  float rate = 1.0f;         // swing progress per unit of cycle phase; 0: a timed swing of 0.3 s
  Vec3 start{};              // position at lift-off
  Vec3 target{};             // landing point, re-aimed every frame of the swing
  float lift = 0.0f;         // arc height of this swing
  float planted_time = 9.0f; // seconds since touchdown (grows also while lifted)
  std::uint8_t planted = 1;
  std::uint8_t landed = 0;   // 1 only in the frame in which the foot touched down
};

struct Feet {
  std::array<Anchor, 4> anchors{};
  double phase = 0.0;  // gait cycles; grows by distance over step length, never wrapped
  float reach = 0.0f;  // cap on how far a foot is set ahead of its rest place
  float speed = 0.0f;  // smoothed ground speed
  std::array<float, 2> velocity{0.0f, 0.0f};
  float turn_rate = 0.0f;  // smoothed heading rate, rad/s
  float last_x = 0.0f;
  float last_z = 0.0f;
  float last_heading = 0.0f;
  float radius = 0.0f;  // mean distance of the anchors from the body's ground point
  std::array<FootState, 4> feet{};
  std::uint8_t placed = 0;
};

// Eleven 32-bit words the owner writes before each step.
struct GaitParams {
  std::uint32_t turn_in_place = 0;  // low byte 1: stepping on the spot while turning is allowed
  float turn_step = 0.0f;           // step length while turning on the spot
  float stride = 0.0f;              // distance travelled per full gait cycle
  float duty = 0.0f;                // fraction of the cycle a foot stays planted
  std::array<float, 4> phase{};     // cycle offset of each foot
  float lift = 0.0f;                // arc height of a moving swing
  float min_planted = 0.0f;         // a foot lifts only while more feet than this are planted, itself included
  float swing_ease = 0.0f;          // 0: even swing; 1: smoothstep in and out
};
static_assert(sizeof(GaitParams) == 11 * 4);

struct FeetInput {
  const GroundQuery* ground = nullptr;  // none: feet stand at y
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float heading = 0.0f;
};

// Puts every foot at its rest place on the ground, planted, and forgets the body's motion.
void replant_feet(Feet& feet, const FeetInput& input);
// One frame of stepping. The first call (or one after the body moved more than 1.2 m, or by a distance that is
// not finite) replants; dt ≤ 0 does nothing more.
void step_feet(Feet& feet, float dt, const FeetInput& input, const GaitParams& gait);

// The world place of body-frame point (ax, az) of a body at (x, z) with heading h.
struct Ground2 {
  float x = 0.0f;
  float z = 0.0f;
};
Ground2 body_to_world(float x, float z, float heading, float ax, float az);

}  // namespace ov_anim::beast
