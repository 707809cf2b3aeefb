// This file defines `TownInPlay`, the base of the play flow's tests that play in the program's sample world with
// its townsfolk: the world and its people are written once a suite, and each test enters play with the knight
// where the townsfolk's street starts him and waits until the town is ready to play in.
//
//   class TalkFlowTest : public ov_app::testing::TownInPlay {};
//
// A suite that must do something while the town comes in (set the hour once the realm is read) gives its own
// `SetUp` of `enter()`, what it does, then `settle()`.
#pragma once

#include "ov_app/game/flow/flow.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/in_play.hpp"
#include "ov_devices/input/keys.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_world/settle.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace ov_app::testing {

class TownInPlay : public ::testing::Test {
 protected:
  using Key = ov_platform::input::keys::Key;

  static void SetUpTestSuite() {
    data_ = std::make_unique<ov_platform::testing::ScratchDir>();
    ov_world::sample::write_sample_world(data_->path(), ov_world::sample::kProgramSampleWorld);
    sample::write_sample_people(data_->path());
  }
  static void TearDownTestSuite() { data_.reset(); }

  void SetUp() override {
    enter();
    settle();
  }

  // Enters play over the sample world, the knight at the townsfolk's start.
  void enter() {
    enter_play(*game_, data_->path());
    *game_->play_world.get_mut<ov_world::WorldPos>(game_->camera) =
        ov_world::WorldPos{sample::kPeopleStartX, 0.0, sample::kPeopleStartZ};
    entered_ = std::chrono::steady_clock::now();
  }

  // Whether the town is ready: the block round the knight's start streamed in and fed to the simulation, the
  // realm read and its trade tables built (on the tick that installs it), and the townsfolk in play (once their
  // day plans are made).
  bool ready() {
    return game_->play_world.resource<ov_world::settle::Pending>().get() == 0 &&
           sim().resource<ov_sim::systems::trade::sites::TradeData>().tables &&
           !sim().resource<ov_sim::systems::people::People>().persons.empty();
  }

  // Runs frames until the town is ready, then four more. The block's ground meshes and walls are built in
  // wall-clock time: the wait is one of wall-clock time too, 400 s from entering play at most.
  void settle() {
    const auto deadline = entered_ + std::chrono::seconds(400);
    while (!ready() && std::chrono::steady_clock::now() < deadline) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ready());
    frames(4);
  }

  // One frame of 1/30 s (one tick), with `down` pressed and `held` held.
  void frame(std::vector<Key> down = {}, std::vector<Key> held = {}) {
    ov_platform::input::InputFrame& in = game_->input;
    in.grabbed = true;
    in.keys_pressed.clear();
    for (const Key k : down) in.keys_pressed.push_back(ov_platform::input::keys::code(k));
    in.keys_held = in.keys_pressed;
    for (const Key k : held) in.keys_held.push_back(ov_platform::input::keys::code(k));
    play::flow::run(*game_, 1.0 / 30.0, &in, 1280.0f, 720.0f);
    // The play world's own systems: the realm's feed into the simulation, the chunks streamed in.
    ov_platform::jobs::reset_frame_budget();
    game_->play_world.resource_mut<ov_world::settle::Pending>().reset();
    game_->play_schedule.run(game_->play_world);
    framed();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // What a suite reads after each frame (the setting up's frames too).
  virtual void framed() {}

  play::sim_host::SimHost& host() { return game_->play_world.resource_mut<play::sim_host::SimHost>(); }
  ov_ecs::World& sim() { return host().sim.world; }

  static inline std::unique_ptr<ov_platform::testing::ScratchDir> data_;
  // The day plans and the chunks' decodes are jobs.
  ov_platform::testing::ScopedJobWorkers workers_{2};
  std::unique_ptr<GameState> game_ = std::make_unique<GameState>();
  std::chrono::steady_clock::time_point entered_;
};

}  // namespace ov_app::testing
