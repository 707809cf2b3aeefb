// The `Interact` set's use system with 16 players pressing interact in one tick amid 500 loot records, 200
// chests, 300 persons and 40 notice boards, against a loop that scans those four lists once per press with the
// same distance tests and nothing else. The players stand in the gaps between the things, so that every press
// runs the whole order of rules and finds nothing: the dearest press there is. The target is the set within
// 0.2 ms and within 4× the loop. `allocs` counts the heap allocations per steady tick (none is the aim).
#include "common/counting_new.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/records/trade_use_for.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/items/use.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

using namespace ov_sim;

constexpr std::uint32_t kPlayers = 16;
constexpr std::uint32_t kLoot = 500;
constexpr std::uint32_t kChests = 200;
constexpr std::uint32_t kPersons = 300;
constexpr std::uint32_t kBoards = 40;

// Things stand on a 10 m grid of 40 columns at whole grid points; players stand at the cell centres, more
// than 5 m from every thing.
double grid_x(std::uint32_t k) { return 10.0 * (k % 40); }
double grid_z(std::uint32_t k) { return 10.0 * (k / 40); }

struct Scene {
  std::vector<belongings::LootDrop> loot;
  std::vector<belongings::Chest> chests;
  std::vector<systems::people::Person> persons;
  std::vector<systems::trade::sites::Board> boards;
  std::vector<std::pair<double, double>> players;
};

Scene make_scene() {
  Scene scene;
  std::uint32_t id = 1000;
  for (std::uint32_t k = 0; k < kLoot; ++k) {
    scene.loot.push_back({.x = grid_x(k), .z = grid_z(k), .id = id++, .count = 1, .kind = 1});
  }
  for (std::uint32_t k = 0; k < kChests; ++k) {
    scene.chests.push_back({.x = grid_x(k + 7), .z = grid_z(k + 7), .id = id++});
  }
  for (std::uint32_t k = 0; k < kPersons; ++k) {
    systems::people::Person person{};
    person.x = grid_x(k + 3);
    person.z = grid_z(k + 3);
    person.realm_index = k;
    scene.persons.push_back(person);
  }
  for (std::uint32_t k = 0; k < kBoards; ++k) scene.boards.push_back({.x = grid_x(k * 9), .z = grid_z(k * 9)});
  for (std::uint32_t k = 0; k < kPlayers; ++k) scene.players.emplace_back(grid_x(k * 23) + 5.0, grid_z(k * 23) + 5.0);
  return scene;
}

void BM_InteractSet(benchmark::State& state) {
  const Scene scene = make_scene();
  ov_ecs::World world;
  world.insert_resource(Tuning::defaults());
  world.insert_resource(WorldOptions{});
  world.insert_resource(SimClock{});
  ids::Ids ids;
  ids.next = 5000;
  world.insert_resource(std::move(ids));
  world.insert_resource(events::Events{});
  world.insert_resource(starting_sim_rng(7));
  world.insert_resource(boating::Boats{});
  world.insert_resource(world_data::Props{});
  world.insert_resource(belongings::Loot{.list = scene.loot});
  world.insert_resource(belongings::Chests{.list = scene.chests});
  world.insert_resource(belongings::Picked{});
  world.insert_resource(belongings::Sacks{});
  systems::people::People people;
  people.persons = scene.persons;
  world.insert_resource(std::move(people));
  auto tables = std::make_shared<systems::trade::sites::TradeTables>();
  tables->boards = scene.boards;
  world.insert_resource(systems::trade::sites::TradeData{tables});
  world.insert_resource(systems::trader::Trader{});
  world.insert_resource(systems::trade::UseFor{});
  world.insert_resource(systems::items::UseTaken{});
  ground::insert_ground(world, EmptyWorld());
  resources::Inputs inputs;
  for (std::uint32_t k = 0; k < kPlayers; ++k) {
    const std::uint32_t id = k + 1;
    const auto [x, z] = scene.players[k];
    const ov_ecs::Entity entity = world.spawn(
        components::Id{id}, components::Body{.x = x, .z = z, .radius = 0.4, .on_ground = 1},
        components::Health{100.0, 100.0}, components::Player{}, fighting::Combat{}, fighting::Gear{},
        belongings::Social{}, riding::Rider{}, systems::collision::Footing{}, systems::climb::Climber{},
        boating::Aboard{});
    world.resource_mut<ids::Ids>().map.emplace(id, entity);
    inputs.list.push_back({.player = id, .interact_pressed = true});
  }
  world.insert_resource(std::move(inputs));

  ov_ecs::Schedule schedule("interact");
  schedule.add_systems(ov_ecs::system<&systems::items::use_system>());
  if (!schedule.initialize(world)) std::abort();
  for (int k = 0; k < 10; ++k) schedule.run(world);
  if (!world.resource<systems::items::UseTaken>().ids.empty()) std::abort();  // every press must find nothing
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) schedule.run(world);
  state.counters["allocs"] =
      static_cast<double>(ov_bench::allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InteractSet)->Unit(benchmark::kMicrosecond);

// One scan of the four lists per press, with the horizontal distance of every record and nothing else.
void BM_InteractScanLoop(benchmark::State& state) {
  const Scene scene = make_scene();
  for (auto _ : state) {
    double nearest_sum = 0.0;
    for (const auto& [x, z] : scene.players) {
      double nearest = std::numeric_limits<double>::infinity();
      for (const auto& l : scene.loot) nearest = std::min(nearest, std::hypot(l.x - x, l.z - z));
      for (const auto& c : scene.chests) nearest = std::min(nearest, std::hypot(c.x - x, c.z - z));
      for (const auto& p : scene.persons) nearest = std::min(nearest, std::hypot(p.x - x, p.z - z));
      for (const auto& b : scene.boards) nearest = std::min(nearest, std::hypot(b.x - x, b.z - z));
      nearest_sum += nearest;
    }
    benchmark::DoNotOptimize(nearest_sum);
  }
}
BENCHMARK(BM_InteractScanLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
