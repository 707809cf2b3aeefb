// One frame's prop instances for 500 loot records, 100 chests and 200 projectiles in flight (all models
// loaded), beside copying those three view lists into fresh lists, as a snapshot of the view does. The aim is
// `BM_PropInstances` within 4× of `BM_CopyViewLists`; each record's fade lookup in its hash map and its
// transform keep it well above that (the shared angles are taken once a frame and each id's turn once per
// entry, so no record calls a sine of its own). It allocates nothing once warm (allocs_per_frame).
#include "ov_app/present/props/props.hpp"
#include "ov_app/testing/stub_models.hpp"
#include "ov_rules/items.hpp"

#include "common/counting_new.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace ov_app;

struct Lists {
  std::vector<ov_sim::view::LootView> loot;
  std::vector<ov_sim::view::ChestView> chests;
  std::vector<ov_sim::fighting::Projectile> projectiles;
};

Lists busy_lists() {
  Lists lists;
  for (std::uint32_t i = 0; i < 500; ++i) {
    ov_sim::view::LootView l;
    l.id = 1000 + i;
    l.kind = static_cast<ov_rules::items::ItemKind>(i % 32);  // no caps among them
    l.count = i % 20;
    l.old = static_cast<std::uint8_t>(i % 2);
    l.x = 2.0 + 0.1 * i;
    lists.loot.push_back(l);
  }
  for (std::uint32_t i = 0; i < 100; ++i) {
    ov_sim::view::ChestView c;
    c.id = 5000 + i;
    c.heading = 0.03 * i;
    c.tier = static_cast<std::uint8_t>(i % 3);
    c.taken = i % 2 == 0;
    lists.chests.push_back(c);
  }
  for (std::uint32_t i = 0; i < 200; ++i) {
    ov_sim::fighting::Projectile p;
    p.id = 9000 + i;
    p.x = 5.0 + i;
    p.vx = 20.0;
    p.vy = 2.0 - 0.02 * i;
    p.vz = -10.0;
    p.age = 0.01 * i;
    p.kind = i % 4 == 0 ? ov_sim::fighting::ProjectileKind::Brambles : ov_sim::fighting::ProjectileKind::Arrow;
    lists.projectiles.push_back(p);
  }
  return lists;
}

models::ModelRegistry gear() {
  models::ModelRegistry registry = models::new_registry(std::nullopt);
  testing::load_now(registry, presenters::kLootModel, testing::contents_of(13));
  testing::load_now(registry, presenters::kArrowModel);
  testing::load_now(registry, presenters::kSeedModel);
  testing::load_now(registry, presenters::kKitModel,
                    testing::contents_of(0, {"v9", "v10"}));
  return registry;
}

void report(benchmark::State& state, std::uint64_t allocations) {
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

void BM_CopyViewLists(benchmark::State& state) {
  const Lists source = busy_lists();
  for (auto _ : state) {
    Lists copy = source;
    benchmark::DoNotOptimize(copy.loot.data());
    benchmark::DoNotOptimize(copy.projectiles.data());
  }
}
BENCHMARK(BM_CopyViewLists);

void BM_PropInstances(benchmark::State& state) {
  const Lists lists = busy_lists();
  const models::ModelRegistry registry = gear();
  presenters::Presenters props;
  const presenters::PropInputs inputs{
      .loot = lists.loot, .chests = lists.chests, .projectiles = lists.projectiles, .fraction = 0.5};
  presenters::build_props(props, registry, inputs, 1.0 / 60.0);
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    presenters::build_props(props, registry, inputs, 1.0 / 60.0);
    benchmark::DoNotOptimize(props.props.data());
  }
  report(state, ov_bench::allocations() - before);
}
BENCHMARK(BM_PropInstances);

}  // namespace
