/*
 * Runs the history system alone in a small world and checks the ring it leaves behind. A test
 * spawns bodies under chosen ids, ticks the world, then reads the ring directly or through
 * `slot_for` and `position_of`. Ticks count from 1, so the expected numbers equal the number of
 * `tick` calls made so far.
 */
#include "ov_sim/history.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace ov_sim::history {
namespace {

using components::Body;
using components::Kind;
using components::Player;
using fighting::Foe;

// A world with the history system's resources and a schedule holding only that system. Each `tick` moves
// the clock on by one and records, as the clock and history systems do at the end of a tick.
struct HistoryWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"history"};

  // The default of 12 gives a ring of 13 slots, since the ring holds one more than
  // `history_ticks`.
  explicit HistoryWorld(std::uint32_t history_ticks = 12) {
    Tuning tuning = Tuning::defaults();
    tuning.history_ticks = history_ticks;
    world.insert_resource(tuning);
    world.insert_resource(SimClock{});
    world.insert_resource(ids::Ids{});
    world.insert_resource(History{});
    schedule.add_systems(ov_ecs::system<record_history>());
    const auto built = schedule.initialize(world);
    EXPECT_TRUE(built.has_value());
  }

  // Enters the id in `Ids::map` by hand, because the system finds bodies only through that map.
  // `Ids::next` is left alone, so a test may pick ids in any order but must not expect the counter
  // to follow.
  ov_ecs::Entity spawn_with_id(std::uint32_t id, auto... components) {
    const ov_ecs::Entity entity = world.spawn(components::Id{id}, components...);
    world.resource_mut<ids::Ids>().map[id] = entity;
    return entity;
  }

  void tick() {
    // The clock moves before the system runs, so the first record carries tick 1 and not 0.
    world.resource_mut<SimClock>().ticks += 1;
    schedule.run(world);
  }

  const History& history() { return world.resource<History>(); }
};

Body at(double x, double y, double z) { return Body{.x = x, .y = y, .z = z, .radius = 0.4}; }

TEST(History, FindsNoSlotBeforeTheFirstRecord) {
  HistoryWorld w;
  EXPECT_TRUE(w.history().slots.empty());
  // Both views are older than `now`, so the null comes from the empty ring and not from the check
  // for a current view.
  EXPECT_EQ(w.history().slot_for(0, 5), nullptr);
  EXPECT_EQ(w.history().slot_for(4, 5), nullptr);
}

TEST(History, KeepsTheLastThirteenTicksAndAnswersOlderViewsWithTheOldest) {
  HistoryWorld w;
  w.spawn_with_id(1, Player{}, at(0, 0, 0));
  for (int i = 0; i < 20; ++i) w.tick();
  ASSERT_EQ(w.history().slots.size(), 13u);
  std::vector<std::uint64_t> ticks;
  for (const HistorySlot& slot : w.history().slots) ticks.push_back(slot.tick);
  std::sort(ticks.begin(), ticks.end());
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));

  struct Case {
    std::uint64_t seen;
    std::optional<std::uint64_t> tick;
  };
  // Views 0 and 3 lie before the oldest record and get tick 8. Views 20 and 21 are not older than
  // `now`, so they get no slot, although a record of tick 20 exists.
  const Case cases[] = {{15, 15}, {3, 8}, {8, 8}, {0, 8}, {19, 19}, {20, std::nullopt}, {21, std::nullopt}};
  for (const Case& c : cases) {
    const HistorySlot* slot = w.history().slot_for(c.seen, 20);
    if (!c.tick) {
      EXPECT_EQ(slot, nullptr) << "seen " << c.seen;
    } else {
      ASSERT_NE(slot, nullptr) << "seen " << c.seen;
      EXPECT_EQ(slot->tick, *c.tick) << "seen " << c.seen;
    }
  }
}

TEST(History, WithZeroTicksTheOneSlotIsRewrittenEveryTick) {
  HistoryWorld w(0);
  w.spawn_with_id(1, Player{}, at(0, 0, 0));
  for (int i = 0; i < 5; ++i) w.tick();
  ASSERT_EQ(w.history().slots.size(), 1u);
  EXPECT_EQ(w.history().head, 0u);
  // The one record held is of tick 5, so each of these older views is raised to 5.
  for (std::uint64_t seen : {0u, 2u, 4u}) {
    const HistorySlot* slot = w.history().slot_for(seen, 5);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->tick, 5u);
  }
  EXPECT_EQ(w.history().slot_for(5, 5), nullptr);
}

