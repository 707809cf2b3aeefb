// Building the trade tables of the generated large realm (3000 places, 20,000 persons): the build alone, and
// the `build_trade_data` system as the tick runs it when a new realm has been installed (two realms of the
// same content take turns, so every run builds). The target is 20 ms a build.
#include "ov_ecs/ecs.hpp"
#include "ov_realm/testing/sample_realm.hpp"
#include "ov_sim/systems/combat/fight_events.hpp"
#include "ov_sim/systems/postings/upkeep.hpp"
#include "ov_sim/systems/postings/wording.hpp"
#include "ov_sim/systems/trade/sites/build.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/testing/board_realm.hpp"
#include "ov_sim/world_data.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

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

// The posting upkeep (`tend_postings`) in a busy tick: 40 open beast postings, each with a camp made for it
// (three foes a camp), 16 players and 300 blows in the tick; and in a quiet tick: 16 players reading boards,
// nothing posted. Beside them, making the titles of five notices alone. The target is 40 µs for the busy
// tick and the titles, 10 µs for the quiet tick.
namespace upkeep_bench {

namespace postings = ov_sim::systems::postings;

struct UpkeepWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"upkeep"};
  std::shared_ptr<const ov_sim::systems::trade::sites::TradeTables> tables;

  explicit UpkeepWorld(bool busy) {
    ov_sim::testing::BoardRealm r;
    r.place("Ashby", "town", 0.0, 0.0);
    r.place("Brook", "village", 2000.0, 0.0);
    r.person("Bea", "smith", 1);
    for (int i = 0; i < 40; ++i) r.site("cave", "Den " + std::to_string(i), 600.0 + 50.0 * i, 900.0);
    r.board(0, 10.0, 0.0);
    tables = r.tables();
    world.insert_resource(TradeData{tables});
    world.insert_resource(ov_sim::Tuning::defaults());
    world.insert_resource(ov_sim::DayClock{.day = 3});
    world.insert_resource(ov_sim::ids::Ids{});
    world.insert_resource(postings::Postings{});
    world.insert_resource(ov_sim::systems::foes::camps::Camps{});
    world.insert_resource(ov_sim::events::Events{});
    auto& events = world.resource_mut<ov_sim::events::Events>();
    ov_sim::events::listen<ov_sim::systems::combat::BlowLanded>(events);
    ov_sim::events::listen<ov_sim::systems::combat::FoeSlain>(events);
    ov_sim::events::listen<ov_sim::systems::foes::camps::CampCleared>(events);
    ov_sim::events::listen<ov_sim::systems::trade::TalkLine>(events);
    auto& ids = world.resource_mut<ov_sim::ids::Ids>();
    auto& post = world.resource_mut<postings::Postings>();
    for (std::uint32_t p = 1; p <= 16; ++p) {
      const auto e = world.spawn(ov_sim::components::Player{}, ov_sim::components::Id{p},
                                 ov_sim::components::Body{.x = 3.0 * p}, ov_sim::fighting::Combat{},
                                 ov_sim::fighting::Gear{});
      ids.map.emplace(p, e);
      post.board_visits[p] = postings::BoardVisit{.x = 3.0 * p};
    }
    if (busy) {
      post.camp_limit = 0;
      auto& camps = world.resource_mut<ov_sim::systems::foes::camps::Camps>();
      std::uint32_t foe = 100;
      for (std::uint32_t i = 0; i < 40; ++i) {
        ov_sim::systems::foes::camps::Camp camp{.x = 600.0 + 50.0 * i, .z = 900.0, .level = 9, .size = 3,
                                                .remaining = 3, .band = 1};
        for (int k = 0; k < 3; ++k, ++foe) {
          camp.foes.push_back(foe);
          ids.map.emplace(foe, world.spawn(ov_sim::components::Id{foe},
                                           ov_sim::fighting::Foe{.damage_factor = 1.0, .foe_level = 9},
                                           ov_sim::components::Health{40.0, 40.0}));
        }
        camps.camps.push_back(std::move(camp));
        postings::OpenPosting open;
        open.camp_link = i;
        open.notice = postings::Notice{.taken = 3, .x = 600.0 + 50.0 * i, .z = 900.0, .id = 500 + i, .level = 9,
                                       .pay = 300, .bounty = 1, .kind = 1};
        post.open_postings.push_back(std::move(open));
      }
      // The tick's 300 blows stay on the channel: every run reads them again.
      for (std::uint32_t b = 0; b < 300; ++b) {
        ov_sim::events::send(events, ov_sim::systems::combat::BlowLanded{.attacker = 1 + b % 16, .target = 100 + b % 120});
      }
    }
    schedule.add_systems(ov_ecs::system<&postings::tend_postings>());
  }
};

void run_upkeep(benchmark::State& state, bool busy) {
  UpkeepWorld w(busy);
  if (!w.schedule.initialize(w.world)) state.SkipWithError("the schedule doesn't build");
  for (int i = 0; i < 3; ++i) w.schedule.run(w.world);
  for (auto _ : state) {
    w.schedule.run(w.world);
    w.world.resource_mut<ov_sim::events::Events>().log.clear();
  }
}

void BM_TendPostingsBusy(benchmark::State& state) { run_upkeep(state, true); }
BENCHMARK(BM_TendPostingsBusy)->Unit(benchmark::kMicrosecond);

void BM_TendPostingsQuiet(benchmark::State& state) { run_upkeep(state, false); }
BENCHMARK(BM_TendPostingsQuiet)->Unit(benchmark::kMicrosecond);

void BM_FiveNoticeTitles(benchmark::State& state) {
  UpkeepWorld w(false);
  const std::array<postings::Notice, 5> notices = {
      postings::Notice{.x = 700.0, .z = 900.0, .id = 1, .level = 6, .kind = 0},
      postings::Notice{.x = 650.0, .z = 905.0, .id = 2, .level = 9, .kind = 1},
      postings::Notice{.recipient = 0, .count = 1, .x = 2000.0, .id = 3, .kind = 2, .item = 63},
      postings::Notice{.recipient = 0, .count = 4, .x = 2000.0, .id = 4, .kind = 3, .item = 47},
      postings::Notice{.x = 1500.0, .z = -300.0, .id = 5, .level = 4, .kind = 0},
  };
  for (auto _ : state) {
    for (const postings::Notice& n : notices) {
      std::string title = postings::notice_title(*w.tables, n);
      benchmark::DoNotOptimize(title);
    }
  }
}
BENCHMARK(BM_FiveNoticeTitles)->Unit(benchmark::kMicrosecond);

}  // namespace upkeep_bench
