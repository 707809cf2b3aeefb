// This file defines a figure's procedural feet: two feet that stay planted while the body moves over them and
// step, one at a time, to spots chosen from the body's speed, turning and slope. A walking gait is a cycle both
// feet share (the second half a cycle behind); a standing figure shuffles a foot only when it has drifted too
// far from where it belongs. Each update gives, per foot, the ankle's position and the foot's orientation, which
// the stance turns into leg rotations. The ground is an optional `GroundQuery`; `NearGround` keeps its answers
// near a reference height. Nothing here allocates.
//
// Positions are figure-space metres (x, z horizontal, y up); a heading h faces (−sin h, −cos h) with its right
// (cos h, −sin h). Foot 0 is the left foot (side −1), foot 1 the right (side +1).
#pragma once

#include "ov_anim/math.hpp"
#include "ov_anim/motion.hpp"

#include <array>
#include <cstdint>

namespace ov_anim::feet {

struct Foot {
  Quat orientation{0, 0, 0, 1};
  Vec3 position{};  // ground contact point
  float yaw = 0.0f;
  float pitch = 0.0f;  // roll about the toe (negative) or the heel (positive)
  Vec3 normal{0, 1, 0};
  float progress = 0.0f;  // 0 … 1 while in flight
  float rate = 1.0f;      // progress per gait cycle of a walking step
  float duration = 0.3f;  // seconds of a standing step
  Vec3 start_position{};
  float start_yaw = 0.0f;
  float start_pitch = 0.0f;
  Vec3 start_normal{0, 1, 0};
  Vec3 target_position{};
  float target_yaw = 0.0f;
  float lift = 0.0f;
  float planted_time = 10.0f;
  float landing_pitch = 0.0f;
  Vec3 ankle{};
  float contact = 1.0f;
  float swing = 0.0f;
  std::uint8_t planted = 1;
  std::uint8_t landed = 0;  // 1 for the update in which the foot landed
};

struct Feet {
  std::array<Foot, 2> feet{};
  double phase = 0.0;  // gait cycles, kept below 1024
  std::uint8_t lead = 0;
  float stride_scale = 1.0f;
  float width_scale = 1.0f;
  float toe_out = 0.08f;
  float lift_scale = 1.0f;
  std::uint8_t no_roll = 0;
  float leg_length = 0.85f;
  float ankle_height = 0.07f;
  float toe_length = 0.14f;
  float heel_length = 0.06f;
  float half_width = 0.1f;
  float speed = 0.0f;
  float slow_speed = 0.0f;
  float run = 0.0f;
  float stride = 1.0f;
  float stance_fraction = 0.64f;
  std::array<float, 2> direction{0, -1};
  std::array<float, 2> velocity{0, 0};
  float yaw_rate = 0.0f;
  float slope = 0.0f;
  float forwardness = 0.0f;
  float forward_acceleration = 0.0f;
  Vec3 previous_position{};
  float previous_heading = 0.0f;
  float forward_speed = 0.0f;
  std::uint8_t moving = 0;
  std::uint8_t reset = 0;  // 1: the next update treats the body as not having moved
  std::uint8_t placed = 0;
};

// The ground of `inner` where it lies within 0.6 m of `reference`, else the reference (also without `inner`).
struct NearGround final : GroundQuery {
  const GroundQuery* inner = nullptr;
  float reference = 0.0f;
  NearGround(const GroundQuery* query, float reference_height) : inner(query), reference(reference_height) {}
  float height_at(float x, float z) const override;
};

// Puts both feet down under the body at (x, y, z) facing `heading`.
void plant_foot(Feet& f, float x, float y, float z, float heading, const GroundQuery* ground);
// The per-frame update for a body at (x, y, z) facing `heading`; `probe` (with a ground) avoids edges and reads
// ground normals. Nothing happens for dt ≤ 0.
void place_feet(Feet& f, float dt, float x, float y, float z, float heading, const GroundQuery* ground, bool probe);
// Recomputes foot `i`'s orientation and ankle from its position, yaw, pitch and normal.
void foot_pose(Feet& f, std::size_t i);
// Moves every stored position by `offset` (the render origin moved).
void shift_origin(Feet& f, Vec3 offset);

}  // namespace ov_anim::feet
