// The knight's sword in play, from the player's own mouse to the blow: the press and the turn go through the
// action input, the tick records and the simulation's swing, as the frames of a slow machine bring them (five
// ticks a frame), in first person and in third person, where the knight looks where the crosshair points.
#include "ov_app/game/flow/flow.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/in_play.hpp"
#include "ov_base/math.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

namespace ov_app::play::flow {
namespace {

using ov_sim::components::Body;
using ov_sim::components::Health;

constexpr double kOneTick = 1.0 / 30.0;
constexpr double kSlowFrame = 5.0 / 30.0;  // the most ticks a frame runs
constexpr double kFoeHealth = 75.0;

// A game in play on the sample world, the knight standing with his sword drawn.
class StrikeFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ov_world::sample::write_sample_world(data_.path());
    start();
  }

  // A new game.
  void start() {
    game_ = std::make_unique<GameState>();
    testing::enter_play(*game_, data_.path());
    frames(10, kOneTick);
    ov_sim::fighting::Combat& combat = *sim().get_mut<ov_sim::fighting::Combat>(knight());
    combat.sheathed = false;
    combat.weapon = ov_sim::fighting::kWeaponSword;
    blows_ = 0;
  }

  void third_person(bool on) {
    game_->live_settings.third_person = on;
    // The boom grows out behind the shoulder over a second or two.
    frames(on ? 90 : 2, kOneTick);
  }

  sim_host::SimHost& host() { return game_->play_world.resource_mut<sim_host::SimHost>(); }
  ov_ecs::World& sim() { return host().sim.world; }
  ov_ecs::Entity knight() { return ov_sim::find_entity(sim(), host().player)->id(); }
  const Body& knight_body() { return *sim().get<Body>(knight()); }

  // A foe standing still `distance` m from the knight, `bearing` radians to the left of his look.
  ov_ecs::Entity foe_at(double bearing, double distance) {
    const Body me = knight_body();
    const double h = game_->play.look_yaw + bearing;
    const std::uint32_t id = ov_sim::ids::next_id(sim().resource_mut<ov_sim::ids::Ids>());
    ov_sim::fighting::Foe foe{.state = ov_sim::fighting::kFoeReady};
    foe.engaged = 1;
    foe.stored_health = kFoeHealth;
    const ov_ecs::Entity e = sim().spawn(
        ov_sim::components::Id{id}, ov_sim::components::Kind{ov_sim::components::kKindSkeleton},
        Body{.x = me.x - distance * ov_base::sin(h), .y = me.y, .z = me.z - distance * ov_base::cos(h),
             .heading = h + ov_base::kPi, .radius = 0.4, .on_ground = 1},
        Health{.current = kFoeHealth, .maximum = kFoeHealth}, std::move(foe));
    sim().resource_mut<ov_sim::ids::Ids>().map[id] = e;
    return e;
  }

  // One frame of `dt` in which the mouse turns the look `turn` radians to the left (and `tilt` up) and,
  // with `click`, the left button goes down and up again; the blows the knight landed on `target` are counted.
  void frame(double dt, double turn = 0.0, bool click = false, double tilt = 0.0,
             std::optional<ov_ecs::Entity> target = std::nullopt) {
    ov_platform::input::InputFrame& in = game_->input;
    const double sensitivity = game_->settings.mouse_sensitivity;
    in.mouse_motion = {static_cast<float>(-turn / sensitivity), static_cast<float>(-tilt / sensitivity)};
    in.buttons_pressed = click ? ov_platform::input::kLeftButton : 0;
    run(*game_, dt, &in, 1280.0f, 720.0f);
    in.mouse_motion = {0.0f, 0.0f};
    in.buttons_pressed = 0;
    if (!target) return;
    const std::uint32_t target_id = sim().get<ov_sim::components::Id>(*target)->value;
    for (const ov_sim::events::Event& e : host().events) {
      const auto* blow = e.get<ov_sim::systems::combat::BlowLanded>();
      if (blow != nullptr && blow->attacker == host().player && blow->target == target_id) ++blows_;
    }
  }
  void frames(int n, double dt, std::optional<ov_ecs::Entity> target = std::nullopt) {
    for (int k = 0; k < n; ++k) frame(dt, 0.0, false, 0.0, target);
  }

  ov_platform::testing::ScratchDir data_;
  std::unique_ptr<GameState> game_;
  int blows_ = 0;
};

