#include "ov_app/play/camera.hpp"

#include "ov_app/present/figures/bubbles_sight.hpp"
#include "ov_base/math.hpp"
#include "ov_sim/net/replica/event_wire.hpp"
#include "ov_sim/records/act_events.hpp"
#include "ov_sim/testing/solid_plain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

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

// A fallen knight who gave up his pack wakes elsewhere: his fall's view ends there as a sleeper's does, turned
// to the heading he wakes with and level, so that he does not go about with the fallen eye.
TEST(FeelEvent, AFallenKnightWakingElsewhereEndsTheFallAndTurnsTheView) {
  const std::optional<FeltEvent> felt = felt_event(
      ov_sim::events::Event(ov_sim::systems::acts::WokeUp{.place = "the shrine", .heading = -2.5, .player = kMe}));
  ASSERT_TRUE(felt.has_value());
  Felt f;
  f.feel({.kind = 31, .first = kMe});
  f.shake.death_fall = 3.0;
  f.feel(*felt);
  EXPECT_EQ(f.shake.death_fall, -1.0);
  EXPECT_EQ(f.yaw, -2.5);
  EXPECT_EQ(f.pitch, 0.0);
  Felt other;
  other.feel({.kind = 31, .first = kMe});
  other.feel(*felt_event(ov_sim::events::Event(ov_sim::systems::acts::WokeUp{.player = kMe + 1})));
  EXPECT_EQ(other.shake.death_fall, 0.0) << "someone else woke";
}

