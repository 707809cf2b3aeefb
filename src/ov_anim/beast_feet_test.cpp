#include "ov_anim/beast_feet.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ov_anim::beast {
namespace {

constexpr float kStepDt = 1.0f / 60.0f;

struct SlopeGround final : GroundQuery {
  float height_at(float x, float z) const override { return 0.5f + 0.1f * x - 0.05f * z; }
};

Feet make_feet() {
  Feet f;
  f.anchors = {Anchor{-0.17f, -0.665f}, Anchor{0.17f, -0.665f}, Anchor{-0.17f, 0.545f}, Anchor{0.17f, 0.545f}};
  f.reach = 0.66f;
  f.radius = 0.6286419f;
  return f;
}

GaitParams walk_gait(float min_planted = 1.5f) {
  return GaitParams{1, 0.9f, 1.86f, 0.6f, {0.25f, 0.75f, 0.0f, 0.5f}, 0.07f, min_planted, 0.48f};
}

int planted_count(const Feet& f) {
  int n = 0;
  for (const FootState& foot : f.feet) n += foot.planted;
  return n;
}

void expect_at_rest(const Feet& f, float x, float y, float z, float heading) {
  for (std::size_t j = 0; j < 4; ++j) {
    const Ground2 p = body_to_world(x, z, heading, f.anchors[j].x, f.anchors[j].z);
    EXPECT_FLOAT_EQ(f.feet[j].position.x, p.x) << j;
    EXPECT_FLOAT_EQ(f.feet[j].position.y, y) << j;
    EXPECT_FLOAT_EQ(f.feet[j].position.z, p.z) << j;
    EXPECT_EQ(f.feet[j].planted, 1) << j;
    EXPECT_EQ(f.feet[j].landed, 0) << j;
  }
}

TEST(BeastFeet, ZeroTimeOnlyPlacesTheFeet) {
  Feet f = make_feet();
  const FeetInput at{nullptr, 2.0f, 0.25f, -1.0f, 0.7f};
  step_feet(f, 0.0f, at, walk_gait());
  EXPECT_EQ(f.placed, 1);
  expect_at_rest(f, 2.0f, 0.25f, -1.0f, 0.7f);
  // A second zero-time call with the body elsewhere moves nothing.
  step_feet(f, 0.0f, FeetInput{nullptr, 2.5f, 0.25f, -1.0f, 0.7f}, walk_gait());
  expect_at_rest(f, 2.0f, 0.25f, -1.0f, 0.7f);
  EXPECT_EQ(f.phase, 0.0);
}

TEST(BeastFeet, AJumpPastOnePointTwoMetresReplantsAndShorterIsStepped) {
  struct Case {
    float move;
    bool replanted;
  };
  const Case cases[] = {{1.21f, true}, {1.2f, false}, {0.5f, false}, {NAN, true}, {INFINITY, true}};
  for (const Case& c : cases) {
    Feet f = make_feet();
    SlopeGround ground;
    step_feet(f, kStepDt, FeetInput{&ground, 0, 0, 0, 0}, walk_gait());
    // Walk a little so speed and feet are in motion.
    float z = 0.0f;
    for (int i = 0; i < 30; ++i) {
      z -= 1.5f * kStepDt;
      step_feet(f, kStepDt, FeetInput{&ground, 0, 0, z, 0}, walk_gait());
    }
    ASSERT_GT(f.speed, 1.0f);
    const double phase = f.phase;
    step_feet(f, kStepDt, FeetInput{&ground, c.move, 0, z, 0}, walk_gait());
    if (c.replanted) {
      EXPECT_EQ(f.speed, 0.0f) << c.move;
      EXPECT_EQ(f.turn_rate, 0.0f) << c.move;
      EXPECT_EQ(f.phase, phase) << c.move;
      for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(f.feet[j].planted, 1);
        EXPECT_FLOAT_EQ(f.feet[j].planted_time, 9.0f);
      }
      if (std::isfinite(c.move)) {
        for (std::size_t j = 0; j < 4; ++j) {
          const Ground2 p = body_to_world(c.move, z, 0, f.anchors[j].x, f.anchors[j].z);
          EXPECT_FLOAT_EQ(f.feet[j].position.x, p.x);
          EXPECT_FLOAT_EQ(f.feet[j].position.y, ground.height_at(p.x, p.z));
        }
      }
    } else {
      EXPECT_GT(f.speed, 1.0f) << c.move;
      EXPECT_GT(f.phase, phase + static_cast<double>(c.move / 1.86f) * 0.99) << c.move;
    }
  }
}

// Walks forward at `speed` for `frames`, recording the smallest number of planted feet seen.
int fewest_planted(Feet& f, const GaitParams& gait, float speed, int frames, const GroundQuery* ground, float y) {
  int fewest = 4;
  float z = 0.0f;
  for (int i = 0; i < frames; ++i) {
    z -= speed * kStepDt;
    step_feet(f, kStepDt, FeetInput{ground, 0, y, z, 0}, gait);
    fewest = std::min(fewest, planted_count(f));
  }
  return fewest;
}

TEST(BeastFeet, TheWalkKeepsTwoFeetDownAndTheTrotMayLiftAll) {
  Feet walk = make_feet();
  EXPECT_GE(fewest_planted(walk, walk_gait(1.5f), 1.6f, 240, nullptr, 0), 1);
  // A due foot never leaves the walk with no foot planted: when it is the only one down it stays.
  Feet walk2 = make_feet();
  GaitParams tight = walk_gait(1.5f);
  tight.duty = 0.2f;  // short stances make every foot due most of the time
  EXPECT_GE(fewest_planted(walk2, tight, 3.0f, 240, nullptr, 0), 1);

  Feet trot = make_feet();
  GaitParams loose = tight;
  loose.min_planted = -1.0f;
  EXPECT_EQ(fewest_planted(trot, loose, 3.0f, 240, nullptr, 0), 0);
}

