// One frame's tick phase of the simulation host running five ticks (the snapshot before the last, the five
// steps, the snapshot after, the interpolated views) beside five bare `ov_sim::step`s of the same game: a
// local game over the sample realm with the sample block's chunks in. The host adds two snapshots and a
// blend to the steps, so `BM_HostTickPhase` should stay within 1.2× of `BM_BareSteps`.
#include "ov_app/play/feed.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_realm/sample/sample_realm.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/step.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using ov_app::play::sim_host::SimHost;

SimHost sample_game() {
  auto realm = std::make_shared<const ov_realm::Realm>(ov_realm::sample::sample_realm());
  ov_sim::WorldOptions options = ov_sim::WorldOptions::offline_start();
  options.horses = true;
  SimHost host = ov_app::play::feed::feed_local_game(realm, options);
  for (std::int32_t i = ov_world::sample::kSampleFirst; i <= ov_world::sample::kSampleLast; ++i) {
    for (std::int32_t j = ov_world::sample::kSampleFirst; j <= ov_world::sample::kSampleLast; ++j) {
      const ov_world::ChunkCoord c{i, j};
      ov_world::chunk_data::ChunkRead read = ov_world::chunk_file::read_chunk_file(
          ov_world::sample::write_chunk_file(ov_world::sample::typical_chunk(c)), c);
      ov_sim::add_chunk(host.sim.world, std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    }
  }
  return host;
}

ov_sim::resources::PlayerInput walking(std::uint32_t player) {
  ov_sim::resources::PlayerInput input;
  input.player = player;
  input.move_y = 0.5;
  return input;
}

void BM_HostTickPhase(benchmark::State& state) {
  SimHost host = sample_game();
  const ov_sim::resources::PlayerInput input = walking(host.player);
  for (auto _ : state) {
    const std::uint32_t count = ov_app::play::sim_host::start_ticks(host, 5.0 / 30.0 + 1e-9, false);
    ov_app::play::sim_host::run_local_ticks(host, count, [&](std::uint32_t) { return input; });
    ov_app::play::sim_host::finish_ticks(host);
    benchmark::DoNotOptimize(host.views.data());
  }
}
BENCHMARK(BM_HostTickPhase)->Unit(benchmark::kMicrosecond);

void BM_BareSteps(benchmark::State& state) {
  SimHost host = sample_game();
  const ov_sim::resources::PlayerInput input = walking(host.player);
  for (auto _ : state) {
    for (int k = 0; k < 5; ++k) benchmark::DoNotOptimize(ov_sim::step(host.sim, input).tick);
  }
}
BENCHMARK(BM_BareSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
