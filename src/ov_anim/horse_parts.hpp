// This file is the inside of the horse motion: the values of one frame that the body step hands to the leg
// solver (horse_legs.cpp) and to the head, ears, mane and tail (horse_head.cpp). Only horse_motion*.cpp and
// those two include it.
#pragma once

#include "ov_anim/horse_motion.hpp"

namespace ov_anim::horse_motion::parts {

struct BodyFrame {
  float h = 0.0f;   // heading
  Vec3 position{};  // ground point
  float s = 0.0f;   // |speed|
  float speed = 0.0f;
  bool backing = false;
  float move = 0.0f;
  float fwd_move = 0.0f;
  float idle = 0.0f;
  float grounded = 0.0f;
  float phase = 0.0f;  // fractional gait cycle
  const GaitRow* row_a = nullptr;  // rows k and k + 1 (both the backing row while backing)
  const GaitRow* row_b = nullptr;
  float f = 0.0f;  // blend between the rows
  float peel = 0.0f;
  float sink = 0.0f;
  float fold = 0.0f;
  float knee_lift = 0.0f;
  float duty_uncapped = 0.0f;
  float half_stance = 0.0f;
  float sway = 0.0f;
  float side = 0.0f;  // +1 when the resting leg is the hind left, else −1
  float pitch = 0.0f;
  float flex = 0.0f;
  float roll = 0.0f;
  float bob = 0.0f;
  float pitch_osc = 0.0f;
  std::uint32_t seed_int = 0;  // floor(100 × seed) as an unsigned word
};

// The root translation of the body for the current `lowering` (written into triple 35).
Vec3 root_translation(const QuadrupedMotion& m, const BodyFrame& b);
// Poses the four legs in up to three passes, lowering the body while a hoof is out of reach.
void pose_legs(QuadrupedMotion& m, const BodyFrame& b, float dt);
// The head nod wave of this frame.
float nod_wave(const BodyFrame& b);
// Neck, head, ears, mane and tail.
void pose_head(QuadrupedMotion& m, const BodyFrame& b, float dt);
// The pulse of a noise window clock u: active when the window's hash is at most `chance`.
float window_pulse(double u, float chance, float start);

inline constexpr std::uint32_t kWindowSalt = 2935611362u;
inline constexpr std::uint32_t kSeedMix = 2246822507u;
inline std::uint32_t seeded_salt(std::uint32_t seed_int, std::uint32_t salt) { return seed_int * kSeedMix + salt; }

}  // namespace ov_anim::horse_motion::parts
