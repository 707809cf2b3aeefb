#include "ov_app/game/flow/commands.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/systems/barber.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

// A local game held by the pause key still takes a screen's command (the paused schedule runs it) and hands
// its events to the frame; only an online game refuses what a held world would not take.
TEST(IssueCommand, OfflineAndHeldACommandStillChangesTheWorld) {
  GameState game;
  game.play_world.insert_resource(sim_host::new_sim_host({}, {0.0, 0.0, 0.0}, 0.0));
  game.play.held_world = true;
  auto& host = game.play_world.resource_mut<sim_host::SimHost>();
  const auto helmet = [&] {
    return ov_sim::find_entity(host.sim.world, host.player)->get<ov_sim::systems::barber::Looks>()->helmet;
  };
  const std::uint8_t before = helmet();
  ov_sim::resources::PlayerInput record;
  record.player = host.player;
  record.command = 23;  // show the helmet, or hide it
  record.p1 = before == 0 ? 1 : 0;
  std::vector<ov_sim::events::Event> events;
  issue_command(game, record, events);
  EXPECT_NE(helmet(), before);
  EXPECT_FALSE(events.empty()) << "the looks' change joins the frame's events";
  EXPECT_TRUE(game.play.hud.feed.lines.empty());
}

}  // namespace
}  // namespace ov_app::play
