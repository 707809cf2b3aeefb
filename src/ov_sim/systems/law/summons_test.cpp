/*
 * Checks the summoned and the following guard on a small law bench, one rule to a test. A case
 * places the player and the guard at chosen distances, writes the errand straight into the
 * player's record, runs a single step function and reads back the record, the orders, the lines
 * and the notices. Limits are tested on both sides, so a change from `<` to `<=` in the step
 * functions shows up here.
 */
#include "ov_sim/systems/law/summons.hpp"

#include "ov_sim/systems/law/sight.hpp"
#include "ov_sim/testing/law_town.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_sim::systems::law {
namespace summons_cases {

using testing::LawBench;

constexpr std::uint32_t kSought = 7;
constexpr std::uint32_t kSent = 0;  // a watchman of Ashford
constexpr std::int64_t kNow = 800;

// Plants an errand in state 0, not yet called out, with a bounty of 12 in place 0 so that the
// guard has something to stop the player for.
void summon(LawBench& bench, std::int64_t until, std::int64_t next_move) {
  LawRecord& record = bench.law.records[kSought];
  record.wanted[0] = 12.0;
  record.summons = Summons{.until = until, .next_move = next_move, .guard = kSent, .place = 0, .state = 0};
}

void run_summons(LawBench& bench, std::int64_t tick = kNow) {
  bench.with_step(tick, [](LawStep& step) { summons_step(step, kSought); });
}

TEST(LawSummons, TheGuardMeetsThePlayerOnlyNearerThanThreePointTwoMetres) {
  struct Case {
    double distance;
    bool met;
  };
  // The reach is strict: at 3.19 m the guard stops the player and becomes his follower, at exactly
  // 3.2 m the errand goes on.
  for (const Case& c : {Case{3.19, true}, Case{3.2, false}}) {
    LawBench bench;
    bench.add_player(kSought, 0.0, 0.0);
    bench.place_person(kSent, c.distance, 0.0);
    // The next plan lies 1000 ticks ahead, so only the meeting test can act in this step.
    summon(bench, kNow + 100, kNow + 1000);
    run_summons(bench);
    const LawRecord& record = bench.law.records.at(kSought);
    EXPECT_EQ(record.summons.has_value(), !c.met) << c.distance;
    EXPECT_EQ(record.follower.active, c.met ? 1u : 0u) << c.distance;
    EXPECT_EQ(bench.notices().size(), c.met ? 1u : 0u) << c.distance << ": the fine is named";
  }
}

TEST(LawSummons, TheErrandRunsUpToItsLastTickAndLetsTheGuardGoAfter) {
  struct Case {
    std::int64_t until;
    people::OrderKind order;
    bool kept;
  };
  // With `until` equal to the current tick the errand still plans and orders a summons; one tick
  // less and the single order calms the guard down instead.
  for (const Case& c :
       {Case{kNow, people::OrderKind::Summon, true}, Case{kNow - 1, people::OrderKind::CalmDown, false}}) {
    LawBench bench;
    bench.add_player(kSought, 0.0, 0.0);
    // Far outside the 3.2 m reach, so the meeting cannot end the errand before its time is tested.
    bench.place_person(kSent, 40.0, 0.0);
    summon(bench, c.until, kNow);
    run_summons(bench);
    const LawRecord& record = bench.law.records.at(kSought);
    EXPECT_EQ(record.summons.has_value(), c.kept) << c.until;
    ASSERT_EQ(bench.porders.list.size(), 1u) << c.until;
    EXPECT_EQ(bench.porders.list[0].kind(), c.order) << c.until;
    EXPECT_EQ(bench.porders.list[0].realm_index, kSent) << c.until;
    if (c.kept) {
      const auto& order = std::get<people::SummonOrder>(bench.porders.list[0].values);
      EXPECT_DOUBLE_EQ(order.speed, 2.6);
      EXPECT_EQ(order.walk, 1u) << "the target is the player's own place outdoors";
      EXPECT_DOUBLE_EQ(order.x, 0.0);
      EXPECT_EQ(record.summons->next_move, kNow + 60);
    }
  }
}

TEST(LawSummons, AGuardWithoutAPlaceInTheWorldEndsTheErrand) {
  LawBench bench;
  bench.add_player(kSought, 0.0, 0.0);
  bench.people.persons[kSent].gone = 1;
  // The errand is also five ticks past its time. The missing guard must be noticed first, or the
  // lapse would release him and leave an order in the list.
  summon(bench, kNow - 5, kNow);
  run_summons(bench);
  EXPECT_FALSE(bench.law.records.at(kSought).summons);
  EXPECT_TRUE(bench.porders.list.empty()) << "a guard not in the world is not let go";
}

TEST(LawSummons, AtTheDoorOfTheBuildingThePlayerIsInTheGuardCallsOutOnce) {
  LawBench bench;
  testing::PlayerParts& player = bench.add_player(kSought, -32.0, 2.0);  // in the hall of the first house
  player.body.y = 0.0;
  const sight::WayOut out = sight::way_out(bench.world(), bench.realm(), -32.0, 0.0, 2.0);
  ASSERT_TRUE(out.found);
  // Half a metre from the way-out is within the 0.8 m that counts as being there, so the first
  // plan calls out at once.
  bench.place_person(kSent, out.x + 0.5, out.z);
  summon(bench, kNow + 1000, kNow);
  // Plans fall due at ticks 800, 860 and 920; the last one sets the next to 980, which is `kNow +
  // 180`.
  for (std::int64_t t = kNow; t <= kNow + 120; t += 60) run_summons(bench, t);
  const LawRecord& record = bench.law.records.at(kSought);
  ASSERT_TRUE(record.summons);
  EXPECT_EQ(record.summons->state, 1);
  EXPECT_EQ(record.summons->next_move, kNow + 180);
  ASSERT_EQ(bench.lines().size(), 1u) << "one call-out in three plans";
  EXPECT_EQ(bench.lines()[0].kind, 4);
  // The first plan orders the guard to the player's place; the two after it find state 1 and add
  // nothing.
  ASSERT_EQ(bench.porders.list.size(), 1u);
  EXPECT_EQ(bench.porders.list[0].kind(), people::OrderKind::Face);
  EXPECT_EQ(bench.porders.list[0].sub, 9);
}

TEST(LawFollower, AGuardLosesThePlayerPastTenMetresOrHisTime) {
  struct Case {
    std::string name;
    double distance;
    std::int64_t until;
    bool ran;
  };
  // Each limit is tried with the other one satisfied: 10.0 m on the very last tick still follows,
  // 10.01 m loses by distance alone, and 1 m with the time one tick past loses by time alone.
  for (const Case& c : {Case{"10.0 m keeps following", 10.0, kNow, false}, Case{"10.01 m loses him", 10.01, kNow, true},
                        Case{"past his time", 1.0, kNow - 1, true}}) {
    LawBench bench;
    bench.add_player(kSought, 0.0, 0.0);
    bench.place_person(kSent, c.distance, 0.0);
    LawRecord& record = bench.law.records[kSought];
    record.wanted[0] = 10.0;
    record.follower = Follower{.active = 1, .until = c.until, .guard = kSent, .place = 0};
    bench.with_step(kNow, [](LawStep& step) { follower_step(step, kSought); });
    const LawRecord& after = bench.law.records.at(kSought);
    // An order is expected in the losing cases too, because the step orders the guard before it
    // judges whether the player is lost.
    ASSERT_FALSE(bench.porders.list.empty()) << c.name;
    EXPECT_EQ(bench.porders.list[0].kind(), people::OrderKind::Face) << c.name << ": walks to the player";
    EXPECT_EQ(after.hunt.has_value(), c.ran) << c.name;
    // Running away raises the bounty from 10 to 15 and starts a hunt, while the follower is ended.
    EXPECT_DOUBLE_EQ(after.wanted.at(0), c.ran ? 15.0 : 10.0) << c.name;
    EXPECT_EQ(after.follower.active, c.ran ? 0u : 1u) << c.name;
  }
}

}  // namespace summons_cases
}  // namespace ov_sim::systems::law
