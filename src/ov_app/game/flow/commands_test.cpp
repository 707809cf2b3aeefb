#include "ov_app/game/flow/commands.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/sim_link/sim_host.hpp"

#include <gtest/gtest.h>

namespace ov_app::play {
namespace {

TEST(RefusedWhileHeld, OnlyCommandsTwentyOneAndTwelveAndSlotSevenPassAHeldWorld) {
  EXPECT_FALSE(refused_while_held(21, {}));
  EXPECT_FALSE(refused_while_held(12, {}));
  EXPECT_TRUE(refused_while_held(5, {}));
  EXPECT_FALSE(refused_while_held(ov_sim::resources::kNoCommand, {.kind = 1, .byte = 7}));
  EXPECT_TRUE(refused_while_held(ov_sim::resources::kNoCommand, {.kind = 1, .byte = 6}));
  EXPECT_FALSE(refused_while_held(ov_sim::resources::kNoCommand, {.kind = 0, .byte = 6}));
  EXPECT_FALSE(refused_while_held(ov_sim::resources::kNoCommand, {}));
}

TEST(IssueCommand, OfflineACommandRunsThePausedScheduleWithoutMovingTheClock) {
  GameState game;
  game.play_world.insert_resource(sim_host::new_sim_host({}, {0.0, 0.0, 0.0}, 0.0));
  const auto& host = game.play_world.resource<sim_host::SimHost>();
  ov_sim::resources::PlayerInput record;
  record.player = host.player;
  std::vector<ov_sim::events::Event> events;
  issue_command(game, record, events);  // no command: nothing
  record.command = 2;                    // the next item
  issue_command(game, record, events);
  EXPECT_EQ(host.sim.last_tick, 0u);
}

}  // namespace
}  // namespace ov_app::play