TEST(History, RecordsOnlyPlayersAndFoesInAscendingIdOrder) {
  HistoryWorld w;
  w.spawn_with_id(10, Foe{}, at(10, 1, 10));                    // spawned first, recorded second
  w.spawn_with_id(3, Player{}, at(3, 2, 3));
  w.spawn_with_id(5, Kind{3}, at(5, 0, 5));                     // a horse: never recorded
  w.spawn_with_id(7, Foe{}, Player{}, at(7, 0, 7));             // both marks: recorded once
  w.spawn_with_id(8, Player{});                                 // no body: skipped
  const ov_ecs::Entity gone = w.spawn_with_id(9, Foe{}, at(9, 0, 9));
  w.world.despawn(gone);                                        // still in the id map, but dead
  w.world.spawn(Player{}, at(50, 0, 50));                       // not in the id map: skipped
  w.tick();

  // Only tick 1 is recorded, so `seen` 0 is raised to it. `now` just has to be greater than
  // `seen`.
  const HistorySlot* slot = w.history().slot_for(0, 2);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->samples, (std::vector<HistorySample>{{3, {3, 2, 3}}, {7, {7, 0, 7}}, {10, {10, 1, 10}}}));
  EXPECT_EQ(slot->position_of(10), (std::array<double, 3>{10, 1, 10}));
  // For 5 and 4 the search stops at the sample of id 7, which does not match; for 11 it runs off
  // the end. The three lookups cover both ways of finding nothing.
  EXPECT_EQ(slot->position_of(5), std::nullopt);
  EXPECT_EQ(slot->position_of(4), std::nullopt);
  EXPECT_EQ(slot->position_of(11), std::nullopt);
}

TEST(History, ABeingThatAppearsLaterIsMissingFromOlderRecords) {
  HistoryWorld w;
  w.spawn_with_id(1, Player{}, at(0, 0, 0));
  w.tick();
  w.spawn_with_id(2, Foe{}, at(4, 0, 4));
  // Moves the body between the two records, so the check on the older one shows that it holds a
  // copy of the position and does not follow the body.
  w.world.get_mut<Body>(w.world.resource<ids::Ids>().map.at(1))->x = 6;
  w.tick();
  const HistorySlot* old = w.history().slot_for(1, 2);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->position_of(1), (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(old->position_of(2), std::nullopt);
}

TEST(History, ResizesTheRingWhenTheTuningChanges) {
  HistoryWorld w(2);
  w.spawn_with_id(1, Player{}, at(0, 0, 0));
  for (int i = 0; i < 4; ++i) w.tick();
  ASSERT_EQ(w.history().slots.size(), 3u);
  // The length changes from 3 to 6 slots, which drops the records of ticks 1 to 4. The next tick
  // then writes slot 0 and leaves `head` at 1.
  w.world.resource_mut<Tuning>().history_ticks = 5;
  w.tick();
  ASSERT_EQ(w.history().slots.size(), 6u);
  EXPECT_EQ(w.history().head, 1u);
  EXPECT_EQ(w.history().slots[0].tick, 5u);
  for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(w.history().slots[i].tick, kUnwritten);
  // Tick 1 is gone, so the view gets the oldest record left, which is the one of tick 5.
  EXPECT_EQ(w.history().slot_for(1, 5)->tick, 5u);
}

TEST(History, ReusesEachSlotsStorageOnceTheRingIsFull) {
  HistoryWorld w(3);
  for (std::uint32_t id = 1; id <= 20; ++id) w.spawn_with_id(id, Foe{}, at(id, 0, 0));
  // Four ticks write each of the four slots once, so each sample list has grown to hold 20 bodies
  // before its address is noted.
  for (int i = 0; i < 4; ++i) w.tick();
  std::vector<const HistorySample*> storage;
  for (const HistorySlot& slot : w.history().slots) storage.push_back(slot.samples.data());
  // Eight more ticks are two full rounds of the ring. Unchanged addresses show that refilling a
  // cleared list did not allocate anew.
  for (int i = 0; i < 8; ++i) w.tick();
  for (std::size_t i = 0; i < storage.size(); ++i) EXPECT_EQ(w.history().slots[i].samples.data(), storage[i]);
}

TEST(HistoryDeathTest, AHeadOutsideTheRingStops) {
  HistoryWorld w(2);
  // This tick sizes the ring. Without it the next run would find the length wrong, resize, and put
  // `head` back to 0 before the check.
  w.tick();
  // The first index past a ring of 3 slots, so the smallest value the check must refuse.
  w.world.resource_mut<History>().head = 3;
  EXPECT_DEATH(w.tick(), "history head 3 outside a ring of 3 slots");
}

}  // namespace
}  // namespace ov_sim::history
