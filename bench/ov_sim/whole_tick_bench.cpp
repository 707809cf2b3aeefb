// One whole tick of the simulation as a game runs it: the sample world's realm installed with its persons,
// typical chunks loaded (with their climb-edge grids) over the sample world's 7 × 7 block and round the
// realm's places, and 16 players walking at those places, every system of the `tick` schedule. The target: at most 5 ms a tick on one core.
//
// `BM_WholeTick` times the step itself. `BM_TickShares` runs the same world with each row of the schedule as a
// schedule of its own, in the tick's order, times every row and prints, once, each set's share of the tick
// and the ten systems that take the most.
#include "ov_realm/sample/sample_realm.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/install.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/schedule.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ov_sim;

constexpr std::uint32_t kPlayers = 16;

WorldOptions options() {
  WorldOptions o;
  o.type = GameType::Exploration;
  o.timeOfDay = TimeOfDay::Day;
  return o;
}

// The world of the benchmark, with its players' inputs for the coming tick.
struct WholeWorld {
  Simulation sim = new_simulation(OptionsRecord{.seed = 0x7715, .options = options()});
  std::vector<resources::PlayerInput> inputs;
  std::uint64_t ticks = 0;

  WholeWorld() {
    ground::insert_ground(sim.world, PlainWorld{});
    auto realm = std::make_shared<const ov_realm::Realm>(ov_realm::sample::sample_realm());
    // The sample world's block round zero, and (as streaming round a player would load them) the 5 × 5
    // chunks round each of the realm's places, which lie outside that block.
    std::set<std::pair<std::int32_t, std::int32_t>> chunks;
    for (std::int32_t j = ov_world::sample::kSampleFirst; j <= ov_world::sample::kSampleLast; ++j) {
      for (std::int32_t i = ov_world::sample::kSampleFirst; i <= ov_world::sample::kSampleLast; ++i) {
        chunks.insert({i, j});
      }
    }
    for (const ov_realm::RealmPlace& place : realm->places) {
      const ov_world::ChunkCoord c = ov_world::ChunkCoord::containing(place.centre.x, place.centre.z);
      for (std::int32_t j = c.j - 2; j <= c.j + 2; ++j) {
        for (std::int32_t i = c.i - 2; i <= c.i + 2; ++i) chunks.insert({i, j});
      }
    }
    for (const auto& [i, j] : chunks) {
      const ov_world::sample::ChunkFile file = ov_world::sample::typical_chunk({i, j});
      auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(file), file.coord);
      if (read.problem) std::abort();
      add_chunk(sim.world, std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    }
    install_realm(sim.world, realm);
    for (std::uint32_t k = 0; k < kPlayers; ++k) {
      // Round the realm's places, 3 m apart, so that the persons there heed them.
      const ov_realm::Point at = realm->places.empty() ? ov_realm::Point{}
                                                       : realm->places[k % realm->places.size()].centre;
      const std::uint32_t id = spawn_player(sim.world, at.x + 3.0 * (k / 4), 0.0, at.z + 3.0 * (k % 4), 0.0);
      inputs.push_back(resources::PlayerInput{.player = id});
    }
    // Past the first set-up of the persons round the players.
    for (int i = 0; i < 120; ++i) tick();
  }

  // Each player walks a slow circle: a quarter turn every 3 s.
  void steer() {
    ++ticks;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      const std::uint64_t quarter = (ticks / 90 + k) % 4;
      inputs[k].move_x = quarter == 0 ? 1.0 : quarter == 2 ? -1.0 : 0.0;
      inputs[k].move_y = quarter == 1 ? 1.0 : quarter == 3 ? -1.0 : 0.0;
    }
  }

  void tick() {
    steer();
    step(sim, inputs);
  }
};

void BM_WholeTick(benchmark::State& state) {
  WholeWorld w;
  for (auto _ : state) {
    w.tick();
    benchmark::ClobberMemory();
  }
  state.counters["entities"] = static_cast<double>(w.sim.world.entity_count());
  state.counters["persons"] = static_cast<double>(w.sim.world.resource<systems::people::People>().persons.size());
}
BENCHMARK(BM_WholeTick)->Unit(benchmark::kMillisecond);

// One row of the tick schedule as a schedule of its own, with the time it took.
struct TimedRow {
  const SystemRow* row;
  ov_ecs::Schedule schedule;
  double seconds = 0.0;
};

void BM_TickShares(benchmark::State& state) {
  WholeWorld w;
  std::vector<TimedRow> rows;
  for (const SystemRow& row : tick_system_rows()) {
    if (row.make == nullptr) continue;
    TimedRow timed{&row, new_sim_schedule(std::string(row.what))};
    timed.schedule.add_systems(row.make().in_set(row.set));
    build_sim_schedule(timed.schedule, w.sim.world);
    rows.push_back(std::move(timed));
  }
  // The step still sets the inputs and drains the events; its own schedule is left empty.
  w.sim.tick_schedule = new_sim_schedule();
  build_sim_schedule(w.sim.tick_schedule, w.sim.world);
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    w.tick();
    for (TimedRow& timed : rows) {
      const auto began = std::chrono::steady_clock::now();
      timed.schedule.run(w.sim.world);
      timed.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }
    ++ticks;
  }
  double total = 0.0;
  std::array<double, kSimSetCount> sets{};
  for (const TimedRow& timed : rows) {
    total += timed.seconds;
    sets[static_cast<std::size_t>(timed.row->set)] += timed.seconds;
  }
  static bool printed = false;
  if (printed || total <= 0.0 || ticks == 0) return;
  printed = true;
  const double per_tick_ms = 1000.0 / static_cast<double>(ticks);
  fmt::print("\nshares of a tick of {:.3f} ms over {} ticks:\n", total * per_tick_ms, ticks);
  for (std::size_t s = 0; s < kSimSetCount; ++s) {
    fmt::print("  {:<14} {:6.2f} %  {:.3f} ms\n", sim_set_name(static_cast<SimSet>(s)), 100.0 * sets[s] / total,
               sets[s] * per_tick_ms);
  }
  std::vector<const TimedRow*> order;
  for (const TimedRow& timed : rows) order.push_back(&timed);
  std::stable_sort(order.begin(), order.end(), [](const TimedRow* a, const TimedRow* b) { return a->seconds > b->seconds; });
  fmt::print("the ten systems that take the most:\n");
  for (std::size_t k = 0; k < 10 && k < order.size(); ++k) {
    fmt::print("  {:<40} {:<14} {:6.2f} %  {:.3f} ms\n", order[k]->row->what, sim_set_name(order[k]->row->set),
               100.0 * order[k]->seconds / total, order[k]->seconds * per_tick_ms);
  }
}
BENCHMARK(BM_TickShares)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