// The back-in-the-fight event, as the game service sends it, is felt like a revival: every shake is gone and
// the fall's timer stopped; the view is also levelled, its heading kept. A revival keeps the pitch.
TEST(FeelEvent, BackInTheFightResetsTheShakeAndLevelsTheView) {
  const std::optional<FeltEvent> felt = felt_event(ov_sim::events::Event(ov_sim::net::replica::BackInFight{.player = kMe}));
  ASSERT_TRUE(felt.has_value());
  EXPECT_EQ(felt->kind, 55);
  EXPECT_EQ(felt->first, kMe);
  for (const std::uint8_t kind : {46, 55}) {
    Felt f;
    f.shake = {.shake = 0.7, .shake_b = 0.4, .dip = -2.0, .lift = 1.0, .death_fall = 1.5};
    f.feel({.kind = kind, .first = kMe});
    EXPECT_EQ(f.shake.shake, 0.0) << int{kind};
    EXPECT_EQ(f.shake.shake_b, 0.0) << int{kind};
    EXPECT_EQ(f.shake.dip, 0.0) << int{kind};
    EXPECT_EQ(f.shake.lift, 0.0) << int{kind};
    EXPECT_EQ(f.shake.death_fall, -1.0) << int{kind};
    EXPECT_EQ(f.yaw, 0.3) << int{kind};
    EXPECT_EQ(f.pitch, kind == 55 ? 0.0 : 0.2) << int{kind};
  }
  Felt other;
  other.shake.shake = 0.7;
  other.feel(*felt_event(ov_sim::events::Event(ov_sim::net::replica::BackInFight{.player = kMe + 1})));
  EXPECT_EQ(other.shake.shake, 0.7) << "someone else back in the fight";
  EXPECT_EQ(other.pitch, 0.2);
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
  EXPECT_EQ(bubbles::segment_cylinder_entry({0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 5.0, 0.0, 1.0, -1.0, 1.0), 1.0) << "passes by";
  EXPECT_NEAR(bubbles::segment_cylinder_entry({0.0, 0.0, 0.0}, {0.0, 0.0, 4.0}, 0.0, 2.0, 1.0, -1.0, 1.0), 0.25, 1e-12);
}

// A path whose last few centimetres lie in the ground is not free: the march probes its end too (a ray marched
// leg by leg would otherwise pass into the ground, each later leg starting in it).
TEST_F(Boom, APathWhoseEndAloneLiesInTheGroundIsNotWhollyFree) {
  std::vector<Obstacle> rows;
  EXPECT_NEAR(sweep_free_fraction(context, {0.0, 1.0, 0.0}, {0.0, -0.04, 0.0}, 0.0, 0.25, rows), 1.0 / 1.04, 1e-3);
  EXPECT_NEAR(sweep_free_fraction(context, {0.0, 1.0, 0.0}, {0.0, 1.0, -4.0}, 0.0, 0.25, rows), 1.0, 1e-12);
}

// A low wall all about the knight, 1.8 m out, blocks the showcase's boom at its pitch but not 0.35 rad lower
// (higher behind him): the search lowers the pitch smoothly and the boom keeps its full length as the camera
// circles; in third person the boom shortens and nothing is lowered.
TEST_F(Boom, ALowWallAboutTheKnightLowersTheShowcasesPitchWhereTheThirdPersonBoomShortens) {
  const double dt = 1.0 / 60.0;
  for (int k = 0; k < 32; ++k) {
    const double a = k * ov_base::kPi / 16;
    // As high over the shoulder as 1.9 m is over one raised the full 0.35 m: the view bob is off.
    world.add({.x = 1.8 * std::sin(a), .z = 1.8 * std::cos(a), .radius = 0.4, .base = -1.0, .top = 1.9 - 0.35 * 0.7});
  }
  ViewInput showcase{.controls = true, .health = 100.0, .view_bob = false, .camera_distance = 3.0};
  start_showcase(camera, false);
  for (int k = 0; k < 300; ++k) move_camera(camera, showcase, 0.0, 0.0, dt, &context);
  ASSERT_EQ(camera.showcase.blend, 1.0);
  EXPECT_NEAR(camera.lowering, 0.35, 1e-3);
  EXPECT_NEAR(camera.pose.pitch, -0.22 - camera.lowering, 1e-12);
  EXPECT_NEAR(camera.boom, 3.4, 0.01);
  // One frame on: the lowering eases by 1 - e^(-3 dt) of what is left.
  const double before = camera.lowering;
  move_camera(camera, showcase, 0.0, 0.0, dt, &context);
  EXPECT_NEAR(camera.lowering, before + (0.35 - before) * (1.0 - std::exp(-3.0 * dt)), 1e-12);

  CameraState third;
  const ViewInput behind{.controls = true, .health = 100.0, .view_bob = false, .camera_distance = 3.0,
                         .third_person = true};
  for (int k = 0; k < 300; ++k) move_camera(third, behind, 0.0, 0.3, dt, &context);
  EXPECT_EQ(third.lowering, 0.0);
  EXPECT_LT(third.boom, 2.0);
  EXPECT_NEAR(third.pose.pitch, 0.3, 1e-12);
}

// The direction from `eye` to `at`: yaw 0 faces -z, pitch up positive.
std::array<double, 2> looking(const Vec3& eye, const Vec3& at) {
  const double dx = at[0] - eye[0];
  const double dy = at[1] - eye[1];
  const double dz = at[2] - eye[2];
  return {std::atan2(-dx, -dz), std::atan2(dy, std::hypot(dx, dz))};
}

// The view ray of a knight at the origin in third person, the boom at its full 4 m behind the right shoulder:
// what it meets first beyond his eye is what he aims at, and he aims at it from his eye. Looking down, it
// meets the ground; level, a wall on the camera's line; on open ground, the point 80 m beyond his eye along
// the view, almost the view's own direction.
TEST_F(Boom, TheKnightAimsFromHisEyeAtWhatTheViewRayMeetsFirst) {
  const Vec3 eye{0.0, camera.stand_eye, 0.0};
  const struct {
    const char* situation;
    double pitch;
    bool wall;
  } cases[] = {{"looking down at the ground", -0.5, false}, {"a wall ahead", 0.0, true}, {"open ground", 0.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    world.solids.clear();
    // The wall's face stands across the camera's line (0.6 m right of the knight) 4 m before him.
    if (c.wall) world.add({.x = 0.6, .z = -5.0, .radius = 1.0, .base = -1.0, .top = 10.0});
    camera = CameraState{};
    camera.boom = 4.0;
    move_camera(camera, view, 0.0, c.pitch, 1.0 / 60.0, &context);
    ASSERT_TRUE(camera.third_person);
    ASSERT_TRUE(camera.aim.present);
    const Vec3& from = camera.pose.pos;
    const Vec3 forward{0.0, std::sin(c.pitch), -std::cos(c.pitch)};
    Vec3 at{};
    if (c.pitch < 0.0) {
      const double t = -from[1] / forward[1];
      at = {from[0], 0.0, from[2] + t * forward[2]};
    } else if (c.wall) {
      at = {0.6, from[1], -4.0};
    } else {
      const double beyond = (eye[2] - from[2]) * forward[2] + 80.0;  // the eye lies 4 m down the view
      at = {from[0], from[1], from[2] + beyond * forward[2]};
    }
    const auto [yaw, pitch] = looking(eye, at);
    EXPECT_NEAR(camera.aim.yaw, yaw, 1e-3);
    EXPECT_NEAR(camera.aim.pitch, pitch, 1e-3);
    EXPECT_LT(camera.aim.yaw, 0.0) << "right of his look, towards the camera's line";
    EXPECT_EQ(camera.aim.look_yaw, 0.0);
    EXPECT_EQ(camera.aim.look_pitch, c.pitch);
  }
}

// No aim is made but in third person proper; every camera stage clears the last one.
TEST_F(Boom, OnlyThirdPersonAimsAndEachCameraStageAimsAfresh) {
  const struct {
    const char* situation;
    bool third_person;
    bool showcase;
    bool wall_behind;
    bool aims;
  } cases[] = {
      {"third person", true, false, false, true},
      {"first person", false, false, false, false},
      {"the showcase turn", true, true, false, false},
      {"a wall right behind: the boom too short for third person", true, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    world.solids.clear();
    if (c.wall_behind) world.add({.x = 0.6, .z = 0.4 + 2.0, .radius = 2.0, .base = -1.0, .top = 10.0});
    camera = CameraState{};
    camera.boom = 4.0;
    camera.aim = {.present = true, .yaw = 2.0, .pitch = 0.5};  // last frame's
    if (c.showcase) start_showcase(camera, c.third_person);
    const ViewInput seen{.controls = true, .health = 100.0, .third_person = c.third_person};
    move_camera(camera, seen, 0.0, 0.0, 1.0 / 60.0, &context);
    EXPECT_EQ(camera.aim.present, c.aims);
    if (c.aims) {
      EXPECT_NEAR(camera.aim.yaw, 0.0, 0.01);
    }
  }
}

// A tick takes the aim turned on by as much as the mouse turned the look since the ray was cast, beside the
// look's own turns (not a whole turn away from it), and no steeper than the look may go.
TEST(AimedLook, TheAimFollowsTheLooksTurnSinceItWasCastAndNoneWithoutOne) {
  constexpr double kTurns = 4.0 * ov_base::kPi;
  const struct {
    const char* situation;
    AimOverride aim;
    double look_yaw;
    double look_pitch;
    std::optional<std::array<double, 2>> looks;
  } cases[] = {
      {"no aim", {}, 0.3, 0.1, std::nullopt},
      {"the look as cast", {.present = true, .yaw = 0.2, .pitch = -0.1, .look_yaw = 0.25, .look_pitch = -0.05}, 0.25,
       -0.05, std::array{0.2, -0.1}},
      {"turned and tilted since", {.present = true, .yaw = 0.2, .pitch = -0.1, .look_yaw = 0.25, .look_pitch = -0.05},
       0.75, -0.35, std::array{0.7, -0.4}},
      {"a look two turns round", {.present = true, .yaw = 0.2, .pitch = 0.0, .look_yaw = kTurns + 0.25}, kTurns + 0.25,
       0.0, std::array{kTurns + 0.2, 0.0}},
      {"the aim across the back", {.present = true, .yaw = -3.1, .pitch = 0.0, .look_yaw = 3.1}, 3.1, 0.0,
       std::array{3.1 + (2.0 * ov_base::kPi - 6.2), 0.0}},
      {"tilted past the limit", {.present = true, .yaw = 0.0, .pitch = 1.3, .look_yaw = 0.0, .look_pitch = 1.2}, 0.0,
       1.45, std::array{0.0, 1.45}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    const std::optional<std::array<double, 2>> looks = aimed_look(c.aim, c.look_yaw, c.look_pitch);
    ASSERT_EQ(looks.has_value(), c.looks.has_value());
    if (!looks) continue;
    EXPECT_NEAR((*looks)[0], (*c.looks)[0], 1e-9);
    EXPECT_NEAR((*looks)[1], (*c.looks)[1], 1e-9);
  }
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

// In the saddle the eye is the riding eye height over him, 0.14 m higher and 0.34 m out to the left of the
// horse he rides, whichever way the look turns; on foot, or without the horse's view, it stays over him.
TEST(MoveCamera, ARidersEyeSitsUpAndOutToTheHorsesLeft) {
  struct Case {
    const char* name;
    bool riding;
    std::optional<double> heading;
    Vec3 shift;
  };
  const double h = 0.7;
  for (const Case& c : {Case{"riding, the horse at 0.7", true, h, {-0.34 * std::cos(h), 0.14, 0.34 * std::sin(h)}},
                        Case{"riding, the horse at 0", true, 0.0, {-0.34, 0.14, 0.0}},
                        Case{"riding, the horse unseen", true, std::nullopt, {0.0, 0.0, 0.0}},
                        Case{"on foot", false, h, {0.0, 0.0, 0.0}}}) {
    SCOPED_TRACE(c.name);
    CameraState camera;
    const ViewInput view{.pos = {1.0, 2.0, 3.0}, .riding = c.riding, .mount_heading = c.heading};
    move_camera(camera, view, -1.2, 0.0, 0.0, nullptr);
    const double height = c.riding ? camera.ride_eye : camera.stand_eye;
    const Vec3 want{1.0 + c.shift[0], 2.0 + height + c.shift[1], 3.0 + c.shift[2]};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(camera.pose.pos[i], want[i], 1e-12) << i;
  }
}

// The fall on death takes the eye down to 0.3 m over his feet in 0.9 s on land; in water it sinks 0.2 m below
// where the eye would be, the water's sway with it, from the first frame he is in the water.
TEST(MoveCamera, DyingInWaterSinksTheEyeByAFifthOfAMetreAndOnLandDropsItToHisFeet) {
  const double dt = 1.0 / 60.0;
  for (const bool water : {false, true}) {
    SCOPED_TRACE(water ? "in water" : "on land");
    CameraState camera;
    camera.shake.death_fall = 0.0;
    const ViewInput view{.pos = {1.0, 2.0, 3.0}, .in_water = water};
    for (int k = 1; k <= 60; ++k) {
      move_camera(camera, view, 0.4, 0.0, dt, nullptr);
      const double x = std::min(k * dt / 0.9, 1.0);
      const double f = x * x * (3.0 - 2.0 * x);
      const double sway = camera.motion.water * 0.05 * std::sin(1.6 * camera.motion.time);
      const double upright = camera.stand_eye + sway;
      const double eye = upright + ((water ? upright - 0.2 : 0.3) - upright) * f;
      ASSERT_NEAR(camera.pose.pos[1], 2.0 + eye, 1e-9) << "frame " << k;
    }
  }
}

TEST(MoveCamera, ASeatTiltsTheViewAsTheBoatLeansSeenAlongTheLook) {
  struct Case {
    const char* name;
    double look_yaw;  // less the seat's heading of 0.5
    bool view_bob;
    double roll;
    double pitch;  // added to the look pitch
  };
  const double x = 0.1;  // the boat's roll
  const double z = 0.2;  // its pitch
  const Case cases[] = {
      {"along the boat", 0.0, true, x, z},
      {"a quarter turn left", ov_base::kPi / 2, true, -z, x},
      {"back over the stern", ov_base::kPi, true, -x, -z},
      {"along the boat, bob off: three tenths", 0.0, false, 0.3 * x, 0.3 * z},
  };
  for (const Case& c : cases) {
    CameraState camera;
    ViewInput view{.pos = {5.0, 1.0, 5.0}, .controls = true, .view_bob = c.view_bob};
    view.seat = BoatSeat{.heading = 0.5, .tilt_x = x, .tilt_z = z};
    for (int k = 0; k < 30; ++k) move_camera(camera, view, 0.5 + c.look_yaw, 0.25, 1.0 / 60.0, nullptr);
    EXPECT_NEAR(camera.pose.roll, c.roll, 1e-12) << c.name;
    EXPECT_NEAR(camera.pose.pitch, 0.25 + c.pitch, 1e-12) << c.name;
    EXPECT_NEAR(camera.pose.pos[1], 1.8, 1e-12) << c.name << ": 0.8 m over the seat";
    EXPECT_EQ(camera.motion.bob_amp, 0.0) << c.name;
  }
}

TEST(MoveCamera, NoBobInABoatEvenWhenTheBoatSpeedsAlong) {
  CameraState camera;
  ViewInput view{.pos = {0.0, 0.0, 0.0}, .speed = 3.0, .controls = true};
  view.seat = BoatSeat{};
  for (int k = 0; k < 60; ++k) move_camera(camera, view, 0.0, 0.0, 1.0 / 60.0, nullptr);
  EXPECT_EQ(camera.motion.bob_amp, 0.0);
  EXPECT_EQ(camera.motion.bob_phase, 0.0);
  EXPECT_FALSE(camera.motion.step);
}

// The eye against the body: sitting down, taking the oars, shipping them, standing up. Each change eases over
// kSeatEase, so no frame moves the eye by more than the change times the smoothstep's steepest slope (1.5)
// over the frame's share of the ease; once eased the eye is the seat's own.
TEST(MoveCamera, TheEyeNeverJumpsWhenThePlayerSitsTakesOrLeavesTheOarsOrStandsUp) {
  constexpr double dt = 1.0 / 60.0;
  const Vec3 pos{2.0, 1.0, -3.0};
  BoatSeat passenger{.heading = 0.0, .tilt_x = 0.0, .tilt_z = 0.0};
  BoatSeat rowing = passenger;
  rowing.eye = {0.05, 0.71, 0.22};
  rowing.kind = 1;
  BoatSeat shipped = passenger;
  shipped.eye = {-0.02, 0.83, -0.18};
  shipped.kind = 2;
  struct Stage {
    const char* name;
    std::optional<BoatSeat> seat;
    Vec3 settled;  // the eye against the body once eased
  };
  const Stage stages[] = {
      {"sitting down at the oars", rowing, rowing.eye},
      {"shipping the oars", shipped, shipped.eye},
      {"taking them again", rowing, rowing.eye},
      {"standing up", std::nullopt, {0.0, 1.62, 0.0}},
      {"sitting down as a passenger", passenger, passenger.eye},
  };
  CameraState camera;
  ViewInput view{.pos = pos, .controls = true};
  for (int k = 0; k < 30; ++k) move_camera(camera, view, 0.0, 0.0, dt, nullptr);
  Vec3 last = camera.pose.pos;
  for (const Stage& s : stages) {
    Vec3 from{last[0] - pos[0], last[1] - pos[1], last[2] - pos[2]};
    const double change = std::hypot(s.settled[0] - from[0], s.settled[1] - from[1], s.settled[2] - from[2]);
    ASSERT_GT(change, 0.1) << s.name << ": a change worth easing";
    view.seat = s.seat;
    double largest = 0.0;
    for (int k = 0; k < 40; ++k) {
      move_camera(camera, view, 0.0, 0.0, dt, nullptr);
      const Vec3& p = camera.pose.pos;
      largest = std::max(largest, std::hypot(p[0] - last[0], p[1] - last[1], p[2] - last[2]));
      last = p;
    }
    EXPECT_LE(largest, change * 1.5 * dt / kSeatEase + 1e-9) << s.name;
    EXPECT_GT(largest, 0.0) << s.name;
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(last[c], pos[c] + s.settled[c], 1e-12) << s.name;
  }
}

// The showcase turn in first person on open ground: the boom grows from the eye to its showcase length, the
// pivot rises to 1.15 m over the feet, the pitch comes to -0.22 and the camera circles at 15° a second.
TEST(Showcase, TheCameraSwingsOutAndCirclesTheKnightAtFifteenDegreesASecond) {
  const double dt = 1.0 / 60.0;
  CameraState camera;
  ViewInput view{.controls = true, .health = 100.0, .view_bob = false, .camera_distance = 3.0};
  start_showcase(camera, false);
  move_camera(camera, view, 0.3, 0.1, dt, nullptr);
  EXPECT_FALSE(camera.third_person) << "the boom grows from 0";
  for (int k = 1; k < 300; ++k) move_camera(camera, view, 0.3, 0.1, dt, nullptr);
  const Showcase& show = camera.showcase;
  ASSERT_TRUE(show.on);
  EXPECT_NEAR(show.time, 5.0, 1e-9);
  EXPECT_EQ(show.blend, 1.0);
  // Turned by the blend's integral: full speed after 1.6 s, half the ramp's time before.
  EXPECT_NEAR(show.yaw, kShowcaseTurn * (5.0 - 0.8), 0.01);
  EXPECT_TRUE(camera.third_person);
  EXPECT_NEAR(camera.pose.yaw, 0.3 + show.yaw, 1e-12);
  EXPECT_NEAR(camera.pose.pitch, -0.22, 1e-12);
  // Straight behind the pivot (no shoulder at the full blend), 3.4 m of boom beyond the shoulder's rise, 0.35 m
  // scaled to 0.3 with the view bob off.
  const Vec3& at = camera.pose.pos;
  const double yaw = camera.pose.yaw;
  const Vec3 dir{std::sin(yaw) * std::cos(-0.22), -std::sin(-0.22), std::cos(yaw) * std::cos(-0.22)};
  const Vec3 shoulder{0.0, 1.15 + 0.35 * 0.3, 0.0};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(at[i], shoulder[i] + 3.4 * dir[i], 1e-3) << i;
}

// What ends a running showcase at the camera stage, and what does not; leaving it in first person drops the
// boom at once.
TEST(Showcase, LostControlsTheFallOnDeathAHitOrAnActEndItAndASlightChangeDoesNot) {
  struct Case {
    const char* name;
    void (*change)(CameraState&, ViewInput&);
    bool ends;
  };
  const Case cases[] = {
      {"controls lost", [](CameraState&, ViewInput& v) { v.controls = false; }, true},
      {"the fall on death", [](CameraState& c, ViewInput&) { c.shake.death_fall = 0.0; }, true},
      {"a hit", [](CameraState&, ViewInput& v) { v.health = 99.0; }, true},
      {"an act a tick carried", [](CameraState& c, ViewInput&) { c.showcase.act_seen = true; }, true},
      {"health 1e-7 lower", [](CameraState&, ViewInput& v) { v.health = 100.0 - 1e-7; }, false},
      {"healed", [](CameraState&, ViewInput& v) { v.health = 120.0; }, false},
      {"nothing", [](CameraState&, ViewInput&) {}, false},
  };
  for (const Case& c : cases) {
    CameraState camera;
    ViewInput view{.controls = true, .health = 100.0, .camera_distance = 3.0};
    start_showcase(camera, false);
    for (int k = 0; k < 60; ++k) move_camera(camera, view, 0.0, 0.0, 1.0 / 60.0, nullptr);
    ASSERT_GT(camera.boom, 0.7) << c.name;
    c.change(camera, view);
    move_camera(camera, view, 0.0, 0.0, 1.0 / 60.0, nullptr);
    EXPECT_EQ(camera.showcase.on, !c.ends) << c.name;
    EXPECT_FALSE(camera.showcase.act_seen) << c.name << ": the mark is taken every frame";
    if (c.ends) {
      EXPECT_EQ(camera.showcase.blend, 0.0) << c.name;
      EXPECT_EQ(camera.boom, 0.0) << c.name;
      EXPECT_FALSE(camera.third_person) << c.name;
    }
  }
}

TEST(Showcase, TheActsThatEndItAreMovementCommandsAndPressesNotLookingSprintOrCrouch) {
  using ov_sim::resources::PlayerInput;
  struct Case {
    const char* name;
    void (*set)(PlayerInput&);
    bool act;
  };
  const Case cases[] = {
      {"forward", [](PlayerInput& r) { r.move_y = 1.0; }, true},
      {"sideways", [](PlayerInput& r) { r.move_x = -0.2; }, true},
      {"a command", [](PlayerInput& r) { r.command = 3; }, true},
      {"block", [](PlayerInput& r) { r.block = true; }, true},
      {"attack held", [](PlayerInput& r) { r.attack = true; }, true},
      {"attack pressed", [](PlayerInput& r) { r.attack_pressed = true; }, true},
      {"jump", [](PlayerInput& r) { r.jump = true; }, true},
      {"dodge", [](PlayerInput& r) { r.dodge = true; }, true},
      {"interact pressed", [](PlayerInput& r) { r.interact_pressed = true; }, true},
      {"call horse", [](PlayerInput& r) { r.call_horse = true; }, true},
      {"sheathe", [](PlayerInput& r) { r.sheathe = true; }, true},
      {"a weapon", [](PlayerInput& r) { r.weapon_chosen = true; }, true},
      {"sprint", [](PlayerInput& r) { r.sprint = true; }, false},
      {"gallop", [](PlayerInput& r) { r.gallop = true; }, false},
      {"crouch", [](PlayerInput& r) { r.crouch = true; }, false},
      {"looking about", [](PlayerInput& r) { r.yaw = 1.0; r.pitch = 0.3; }, false},
      {"interact held", [](PlayerInput& r) { r.interact = true; }, false},
      {"the HUD choice", [](PlayerInput& r) { r.quick = 2; }, false},
  };
  for (const Case& c : cases) {
    PlayerInput record;
    c.set(record);
    EXPECT_EQ(showcase_act(record), c.act) << c.name;
  }
}

// The camera point behind `pivot` at `yaw` and `pitch`: the shoulder `side` of the way right of it and 0.35 m
// up (a boom of 2 m or more), then `boom` metres along the boom.
// The end of a boom of `boom` metres behind the shoulder of `pivot`, the shoulder's offsets scaled by `motion`
// (1, or 0.3 with the view bob off); for a boom distance of 2 m or more.
Vec3 behind(const Vec3& pivot, double yaw, double pitch, double side, double boom, double motion) {
  const double f = 0.6 * side * motion;
  const Vec3 shoulder{pivot[0] + std::cos(yaw) * f, pivot[1] + 0.35 * motion, pivot[2] - std::sin(yaw) * f};
  return {shoulder[0] + boom * std::sin(yaw) * std::cos(pitch), shoulder[1] - boom * std::sin(pitch),
          shoulder[2] + boom * std::cos(yaw) * std::cos(pitch)};
}

// The shoulder the boom hangs from moves in with the view's motion: with the view bob off its offsets, to the
// side and upwards, are 0.3 of their length, as the boat's tilt is.
TEST(MoveCamera, WithTheViewBobOffTheShoulderOffsetsShrinkToThreeTenths) {
  for (const bool bob : {true, false}) {
    SCOPED_TRACE(bob ? "view bob on" : "view bob off");
    CameraState camera;
    camera.boom = 4.0;
    const ViewInput view{.pos = {1.0, 2.0, -3.0}, .controls = true, .health = 100.0, .view_bob = bob,
                         .camera_distance = 4.0, .third_person = true};
    move_camera(camera, view, 0.3, 0.1, 1.0 / 60.0, nullptr);
    ASSERT_TRUE(camera.third_person);
    const Vec3 want = behind({1.0, 2.0 + camera.stand_eye, -3.0}, 0.3, 0.1, 1.0, 4.0, bob ? 1.0 : 0.3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(camera.pose.pos[i], want[i], 1e-9) << i;
  }
}

// In first person a wave or a seat of the knight's draws the camera out behind his shoulder over 0.7 s, the boom
// shown the smoothed boom times the blend's smoothstep, with no aim of its own; its end lets the camera back
// into his eye over 0.35 s. The third-person setting, or his fall on death, leaves the blend where it was.
TEST(EmoteView, ASocialActDrawsTheFirstPersonCameraOutBehindHimAndItsEndBringsItBack) {
  const double dt = 1.0 / 60.0;
  CameraState camera;
  ViewInput view{.emoting = true, .controls = true, .health = 100.0, .view_bob = false, .camera_distance = 3.0};
  move_camera(camera, view, 0.3, 0.1, dt, nullptr);
  EXPECT_NEAR(camera.emote_blend, dt / 0.7, 1e-12);
  EXPECT_FALSE(camera.third_person) << "the first frame's boom is far too short to show";
  for (int k = 1; k < 60; ++k) move_camera(camera, view, 0.3, 0.1, dt, nullptr);
  EXPECT_EQ(camera.emote_blend, 1.0);
  const double boom = 3.0 * (1.0 - std::exp(-3.5 * 60 * dt));
  EXPECT_NEAR(camera.boom, boom, 1e-9);
  EXPECT_TRUE(camera.third_person);
  EXPECT_FALSE(camera.aim.present) << "the crosshair does not aim from an emote's view";
  const Vec3 want = behind({0.0, camera.stand_eye, 0.0}, 0.3, 0.1, 1.0, boom, 0.3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(camera.pose.pos[i], want[i], 1e-9) << i;

  // Half way back in, the boom shown is the blend's smoothstep of the boom behind it.
  view.emoting = false;
  for (int k = 0; k < 10; ++k) move_camera(camera, view, 0.3, 0.1, dt, nullptr);
  const double blend = 1.0 - 10 * dt / 0.35;
  EXPECT_NEAR(camera.emote_blend, blend, 1e-12);
  const double shown = camera.boom * blend * blend * (3.0 - 2.0 * blend);
  const Vec3 half = behind({0.0, camera.stand_eye, 0.0}, 0.3, 0.1, 1.0, shown, 0.3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(camera.pose.pos[i], half[i], 1e-9) << i;
  for (int k = 0; k < 12; ++k) move_camera(camera, view, 0.3, 0.1, dt, nullptr);
  EXPECT_EQ(camera.emote_blend, 0.0);
  EXPECT_EQ(camera.boom, 0.0) << "first person again: the boom grows from his eye the next time";
  EXPECT_FALSE(camera.third_person);
  EXPECT_EQ(camera.pose.pos, (Vec3{0.0, camera.stand_eye, 0.0}));

  for (const bool third_person : {true, false}) {
    SCOPED_TRACE(third_person ? "the third-person setting" : "the fall on death");
    CameraState held;
    held.emote_blend = 0.4;
    held.boom = 3.0;
    if (!third_person) held.shake.death_fall = 0.0;
    ViewInput acting = view;
    acting.emoting = true;
    acting.third_person = third_person;
    move_camera(held, acting, 0.3, 0.1, dt, nullptr);
    EXPECT_EQ(held.emote_blend, 0.4);
    EXPECT_EQ(held.third_person, third_person) << "the view is the setting's, or his eye as he falls";
  }
}

// In third person his fall on death is watched from straight behind and above him: the pivot at least 1 m over
// his feet, no shoulder to the side, the view pitched down by at least 0.6.
TEST(MoveCamera, InThirdPersonTheFallOnDeathIsSeenFromAboveAndStraightBehind) {
  const double dt = 1.0 / 60.0;
  CameraState camera;
  camera.shake.death_fall = 0.0;
  const ViewInput view{.pos = {2.0, 5.0, -1.0}, .controls = true, .health = 0.0, .view_bob = false,
                       .camera_distance = 3.0, .third_person = true};
  for (int k = 0; k < 120; ++k) move_camera(camera, view, 0.3, 0.1, dt, nullptr);
  ASSERT_TRUE(camera.third_person);
  EXPECT_EQ(camera.pose.pitch, -0.6);
  const Vec3 want = behind({2.0, 6.0, -1.0}, camera.pose.yaw, -0.6, 0.0, camera.boom, 0.3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(camera.pose.pos[i], want[i], 1e-9) << i;
}

}  // namespace

}  // namespace ov_app::play
