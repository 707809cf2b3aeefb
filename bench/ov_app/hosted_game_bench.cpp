// One hosted game of the sample world as the stand-in host runs it: its simulation stepped with every
// member's input, then each member's snapshot written against the tick before (the member acknowledged it)
// and cut into parts. 1, 3, 4 and 8 members (the most a roster holds) walk scripted circles round the town's
// houses at noon. `BM_HostedTick` is the whole tick, with the townsfolk sent (`people` 1) or left out
// (`people` 0, as the host wrote its snapshots before); `BM_StepOnly` is the floor: the simulation's step
// alone, for the same members. Counters: the tick's median and 99th percentile (µs), the share of it spent
// writing snapshots, the snapshot bytes per member per second (median and 99th percentile of a tick's
// snapshot × 30), how many such games one core holds at 30 ticks a second (1/30 s over the median tick), and
// `tick_over_step`, the median tick over the median step of the same ticks (the floor measured in the run).
// `BM_MemberSnapshotSplit` splits one member's snapshot of the 8-member game between the work every member's
// writer does alike (`shared_us`: every body's record and the world lists) and its own (`people_us`, `delta_us`,
// `parts_us`), with `shared_fraction`, the shared work's share of the member's whole.
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_host/snapshot/people_capture.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"
#include "ov_host/snapshot/world_lists_writer.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The parts a snapshot is cut into, as the stand-in host cuts them.
constexpr std::size_t kPartBytes = 1000;
// Ticks run before measuring: the town's persons come out round the knights.
constexpr int kWarmTicks = 120;

// A day that runs its course, from the hour the game sets.
ov_sim::WorldOptions cycle() {
  ov_sim::WorldOptions options;
  options.timeOfDay = ov_sim::TimeOfDay::Cycle;
  return options;
}

struct HostedGame {
  ov_platform::testing::ScopedJobWorkers pool{2};
  ov_app::play::sim_host::SimHost host;
  std::vector<std::uint32_t> members;
  std::vector<std::unique_ptr<ov_host::snapshot::SnapshotWriter>> writers;
  std::vector<std::uint32_t> acked;
  std::uint64_t tick = 0;

  HostedGame(int count, bool people) : host(ov_app::testing::sample_town_start(cycle())) {
    // Noon: the people's hour 12 on the clock's phase.
    host.sim.world.resource_mut<ov_sim::SimClock>().day_phase = 0.73 - 0.5;
    members.push_back(host.player);
    for (int i = 1; i < count; ++i) {
      const double angle = 0.785 * i;
      members.push_back(ov_sim::spawn_player(host.sim.world, ov_app::sample::kPeopleStartX + 4.0 * std::cos(angle), 3.0,
                                             ov_app::sample::kPeopleStartZ + 4.0 * std::sin(angle), 0.0));
    }
    for (const std::uint32_t id : members) {
      writers.push_back(std::make_unique<ov_host::snapshot::SnapshotWriter>(id));
      if (!people) writers.back()->set_people({}, {});
      acked.push_back(0);
    }
    for (int t = 0; t < kWarmTicks; ++t) step();
  }

  // The members walk circles (`circling_members`).
  std::vector<ov_sim::resources::PlayerInput> inputs() const { return ov_app::testing::circling_members(members, tick); }

  void step() {
    ov_sim::step(host.sim, inputs());
    ++tick;
  }

  // Every member's snapshot against the one it acknowledged, cut into parts; returns the bytes written.
  std::size_t write_snapshots(std::vector<std::size_t>& sizes) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < writers.size(); ++i) {
      const std::uint32_t base = writers[i]->holds(acked[i]) ? acked[i] : 0;
      const ov_net::codec::Bytes bytes = writers[i]->write(host.sim.world, base);
      benchmark::DoNotOptimize(ov_host::messages::split_into_parts(bytes, writers[i]->tick(), base, 0, kPartBytes));
      acked[i] = writers[i]->tick();
      sizes.push_back(bytes.size());
      total += bytes.size();
    }
    return total;
  }
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::ranges::sort(values);
  const auto at = static_cast<std::size_t>(std::min<double>(static_cast<double>(values.size() - 1), p * static_cast<double>(values.size())));
  return values[at];
}

