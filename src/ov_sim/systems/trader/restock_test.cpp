/*
 * Checks the stock draw and the progress counting of the trader. The odds are compared with values
 * worked out by hand, and drawn stocks are checked both as shares over thousands of restocks and
 * ware by ware. Those tests call `restock` directly on a local record, generator and event store.
 * The last tests run `tick_trader` through `Counting`, where events are sent by hand, the schedule
 * runs once, and the events must be cleared before the next run or they would be counted again.
 */
#include "ov_sim/systems/trader/restock.hpp"

#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/foes/waves.hpp"
#include "ov_sim/testing/arena_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

namespace ov_sim::systems::trader {
namespace {

using testing::ArenaWorld;

TEST(TraderTiers, SharesMoveFromLowToTopWithProgressUpToFourteen) {
  struct Case {
    std::uint32_t progress;
    double low, middle, top;
  };
  // Progress 5 gives c = 15, so low = 55 / 100, middle = (7.5 + 25) / 100 and top is the remaining
  // 0.125. Progress 13 gives c = 39, just under the cap; 14 would give 42 and is held at 40, so
  // the later rows repeat its shares.
  const Case cases[] = {
      {0, 0.70, 0.25, 0.05},  {5, 0.55, 0.325, 0.125}, {13, 0.31, 0.445, 0.245},
      {14, 0.30, 0.45, 0.25}, {40, 0.30, 0.45, 0.25},  {4'294'967'295u, 0.30, 0.45, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    const TierShares s = tier_shares(c.progress);
    EXPECT_NEAR(s.low, c.low, 1e-12);
    EXPECT_NEAR(s.middle, c.middle, 1e-12);
    EXPECT_NEAR(s.top, c.top, 1e-12);
  }
}

// Tier 1 to 3 of a gear ware; 0 for a trinket.
int tier_of(ov_rules::items::ItemKind kind) { return kind >= 26 ? 0 : (kind - 11) % 3 + 1; }

// The tiers of the gear wares of 3,000 restocks at `progress`, as shares of the gear wares.
std::array<double, 4> drawn_tier_shares(std::uint32_t progress) {
  events::Events events;
  // A fixed seed gives the same draws on each run, so the tolerances of the caller cannot fail by
  // chance.
  SimRng rng{12345};
  // `restock` reads the progress but leaves it alone, so all 3,000 stocks are drawn with the same
  // odds.
  TraderRecord record{.progress = progress};
  std::array<double, 4> counts{};
  double gear = 0;
  for (int k = 0; k < 3000; ++k) {
    restock(record, rng, 0, events);
    for (const ov_rules::items::ItemKind kind : record.wares) {
      // Index 0 collects the trinkets. Kind 19, for example, counts as tier (19 - 11) % 3 + 1 = 3.
      counts[tier_of(kind)] += 1;
      gear += tier_of(kind) > 0 ? 1 : 0;
    }
  }
  for (int t = 1; t <= 3; ++t) counts[t] /= gear;
  // Trinkets are a share of all 12,000 wares, while the tiers above are shares of the gear wares
  // alone.
  counts[0] /= 4.0 * 3000;
  return counts;
}

TEST(TraderTiers, DrawnStocksFollowTheShares) {
  // Redraws of wares already on sale push the shares a little towards the rarer kinds.
  const std::array<double, 4> none = drawn_tier_shares(0);
  EXPECT_NEAR(none[1], 0.70, 0.05);
  EXPECT_NEAR(none[2], 0.25, 0.04);
  EXPECT_NEAR(none[3], 0.05, 0.02);
  EXPECT_NEAR(none[0], 0.25, 0.04) << "trinkets";
  // Progress 20 is past the cap, so c = 40 and the shares are the final 0.30, 0.45 and 0.25.
  const std::array<double, 4> far = drawn_tier_shares(20);
  EXPECT_NEAR(far[1], 0.30, 0.04);
  EXPECT_NEAR(far[2], 0.45, 0.04);
  EXPECT_NEAR(far[3], 0.25, 0.04);
}

TEST(TraderRestock, DrawsFourDifferentWaresOfTheTradersKinds) {
  events::Events events;
  SimRng rng{77};
  // Starting with two wares and a stock of 3 shows that the old wares are dropped and that the
  // count goes on from where it was.
  TraderRecord record{.wares = {11, 12}, .stock = 3};
  for (std::uint64_t now = 100; now < 400; ++now) {
    restock(record, rng, now, events);
    ASSERT_EQ(record.wares.size(), kWareCount);
    // A set keeps one of each kind, so its size falls below four when a ware repeats.
    std::set<ov_rules::items::ItemKind> kinds(record.wares.begin(), record.wares.end());
    EXPECT_EQ(kinds.size(), kWareCount) << "no ware twice (eight redraws in a row hitting wares on sale aside)";
    for (const ov_rules::items::ItemKind kind : record.wares) {
      EXPECT_GE(kind, 11);
      EXPECT_LE(kind, 31);
    }
    EXPECT_EQ(record.next_restock, now + 9000);
  }
  // The loop restocks 300 times, for `now` 100 to 399: 3 + 300 = 303. The events are not cleared
  // in between, so the log holds one record for each restock.
  EXPECT_EQ(record.stock, 303u);
  EXPECT_EQ(events.log.size(), 300u);
  EXPECT_EQ(events.log[0].kind(), TraderRestocked::kKind);
}

TEST(TraderRestock, ATrinketTakesTwoDrawsAndGearThree) {
  // Redraws aside, four wares take 8 to 12 draws.
  events::Events events;
  for (std::uint32_t s = 0; s < 200; ++s) {
    SimRng rng{s};
    TraderRecord record;
    restock(record, rng, 0, events);
    // Counts the draws from the generator's state: each step adds the same constant to the seed,
    // wrapping in 32 bits, until the state after the restock is met or 100 steps are reached.
    std::uint32_t draws = 0;
    while (draws < 100 && s + draws * 0x6D2B79F5u != rng.state) ++draws;
    int trinkets = 0;
    for (const ov_rules::items::ItemKind kind : record.wares) trinkets += kind >= 26 ? 1 : 0;
    // Four gear wares take 12 draws and each trinket saves one, so two trinkets give at least 10.
    // It is a lower bound because redraws add draws without adding wares.
    EXPECT_GE(draws, static_cast<std::uint32_t>(12 - trinkets));
  }
}

// The arena with the trader set up by hand and `tick_trader` alone in a schedule.
struct Counting {
  ArenaWorld w;
  // Built from `w`, so `w` must stay declared before it.
  ov_ecs::Schedule counting = w.schedule<&tick_trader>();

  Trader& trader() { return w.world().resource_mut<Trader>(); }
  void tick() {
    counting.run(w.world());
    w.clear_events();
  }
  void won(std::uint32_t wave) {
    events::send(w.world().resource_mut<events::Events>(), foes::waves::WaveCleared{.wave = wave});
  }
  // Counts the events sent since the last clearing, so it has to be asked before `clear_events` or
  // `tick`.
  std::size_t restocks() { return w.sent<TraderRestocked>().size(); }
};

TEST(TickTrader, WonWavesCountOnceATickAndRestock) {
  Counting c;
  c.trader().trader = TraderRecord{.wares = {11, 14, 17, 20}, .stock = 1, .progress = 2};
  c.won(3);
  c.won(4);
  // The schedule is run directly because `tick` would clear the events before `restocks` could
  // count them. Two won waves add one: progress 2 + 1 = 3.
  c.counting.run(c.w.world());
  EXPECT_EQ(c.restocks(), 1u);
  EXPECT_EQ(c.trader().trader->progress, 3u);
  EXPECT_EQ(c.trader().trader->stock, 2u);
  c.w.clear_events();
  c.tick();
  EXPECT_EQ(c.trader().trader->progress, 3u) << "a quiet tick counts nothing";
}

TEST(TickTrader, ClearedCampsCountEachWithoutARestock) {
  Counting c;
  c.trader().trader = TraderRecord{.wares = {11, 14, 17, 20}, .stock = 1, .progress = 2};
  for (std::uint32_t camp = 0; camp < 3; ++camp) {
    events::send(c.w.world().resource_mut<events::Events>(), foes::camps::CampCleared{.camp = camp});
  }
  c.counting.run(c.w.world());
  // Unlike waves, camps count singly: 2 + 3 = 5.
  EXPECT_EQ(c.trader().trader->progress, 5u);
  EXPECT_EQ(c.restocks(), 0u);
  EXPECT_EQ(c.trader().trader->stock, 1u);
}

TEST(TickTrader, WithoutATraderNothingCounts) {
  Counting c;
  c.won(1);
  events::send(c.w.world().resource_mut<events::Events>(), foes::camps::CampCleared{.camp = 0});
  // An unchanged generator state shows that no ware was drawn, which matters because other systems
  // share the generator.
  const std::uint32_t rng = c.w.world().resource<SimRng>().state;
  c.counting.run(c.w.world());
  EXPECT_FALSE(c.trader().trader);
  EXPECT_EQ(c.restocks(), 0u);
  EXPECT_EQ(c.w.world().resource<SimRng>().state, rng);
}

}  // namespace
}  // namespace ov_sim::systems::trader
