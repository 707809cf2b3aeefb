// This file defines the procedural beasts: the farm beasts (sheep, cattle, goats, pigs, oxen, dogs, farm horses,
// hens and their young) and the two foe beasts (wolf, bear). Every beast has the same 14-bone skeleton sized by
// a table of `proportions` per kind. Each frame `Beast::solve` steps the feet (beast_feet.hpp), places the
// trunk (height, bob, pitch, roll, lying down), bends the legs to the feet, aims neck and head (a grazing beast
// finds the grass with its mouth), flicks the ears, moves the tail and writes one matrix per bone. Plain data;
// `solve` allocates nothing.
//
// A bone matrix has the bone's axes times the beast's scale in columns 0 to 2 and the joint in render space in
// column 3. Bones hang along −y; neck and head point along −z. Bones: 0 trunk, 1 neck, 2 head, 3 earL, 4 earR,
// 5 tail, 6..9 upper legs FL FR HL HR, 10..13 lower legs.
#pragma once

#include "ov_anim/beast_feet.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/motion.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace ov_anim::beast {

inline constexpr std::size_t kBeastBones = 14;
using BeastBones = std::array<Mat4, kBeastBones>;

// Kind codes; 16 and above read as the bear.
enum class BeastKind : std::uint8_t {
  Sheep = 0, Cattle, Goat, Pig, Ox, DraughtOx, Dog, FarmHorse, Hen, Lamb, Calf, Kid, Piglet, Foal, Chick, Wolf, Bear
};

// Behaviour modes; any other value behaves like `Stand`.
enum class BeastMode : std::uint8_t { Stand = 0, Graze, Watch, Walk, LieDown, GetUp, Alert, LieSide };

struct Proportions {
  float ride_height, lying_height, half_width;
  float fore_x, fore_y, fore_z, fore_upper, fore_lower;
  float hind_x, hind_y, hind_z, hind_upper, hind_lower;
  float neck_x, neck_y, neck_z, neck_length, neck_pitch;
  float head_length, head_pitch, mouth_drop;
  float ear_x, ear_y, ear_z, ear_droop;
  float tail_x, tail_y, tail_z, tail_lift;
  float stride_walk, stride_trot, stride_gallop;
  float reach, step_lift, lie_time, youth;
  std::uint8_t fold_front_first;
};

// The kind's proportions (ox and draught ox alike; 16 and above the bear's).
const Proportions& proportions(std::uint8_t kind);

// Walk, trot, gallop: the stepper's block before stride and lift are filled in.
extern const std::array<GaitParams, 3> GAITS;

// A hash of k and salt in [0, 1): the value noise's hash.
float hash_unit(std::int32_t k, std::uint32_t salt);
// A value that holds and then eases to a new random one once per period.
float held_noise(double t, float variation, double period, float amplitude);

struct BeastInput {
  std::uint8_t look_valid = 0;  // bit 0: the look target is valid
  float look_x = 0.0f;
  float look_z = 0.0f;
  const GroundQuery* ground = nullptr;  // none: flat at y
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float heading = 0.0f;
  float speed = 0.0f;
  float mode_time = 0.0f;
  float walk_speed = 1.0f;
  float trot_speed = 2.0f;
  std::uint8_t mode = 0;
};

struct Beast {
  BeastBones bones{};
  Proportions proportions{};
  Feet feet;
  double clock = 0.0;
  float scale = 1.0f;
  float variation = 0.0f;
  float heading = 0.0f;
  float lie_front = 0.0f;
  float lie_back = 0.0f;
  float side = 0.0f;
  float neck_pitch = 0.0f;
  float neck_yaw = 0.0f;
  float head_pitch = 0.0f;
  float head_yaw = 0.0f;
  float tail_swish = 0.0f;
  float tail_lift = 0.0f;
  float pitch = 0.0f;
  float bob = 0.0f;
  float graze_dip = 0.0f;
  GaitParams gait = GAITS[0];
  std::uint8_t kind = 0;
  std::uint8_t last_mode = 0;
  std::uint8_t started = 0;

  // A beast of `kind` at rest, not yet placed; lengths times `scale`.
  Beast(std::uint8_t kind, float scale, float variation);

  // The rest pose of a standing beast of the kind, scale 1, at the origin, heading 0, feet on y = 0.
  static BeastBones rest_pose(std::uint8_t kind);
  // One step; dt may be the time of several frames. Input values that are not finite read as 0 (a position
  // keeps the last finite one).
  static void solve(Beast& beast, float dt, const BeastInput& input);
  // Moves the stepping state with the render origin.
  static void shift_origin(Feet& feet, Vec3 offset);
};

// The mouth's height above the ground under it, less 0.02·scale, for a neck pitch and an extra head pitch.
float mouth_clearance(const Beast& beast, const BeastInput& input, Vec3 neck_base, Quat trunk, float neck_pitch,
                      float head_extra);

}  // namespace ov_anim::beast
