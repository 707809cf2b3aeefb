// The trade and postings figures. Building the trade tables of the generated large realm (3000 places, 20,000
// persons): the build alone, and the `build_trade_data` system as the tick runs it when a new realm has been
// installed (two realms of the same content take turns, so every run builds). The target is 20 ms a build.
// Further down: the posting upkeep, the titles of five notices, the board view of a five-notice board and a
// quiet tick of the five trade and postings systems.
#include "common/counting_new.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_realm/sample/sample_realm.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/postings/board_view.hpp"
#include "ov_sim/systems/postings/system.hpp"
#include "ov_sim/systems/postings/upkeep.hpp"
#include "ov_sim/systems/postings/wording.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/systems/trade/sites/build.hpp"
#include "ov_sim/systems/trade/talk.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/testing/board_realm.hpp"
#include "ov_sim/testing/board_world.hpp"
#include "ov_sim/testing/trade_day.hpp"
#include "ov_sim/world_data.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using ov_sim::systems::trade::sites::TradeData;

std::shared_ptr<const ov_realm::Realm> large() {
  return std::make_shared<const ov_realm::Realm>(
      ov_realm::sample::large_realm({.places = 3000, .buildings_per_place = 2, .persons = 20000, .seed = 1}));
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

// `board_view` of a board with five notices (two of them taken by the party), as the take action and the
// interface's postings view make it. The target is 40 µs a view.
namespace board_view_bench {

using ov_sim::testing::BoardWorld;

void BM_BoardView(benchmark::State& state) {
  BoardWorld w;
  const std::uint32_t knight = w.add_knight(10.0, 0.0);
  w.post(w.east, {w.camp(w.east, 0), w.beast(w.east, 1, 7), w.letter(w.east, 2), w.goods(w.east, 3, 20, 4),
                  w.letter(w.east, 4)});
  w.hold(w.letter(w.east, 2));
  w.hold(w.goods(w.east, 3, 20, 4));
  w.open_visit(knight, w.east);
  for (auto _ : state) {
    ov_sim::systems::postings::BoardView view = w.view(knight);
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(BM_BoardView)->Unit(benchmark::kMicrosecond);

}  // namespace board_view_bench

// A quiet tick of the five trade and postings systems in the order of the tick (trade talk, shop, postings,
// keepers, posting upkeep) in the trading test realm: 16 players, each with an input record that asks
// nothing, a shop visit open at the smithy and a board visit already handed on; the party holds four open
// postings (a camp, a letter, goods and one more). The target is 10 µs a tick; `allocs` counts the heap
// allocations per tick (none is the aim).
namespace quiet_tick_bench {

namespace postings = ov_sim::systems::postings;
namespace trade = ov_sim::systems::trade;

void BM_TradeQuietTick(benchmark::State& state) {
  ov_sim::testing::TradeDay day;
  day.idle(2);  // the trade tables are built, the realm's camps laid out, the upkeep's camp limit set
  ov_ecs::World& world = day.world();
  auto& post = world.resource_mut<postings::Postings>();
  for (const postings::Notice* n : {&day.choice.camp, &day.choice.letter, &day.choice.goods, &day.choice.lapsing}) {
    postings::Notice held = *n;
    held.taken = day.choice.day;
    post.open_postings.push_back({.notice = held, .credited = {day.knight}});
  }
  auto& inputs = world.resource_mut<ov_sim::resources::Inputs>().list;
  inputs.clear();
  std::vector<std::uint32_t> players = {day.knight};
  for (int k = 1; k < 16; ++k) players.push_back(day.town.add_player(ov_sim::testing::trade_day::kBoardX + k, -60.0));
  for (const std::uint32_t p : players) {
    day.town.move_player(p, ov_sim::testing::trade_day::kBoardX + 0.2 * p, ov_sim::testing::trade_day::kBoardZ);
    inputs.push_back(ov_sim::resources::PlayerInput{.player = p});
    post.visit_stamp += 1;
    post.board_visits[p] = postings::BoardVisit{.x = ov_sim::testing::trade_day::kBoardX + 0.2 * p,
                                                .z = ov_sim::testing::trade_day::kBoardZ,
                                                .place = ov_sim::testing::trade_day::kTown,
                                                .stamp = post.visit_stamp};
    world.resource_mut<trade::shop::Shops>().visits[p] =
        trade::shop::ShopVisit{.site = ov_sim::testing::trade_day::kSmithySite, .open = true};
  }
  post.seen_stamp = post.visit_stamp;
  world.resource_mut<ov_sim::events::Events>().log.clear();

  ov_ecs::Schedule schedule("trade quiet");
  schedule.add_systems(ov_ecs::system<&trade::talk::trade_talk>());
  schedule.add_systems(ov_ecs::system<&trade::shop::shop_system>());
  schedule.add_systems(ov_ecs::system<&postings::postings_system>());
  schedule.add_systems(ov_ecs::system<&trade::talk::tend_keepers>());
  schedule.add_systems(ov_ecs::system<&postings::tend_postings>());
  schedule.set_apply_final_deferred(true);
  if (!schedule.initialize(world)) state.SkipWithError("the schedule doesn't build");
  for (int k = 0; k < 5; ++k) schedule.run(world);
  // The people's route and plan jobs the setting-up steps queued run on the job threads and allocate: they
  // are let finish first, so that the count is the five systems' alone.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) schedule.run(world);
  state.counters["allocs"] =
      static_cast<double>(ov_bench::allocations() - before) / static_cast<double>(state.iterations());
  state.counters["open"] = static_cast<double>(world.resource<postings::Postings>().open_postings.size());
  state.counters["visits"] = static_cast<double>(world.resource<postings::Postings>().board_visits.size());
}
BENCHMARK(BM_TradeQuietTick)->Unit(benchmark::kMicrosecond);

}  // namespace quiet_tick_bench
