// This file defines the procedural motion of a horse: from its position, heading and speed each frame works
// out a gait (walk, trot, canter, gallop or backing up), steps the four hooves with the shared foot stepper,
// moves the body (bob, pitch, hip roll, spine flex, slope following, sliding stops, jumps, swimming), bends the
// legs to reach the hooves and moves head, ears, mane and tail. It writes one angle triple per bone of the
// 35-bone horse rig plus the root translation (horse_rig.hpp turns them into a pose), a record a rider figure
// follows and the hoof footfalls of the frame. No keyframe clips; deterministic; allocates only when the
// footfall list outgrows its first capacity.
//
// Leg order: 0 front left, 1 front right, 2 hind left, 3 hind right. Angles radians, lengths metres.
#pragma once

#include "ov_anim/beast_feet.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/motion.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov_anim::horse_motion {

// One leg of the horse, fixed for every horse.
struct LegDef {
  std::array<std::uint16_t, 6> bones{};  // upper to lower; the hind legs repeat their third bone
  beast::Anchor anchor;                  // rest place of the hoof under the body
  float side = 0.0f;                     // −1 left, +1 right
  Vec3 hip;                              // top joint in the frame of the leg's body bone (chest or croup)
  std::array<float, 4> segments{};       // lengths of segments 1 to 4 (0: no fourth segment)
  float base = 0.0f;                     // top-bone base angle
  float gain = 0.0f;                     // top-bone gain
  float reference = 0.0f;                // top-bone reference angle
  bool front = false;
  bool knee_bone = false;  // slot 3 is a bone of its own and may be written
};

extern const std::array<LegDef, 4> LEGS;

// One row of the gait table.
struct GaitRow {
  std::array<float, 4> phase;  // stepper phase offsets FL, FR, HL, HR (not reduced modulo 1)
  float duty;
  float lift;
  float knee_lift;
  float peel;
  float fold;
  float sink;
  float bobs;
  float bob_phase;
  float pitch_phase;
  float flex;
  float flex_phase;
  float hip_roll;
  float nod;
  float nods;
  float nod_phase;
};

// Walk, trot, canter, gallop, backing.
extern const std::array<GaitRow, 5> GAITS;
inline constexpr std::size_t kBackingRow = 4;

struct MotionInput {
  const GroundQuery* ground = nullptr;  // none: the horse stands on the plane of its position
  Vec3 position{};                      // ground point, render space
  float heading = 0.0f;
  float speed = 0.0f;  // signed; below −0.05 the horse backs up
  bool graze = false;
  bool airborne = false;
  bool swimming = false;
};

struct Footfall {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  bool quiet = false;  // within 0.035 s of the previous loud footfall of this horse
};

// What a rider figure on this horse follows.
struct RiderSync {
  float seat_height = 0.0f;
  float seat_forward = 0.0f;
  float seat_pitch = 0.0f;
  std::array<float, 2> walk_sway{0.0f, 0.0f};
  float lean = 0.0f;
  float post = 0.0f;
  float nod = 0.0f;
  float gait = 0.0f;
  float motion = 0.0f;
};

// The whole motion state of one horse.
struct QuadrupedMotion {
  std::vector<Footfall> footfalls;  // of the last frame
  std::array<LegDef, 4> legs = LEGS;
  beast::Feet feet;
  std::array<Vec3, 36> angles{};  // 0..34: joint angle triples of the rig's bones; 35: root translation
  RiderSync rider;
  std::size_t rest_leg = 2;
  double time = 0.0;
  SpringState height_spring;
  SpringState pitch_spring;
  SpringState neck_pitch;
  SpringState neck_yaw;
  std::array<SpringState, 3> tail_pitch{};
  std::array<SpringState, 3> tail_yaw{};
  std::array<SpringState, 3> mane{};
  double paddle_clock = 0.0;
  std::array<std::int64_t, 2> splash{0, 0};
  double last_footfall = -9.0;
  std::array<Vec3, 4> detached_feet{};
  beast::GaitParams gait{1, 0.9f, 2.2f, 0.6f, {0, 0, 0, 0}, 0.1f, 1.5f, 1.0f};
  std::array<std::array<float, 2>, 4> stance_memory{};   // per leg (peel, flex) of the last stance frame
  std::array<std::array<float, 2>, 4> liftoff_memory{};  // stance_memory when the hoof lifted
  std::array<bool, 4> was_planted{true, true, true, true};
  float gait_value = 0.0f;
  float lowering = 0.0f;
  float overreach = 0.0f;
  float reach_ratio = 0.0f;
  float skid = 0.0f;
  float rest_amount = 0.0f;
  float jump_blend = 0.0f;
  float swim_blend = 0.0f;
  float seed = 0.0f;
  float last_heading = 0.0f;
  float turn_rate = 0.0f;
  float graze_amount = 0.0f;
  float idle_time = 0.0f;
  float bob_last = 0.0f;
  float bob_velocity = 0.0f;
  float bob_accel = 0.0f;
  float last_speed = 0.0f;
  float accel = 0.0f;
  float recent_decel = 0.0f;
  float recent_top_speed = 0.0f;
  float last_height = 0.0f;
  float vertical_speed = 0.0f;
  float rise = 0.0f;
  float jump_pitch = 0.0f;
  float air_time = 0.0f;
  float water_time = 0.0f;
  float dry_time = 0.0f;
  bool still = false;  // no idle behaviour at all (the bind pose)
  bool initialised = false;
  bool detached = false;  // the hooves follow the body instead of the ground
  bool jumped = false;    // the detachment came from the air: landing makes footfalls

  // A standing horse not yet placed; `seed` in [0, 1) only desynchronises horses.
  QuadrupedMotion(float seed, bool still);
};

// One frame. dt = 0 is allowed: nothing that divides by dt is updated.
void step(QuadrupedMotion& motion, float dt, const MotionInput& input);

// The gait target of a speed: 0 walk up to 3 m/s, trot from 4, canter from 7.5, gallop from 10.8 (backing: 0).
float gait_target(float speed);
// The stride (m per cycle) at |speed| s.
float stride_at(float s);

}  // namespace ov_anim::horse_motion

namespace ov_anim {
using horse_motion::QuadrupedMotion;
}  // namespace ov_anim
