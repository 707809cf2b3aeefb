// The simulation step against running the tick schedule by hand, with 20 players: what the step adds (the
// input list, the restart check, the clock read and the drain of the events) should cost at most 5 % of a
// tick.
#include "ov_sim/builder.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/step.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace {

using namespace ov_sim;

constexpr std::uint32_t kPlayers = 20;

// A waves game (so the step finds a run to check) with 20 bare players 5 m apart.
Simulation twenty_players() {
  WorldOptions options;
  options.type = GameType::Waves;
  Simulation sim = new_simulation(OptionsRecord{.seed = 0x57E9, .options = options});
  ids::Ids& ids = sim.world.resource_mut<ids::Ids>();
  for (std::uint32_t i = 0; i < kPlayers; ++i) {
    const std::uint32_t id = ids.next++;
    ids.map[id] = sim.world.spawn(
        components::Id{id}, components::Kind{components::kKindPlayer},
        components::Body{.x = 5.0 * i, .y = 40.0, .z = -3.0 * i, .radius = 0.4, .on_ground = 1}, components::Player{});
  }
  return sim;
}

void BM_TickScheduleByHand(benchmark::State& state) {
  Simulation sim = twenty_players();
  for (int i = 0; i < 30; ++i) sim.tick_schedule.run(sim.world);
  for (auto _ : state) {
    sim.tick_schedule.run(sim.world);
    benchmark::ClobberMemory();
  }
  state.counters["players"] = kPlayers;
}
BENCHMARK(BM_TickScheduleByHand)->Unit(benchmark::kMicrosecond);

void BM_Step(benchmark::State& state) {
  Simulation sim = twenty_players();
  const resources::PlayerInput input{.player = 1, .move_x = 0.5, .move_y = 1.0};
  for (int i = 0; i < 30; ++i) step(sim, input);
  for (auto _ : state) {
    const StepOutput out = step(sim, input);
    benchmark::DoNotOptimize(out.tick);
  }
  state.counters["players"] = kPlayers;
}
BENCHMARK(BM_Step)->Unit(benchmark::kMicrosecond);

// Both in turn, batch by batch, so that the machine's slower and faster moments fall on both alike; the
// counters give each one's time per tick and how much more the step costs, in percent.
void BM_StepAgainstByHand(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int kBatch = 64;
  Simulation by_hand = twenty_players();
  Simulation stepped = twenty_players();
  const resources::PlayerInput input{.player = 1, .move_x = 0.5, .move_y = 1.0};
  for (int i = 0; i < 30; ++i) {
    by_hand.tick_schedule.run(by_hand.world);
    step(stepped, input);
  }
  Clock::duration by_hand_time{};
  Clock::duration step_time{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kBatch; ++i) by_hand.tick_schedule.run(by_hand.world);
    const Clock::time_point middle = Clock::now();
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(step(stepped, input).tick);
    step_time += Clock::now() - middle;
    by_hand_time += middle - start;
  }
  const double ticks = static_cast<double>(state.iterations()) * kBatch;
  const double by_hand_ns = std::chrono::duration<double, std::nano>(by_hand_time).count() / ticks;
  const double step_ns = std::chrono::duration<double, std::nano>(step_time).count() / ticks;
  state.counters["by_hand_ns"] = by_hand_ns;
  state.counters["step_ns"] = step_ns;
  state.counters["step_more_pct"] = 100.0 * (step_ns - by_hand_ns) / by_hand_ns;
}
BENCHMARK(BM_StepAgainstByHand)->Unit(benchmark::kMicrosecond);

}  // namespace
