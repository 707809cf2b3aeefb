// The play frame's after-tick stages (the panels from the events, the hurt feedback, the feed's upkeep with the
// notices of the frame, the fallen overlay, the caption, the place hints, the status values and the bars) for a
// frame of 200 events, beside draining those events into the frame's list as the tick phase does.
// `BM_AfterTickStages` should stay within 2× of `BM_DrainEvents`: each event is offered once and most concern
// someone else, so the stages cost about one pass over the list.
#include "ov_app/shell/app.hpp"
#include "ov_app/game/flow/notices_frame.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/systems/player/spells.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using ov_sim::events::Event;
namespace sys = ov_sim::systems;

// 200 events of a busy frame: blows and heals among others, a few finds of the player's.
std::vector<Event> busy_events(std::uint32_t player) {
  std::vector<Event> events;
  for (std::uint32_t k = 0; events.size() < 200; ++k) {
    const std::uint32_t other = 100 + k;
    events.emplace_back(sys::combat::BlowLanded{.damage = 4.0, .attacker = other, .target = other + 1});
    events.emplace_back(sys::player::Healed{.amount = 2.0, .target = other, .healer = other});
    events.emplace_back(sys::items::LootTaken{.player = k % 10 == 0 ? player : other, .count = 3, .kind = 1});
    events.emplace_back(sys::items::PackFull{.player = other});
  }
  return events;
}

struct Game {
  std::unique_ptr<ov_app::GameState> game = std::make_unique<ov_app::GameState>();
  ov_app::play::sim_host::SimHost host = ov_app::play::sim_host::new_sim_host({}, {0.0, 0.0, 0.0}, 0.0);
  std::vector<Event> events = busy_events(host.player);

  Game() {
    game->play.mode = ov_app::play::AppMode::Play;
    game->play.shown_view = host.views.front();
  }
};

void BM_DrainEvents(benchmark::State& state) {
  Game g;
  for (auto _ : state) {
    g.game->play.frame_events.clear();
    g.game->play.frame_events.insert(g.game->play.frame_events.end(), g.events.begin(), g.events.end());
    benchmark::DoNotOptimize(g.game->play.frame_events.data());
  }
}
BENCHMARK(BM_DrainEvents);

void BM_AfterTickStages(benchmark::State& state) {
  Game g;
  g.game->play.frame_events = g.events;
  for (auto _ : state) {
    ov_app::play::notices_frame::hud_frame(*g.game, g.host, {.dt = 1.0 / 60.0, .ticked = true, .ready = true});
    benchmark::DoNotOptimize(g.game->play.hud.feed.lines.data());
  }
}
BENCHMARK(BM_AfterTickStages);

}  // namespace
