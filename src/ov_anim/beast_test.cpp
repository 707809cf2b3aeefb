/*
 * Drives `Beast::solve` with scripted inputs and checks the lying amounts, gait, feet and bone
 * matrices it leaves in the beast. A `Beast` carries its state from one solve to the next, so the
 * order of calls is part of each script: the first solve may start a beast already lying, and
 * tests of a transition therefore solve once standing before they change the mode. The bones are
 * read by index: 0 is the trunk, 2 the head, 6 to 9 the upper legs and 10 to 13 the lower legs, in
 * the order FL, FR, HL, HR. Lengths and heights are compared with the kind's `proportions`, so
 * those checks follow the table when its values change.
 */
#include "ov_anim/beast.hpp"

#include "ov_base/testing/counting_new.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ov_anim::beast {
namespace beast_tests {

constexpr float kTick = 1.0f / 30.0f;

// Matrices are stored column by column, so entries 12 to 14 are the translation, which is where
// the bone's joint sits.
Vec3 joint_of(const Mat4& m) { return {m[12], m[13], m[14]}; }
// Axis `c` of the bone in world space; its length is the bone's scale, so it is a unit vector only
// at scale 1.
Vec3 column(const Mat4& m, int c) { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]}; }

// Speed, position and heading keep their defaults; only the mode, its time and the two reference
// speeds are set.
BeastInput at_rest(std::uint8_t mode, float mode_time) {
  BeastInput in;
  in.mode = mode;
  in.mode_time = mode_time;
  in.walk_speed = 0.85f;
  in.trot_speed = 2.0f;
  return in;
}

TEST(Beasts, TheFirstSolveOfALyingModeStartsUpOrDownByItsTime) {
  struct Case {
    float mode_time;
    // 1 asks for exactly 1 at both ends; 0 only asks that the hind end is not fully down yet.
    float lie;
  };
  const float T = proportions(1).lie_time;
  for (const Case c : {Case{0.0f, 0.0f}, Case{0.5f * T, 0.0f}, Case{T + 0.01f, 1.0f}}) {
    Beast cow(1, 1.0f, 0.3f);
    BeastInput in = at_rest(4, c.mode_time);
    Beast::solve(cow, 0.0f, in);
    if (c.lie == 1.0f) {
      EXPECT_EQ(cow.lie_front, 1.0f) << c.mode_time;
      EXPECT_EQ(cow.lie_back, 1.0f) << c.mode_time;
    } else {
      // Not snapped down: the lying follows the mode time from the start.
      EXPECT_LT(cow.lie_back, 1.0f) << c.mode_time;
    }
  }
  // At mode time 0 even the first solve in the lying mode must leave the cow at full standing
  // height.
  Beast cow(1, 1.0f, 0.3f);
  Beast::solve(cow, 0.0f, at_rest(4, 0.0f));
  EXPECT_EQ(cow.lie_front, 0.0f);
  EXPECT_EQ(cow.lie_back, 0.0f);
  EXPECT_NEAR(cow.bones[0][13], proportions(1).ride_height, 1e-5f) << "standing";
}

