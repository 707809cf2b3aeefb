// The first-person camera of the play flow in a boat: the sample world's knight seated at the oars of a boat
// laid beside him, the frame's camera against the boats presenter's eye.
#include "ov_app/game/flow/flow.hpp"

#include "ov_app/game/step.hpp"
#include "ov_app/present/boats/boats.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/in_play.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/view/interpolate.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ov_app::play::flow {
namespace {

class BoatCamera : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ov_world::sample::write_sample_world(data_->path()); }
  static void TearDownTestSuite() { data_.reset(); }

  void SetUp() override {
    ov_app::testing::enter_play(*game_, data_->path());
    for (int k = 0; k < 10; ++k) frame();
  }

  sim_host::SimHost& host() { return game_->play_world.resource_mut<sim_host::SimHost>(); }

  // A boat beside the knight with the knight at its oars, as boarding leaves them.
  void board() {
    sim_host::SimHost& h = host();
    ov_ecs::EntityMut knight = *ov_sim::find_entity_mut(h.sim.world, h.player);
    const ov_sim::components::Body& body = *knight.get<ov_sim::components::Body>();
    ov_sim::boating::Boat boat;
    boat.x = body.x + 1.5;
    boat.y = body.y - 0.3;
    boat.z = body.z;
    boat.heading = 0.4;
    boat.seats = {h.player, 0};
    auto& boats = h.sim.world.resource_mut<ov_sim::boating::Boats>();
    boat.number = static_cast<std::uint32_t>(boats.list.size());
    boats.list.push_back(boat);
    *knight.get_mut<ov_sim::boating::Aboard>() = {.boat = boat.number, .aboard = 1, .seat = 0};
  }

  void frame() {
    ov_platform::input::InputFrame& in = game_->input;
    in.keys_pressed.clear();
    in.keys_held.clear();
    run(*game_, 1.0 / 60.0, &in, 1280.0f, 720.0f);
  }

  // The camera against the player's shown position.
  Vec3 eye_over_body() {
    const Vec3& eye = game_->play.camera.pose.pos;
    const Vec3& at = game_->play.shown_view.pos;
    return {eye[0] - at[0], eye[1] - at[1], eye[2] - at[2]};
  }

  // The boats presenter's eye for the player's boat as this frame shows it.
  ov_sim::view::Point3 rowers_eye() {
    sim_host::SimHost& h = host();
    std::vector<ov_sim::view::BoatView> boats;
    ov_sim::view::interpolate_boat_views(h.previous.boats, h.current.boats, h.alpha, boats);
    EXPECT_FALSE(boats.empty());
    return boats::eye_point(boats.back(), game_->play_world.resource<boats::BoatsView>()).first;
  }

  static inline std::unique_ptr<ov_platform::testing::ScratchDir> data_ =
      std::make_unique<ov_platform::testing::ScratchDir>();
  std::unique_ptr<GameState> game_ = std::make_unique<GameState>();
};

TEST_F(BoatCamera, AtTheOarsTheEyeIsTheRowersAndItEasesThereWithoutAJump) {
  const Vec3 standing = eye_over_body();
  EXPECT_NEAR(standing[1], game_->play.camera.stand_eye, 0.05);
  board();
  Vec3 last = standing;
  double largest = 0.0;
  for (int k = 0; k < 60; ++k) {
    frame();
    const Vec3 now = eye_over_body();
    largest = std::max(largest, std::hypot(now[0] - last[0], now[1] - last[1], now[2] - last[2]));
    last = now;
  }
  ASSERT_EQ(game_->play.shown_view.aboard, 1u) << "seated by the simulation";
  // The eye came down about 0.8 m against the body over 0.4 s of frames: at most 1.5 × its share a frame.
  EXPECT_LT(largest, 1.0 * 1.5 / 24.0 + 0.01);
  const ov_sim::view::Point3 resting = rowers_eye();
  const Vec3& eye = game_->play.camera.pose.pos;
  EXPECT_NEAR(eye[0], resting.x, 1e-6);
  EXPECT_NEAR(eye[1], resting.y, 1e-6);
  EXPECT_NEAR(eye[2], resting.z, 1e-6);

  // A stroke begun: the oars run on through it to their rest, carrying the eye, always the rower's.
  host().sim.world.resource_mut<ov_sim::boating::Boats>().list.back().phase = 0.1;
  std::vector<double> phases;
  double moved = 0.0;
  for (int k = 0; k < 60; ++k) {
    frame();
    const ov_sim::view::Point3 want = rowers_eye();
    const Vec3& p = game_->play.camera.pose.pos;
    EXPECT_NEAR(p[0], want.x, 1e-6) << k;
    EXPECT_NEAR(p[1], want.y, 1e-6) << k;
    EXPECT_NEAR(p[2], want.z, 1e-6) << k;
    phases.push_back(host().current.boats.back().phase);
    moved = std::max(moved, std::hypot(p[0] - resting.x, p[2] - resting.z));
  }
  EXPECT_NE(phases.front(), phases.back()) << "the stroke ran on";
  EXPECT_GT(moved, 0.0);
}

}  // namespace
}  // namespace ov_app::play::flow