// A foe 1.5 m away, 1.2 rad to the left of the knight's look: beyond the half arc of 50° until the mouse turns
// him to it. A turn that comes with the click, or in the next frame while the sword winds up, reaches the
// strike, which begins in the frame after the click at five ticks a frame: each of the frame's ticks faces
// where the mouse turned him that frame, in third person as in first (not where the crosshair pointed when
// the last frame's camera was made).
TEST_F(StrikeFlow, ASwingOfTheMouseLandsOnTheFoeBeforeHimAtOneTickOrFiveTicksAFrame) {
  enum class Turn { None, WithTheClick, NextFrame };
  const struct {
    const char* situation;
    bool third;
    double dt;
    double bearing;
    Turn turn;
  } cases[] = {
      {"first person, facing him, five ticks a frame", false, kSlowFrame, 0.0, Turn::None},
      {"first person, turned with the click", false, kSlowFrame, 1.2, Turn::WithTheClick},
      {"first person, turned while the sword winds up", false, kSlowFrame, 1.2, Turn::NextFrame},
      {"third person, facing him, one tick a frame", true, kOneTick, 0.0, Turn::None},
      {"third person, facing him, five ticks a frame", true, kSlowFrame, 0.0, Turn::None},
      {"third person, turned with the click", true, kSlowFrame, 1.2, Turn::WithTheClick},
      {"third person, turned while the sword winds up", true, kSlowFrame, 1.2, Turn::NextFrame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    start();
    third_person(c.third);
    const ov_ecs::Entity foe = foe_at(c.bearing, 1.5);
    frames(2, c.dt, foe);
    frame(c.dt, c.turn == Turn::WithTheClick ? c.bearing : 0.0, true, 0.0, foe);
    frame(c.dt, c.turn == Turn::NextFrame ? c.bearing : 0.0, false, 0.0, foe);
    frames(static_cast<int>(std::ceil(1.0 / c.dt)), c.dt, foe);
    EXPECT_EQ(blows_, 1);
    EXPECT_LT(sim().get<Health>(foe)->current, kFoeHealth);
  }
}

// Without the turn the same swing meets nothing: the foe stands outside the swing's arc.
TEST_F(StrikeFlow, AFoeBesideTheSwingsArcIsNotStruck) {
  const ov_ecs::Entity foe = foe_at(1.2, 1.5);
  frame(kSlowFrame, 0.0, true, 0.0, foe);
  frames(8, kSlowFrame, foe);
  EXPECT_EQ(blows_, 0);
  EXPECT_EQ(sim().get<Health>(foe)->current, kFoeHealth);
}

// In third person the camera hangs behind the right shoulder; the crosshair, looking down at the ground ahead,
// covers a point right of the knight's own line. His look in the next tick runs from his eye to that point: the
// line from his eye along his heading and pitch meets the camera's line where it meets the ground.
TEST_F(StrikeFlow, InThirdPersonTheKnightLooksFromHisEyeAtWhatTheCrosshairCovers) {
  third_person(true);
  frame(kOneTick, 0.0, false, -0.6);
  frames(3, kOneTick);
  ASSERT_TRUE(game_->play.camera.third_person) << "the boom has room behind him";
  const CameraPose pose = game_->play.camera.pose;
  frames(1, kOneTick);
  const Body me = knight_body();
  const double pitch = sim().get<ov_sim::components::Player>(knight())->pitch;
  const Vec3 eye{me.x, me.y + game_->play.camera.stand_eye, me.z};
  const Vec3 view{-ov_base::sin(pose.yaw) * ov_base::cos(pose.pitch), ov_base::sin(pose.pitch),
                  -ov_base::cos(pose.yaw) * ov_base::cos(pose.pitch)};
  const Vec3 look{-ov_base::sin(me.heading) * ov_base::cos(pitch), ov_base::sin(pitch),
                  -ov_base::cos(me.heading) * ov_base::cos(pitch)};
  // The nearest points of the two lines.
  const auto dot = [](const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const Vec3 w{eye[0] - pose.pos[0], eye[1] - pose.pos[1], eye[2] - pose.pos[2]};
  const double b = dot(view, look);
  ASSERT_LT(std::fabs(b), 1.0 - 1e-9) << "his look runs along the camera's line, beside it";
  const double d = dot(view, w);
  const double e = dot(look, w);
  const double s = (d - b * e) / (1.0 - b * b);
  const double t = (b * d - e) / (1.0 - b * b);
  const Vec3 on_view{pose.pos[0] + s * view[0], pose.pos[1] + s * view[1], pose.pos[2] + s * view[2]};
  const Vec3 on_look{eye[0] + t * look[0], eye[1] + t * look[1], eye[2] + t * look[2]};
  EXPECT_NEAR(on_view[0], on_look[0], 0.02);
  EXPECT_NEAR(on_view[1], on_look[1], 0.02);
  EXPECT_NEAR(on_view[2], on_look[2], 0.02);
  const ov_sim::ground::WorldAccess& ground = **sim().get_resource<ov_sim::ground::Ground>();
  EXPECT_NEAR(on_look[1], ground.height_at(on_look[0], on_look[2]), 0.02) << "the point is on the ground";
  EXPECT_GT(t, 1.0) << "ahead of him";
  EXPECT_LT(me.heading, game_->play.look_yaw - 0.02) << "turned right of his look, towards the camera's line";
}

}  // namespace
}  // namespace ov_app::play::flow