TEST(Beasts, ACowLiesDownForeEndFirstAndRisesHindEndFirst) {
  const float T = proportions(1).lie_time;
  Beast cow(1, 1.0f, 0.3f);
  // This standing solve uses up the first call, which could otherwise put the cow straight down.
  Beast::solve(cow, 0.0f, at_rest(0, 0.0f));
  const auto lie_at = [&cow](std::uint8_t mode, float m) {
    BeastInput in = at_rest(mode, m);
    Beast::solve(cow, kTick, in);
  };
  lie_at(4, 0.38f * T);
  // The fore end goes down over the first 0.62 of the time, eased by u²(3 − 2u): at 0.38·T, u is
  // about 0.613 and the fore end about 0.667 down, while the hind end has not started.
  const float u = 0.38f / 0.62f;
  EXPECT_NEAR(cow.lie_front, u * u * (3.0f - 2.0f * u), 1e-5f);
  EXPECT_EQ(cow.lie_back, 0.0f);
  lie_at(4, T);
  EXPECT_EQ(cow.lie_front, 1.0f);
  EXPECT_EQ(cow.lie_back, 1.0f);
  const float lying_y = cow.bones[0][13];
  EXPECT_LT(lying_y, proportions(1).ride_height * 0.6f);
  // Getting up: the hind end comes up first.
  const float T2 = 0.85f * T;
  // Rising takes 0.85 of the lying time. At 0.45 of it the fore end is still fully down and the
  // hind end nearly up, the reverse of the order going down.
  lie_at(5, 0.45f * T2);
  EXPECT_EQ(cow.lie_front, 1.0f);
  EXPECT_LT(cow.lie_back, 0.2f);
  lie_at(5, T2);
  EXPECT_EQ(cow.lie_front, 0.0f);
  EXPECT_EQ(cow.lie_back, 0.0f);
  // A kind without the fold rule moves both ends together.
  Beast pig(3, 1.0f, 0.3f);
  Beast::solve(pig, 0.0f, at_rest(0, 0.0f));
  Beast::solve(pig, kTick, at_rest(4, 0.5f * proportions(3).lie_time));
  EXPECT_EQ(pig.lie_front, pig.lie_back);
  // Half-way through the time the easing gives 0.25·(3 − 1) = 0.5, the same for both ends.
  EXPECT_NEAR(pig.lie_front, 0.5f, 1e-5f);
}

TEST(Beasts, LyingOnTheSideRollsByTheVariationAndStretchesTheLegs) {
  struct Case {
    float variation;
    float roll;
  };
  for (const Case c : {Case{0.7f, 1.42f}, Case{0.2f, -1.42f}}) {
    Beast sheep(0, 1.0f, c.variation);
    Beast::solve(sheep, 0.0f, at_rest(0, 0.0f));
    // The mode time advances with the ticks, reaching 19/30 s, by which the turn onto the side
    // must be complete.
    for (int i = 0; i < 20; ++i) Beast::solve(sheep, kTick, at_rest(7, kTick * static_cast<float>(i)));
    EXPECT_EQ(sheep.side, 1.0f);
    const Vec3 x = column(sheep.bones[0], 0);
    // With heading 0 the roll is the angle of the trunk's x axis in the xy plane. The variation
    // picks the side: 0.7 rolls by +1.42 rad, 0.2 by −1.42.
    EXPECT_NEAR(std::atan2(x.y, x.x), c.roll, 1e-3f) << c.variation;
    EXPECT_NEAR(sheep.bones[0][13], 0.9f * proportions(0).half_width, 1e-4f);
    // Each leg runs straight out of its hip, nearly at full length.
    const Proportions& p = proportions(0);
    for (std::size_t leg = 0; leg < 4; ++leg) {
      const float full = leg < 2 ? p.fore_upper + p.fore_lower : p.hind_upper + p.hind_lower;
      const Vec3 hip = joint_of(sheep.bones[6 + leg]);
      const Vec3 knee = joint_of(sheep.bones[10 + leg]);
      const float lower = leg < 2 ? p.fore_lower : p.hind_lower;
      // A lower leg runs down its own −y axis from the knee, so the foot is one lower length along
      // it.
      const Vec3 foot = knee - column(sheep.bones[10 + leg], 1) * lower;
      EXPECT_GT(length(foot - hip), 0.95f * full) << leg;
    }
  }
}