void BM_HostedTick(benchmark::State& state) {
  HostedGame game(static_cast<int>(state.range(0)), state.range(1) != 0);
  std::vector<double> ticks;
  std::vector<double> writing;
  std::vector<double> steps;
  std::vector<double> member_bytes;
  std::vector<std::size_t> sizes;
  for (auto _ : state) {
    sizes.clear();
    const Clock::time_point start = Clock::now();
    game.step();
    const Clock::time_point stepped = Clock::now();
    benchmark::DoNotOptimize(game.write_snapshots(sizes));
    const Clock::time_point end = Clock::now();
    ticks.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    writing.push_back(std::chrono::duration<double, std::micro>(end - stepped).count());
    steps.push_back(std::chrono::duration<double, std::micro>(stepped - start).count());
    for (const std::size_t s : sizes) member_bytes.push_back(static_cast<double>(s) * 30.0);
  }
  const double median = percentile(ticks, 0.5);
  state.counters["tick_us_median"] = median;
  state.counters["tick_us_p99"] = percentile(ticks, 0.99);
  state.counters["writing_us_median"] = percentile(writing, 0.5);
  const double step = percentile(steps, 0.5);
  state.counters["tick_over_step"] = step > 0.0 ? median / step : 0.0;
  state.counters["bytes_per_member_s_median"] = percentile(member_bytes, 0.5);
  state.counters["bytes_per_member_s_p99"] = percentile(member_bytes, 0.99);
  state.counters["games_per_core_30hz"] = median > 0.0 ? (1e6 / 30.0) / median : 0.0;
}
BENCHMARK(BM_HostedTick)
    ->ArgsProduct({{1, 3, 4, 8}, {0, 1}})
    ->ArgNames({"members", "people"})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// Where a member's snapshot goes: the work that is the same for every member of the game (the capture of every
// body's record, the world lists) and the member's own (the people within reach of its knight, the delta
// against its acknowledged state with the encoding, the parts). The shared work is timed by running it again
// beside the writer, the delta as what the writer takes beyond the three captures.
void BM_MemberSnapshotSplit(benchmark::State& state) {
  HostedGame game(static_cast<int>(state.range(0)), true);
  std::vector<double> shared;
  std::vector<double> people;
  std::vector<double> delta;
  std::vector<double> parts;
  std::vector<ov_sim::net::replica::PersonRecord> persons;
  std::vector<ov_sim::net::replica::RoutePoint> points;
  std::vector<ov_host::snapshot::RemoteBodyRecord> bodies;
  for (auto _ : state) {
    game.step();
    const ov_ecs::World& world = game.host.sim.world;
    for (std::size_t i = 0; i < game.writers.size(); ++i) {
      const Clock::time_point start = Clock::now();
      bodies.clear();
      for (const auto& [id, entity] : world.resource<ov_sim::ids::Ids>().map) {
        if (!world.contains(entity) || world.get<ov_sim::components::Body>(entity) == nullptr) continue;
        bodies.push_back(ov_host::snapshot::body_record(world, entity));
      }
      benchmark::DoNotOptimize(ov_host::snapshot::capture_world_lists(world));
      const Clock::time_point captured = Clock::now();
      if (const auto* town = world.get_resource<ov_sim::systems::people::People>()) {
        const ov_ecs::Entity own = world.resource<ov_sim::ids::Ids>().map.at(game.members[i]);
        const ov_sim::components::Body& body = *world.get<ov_sim::components::Body>(own);
        ov_host::snapshot::capture_people(*town, game.tick, body.x, body.z, {}, persons, points);
      }
      const Clock::time_point reached = Clock::now();
      const std::uint32_t base = game.writers[i]->holds(game.acked[i]) ? game.acked[i] : 0;
      const ov_net::codec::Bytes bytes = game.writers[i]->write(world, base);
      const Clock::time_point written = Clock::now();
      benchmark::DoNotOptimize(ov_host::messages::split_into_parts(bytes, game.writers[i]->tick(), base, 0, kPartBytes));
      const Clock::time_point cut = Clock::now();
      game.acked[i] = game.writers[i]->tick();
      const double shared_us = std::chrono::duration<double, std::micro>(captured - start).count();
      const double people_us = std::chrono::duration<double, std::micro>(reached - captured).count();
      const double write_us = std::chrono::duration<double, std::micro>(written - reached).count();
      shared.push_back(shared_us);
      people.push_back(people_us);
      delta.push_back(std::max(0.0, write_us - shared_us - people_us));
      parts.push_back(std::chrono::duration<double, std::micro>(cut - written).count());
    }
  }
  const double s = percentile(shared, 0.5);
  const double own = percentile(people, 0.5) + percentile(delta, 0.5) + percentile(parts, 0.5);
  state.counters["shared_us_median"] = s;
  state.counters["people_us_median"] = percentile(people, 0.5);
  state.counters["delta_us_median"] = percentile(delta, 0.5);
  state.counters["parts_us_median"] = percentile(parts, 0.5);
  state.counters["shared_fraction"] = s + own > 0.0 ? s / (s + own) : 0.0;
}
BENCHMARK(BM_MemberSnapshotSplit)->Arg(8)->ArgName("members")->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_StepOnly(benchmark::State& state) {
  HostedGame game(static_cast<int>(state.range(0)), false);
  for (auto _ : state) game.step();
}
BENCHMARK(BM_StepOnly)
    ->Arg(1)
    ->Arg(3)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("members")
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
