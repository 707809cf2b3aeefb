/*
 * Sends act codes to `answer_watch` on a law bench and checks what each leaves in the player's
 * record, purse, notices, spoken lines and order lists. The cases of a stop begin with `stopped`,
 * which opens a stop by one guard for place 0; the last two tests begin with `armed_hunt`, where
 * no stop is open and the state of the hunt decides. `answer` runs one step at a chosen tick, so a
 * test that answers twice carries the record of the first step into the second.
 */
#include "ov_sim/systems/law/answer.hpp"

#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/testing/law_town.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_sim::systems::law {
namespace answer_cases {

using testing::LawBench;

// Differs from `kGuard`, so a player number used where a person number belongs would show in the
// checks.
constexpr std::uint32_t kStopped = 7;
constexpr std::uint32_t kGuard = 0;  // a watchman of Ashford
constexpr std::int64_t kNow = 500;

// A player stopped by the watchman for Ashford (place 0), owing `owed` there (none when negative).
LawBench& stopped(LawBench& bench, double owed, std::uint32_t gold) {
  testing::PlayerParts& p = bench.add_player(kStopped, 0.0, 0.0);
  p.gear.gold = gold;
  bench.place_person(kGuard, 2.0, 0.0);
  LawRecord& record = bench.law.records[kStopped];
  // The stop has 750 ticks left at `kNow`, so answers at `kNow` and `kNow + 1` both fall inside
  // it.
  record.follower = Follower{.active = 1, .until = kNow + 750, .guard = kGuard, .place = 0};
  // A negative `owed` leaves no entry at all, which is a different start from an entry of 0;
  // paying and running are tested from both.
  if (owed >= 0.0) record.wanted[0] = owed;
  return bench;
}

// The code goes in as a raw number, so that codes without a name in `WatchAct` can be sent too.
void answer(LawBench& bench, std::uint8_t act, std::int64_t tick = kNow) {
  bench.with_step(tick, [act](LawStep& step) { answer_watch(step, kStopped, act); });
}

std::vector<std::uint8_t> kinds_of(const LawBench& bench) {
  std::vector<std::uint8_t> kinds;
  for (const events::LawNotice& n : bench.notices()) kinds.push_back(n.kind);
  return kinds;
}

// The price is the fine rounded up, but at least 1: 0 and a missing entry cost 1, and 4.2 costs 5.
// With only 4 gold for a price of 5 nothing is taken in part; the purse, the stop and the silence
// of the notices all stay.
TEST(LawAnswer, PayingTakesTheFineRoundedUpAtLeastOneGoldOrNothingWhenThePurseIsShort) {
  struct Case {
    std::string name;
    double owed;
    std::uint32_t gold;
    std::uint32_t gold_after;
    bool paid;
  };
  for (const Case& c :
       {Case{"nothing owed still costs one gold", 0.0, 10, 9, true},
        Case{"no entry at all costs one gold", -1.0, 1, 0, true}, Case{"4.2 is rounded up to 5", 4.2, 5, 0, true},
        Case{"4 gold of 5 keeps the purse and the stop", 4.2, 4, 4, false}}) {
    LawBench bench;
    stopped(bench, c.owed, c.gold);
    answer(bench, static_cast<std::uint8_t>(WatchAct::Pay));
    const LawRecord& record = bench.law.records.at(kStopped);
    EXPECT_EQ(bench.player(kStopped).gear.gold, c.gold_after) << c.name;
    EXPECT_EQ(record.follower.active, c.paid ? 0u : 1u) << c.name;
    if (c.paid) {
      EXPECT_FALSE(record.wanted.contains(0)) << c.name;
      // Paying grants 900 ticks of grace, here up to tick 1400, the same span `release` grants
      // after the cell.
      EXPECT_EQ(record.free_after, kNow + 900) << c.name;
      // An ASSERT, because the next checks read the first notice and must not run on an empty
      // list.
      ASSERT_EQ(kinds_of(bench), std::vector<std::uint8_t>{5}) << c.name;
      EXPECT_EQ(bench.notices()[0].amount, c.gold - c.gold_after) << c.name;
      EXPECT_EQ(bench.notices()[0].place_name, "Ashford") << c.name;
      ASSERT_EQ(bench.lines().size(), 1u) << c.name;
      EXPECT_EQ(bench.lines()[0].kind, 3) << c.name;
      ASSERT_EQ(bench.porders.list.size(), 1u) << c.name;
      EXPECT_EQ(bench.porders.list[0].kind(), people::OrderKind::CalmDown) << c.name;
      // The regard follows the gold really paid, not the fine: 5 gold for a fine of 4.2 gives
      // 0.25.
      EXPECT_DOUBLE_EQ(*regard_of(bench.people, 0, kStopped), 0.05 * (c.gold - c.gold_after)) << c.name;
    } else {
      EXPECT_TRUE(bench.notices().empty()) << c.name;
      EXPECT_TRUE(bench.porders.list.empty()) << c.name;
      EXPECT_EQ(record.free_after, 0) << c.name;
    }
  }
}

TEST(LawAnswer, AShortPurseLeavesTheStopOpenForRunningAfterwards) {
  LawBench bench;
  stopped(bench, 5.0, 4);
  // The price is 5 against 4 gold, so this answer must change nothing that the run one tick later
  // depends on.
  answer(bench, static_cast<std::uint8_t>(WatchAct::Pay));
  answer(bench, static_cast<std::uint8_t>(WatchAct::Run), kNow + 1);
  const LawRecord& record = bench.law.records.at(kStopped);
  EXPECT_EQ(bench.player(kStopped).gear.gold, 4u);
  // Running multiplies the entry by 1.5, from 5 to 7.5, and the record keeps the fraction.
  EXPECT_DOUBLE_EQ(record.wanted.at(0), 7.5);
  ASSERT_TRUE(record.hunt);
  EXPECT_EQ(record.hunt->armed, 0);
  EXPECT_TRUE(record.hunt->hunters.contains(kGuard));
  EXPECT_EQ(record.follower.active, 0u);
  ASSERT_EQ(kinds_of(bench), std::vector<std::uint8_t>{11});
  // The notice carries the increase alone, 7.5 − 5 = 2.5, as a whole number.
  EXPECT_EQ(bench.notices()[0].amount, 3u) << "half of 5 rounded away from zero";
  ASSERT_FALSE(bench.lines().empty());
  EXPECT_EQ(bench.lines()[0].kind, 4) << "called out";
}

// A run leaves an entry for the place even when there was none: the missing fine counts as 0, and
// 1.5 times 0 is still written down.
TEST(LawAnswer, RunningSetsTheFineOnceAndAHalfEvenWithoutAnEntry) {
  struct Case {
    double owed;
    double wanted;
  };
  for (const Case& c : {Case{-1.0, 0.0}, Case{0.0, 0.0}, Case{10.0, 15.0}}) {
    LawBench bench;
    stopped(bench, c.owed, 0);
    answer(bench, static_cast<std::uint8_t>(WatchAct::Run));
    const LawRecord& record = bench.law.records.at(kStopped);
    ASSERT_TRUE(record.wanted.contains(0)) << c.owed;
    EXPECT_DOUBLE_EQ(record.wanted.at(0), c.wanted) << c.owed;
    EXPECT_TRUE(record.hunt) << c.owed;
  }
}

TEST(LawAnswer, GoingToTheCellIsLedByTheStoppingGuard) {
  LawBench bench;
  stopped(bench, 20.0, 0);
  // The guard leads only when he belongs to the place of the cell's building; `take_to_cell`
  // compares the two, and a mismatch would leave `led` at 0.
  bench.people.persons[kGuard].place = 0;
  answer(bench, static_cast<std::uint8_t>(WatchAct::Cell));
  const LawRecord& record = bench.law.records.at(kStopped);
  ASSERT_TRUE(record.custody);
  // Stage 0 is the way to the cell; `lock_in` sets stage 1.
  EXPECT_EQ(record.custody->stage, 0);
  EXPECT_EQ(record.custody->led, 1u);
  EXPECT_EQ(record.custody->guard, kGuard);
  EXPECT_DOUBLE_EQ(record.custody->fine, 20.0);
  EXPECT_EQ(record.follower.active, 0u);
  // The fine has moved into the custody, so the entry in `wanted` is gone.
  EXPECT_FALSE(record.wanted.contains(0));
}

TEST(LawAnswer, FightingDoublesTheFineCostsStandingAndSendsOnlyBystandersWhoAreNotTheWatch) {
  LawBench bench;
  stopped(bench, 10.0, 0);
  // The four persons probe the limits of who flees: the watchman is near but gets no such order,
  // 24.9 m is inside and 25.0 m is already outside, and the last one is near along z only.
  bench.place_person(1, 10.0, 0.0);   // a watchman near
  bench.place_person(2, 24.9, 0.0);   // a baker near
  bench.place_person(3, 25.0, 0.0);   // a baker just too far
  bench.place_person(4, 0.0, -20.0);  // a baker near
  answer(bench, static_cast<std::uint8_t>(WatchAct::Fight));
  const LawRecord& record = bench.law.records.at(kStopped);
  EXPECT_DOUBLE_EQ(record.wanted.at(0), 20.0);
  const std::optional<std::uint32_t> town = town_of(bench.law, 0);
  ASSERT_TRUE(town);
  // Standing is kept by town, not by place, hence the lookup through `town_of`.
  EXPECT_DOUBLE_EQ(record.standing.at(*town), -5.0);
  ASSERT_TRUE(record.hunt);
  EXPECT_EQ(record.hunt->armed, 1);
  std::vector<std::uint32_t> fleeing;
  for (const people::PersonOrder& o : bench.porders.list) {
    // Orders of other kinds may stand in the same list; only the provoked persons count here.
    if (o.kind() != people::OrderKind::Provoke) continue;
    EXPECT_EQ(o.sub, 1);
    EXPECT_EQ(std::get<people::ProvokeOrder>(o.values).player, kStopped);
    fleeing.push_back(o.realm_index);
  }
  EXPECT_EQ(fleeing, (std::vector<std::uint32_t>{2, 4}));
  // Only the last fight order is checked, and it must be that of the guard who made the stop.
  ASSERT_FALSE(bench.forders.list.empty());
  const fighters::FightOrder& last = bench.forders.list.back();
  EXPECT_EQ(last.kind, fighters::FightOrderKind::FightPlayer);
  EXPECT_EQ(last.person, kGuard);
  EXPECT_EQ(last.style, 1);
  EXPECT_EQ(kinds_of(bench), std::vector<std::uint8_t>{12});
  // The notice tells the increase, 20 − 10, not the new fine.
  EXPECT_EQ(bench.notices()[0].amount, 10u);
}

// Waiting and 255 ask for nothing, 6, 100 and 254 name no answer, and yielding needs a hunt, which
// a stopped player does not have here.
TEST(LawAnswer, WaitingYieldingAndCodesBeyondTheAnswersDoNothingToAStop) {
  for (const std::uint8_t act :
       {std::uint8_t{4}, std::uint8_t{5}, std::uint8_t{6}, std::uint8_t{100}, std::uint8_t{254}, std::uint8_t{255}}) {
    LawBench bench;
    stopped(bench, 10.0, 50);
    // A copy, not a reference, since the record itself may be changed by the answer it is compared
    // after.
    const LawRecord before = bench.law.records.at(kStopped);
    answer(bench, act);
    EXPECT_EQ(bench.law.records.at(kStopped), before) << int{act};
    EXPECT_EQ(bench.player(kStopped).gear.gold, 50u) << int{act};
    EXPECT_TRUE(bench.notices().empty()) << int{act};
    EXPECT_TRUE(bench.porders.list.empty()) << int{act};
  }
}

// An armed hunt of the player begun at `started`, with a fighter of the watch engaged `distance` away.
void armed_hunt(LawBench& bench, std::int64_t started, double distance, bool armed = true) {
  testing::PlayerParts& p = bench.add_player(kStopped, 0.0, 0.0);
  p.combat.sheathed = true;
  testing::FighterParts& f = bench.add_fighter(40, 1, distance, 0.0);
  // Target and mode are set for an engaged fighter, so the distance is the only part of being
  // engaged that the cases vary.
  f.fight.target = kStopped;
  f.fight.mode = 1;
  Hunt hunt;
  hunt.armed = armed ? 1 : 0;
  hunt.started = started;
  hunt.hunters = {1};
  bench.law.records[kStopped].hunt = hunt;
}

// There are two ways to yield. Standing needs the weapon put away, an engaged fighter nearer than
// 7 m and a hunt at least 46 ticks old; the yield act works on the younger hunt and with the
// weapon out as well.
TEST(LawAnswer, AnArmedHuntYieldsToTheWeaponPutAwayNearAnEngagedFighterOnlyOnceFortySixTicksOld) {
  struct Case {
    std::string name;
    std::int64_t age;
    double distance;
    std::uint8_t act;
    bool sheathed;
    bool yields;
  };
  for (const Case& c : {
           Case{"engaged at 6.9 m, no key pressed", 46, 6.9, 255, true, true},
           Case{"engaged at 6.9 m, another key", 46, 6.9, 0, true, true},
           Case{"7.0 m is not engaged", 46, 7.0, 255, true, false},
           Case{"45 ticks is too young for yielding by standing", 45, 6.9, 255, true, false},
           Case{"45 ticks still takes the yield act", 45, 6.9, 5, true, true},
           Case{"the weapon out takes the yield act only", 100, 1.0, 255, false, false},
           Case{"the weapon out and the yield act", 100, 1.0, 5, false, true},
       }) {
    LawBench bench;
    armed_hunt(bench, kNow - c.age, c.distance);
    // Overrides the sheathed weapon that `armed_hunt` gives the player, so it must come after that
    // call.
    bench.player(kStopped).combat.sheathed = c.sheathed;
    answer(bench, c.act);
    EXPECT_EQ(bench.law.records.at(kStopped).hunt->yielded, c.yields ? 1 : 0) << c.name;
  }
}

// The other conditions hold here, with the weapon away, the fighter 1 m off and the hunt 100 ticks
// old, so only `armed` keeps the act from working.
TEST(LawAnswer, AnUnarmedHuntCannotBeYieldedHere) {
  LawBench bench;
  armed_hunt(bench, kNow - 100, 1.0, false);
  answer(bench, static_cast<std::uint8_t>(WatchAct::Yield));
  EXPECT_EQ(bench.law.records.at(kStopped).hunt->yielded, 0);
  EXPECT_TRUE(bench.notices().empty());
}

}  // namespace answer_cases
}  // namespace ov_sim::systems::law
