// One run of the play world's schedule once the sample world (ov_world/sample/sample_world.hpp) has
// streamed in around the camera at (0, 0, 0), beside the world's streaming chain alone in a world that holds
// only the chunk layer's resources, streamed the same way. The play world adds only resources and idle
// state to what the chain touches, so `BM_PlaySchedule` should stay within 1.1× of `BM_WorldChainAlone`.
#include "ov_app/game/play_world.hpp"
#include "ov_base/fatal.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/world_plugin.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const std::filesystem::path& sample_world() {
  static const auto dir = [] {
    auto d = std::make_unique<ov_platform::testing::ScratchDir>();
    ov_world::sample::write_sample_world(d->path());
    return d;
  }();
  return dir->path();
}

void run_frame(ov_ecs::World& world, ov_ecs::Schedule& schedule) {
  ov_platform::jobs::reset_frame_budget();
  world.resource_mut<ov_world::settle::Pending>().reset();
  schedule.run(world);
}

bool settle(ov_ecs::World& world, ov_ecs::Schedule& schedule) {
  return ov_platform::testing::eventually([&] {
    run_frame(world, schedule);
    return world.resource<ov_world::settle::Pending>().get() == 0;
  });
}

void BM_PlaySchedule(benchmark::State& state) {
  ov_app::GameState game;
  ov_app::build_play_world(game, sample_world().string());
  *game.play_world.get_mut<ov_world::WorldPos>(game.camera) = ov_world::WorldPos{};
  if (!settle(game.play_world, game.play_schedule)) state.SkipWithError("did not settle");
  for (auto _ : state) {
    run_frame(game.play_world, game.play_schedule);
    benchmark::DoNotOptimize(game.play_world.resource<ov_world::settle::Pending>().get());
  }
}
BENCHMARK(BM_PlaySchedule)->Unit(benchmark::kMicrosecond);

void BM_WorldChainAlone(benchmark::State& state) {
  ov_ecs::World world;
  ov_world::world_plugin(world, ov_platform::assets::Assets::start(sample_world().string()));
  world.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{}, ov_world::Heading{1, 0});
  ov_ecs::Schedule schedule("play");
  schedule.add_systems(ov_world::world_systems());
  if (auto built = schedule.initialize(world); !built) ov_base::fatal("{}", built.error().description);
  if (!settle(world, schedule)) state.SkipWithError("did not settle");
  for (auto _ : state) {
    run_frame(world, schedule);
    benchmark::DoNotOptimize(world.resource<ov_world::settle::Pending>().get());
  }
}
BENCHMARK(BM_WorldChainAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
