#include "ov_anim/horse_motion.hpp"

#include "ov_anim/quadruped_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

namespace ov_anim::horse_motion {
namespace horse_motion_tests {

constexpr float kFrame = 1.0f / 60.0f;

// Runs a horse straight ahead (−z) at `speed` for `seconds`, moving its position with the speed.
void ride(QuadrupedMotion& m, MotionInput& in, float speed, float seconds) {
  in.speed = speed;
  const int frames = static_cast<int>(std::lround(seconds * 60.0f));
  for (int i = 0; i < frames; ++i) {
    in.position.z -= speed * kFrame;
    step(m, kFrame, in);
  }
}

TEST(HorseMotion, TheGaitTargetAndTheStrideFollowTheSpeed) {
  struct Case {
    float speed;
    float gait;
  };
  const Case gaits[] = {{0, 0},      {3, 0},      {3.5f, 0.5f}, {4, 1},     {7, 1.5f},
                        {7.5f, 2},   {10.2f, 2.5f}, {10.8f, 3},   {14, 3},    {-0.04f, 0},
                        {-0.06f, 0}, {-5, 0}};
  for (const Case& c : gaits) EXPECT_NEAR(gait_target(c.speed), c.gait, 1e-5f) << c.speed;
  // −0.04 is read from |speed|, which is a walk anyway; −4 would trot if it were not backing.
  EXPECT_NEAR(gait_target(-4.0f), 0.0f, 0.0f);
  struct Stride {
    float speed;
    float stride;
  };
  const Stride strides[] = {{0, 1.86f}, {2, 1.86f}, {5.5f, 3.9f}, {7, 4.45f}, {12, 5.8f}, {20, 5.8f}};
  for (const Stride& s : strides) EXPECT_NEAR(stride_at(s.speed), s.stride, 1e-5f) << s.speed;
}

TEST(HorseMotion, TheStepperGetsTheBlendedRowWithTheDutyCapped) {
  struct Case {
    float speed;
    float stride;
    float duty;
    float min_planted;
  };
  const Case cases[] = {
      {12.0f, 5.8f, 0.215f, -1.0f},   // 1.32/5.8 = 0.2276 is above the gallop's own duty
      {8.5f, 5.0f, 0.264f, -1.0f},    // the canter's 0.29 is capped to 1.32/5.0
      {1.0f, 1.86f, 0.6f, 1.5f},      // walk
      {-0.04f, 1.86f, 0.6f, 1.5f},    // not backing yet
      {-0.06f, 1.5f, 0.56f, 1.5f},    // the backing row
  };
  for (const Case& c : cases) {
    QuadrupedMotion m(0.2f, false);
    MotionInput in;
    ride(m, in, c.speed, 2.0f);
    EXPECT_NEAR(m.gait.stride, c.stride, 1e-5f) << c.speed;
    EXPECT_NEAR(m.gait.duty, c.duty, 1e-5f) << c.speed;
    EXPECT_EQ(m.gait.min_planted, c.min_planted) << c.speed;
    EXPECT_NEAR(m.gait.swing_ease, 0.8f * c.duty, 1e-5f) << c.speed;
  }
  // From standing the gait value climbs at 2.6 a second: a full gallop needs more than 1.15 s.
  QuadrupedMotion m(0.2f, false);
  MotionInput in;
  ride(m, in, 0.0f, 0.1f);
  ride(m, in, 12.0f, 1.0f);
  EXPECT_NEAR(m.gait_value, 2.6f, 0.01f);
  ride(m, in, 12.0f, 0.2f);
  EXPECT_FLOAT_EQ(m.gait_value, 3.0f);
  EXPECT_EQ(m.gait.phase[1], GAITS[3].phase[1]);
}

TEST(HorseMotion, ALongJumpDetachesTheHoovesAndLandsWithOneLoudAndThreeQuietFootfalls) {
  QuadrupedMotion m(0.4f, false);
  MotionInput in;
  ride(m, in, 5.0f, 1.0f);
  in.airborne = true;
  // 0.06 s in the air (3.6 frames): three frames change nothing.
  ride(m, in, 5.0f, 3.0f / 60.0f);
  EXPECT_FALSE(m.detached);
  ride(m, in, 5.0f, 2.0f / 60.0f);
  EXPECT_TRUE(m.detached);
  EXPECT_TRUE(m.jumped);
  ride(m, in, 5.0f, 0.4f);
  in.airborne = false;
  m.last_footfall = -9.0;
  ride(m, in, 5.0f, kFrame);
  EXPECT_FALSE(m.detached);
  ASSERT_GE(m.footfalls.size(), 4u);
  EXPECT_FALSE(m.footfalls[0].quiet);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(m.footfalls[i].quiet) << i;
  for (std::size_t j = 0; j < 4; ++j) {
    EXPECT_EQ(m.footfalls[j].x, m.feet.feet[j].position.x);
    EXPECT_EQ(m.feet.feet[j].planted, 1);
  }
}

TEST(HorseMotion, WaterHoldsTheHoovesOnlyWhenDeepAndLetsGoAfterATenthOnLand) {
  QuadrupedMotion m(0.4f, false);
  MotionInput in;
  ride(m, in, 1.0f, 1.0f);
  in.swimming = true;
  ride(m, in, 1.0f, 7.0f / 60.0f);  // under 0.12 s
  EXPECT_FALSE(m.detached);
  ride(m, in, 1.0f, 1.0f);
  EXPECT_TRUE(m.detached);
  EXPECT_FALSE(m.jumped);
  in.swimming = false;
  ride(m, in, 1.0f, 6.0f / 60.0f);  // 0.1 s on land
  EXPECT_TRUE(m.detached);
  ride(m, in, 1.0f, 2.0f / 60.0f);
  EXPECT_FALSE(m.detached);
  EXPECT_TRUE(m.footfalls.empty()) << "leaving the water makes no landing thud";
}

TEST(HorseMotion, AStillMotionNeverRestsALegOrSways) {
  QuadrupedMotion still(0.6f, true);
  QuadrupedMotion lively(0.6f, false);
  MotionInput in;
  bool lively_rested = false;
  bool lively_swayed = false;
  for (int i = 0; i < 60 * 30; ++i) {
    step(still, kFrame, in);
    step(lively, kFrame, in);
    EXPECT_EQ(still.rest_amount, 0.0f);
    EXPECT_EQ(still.angles[35].x, 0.0f);
    lively_rested = lively_rested || lively.rest_amount > 0.5f;
    lively_swayed = lively_swayed || lively.angles[35].x != 0.0f;
  }
  EXPECT_TRUE(lively_rested);
  EXPECT_TRUE(lively_swayed);
}

TEST(HorseMotion, GrazingMovesTheFrontAnchorsAndBlocksTheRest) {
  QuadrupedMotion m(0.6f, false);
  MotionInput in;
  in.graze = true;
  for (int i = 0; i < 60 * 30; ++i) {
    step(m, kFrame, in);
    EXPECT_EQ(m.rest_amount, 0.0f);
  }
  EXPECT_NEAR(m.feet.anchors[0].z, -0.665f - 0.24f, 1e-4f);
  EXPECT_NEAR(m.feet.anchors[1].z, -0.665f + 0.05f, 1e-4f);
  EXPECT_EQ(m.feet.anchors[2].z, 0.545f);
  // The head goes down: the neck pitch settles at −1.45 and the head adds 0.95 ± 0.05 for chewing.
  EXPECT_NEAR(m.neck_pitch.x, -1.45f, 1e-3f);
  EXPECT_NEAR(m.angles[2].x, 0.62f * -1.45f - 0.75f, 1e-3f);
  EXPECT_NEAR(m.angles[4].x, 0.95f - 0.35f, 0.051f);
  // Walking off ends the graze.
  ride(m, in, 1.0f, 3.0f);
  EXPECT_LT(m.graze_amount, 0.01f);
}

TEST(HorseMotion, WalkingFootfallsComeOnlyAboveSixTenthsOfAMetreASecond) {
  struct Case {
    float speed;
    bool footfalls;
  };
  for (const Case c : {Case{0.6f, false}, Case{0.5f, false}, Case{0.7f, true}, Case{3.0f, true}}) {
    QuadrupedMotion m(0.1f, false);
    MotionInput in;
    in.speed = c.speed;
    std::size_t count = 0;
    for (int i = 0; i < 600; ++i) {
      in.position.z -= c.speed * kFrame;
      step(m, kFrame, in);
      count += m.footfalls.size();
    }
    EXPECT_EQ(count > 0, c.footfalls) << c.speed;
  }
}

TEST(HorseMotion, TheStandingHeadEarsAndTailRestAtTheirNeutralAngles) {
  QuadrupedMotion m(0.0f, true);
  MotionInput in;
  for (int i = 0; i < 240; ++i) step(m, kFrame, in);
  EXPECT_NEAR(m.angles[2].x, -0.75f, 1e-4f);
  EXPECT_NEAR(m.angles[4].x, -0.35f, 1e-6f);
  EXPECT_EQ(m.angles[5], (Vec3{1.05f, 0.0f, 0.0f}));
  EXPECT_EQ(m.angles[6], (Vec3{1.05f, 0.0f, -0.0f}));
  EXPECT_NEAR(m.angles[10].x, -0.32f, 1e-3f);
  // At 10 m/s the ears lie back by 0.4 and spread by 0.15.
  ride(m, in, 10.0f, 0.1f);
  EXPECT_NEAR(m.angles[5].x, 1.45f, 1e-5f);
  EXPECT_NEAR(m.angles[5].z, 0.15f, 1e-5f);
  EXPECT_NEAR(m.angles[6].z, -0.15f, 1e-5f);
}

TEST(HorseMotion, TheTailRisesWithSpeedAndIsHeldUpWhileSwimming) {
  struct Case {
    float speed;
    bool swimming;
    float tail1;
  };
  const Case cases[] = {{0.0f, false, -0.32f}, {0.0f, true, -1.22f}, {2.0f, true, -1.22f}};
  for (const Case& c : cases) {
    QuadrupedMotion m(0.0f, true);
    MotionInput in;
    in.swimming = c.swimming;
    ride(m, in, c.speed, 6.0f);
    EXPECT_NEAR(m.angles[10].x, c.tail1, 2e-3f) << c.speed << " " << c.swimming;
  }
  // Swimming strokes splash the two front legs alternately, once per paddle cycle each.
  QuadrupedMotion m(0.0f, true);
  MotionInput in;
  in.swimming = true;
  ride(m, in, 0.0f, 3.0f);
  std::size_t splashes = 0;
  for (int i = 0; i < 600; ++i) {
    step(m, kFrame, in);
    splashes += m.footfalls.size();
  }
  // 10 s at a paddle rate of 0.9 a second: about nine cycles, two splashes each.
  EXPECT_NEAR(static_cast<double>(splashes), 18.0, 1.0);
}

TEST(HorseMotion, TheStiffSpringsTakeTwoSubStepsAboveTwoHundredthsOfASecond) {
  const auto manual = [](SpringState s, float target, float dt, int n) {
    for (int i = 0; i < n; ++i) {
      const float h = dt / static_cast<float>(n);
      s.v += h * (55.0f * (target - s.x) - 4.5f * s.v + 1.0f);
      s.x += h * s.v;
    }
    return s;
  };
  for (const auto& [dt, n] : {std::pair{0.03f, 2}, std::pair{0.02f, 1}, std::pair{0.01f, 1}}) {
    SpringState s{0.2f, -0.5f};
    quadruped::stiff_spring(s, 1.0f, 55.0f, 4.5f, 1.0f, dt);
    const SpringState expected = manual({0.2f, -0.5f}, 1.0f, dt, n);
    EXPECT_EQ(s.x, expected.x) << dt;
    EXPECT_EQ(s.v, expected.v) << dt;
  }
}

// A motion placed by one frame at `speed`, then one foot put at an offset `dz` from its anchor (in the horse
// frame, heading 0) and the legs solved without time passing.
QuadrupedMotion leg_probe(float speed, std::size_t leg, float dz, float dy = 0.0f) {
  QuadrupedMotion m(0.0f, true);
  MotionInput in;
  in.speed = speed;
  step(m, kFrame, in);
  m.feet.feet[leg].position.z = m.feet.anchors[leg].z + dz;
  m.feet.feet[leg].position.y += dy;
  step(m, 0.0f, in);
  return m;
}

TEST(HorseLegs, TheFetlockFlexFollowsTheHoofThroughTheStance) {
  // The hoof bone's angle is −F: 0.75 standing, 0.75 + sink in a full gait with the hoof at its anchor, and a
  // lesser sink toward the ends of the stance, the front end (q < 0) falling off faster except when backing.
  struct Case {
    float speed;
    float q;
    float flex;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.75f},
      {5.0f, 0.0f, 0.95f},                          // trot, sink 0.2
      {1.0f, 0.0f, 0.85f},                          // walk, sink 0.1
      {1.0f, -0.5f, 0.6f + 0.25f * 0.75f},          // c = 1 − q²
      {1.0f, 0.5f, 0.6f + 0.25f * 0.85f},           // c = 1 − 0.6q²
      {-1.0f, -0.5f, 0.6f + 0.2f * 0.85f},          // backing turns q round
      {-1.0f, 0.5f, 0.6f + 0.2f * 0.75f},
  };
  for (const Case& c : cases) {
    QuadrupedMotion probe(0.0f, true);
    MotionInput in;
    in.speed = c.speed;
    step(probe, kFrame, in);
    const float half_stance = std::min(0.5f * probe.gait.stride * probe.gait.duty, 0.66f);
    const QuadrupedMotion m = leg_probe(c.speed, 0, c.q * half_stance);
    EXPECT_NEAR(m.angles[18].x, -c.flex, 2e-5f) << c.speed << " " << c.q;
  }
}

TEST(HorseLegs, AHoofOutOfReachLowersTheBodyAtMostThreeCentimetresAPass) {
  QuadrupedMotion m = leg_probe(0.0f, 2, 0.0f, -0.6f);
  EXPECT_GT(m.overreach, 0.0f);
  // Three passes, the body lowered by the cap of 0.03 between each two: the frame ends with the shortfall left.
  EXPECT_NEAR(m.lowering, 0.06f, 1e-6f);
  // With slack again the body rises back at 5 cm a second.
  m.feet.feet[2].position.y += 0.6f;
  MotionInput in;
  step(m, 0.0f, in);
  const float lowered = m.lowering;
  step(m, 0.1f, in);
  EXPECT_NEAR(m.lowering, lowered - 0.005f, 1e-4f);
}

TEST(HorseLegs, HindLegsKeepTheirSharedBoneAndHaveNoKnee) {
  // Hind slot 3 is the same bone as slot 2: a hind leg writes it once, as slot 2 (never as the knee's −e).
  QuadrupedMotion m(0.0f, true);
  MotionInput in;
  for (int i = 0; i < 240; ++i) step(m, kFrame, in);
  for (std::size_t leg : {2u, 3u}) {
    const std::uint16_t bone = LEGS[leg].bones[2];
    EXPECT_EQ(bone, LEGS[leg].bones[3]);
    EXPECT_GT(std::fabs(m.angles[bone].x), 0.05f) << leg;
  }
  for (std::size_t leg : {0u, 1u}) EXPECT_EQ(m.angles[LEGS[leg].bones[3]].x, -0.0f) << "no knee bend standing";
}

}  // namespace horse_motion_tests
}  // namespace ov_anim::horse_motion