TEST(Beasts, TheGaitFollowsTheKindsReferenceSpeeds) {
  struct Case {
    std::uint8_t kind;
    float speed;
    float duty;
  };
  // Sheep walk 0.75, trot 1.9: 1.8 > 1.275 trots, 2.6 > 2.565 gallops; a lamb's duty is 0.86 of its gait's.
  const Case cases[] = {{0, 1.2f, 0.64f}, {0, 1.8f, 0.42f}, {0, 2.6f, 0.3f}, {9, 1.2f, 0.64f * 0.86f},
                        {9, 2.6f, 0.3f * 0.86f}};
  // Each case gets a fresh beast and a single solve, so no earlier gait can affect the duty.
  for (const Case& c : cases) {
    Beast b(c.kind, 1.0f, 0.1f);
    BeastInput in;
    in.walk_speed = 0.75f;
    in.trot_speed = 1.9f;
    in.speed = c.speed;
    Beast::solve(b, kTick, in);
    EXPECT_FLOAT_EQ(b.gait.duty, c.duty) << int{c.kind} << " " << c.speed;
  }
  Beast sheep(0, 2.0f, 0.1f);
  BeastInput in;
  in.walk_speed = 0.75f;
  in.trot_speed = 1.9f;
  in.speed = 2.6f;
  Beast::solve(sheep, kTick, in);
  // Stride and lift grow with the beast's scale: at scale 2 the gallop's 1.6 becomes 3.2, and the
  // lift 0.07·1.5 becomes 0.21.
  EXPECT_FLOAT_EQ(sheep.gait.stride, 2.0f * 1.6f);
  EXPECT_FLOAT_EQ(sheep.gait.lift, 2.0f * 0.07f * 1.5f);
}

TEST(Beasts, EveryKindsRestPoseStandsOnItsAnchors) {
  // Codes 17 and 18 lie past the last kind and take the bear's proportions, so they must stand
  // just as it does.
  for (int kind = 0; kind <= 18; ++kind) {
    const auto code = static_cast<std::uint8_t>(kind);
    const BeastBones bones = Beast::rest_pose(code);
    const Proportions& p = proportions(code);
    const Vec3 trunk = joint_of(bones[0]);
    EXPECT_NEAR(trunk.x, 0.0f, 1e-6f) << kind;
    EXPECT_NEAR(trunk.y, p.ride_height, 1e-5f) << kind;
    EXPECT_NEAR(trunk.z, 0.0f, 1e-6f) << kind;
    for (std::size_t leg = 0; leg < 4; ++leg) {
      const bool fore = leg < 2;
      // Even legs are the left ones and stand at negative x, odd legs at positive x.
      const float sigma = leg % 2 == 0 ? -1.0f : 1.0f;
      const Vec3 knee = joint_of(bones[10 + leg]);
      const Vec3 foot = knee - column(bones[10 + leg], 1) * (fore ? p.fore_lower : p.hind_lower);
      EXPECT_NEAR(foot.x, sigma * (fore ? p.fore_x : p.hind_x), 1e-4f) << kind << " " << leg;
      // A leg stretches to 0.999 of its length at most: the hen's fore legs stop that short of the ground.
      const float full = fore ? p.fore_upper + p.fore_lower : p.hind_upper + p.hind_lower;
      EXPECT_NEAR(foot.y, 0.0f, 1e-4f + 0.001f * full) << kind << " " << leg;
      EXPECT_NEAR(foot.z, fore ? p.fore_z : p.hind_z, 1e-4f) << kind << " " << leg;
      // The upper bone reaches the knee.
      const Vec3 hip = joint_of(bones[6 + leg]);
      EXPECT_NEAR(length(hip - knee), fore ? p.fore_upper : p.hind_upper, 1e-4f) << kind << " " << leg;
    }
  }
  // Codes 4 and 5 share their proportions; 16 and above read as the bear.
  EXPECT_EQ(&proportions(4), &proportions(5));
  // Addresses are compared, not values: both codes must return the same table entry.
  EXPECT_EQ(&proportions(16), &proportions(200));
  EXPECT_NE(&proportions(15), &proportions(16));
}

TEST(Beasts, WithoutGroundEveryHeightComesFromTheInput) {
  Beast dog(6, 1.0f, 0.4f);
  BeastInput in;
  in.y = 2.5f;
  in.walk_speed = 1.2f;
  in.trot_speed = 3.0f;
  Beast::solve(dog, kTick, in);
  EXPECT_NEAR(dog.bones[0][13], 2.5f + proportions(6).ride_height, 1e-4f);
  in.speed = 1.0f;
  for (int i = 0; i < 90; ++i) {
    // At heading 0 forward is −z, so the position is moved by hand to match the speed given to the
    // solver.
    in.z -= in.speed * kTick;
    Beast::solve(dog, kTick, in);
    for (const FootState& f : dog.feet.feet) {
      // A foot in the air is lifted above the input's height, so only planted feet are held to it.
      if (f.planted != 0) {
        EXPECT_FLOAT_EQ(f.position.y, 2.5f);
      }
    }
  }
}