TEST(BeastFeet, WithoutGroundEveryFootLandsAtTheInputHeight) {
  Feet f = make_feet();
  int landings = 0;
  float z = 0.0f;
  for (int i = 0; i < 240; ++i) {
    z -= 1.6f * kStepDt;
    step_feet(f, kStepDt, FeetInput{nullptr, 0, 3.25f, z, 0}, walk_gait());
    for (const FootState& foot : f.feet) {
      if (foot.landed != 0) {
        ++landings;
        EXPECT_FLOAT_EQ(foot.position.y, 3.25f);
      }
      if (foot.planted != 0) EXPECT_FLOAT_EQ(foot.position.y, 3.25f);
      else EXPECT_GE(foot.position.y, 3.25f - 1e-4f);
    }
  }
  EXPECT_GT(landings, 8);
}

TEST(BeastFeet, AStandingAnimalSettlesOneFootInATimedSwing) {
  Feet f = make_feet();
  step_feet(f, kStepDt, FeetInput{nullptr, 0, 0, 0, 0}, walk_gait());
  // Foot 2 sits 0.3 m behind its rest place, foot 1 0.2 m: the farther foot settles first.
  f.feet[2].position.z += 0.3f;
  f.feet[1].position.x += 0.2f;
  const FeetInput still{nullptr, 0, 0, 0, 0};
  step_feet(f, kStepDt, still, walk_gait());
  ASSERT_EQ(f.feet[2].planted, 0);
  EXPECT_EQ(f.feet[1].planted, 1);
  EXPECT_EQ(f.feet[2].rate, 0.0f);
  EXPECT_FLOAT_EQ(f.feet[2].lift, 0.05f);
  int frames = 1;
  int landed_frames = 0;
  while (f.feet[2].planted == 0 && frames < 100) {
    step_feet(f, kStepDt, still, walk_gait());
    ++frames;
    EXPECT_EQ(f.feet[1].planted, 1) << "one foot at a time";
  }
  landed_frames += f.feet[2].landed;
  // 0.3 s of swing at 60 frames a second: 18 frames, give or take one for rounding.
  EXPECT_NEAR(frames, 18, 1);
  EXPECT_EQ(landed_frames, 1);
  EXPECT_FLOAT_EQ(f.feet[2].position.z, f.anchors[2].z);
  EXPECT_FLOAT_EQ(f.feet[2].position.x, f.anchors[2].x);
  EXPECT_EQ(f.phase, 0.0);
  step_feet(f, kStepDt, still, walk_gait());
  EXPECT_EQ(f.feet[2].landed, 0) << "landed for exactly one frame";
  // Foot 2 has just landed (planted_time under 0.12 s): foot 1 waits for nothing and goes next.
  EXPECT_EQ(f.feet[1].planted, 0);
}

TEST(BeastFeet, TurningOnTheSpotStepsByTheTurnedArc) {
  Feet f = make_feet();
  const GaitParams gait = walk_gait();
  float heading = 0.0f;
  step_feet(f, kStepDt, FeetInput{nullptr, 0, 0, 0, heading}, gait);
  const float rate = 1.2f;  // rad/s: 1.2 × 0.63 = 0.75 m/s at the feet
  for (int i = 0; i < 30; ++i) {
    heading += rate * kStepDt;
    step_feet(f, kStepDt, FeetInput{nullptr, 0, 0, 0, heading}, gait);
  }
  ASSERT_LE(f.speed, 0.25f);
  ASSERT_GT(std::fabs(f.turn_rate) * f.radius, 0.2f);
  const double before = f.phase;
  heading += rate * kStepDt;
  step_feet(f, kStepDt, FeetInput{nullptr, 0, 0, 0, heading}, gait);
  EXPECT_NEAR(f.phase - before, static_cast<double>(rate * kStepDt * f.radius / 0.9f), 1e-5);
  // Some foot has stepped, and swinging feet aim along their own turning direction: a front foot swings to the
  // side the turn carries it, away from the straight-ahead landing.
  bool swung = false;
  for (int i = 0; i < 60; ++i) {
    heading += rate * kStepDt;
    step_feet(f, kStepDt, FeetInput{nullptr, 0, 0, 0, heading}, gait);
    for (std::size_t j = 0; j < 4; ++j) {
      if (f.feet[j].planted == 0 && f.feet[j].progress > 0.05f) {
        swung = true;
        // The target leads the rest place along the foot's own velocity: its turning direction.
        const float h2 = heading;
        const float ax = f.anchors[j].x;
        const float az = f.anchors[j].z;
        const float vx = f.turn_rate * (cos_f32(h2) * az - sin_f32(h2) * ax);
        const float vz = f.turn_rate * (-cos_f32(h2) * ax - sin_f32(h2) * az);
        const Ground2 rest = body_to_world(0, 0, h2, ax, az);
        const float along = (f.feet[j].target.x - rest.x) * vx + (f.feet[j].target.z - rest.z) * vz;
        EXPECT_GT(along, 0.0f) << j;
      }
    }
  }
  EXPECT_TRUE(swung);
}

}  // namespace
}  // namespace ov_anim::beast
