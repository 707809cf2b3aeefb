// The shop system in one tick, through a schedule holding only it: a quiet tick of 16 players who each hold an
// open visit but press nothing (the target is 10 µs), and a busy tick in which each of them haggles at the
// smithy and buys there (the haggles are reset after each tick, so every tick opens 16 fresh exchanges).
// `allocs` counts the heap allocations per tick; a quiet tick should make none.
#include "common/counting_new.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/testing/shop_town.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace ov_sim;
using namespace ov_sim::systems::trade::shop;
using ov_sim::testing::ShopTown;

constexpr std::uint32_t kPlayers = 16;

std::vector<std::uint32_t> sixteen_shoppers(ShopTown& town) {
  std::vector<std::uint32_t> players;
  for (std::uint32_t k = 0; k < kPlayers; ++k) {
    players.push_back(town.add_player(1000000));
    town.visit(players.back(), ShopTown::kSmithy);
  }
  town.stock(ShopTown::kSmithy, {{ov_rules::items::kTools, 1000000}});
  return players;
}

void BM_ShopQuietTick(benchmark::State& state) {
  ShopTown town;
  const std::vector<std::uint32_t> players = sixteen_shoppers(town);
  for (const std::uint32_t p : players) town.w.input(p);  // an input record without a shop action
  ov_ecs::Schedule schedule = town.w.schedule<&shop_system>();
  for (int k = 0; k < 10; ++k) schedule.run(town.w.world);
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) schedule.run(town.w.world);
  state.counters["allocs"] =
      static_cast<double>(ov_bench::allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShopQuietTick)->Unit(benchmark::kMicrosecond);

void BM_ShopBusyTick(benchmark::State& state) {
  ShopTown town;
  const std::vector<std::uint32_t> players = sixteen_shoppers(town);
  ov_ecs::Schedule schedule = town.w.schedule<&shop_system>();
  const std::uint64_t before = ov_bench::allocations();
  bool haggle = true;
  for (auto _ : state) {
    for (const std::uint32_t p : players) {
      if (haggle) {
        town.act(p, ShopAction::Haggle, static_cast<std::uint8_t>(HaggleStep::Start));
      } else {
        town.act(p, ShopAction::Buy, ov_rules::items::kTools);
      }
    }
    schedule.run(town.w.world);
    state.PauseTiming();
    if (!haggle) {
      town.shops().haggles.clear();
      for (const std::uint32_t p : players) town.gear(p).bag.assign(town.gear(p).bag.size(), ov_rules::items::ItemStack{});
    }
    haggle = !haggle;
    town.w.world.resource_mut<events::Events>().log.clear();
    state.ResumeTiming();
  }
  state.counters["allocs"] =
      static_cast<double>(ov_bench::allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShopBusyTick)->Unit(benchmark::kMicrosecond);

}  // namespace