TEST(Beasts, AGrazingBeastFindsTheGrassWithItsMouth) {
  Beast sheep(0, 1.0f, 0.4f);
  BeastInput in = at_rest(1, 0.0f);
  Beast::solve(sheep, 0.0f, in);
  // 150 ticks are five seconds, time for the neck to settle from its starting pose.
  for (int i = 0; i < 150; ++i) Beast::solve(sheep, kTick, in);
  const Proportions& p = proportions(0);
  const Vec3 head = joint_of(sheep.bones[2]);
  // The mouth lies below the head joint by `mouth_drop` and ahead of it by `head_length`, along
  // the head's own −y and −z axes.
  const Vec3 mouth = head + column(sheep.bones[2], 1) * -p.mouth_drop + column(sheep.bones[2], 2) * -p.head_length;
  EXPECT_LT(mouth.y, 0.12f);
  EXPECT_GT(mouth.y, -0.05f);
  EXPECT_LT(sheep.neck_pitch, p.neck_pitch);
}

TEST(Beasts, ScriptedHerdsRepeatToTheBitAndAllocateNothing) {
  const auto run = [](std::size_t& allocations) {
    std::uint64_t digest = 1469598103934665603ull;
    const std::size_t before = ov_base::testing::allocations();
    for (int kind = 0; kind <= 16; ++kind) {
      Beast b(static_cast<std::uint8_t>(kind), 0.9f + 0.01f * static_cast<float>(kind), 0.13f * static_cast<float>(kind % 7));
      BeastInput in;
      in.walk_speed = 0.8f;
      in.trot_speed = 2.0f;
      in.look_valid = 1;
      in.look_x = 4.0f;
      // Eight modes of 45 ticks (1.5 s) each, run without a reset, so every change from one mode
      // to the next is covered too.
      for (int i = 0; i < 8 * 45; ++i) {
        const auto mode = static_cast<std::uint8_t>(i / 45);
        in.mode = mode;
        in.mode_time = static_cast<float>(i % 45) * kTick;
        // Only mode 3 moves: its speed climbs from 0 to about 3.9, past the trot reference of 2.
        in.speed = mode == 3 ? 2.0f * static_cast<float>(i % 45) / 45.0f * 2.0f : 0.0f;
        in.heading += mode == 3 ? 0.02f : 0.0f;
        in.x -= sin_f32(in.heading) * in.speed * kTick;
        in.z -= cos_f32(in.heading) * in.speed * kTick;
        Beast::solve(b, kTick, in);
        for (const Mat4& m : b.bones) {
          for (const float v : m) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            // The raw bits are folded in, so even a change between 0 and −0, which compare equal
            // as floats, alters the digest.
            digest = (digest ^ bits) * 1099511628211ull;
          }
        }
      }
    }
    allocations = ov_base::testing::allocations() - before;
    return digest;
  };
  // Starting at 1 means the zero checked below must have been written by `run`.
  std::size_t a = 1;
  std::size_t b = 1;
  EXPECT_EQ(run(a), run(b));
  EXPECT_EQ(a, 0u);
}

TEST(Beasts, BadInputsPoisonNothing) {
  Beast b(15, 1.0f, 0.5f);
  BeastInput in;
  Beast::solve(b, kTick, in);
  BeastInput bad;
  bad.x = NAN;
  bad.y = INFINITY;
  bad.heading = NAN;
  bad.speed = INFINITY;
  bad.mode_time = NAN;
  bad.mode = 200;
  Beast::solve(b, NAN, bad);
  Beast::solve(b, kTick, bad);
  // The finite check comes after a good solve: a NaN or infinity kept in the beast's state by the
  // two bad ones would still show in these matrices.
  Beast::solve(b, kTick, in);
  for (const Mat4& m : b.bones) {
    for (const float v : m) EXPECT_TRUE(std::isfinite(v));
  }
}

}  // namespace beast_tests
}  // namespace ov_anim::beast
