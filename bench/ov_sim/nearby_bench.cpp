// The nearby index with 10,000 beings: the per-tick rebuild (through the schedule, as the tick runs it)
// and lookups around a point at the radii the foe systems use. Target: the rebuild within 10 ns a being, in
// both crowds, standing still and walking.
#include "ov_base/random.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/spatial.hpp"

#include "common/times_reporter.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace ov_sim;

// 10,000 beings spread over a square of `side` metres centred on the origin: one in fifty a player, a
// third of the rest foes (a few of them killed), the others persons, horses and beasts.
struct Crowd {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"nearby"};

  explicit Crowd(double side, std::uint32_t count = 10'000) {
    world.insert_resource(ids::Ids{});
    world.insert_resource(spatial::Nearby{});
    ov_base::Mulberry32 rng(0x6E656172);
    auto& ids = world.resource_mut<ids::Ids>();
    for (std::uint32_t id = 1; id <= count; ++id) {
      const components::Body body{.x = rng.jitter(0.0, side / 2), .y = rng.jitter(50.0, 10.0),
                                  .z = rng.jitter(0.0, side / 2), .vx = 1.0, .radius = 0.4};
      ov_ecs::Entity e;
      if (id % 50 == 0) {
        e = world.spawn(components::Id{id}, components::Kind{0}, body, components::Player{}, fighting::Combat{0});
      } else if (id % 3 == 0) {
        e = world.spawn(components::Id{id}, components::Kind{7}, body,
                        fighting::Foe{.state = static_cast<std::uint8_t>(id % 97 == 0 ? 7 : 1)});
      } else {
        e = world.spawn(components::Id{id}, components::Kind{static_cast<std::uint8_t>(1 + id % 5)}, body);
      }
      ids.map[id] = e;
    }
    schedule.add_systems(ov_ecs::system<spatial::rebuild_nearby>());
    if (!schedule.initialize(world)) std::abort();
    schedule.run(world);
  }
};

void BM_RebuildNearby(benchmark::State& state) {
  Crowd crowd(static_cast<double>(state.range(0)));
  for (auto _ : state) {
    crowd.schedule.run(crowd.world);
    benchmark::DoNotOptimize(crowd.world.resource<spatial::Nearby>().cells.data());
  }
  state.SetItemsProcessed(state.iterations() * 10'000);
  state.counters["beings"] = 10'000;
}
// Sides of 2 km (spread out) and 200 m (a crowded town: about 25 beings a cell).
BENCHMARK(BM_RebuildNearby)->Arg(2000)->Arg(200)->Unit(benchmark::kMicrosecond);

// The same rebuild with every being walking between ticks, as in play: each tick moves each body by its
// velocity over one tick (1 m/s, 1/30 s), untimed, so some beings cross into other cells every tick; they
// turn back every ten seconds, so the crowd keeps its place.
void BM_RebuildNearbyWalking(benchmark::State& state) {
  Crowd crowd(static_cast<double>(state.range(0)));
  std::vector<components::Body*> bodies;
  for (const auto& [id, entity] : crowd.world.resource<ids::Ids>().map) {
    bodies.push_back(crowd.world.get_mut<components::Body>(entity));
  }
  std::uint64_t tick = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double way = (tick++ / 300) % 2 == 0 ? 1.0 : -1.0;
    for (components::Body* body : bodies) body->x += way * body->vx * kTickSeconds;
    state.ResumeTiming();
    crowd.schedule.run(crowd.world);
    benchmark::DoNotOptimize(crowd.world.resource<spatial::Nearby>().cells.data());
  }
  state.SetItemsProcessed(state.iterations() * 10'000);
  state.counters["beings"] = 10'000;
}
BENCHMARK(BM_RebuildNearbyWalking)->Arg(2000)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_NearbyLookup(benchmark::State& state) {
  const double side = static_cast<double>(state.range(0));
  const double radius = static_cast<double>(state.range(1));
  Crowd crowd(side);
  const spatial::Nearby& nearby = crowd.world.resource<spatial::Nearby>();
  ov_base::Mulberry32 rng(7);
  std::vector<std::pair<double, double>> points(1024);
  for (auto& p : points) p = {rng.jitter(0.0, side / 2), rng.jitter(0.0, side / 2)};
  std::size_t i = 0;
  std::uint64_t found = 0;
  for (auto _ : state) {
    const auto [x, z] = points[i++ & 1023];
    nearby.visit_near(x, z, radius, [&](std::uint32_t, const spatial::NearbyEntry& e) { found += e.active; });
  }
  benchmark::DoNotOptimize(found);
  state.counters["found_per_lookup"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_NearbyLookup)->Args({2000, 10})->Args({2000, 30})->Args({200, 10})->Args({200, 30})->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ov_bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool met = reporter.per_item("BM_RebuildNearby/2000", 10'000, "ns a being", 10.0);
  met = reporter.per_item("BM_RebuildNearby/200", 10'000, "ns a being", 10.0) && met;
  met = reporter.per_item("BM_RebuildNearbyWalking/2000", 10'000, "ns a being", 10.0) && met;
  met = reporter.per_item("BM_RebuildNearbyWalking/200", 10'000, "ns a being", 10.0) && met;
  ov_bench::TimesReporter::verdict(met);
  benchmark::Shutdown();
  return 0;
}
