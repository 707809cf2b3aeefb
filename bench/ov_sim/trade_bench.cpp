// Building the trade tables of the generated large realm (3000 places, 20,000 persons): the build alone, and
// the `build_trade_data` system as the tick runs it when a new realm has been installed (two realms of the
// same content take turns, so every run builds). The target is 20 ms a build.
#include "ov_ecs/ecs.hpp"
#include "ov_realm/testing/sample_realm.hpp"
#include "ov_sim/systems/trade/sites/build.hpp"
#include "ov_sim/world_data.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using ov_sim::systems::trade::sites::TradeData;

std::shared_ptr<const ov_realm::Realm> large() {
  return std::make_shared<const ov_realm::Realm>(
      ov_realm::testing::large_realm({.places = 3000, .buildings_per_place = 2, .persons = 20000, .seed = 1}));
}

void BM_TradeTables(benchmark::State& state) {
  const auto realm = large();
  for (auto _ : state) {
    auto tables = ov_sim::systems::trade::sites::trade_tables(realm);
    benchmark::DoNotOptimize(tables);
  }
  state.counters["sites"] = static_cast<double>(ov_sim::systems::trade::sites::trade_tables(realm)->sites.size());
}
BENCHMARK(BM_TradeTables)->Unit(benchmark::kMillisecond);

void BM_BuildTradeDataSystem(benchmark::State& state) {
  const auto first = large();
  const auto second = std::make_shared<const ov_realm::Realm>(*first);
  ov_ecs::World world;
  world.insert_resource(ov_sim::world_data::Realm{});
  world.insert_resource(TradeData{});
  ov_ecs::Schedule schedule("trade");
  schedule.add_systems(ov_ecs::system<&ov_sim::systems::trade::sites::build_trade_data>());
  if (!schedule.initialize(world)) state.SkipWithError("the schedule doesn't build");
  bool flip = false;
  for (auto _ : state) {
    world.resource_mut<ov_sim::world_data::Realm>().realm = flip ? first : second;
    flip = !flip;
    schedule.run(world);
    benchmark::DoNotOptimize(world.resource<TradeData>().tables);
  }
}
BENCHMARK(BM_BuildTradeDataSystem)->Unit(benchmark::kMillisecond);

// The tick with nothing to build: one change test.
void BM_BuildTradeDataSteady(benchmark::State& state) {
  ov_ecs::World world;
  world.insert_resource(ov_sim::world_data::Realm{large()});
  world.insert_resource(TradeData{});
  ov_ecs::Schedule schedule("trade");
  schedule.add_systems(ov_ecs::system<&ov_sim::systems::trade::sites::build_trade_data>());
  if (!schedule.initialize(world)) state.SkipWithError("the schedule doesn't build");
  schedule.run(world);
  for (auto _ : state) schedule.run(world);
}
BENCHMARK(BM_BuildTradeDataSteady);

}  // namespace
