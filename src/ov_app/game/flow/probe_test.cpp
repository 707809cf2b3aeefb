// The play probe's second line, of the fight and the voice, which scripted play-throughs read: the waves and
// the run of a Waves game, the foes about and the nearest, the voice frames sent, heard and played, and who
// the party shows speaking.
#include "ov_app/game/flow/probe.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_audio/voice_chat.hpp"
#include "ov_platform/voice.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/testing/arena_world.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace ov_app::play::probe {
namespace {

// A game whose play world holds `host`, the knight's view shown as the host has it.
std::unique_ptr<GameState> game_around(sim_host::SimHost host) {
  auto game = std::make_unique<GameState>();
  for (const auto& view : host.current.entities) {
    if (view.id == host.player) game->play.shown_view = view;
  }
  game->play_world.insert_resource(std::move(host));
  return game;
}

TEST(PlayProbe, ThePlayLineTellsTheWaveTheNearestFoeTheVoiceAndWhoSpeaks) {
  ov_sim::testing::ArenaWorld arena;
  const std::uint32_t knight = arena.add_player(0.0, 0.0);
  // Past the first wave's delay, into its spawning.
  while (arena.sim().world.resource<ov_sim::SimClock>().ticks < 200) arena.step();
  std::unique_ptr<GameState> game = game_around(sim_host::host_around(std::move(arena.sim()), knight));
  const sim_host::SimHost& host = game->play_world.resource<sim_host::SimHost>();
  const auto& waves = host.sim.world.resource<ov_sim::WaveState>();
  ASSERT_EQ(waves.wave, 1U);
  std::size_t foes = 0;
  const ov_sim::view::EntityView* nearest = nullptr;
  double nearest_d = 1e9;
  for (const auto& e : host.current.entities) {
    if (e.kind != ov_sim::components::kKindSkeleton) continue;
    ++foes;
    const auto& me = game->play.shown_view.pos;
    const double d = std::hypot(e.pos[0] - me[0], e.pos[2] - me[2]);
    if (d < nearest_d) {
      nearest = &e;
      nearest_d = d;
    }
  }
  ASSERT_NE(nearest, nullptr) << "no foe came";

  party::Party party;
  party.members = {{.name = "Aude", .sim_id = knight}, {.name = "Bertrand", .sim_id = 99}, {.name = "Clovis", .sim_id = 98}};
  party.members[1].speaking = true;
  party.members[2].speaking = true;
  game->play_world.insert_resource(std::move(party));
  game->online.voice.chat.frames_sent = 12;
  game->online.voice.chat.frames_heard = 40;
  game->sound.ends.chat = std::make_shared<ov_audio::voice_chat::Streams>();
  (*game->sound.ends.chat)[0].read = 30 * ov_platform::voice::kFrame;
  (*game->sound.ends.chat)[3].read = 5 * ov_platform::voice::kFrame;

  const std::string expected = fmt::format(
      "probe play: waves 1 {} alive {} to spawn {} next {:.1f} | run on kills 0 | foes {} | beast {} 2 {:.1f}/{:.1f} "
      "at {:.2f} | voice sent 12 heard 40 played 35 | speaking Bertrand, Clovis",
      waves.in_wave ? "on" : "between", waves.alive, waves.to_spawn, waves.next_wave_in, foes, nearest->id,
      nearest->health[0], nearest->health[1], nearest_d);
  EXPECT_EQ(play_line(*game, host), expected);
}

TEST(PlayProbe, OutsideAWavesGameThePlayLineHasNoWavesAndNoFoes) {
  ov_sim::Simulation sim = ov_sim::new_simulation({.seed = 3, .options = {}});
  ov_sim::ground::insert_ground(sim.world, ov_sim::PlainWorld{});
  const std::uint32_t knight = ov_sim::spawn_player(sim.world, 0.0, 3.0, 0.0, 0.0);
  std::unique_ptr<GameState> game = game_around(sim_host::host_around(std::move(sim), knight));
  EXPECT_EQ(play_line(*game, game->play_world.resource<sim_host::SimHost>()),
            "probe play: waves none | run none | foes 0 | beast none | voice sent 0 heard 0 played 0 | speaking none");
}

}  // namespace
}  // namespace ov_app::play::probe
