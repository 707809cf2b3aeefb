#include "ov_app/play/camera.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/testing/solid_plain.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_app::play {
namespace {

constexpr std::uint32_t kMe = 7;

struct Felt {
  RumbleRequest rumble;
  ShakeValues shake;
  double yaw = 0.3;
  double pitch = 0.2;
  void feel(FeltEvent e) { feel_event(e, kMe, rumble, shake, yaw, pitch); }
};

TEST(FeelEvent, TheStrongerRumbleOfAFrameIsKeptAndAHitOfFortyIsFelt) {
  Felt f;
  f.feel({.kind = 5, .first = kMe, .amount = 10.0});
  EXPECT_EQ(f.rumble, (RumbleRequest{1, 0.08f, 0.2f, 0.5f}));
  f.feel({.kind = 17, .first = kMe});
  EXPECT_EQ(f.rumble, (RumbleRequest{1, 0.18f, 0.7f, 0.6f}));
  f.feel({.kind = 5, .first = kMe, .amount = 40.0});  // weighs less than the parry's
  EXPECT_EQ(f.rumble.b, 0.7f);

  Felt forty;
  forty.feel({.kind = 5, .first = kMe, .amount = 40.0});
  EXPECT_EQ(forty.rumble.b, 0.5f);
  Felt other;
  other.feel({.kind = 5, .first = kMe + 1, .amount = 40.0});
  EXPECT_EQ(other.rumble.on, 0u) << "someone else's hit";
}

TEST(FeelEvent, ShakeStaysAtMostOneAFallStartsOnceAndWakingTurnsTheView) {
  Felt f;
  for (int k = 0; k < 10; ++k) f.feel({.kind = 18, .first = kMe});
  EXPECT_EQ(f.shake.shake, 1.0);
  f.feel({.kind = 31, .first = kMe});
  EXPECT_EQ(f.shake.death_fall, 0.0);
  f.shake.death_fall = 0.5;
  f.feel({.kind = 31, .first = kMe});
  EXPECT_EQ(f.shake.death_fall, 0.5) << "a running fall is not restarted";
  f.feel({.kind = 28, .first = kMe, .amount = 20.0});
  EXPECT_DOUBLE_EQ(f.shake.dip, -3.5);
  f.feel({.kind = 103, .first = kMe, .heading = 1.25});
  EXPECT_EQ(f.shake.shake, 0.0);
  EXPECT_EQ(f.shake.dip, 0.0);
  EXPECT_EQ(f.shake.death_fall, -1.0);
  EXPECT_EQ(f.yaw, 1.25);
  EXPECT_EQ(f.pitch, 0.0);
}

class Boom : public ::testing::Test {
 protected:
  ov_sim::testing::SolidPlain world;
  ov_sim::ground::OpenDoors doors;
  std::vector<ov_sim::ground::Solid> scratch;
  SweepContext context{world, doors, scratch};
  CameraState camera;
  ViewInput view{.third_person = true};

  // A wall whose face stands 1 m behind the shoulder of a knight at the origin looking along yaw 0.
  void add_wall() {
    world.add({.x = 0.6, .z = 1.0 + 2.0, .radius = 2.0, .base = -1.0, .top = 10.0});
  }
  double free_length() {
    std::vector<Obstacle> rows;
    return boom_length({0.0, camera.stand_eye, 0.0}, 0.0, 0.0, 4.0, 1.0, context, rows);
  }
};

TEST_F(Boom, AWallBehindShortensTheBoomAtOnceToWithinEightCentimetresThenItEasesBack) {
  const double dt = 1.0 / 60.0;
  camera.boom = 4.0;
  EXPECT_NEAR(free_length(), 4.0, 1e-9);
  add_wall();
  const double free = free_length();
  ASSERT_LT(free, 1.0);
  move_camera(camera, view, 0.0, 0.0, dt, &context);
  EXPECT_LE(camera.boom, free + 0.08);
  EXPECT_GE(camera.boom, free);
  const double first = camera.boom;
  move_camera(camera, view, 0.0, 0.0, dt, &context);
  EXPECT_NEAR(camera.boom - free, (first - free) * std::exp(-25.0 * dt), 1e-9);
  world.solids.clear();
  const double before = camera.boom;
  move_camera(camera, view, 0.0, 0.0, dt, &context);
  EXPECT_NEAR(camera.boom, before + (4.0 - before) * (1.0 - std::exp(-3.5 * dt)), 1e-9);
}

TEST_F(Boom, AnOpenDoorInThePathDoesNotShortenIt) {
  add_wall();
  world.solids.back().link = 12;
  EXPECT_LT(free_length(), 1.0) << "the door closed";
  doors.ids.insert(12);
  EXPECT_NEAR(free_length(), 4.0, 1e-9);
}

TEST_F(Boom, AShortPathIsFreeAndAProbeStartingInTheGroundKeepsOnlyTheCylinders) {
  std::vector<Obstacle> rows;
  EXPECT_EQ(sweep_free_fraction(context, {1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}, 0.2, 0.25, rows), 1.0);
  EXPECT_EQ(sweep_free_fraction(context, {0.0, -2.0, 0.0}, {0.0, -2.0, 4.0}, 0.2, 0.25, rows), 1.0);
  EXPECT_EQ(within_reach({0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 5.0, 0.0, 1.0, -1.0, 1.0), 1.0) << "passes by";
  EXPECT_NEAR(within_reach({0.0, 0.0, 0.0}, {0.0, 0.0, 4.0}, 0.0, 2.0, 1.0, -1.0, 1.0), 0.25, 1e-12);
}

TEST(MoveCamera, AFrameOfNoTimeMovesNothingAndNoShakeSettingRemovesTheShake) {
  CameraState camera;
  ViewInput view{.pos = {1.0, 2.0, 3.0}};
  move_camera(camera, view, 0.4, 0.1, 0.0, nullptr);
  const CameraPose still = camera.pose;
  camera.shake.shake = 1.0;
  view.camera_shake = 0.0;
  move_camera(camera, view, 0.4, 0.1, 0.0, nullptr);
  EXPECT_EQ(camera.pose.yaw, still.yaw);
  EXPECT_EQ(camera.pose.pitch, still.pitch);
  EXPECT_EQ(camera.pose.roll, still.roll);
  EXPECT_EQ(camera.pose.pos, (Vec3{1.0, 2.0 + camera.stand_eye, 3.0}));
}

}  // namespace
}  // namespace ov_app::play
