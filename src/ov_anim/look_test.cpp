/*
 * Steps `look_at` and `attention` at fixed time steps and checks the state and pose they leave.
 * `look_for` starts from a fresh state and hands it back after the run, so one target can't
 * influence the next. The blink and attention cases call the functions directly, because they
 * check between steps or compare several states side by side.
 */
#include "ov_anim/look.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_anim::look {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Bones 0 (the body), 1 (neck), 2 (head), 3 (an eye).
const LookBones kBones{{0}, {{1, 0.4f, 0.4f}, {2, 0.6f, 0.6f}}, {3}};

// Looks at `target` for `seconds` from the origin; returns the state.
LookState look_for(std::optional<Vec3> target, float seconds, Pose* last = nullptr) {
  LookState s;
  s.seed = 11;
  s.blink_period = 1000.0f;
  Pose pose = Pose::identity(4);
  for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
    // The pose starts over at each step while `s` carries on, so `last` holds what one step wrote,
    // not the sum of 120 or 180 steps.
    pose = Pose::identity(4);
    look_at(s, kBones, kDt, pose, {0, 0, 0}, target, 1.0f);
  }
  if (last != nullptr) *last = pose;
  return s;
}

TEST(Look, TargetsBehindOrTooCloseAreIgnored) {
  const struct {
    Vec3 target;
    const char* what;
  } cases[] = {{{0, 0, 5}, "straight behind"}, {{0.03f, 1.0f, 0}, "above, 3 cm off"}, {{-3, 0, 4}, "behind left"}};
  for (const auto& c : cases) {
    Pose pose;
    const LookState s = look_for(c.target, 2.0f, &pose);
    EXPECT_NEAR(s.head_yaw.x, 0.0f, 1e-6) << c.what;
    EXPECT_NEAR(s.head_pitch.x, 0.0f, 1e-6) << c.what;
    EXPECT_EQ(pose.rotations[2], (Quat{0, 0, 0, 1})) << c.what;
  }
}

TEST(Look, ATargetFarToTheSideTurnsTheHeadToItsLimitAndTheEyesTheRest) {
  // This point is 3 m away and 2 rad to the left of -Z: atan2(-x, -z) gives back 2.0, which is
  // beyond the 1.25 the head reaches.
  const Vec3 target{-3.0f * std::sin(2.0f), 0, -3.0f * std::cos(2.0f)};
  Pose pose;
  const LookState s = look_for(target, 3.0f, &pose);
  EXPECT_NEAR(s.head_yaw.x, 1.25f, 1e-3);
  EXPECT_NEAR(s.eye_yaw.x, 1.0f, 1e-3);
  // The head bone ends up turned by the whole head yaw about +Y.
  const Quat turned = pose.rotations[1] * pose.rotations[2];
  const Vec3 f = rotate(turned, {0, 0, -1});
  // A yaw of a about +Y takes -Z to (-sin a, 0, -cos a), so this atan2 recovers a. The bone shares
  // 0.4 and 0.6 give 0.5 + 0.75 = 1.25.
  EXPECT_NEAR(std::atan2(-f.x, -f.z), 1.25, 2e-3);
  EXPECT_NEAR(pose.offsets[3].x, -0.011f, 1e-4);
}

TEST(Look, TheEyesShutAtTheStartOfEachBlinkPeriod) {
  LookState s;
  s.seed = 5;
  s.blink_period = 4.0f;
  for (int i = 0; i < 1200; ++i) {  // 12 s
    Pose pose = Pose::identity(4);
    look_at(s, kBones, 0.01f, pose, {0, 0, 0}, std::nullopt, 0.0f);
    const float phase = std::fmod(s.clock, 4.0f);
    // The clock moves in steps of about 0.01 s, so a change can show up to one step late; phases
    // 0.125 to 0.135 are left unchecked for that.
    if (phase > 0.005f && phase < 0.125f) {
      EXPECT_EQ(s.blinking, 1) << s.clock;
      EXPECT_FLOAT_EQ(pose.scales[3], 0.02f);
    }
    if ((phase > 0.135f && phase < 0.295f) || phase > 0.425f) {
      EXPECT_EQ(s.blinking, 0) << s.clock;
    }
    EXPECT_EQ(pose.offsets[3].x, 0.0f);  // eye weight 0: the eyes stay put
  }
}

TEST(Look, AttentionLeansWithMotionButNotWithJumps) {
  Attention still, jump, walk;
  attention(still, {0, 0, 0}, 0, 1.0f);
  attention(jump, {0, 0, 0}, 0, 1.0f);
  attention(walk, {0, 0, 0}, 0, 1.0f);
  attention(still, {0, 0, 0}, 0, 0.05f);
  // 3 m in 0.05 s would be 60 m/s; it has to give the same pitch as standing still.
  attention(jump, {0, 0, -3}, 0, 0.05f);
  attention(walk, {0, 0, -0.075f}, 0, 0.05f);  // 1.5 m/s forward
  EXPECT_FLOAT_EQ(jump.pitch, still.pitch);
  EXPECT_FLOAT_EQ(jump.pitch_velocity, still.pitch_velocity);
  EXPECT_GT(walk.pitch_velocity, still.pitch_velocity);
  // The forward term 1.5 × 0.13 over the same breath, stepped once with h = 0.05 from the same state.
  const float extra = 1.5f * 0.13f * 55.0f * 0.05f;
  EXPECT_NEAR(walk.pitch_velocity - still.pitch_velocity, extra, 1e-4);

  const Attention before = walk;
  // With dt 0 even the new position must not be stored, hence the exact comparisons.
  attention(walk, {1, 1, 1}, 2, 0.0f);
  EXPECT_EQ(walk.clock, before.clock);
  EXPECT_EQ(walk.previous.x, before.previous.x);
  EXPECT_EQ(walk.pitch, before.pitch);
  EXPECT_EQ(walk.roll_velocity, before.roll_velocity);
}

}  // namespace
}  // namespace ov_anim::look
