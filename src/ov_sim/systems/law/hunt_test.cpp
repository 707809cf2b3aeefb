/*
 * Runs single ticks of hunt_step on a LawBench and compares the hunt's record, the orders, the
 * spoken lines and the notices that come of it. Each case adds the hunted player, lets hunt_for
 * write a hunt with quiet defaults, changes the fields it is about, and then calls hunt_tick,
 * which uses kLook unless the case names another tick. Several cases try values on both sides of a
 * limit, so a limit that moves by one tick fails them.
 */
#include "ov_sim/systems/law/hunt.hpp"

#include "ov_sim/testing/law_town.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_sim::systems::law {
namespace hunt_cases {

using testing::LawBench;

constexpr std::uint32_t kHunted = 5;
constexpr std::int64_t kNow = 2001;
// A tick on which the hunters of the hunted player look.
constexpr std::int64_t kLook = 2000;
// (2000 + 5) mod 5 is 0 and (2001 + 5) mod 5 is 1: whether hunters look depends on the player's
// number as well as the tick, so a changed kHunted may need other ticks.
static_assert((kLook + kHunted) % 5 == 0 && (kNow + kHunted) % 5 != 0);

// By default the hunt is 1000 ticks old, the last sighting 10 ticks back and the next call-out
// 1000 ticks ahead, so neither loss nor a call-out falls due. The reference is to the hunt stored
// in the record, so a case can still change it before the tick; it must not be used once the step
// has ended the hunt.
Hunt& hunt_for(LawBench& bench, std::initializer_list<std::uint32_t> hunters, std::uint8_t armed = 0) {
  Hunt hunt;
  hunt.hunters = hunters;
  hunt.started = kLook - 1000;
  hunt.last_seen = kLook - 10;
  hunt.next_call = kLook + 1000;
  hunt.place = 0;
  hunt.armed = armed;
  LawRecord& record = bench.law.records[kHunted];
  record.wanted[0] = 10.0;
  record.hunt = hunt;
  return *record.hunt;
}

void hunt_tick(LawBench& bench, std::int64_t tick = kLook) {
  bench.with_step(tick, [](LawStep& step) { hunt_step(step, kHunted); });
}

TEST(LawHunt, AHunterFeelsThePlayerThroughAWallNearerThanThreeMetresOnly) {
  struct Case {
    double distance;
    bool seen;
  };
  // At 2.9 m last_seen moves from 1990 to 2000; at exactly 3.0 m it stays 1990, so the limit
  // itself is out of reach.
  for (const Case& c : {Case{2.9, true}, Case{3.0, false}}) {
    LawBench bench;
    testing::PlayerParts& p = bench.add_player(kHunted, -32.0, 3.5);  // in the hall of the first house
    p.body.y = 0.0;
    bench.place_person(0, -32.0, 3.5 + c.distance);  // outdoors behind its wall
    hunt_for(bench, {0});
    hunt_tick(bench);
    EXPECT_EQ(bench.law.records.at(kHunted).hunt->last_seen, c.seen ? kLook : kLook - 10) << c.distance;
  }
}

TEST(LawHunt, OnlyOneTickOfFiveLooks) {
  LawBench bench;
  bench.add_player(kHunted, 0.0, 0.0);
  bench.place_person(0, 1.0, 0.0);
  hunt_for(bench, {0});
  // The hunter stands 1 m away, so nothing but the tick, (2001 + 5) mod 5 = 1, keeps last_seen at
  // 1990.
  hunt_tick(bench, kLook + 1);
  EXPECT_EQ(bench.law.records.at(kHunted).hunt->last_seen, kLook - 10);
  EXPECT_TRUE(bench.porders.list.empty());
}

TEST(LawHunt, WithoutHuntersTheHuntIsLostSixHundredSixtyOneTicksAfterTheLastSighting) {
  // 22 s at 30 ticks a second are 660 ticks and must be exceeded: last seen at 1340 the hunt goes
  // on, at 1339 it is lost.
  for (const std::int64_t unseen : {660, 661}) {
    LawBench bench;
    bench.add_player(kHunted, 0.0, 0.0);
    hunt_for(bench, {}).last_seen = kLook - unseen;
    hunt_tick(bench);
    const LawRecord& record = bench.law.records.at(kHunted);
    EXPECT_EQ(record.hunt.has_value(), unseen < 661) << unseen;
    if (unseen < 661) continue;
    EXPECT_EQ(record.free_after, kLook + 1350);
    ASSERT_EQ(bench.notices().size(), 1u);
    EXPECT_EQ(bench.notices()[0].kind, 21);
    EXPECT_TRUE(bench.lines().empty()) << "nobody to say it";
  }
}

TEST(LawHunt, ALostHuntIsToldByTheLowestNumberedHunterAndItsHuntersGoBack) {
  LawBench bench;
  bench.add_player(kHunted, 0.0, 0.0);
  bench.place_person(3, 0.0, 90.0);
  bench.place_person(4, 0.0, -90.0);
  // The higher number is listed first, so that speaker 3 shows a choice by number and not by place
  // in the list.
  hunt_for(bench, {4, 3}).last_seen = kLook - 700;
  // Behind the house of household 0 the hunters cannot see the player at 90 m anyway: beyond sight.
  hunt_tick(bench);
  EXPECT_FALSE(bench.law.records.at(kHunted).hunt);
  ASSERT_EQ(bench.lines().size(), 1u);
  EXPECT_EQ(bench.lines()[0].speaker, 3u);
  EXPECT_EQ(bench.lines()[0].kind, 3);
  std::vector<std::uint32_t> calmed;
  for (const people::PersonOrder& o : bench.porders.list) {
    if (o.kind() == people::OrderKind::CalmDown) calmed.push_back(o.realm_index);
  }
  EXPECT_EQ(calmed, (std::vector<std::uint32_t>{3, 4}));
}

TEST(LawHunt, AnUnarmedPlayerOnFootIsSeizedOnlyOnceTheHuntIsFortySixTicksOld) {
  struct Case {
    std::string name;
    std::int64_t age;
    bool mounted;
    bool seized;
  };
  // The hunt starts at 1955, then at 1954, either side of the limit. The rider's 500 ticks are far
  // past it, so only the horse spares him.
  for (const Case& c : {Case{"45 ticks", 45, false, false}, Case{"46 ticks", 46, false, true},
                        Case{"mounted, never", 500, true, false}}) {
    LawBench bench;
    testing::PlayerParts& p = bench.add_player(kHunted, 0.0, 0.0);
    if (c.mounted) p.rider = riding::Rider{.horse = 77};
    bench.place_person(0, 1.0, 0.0);
    hunt_for(bench, {0}).started = kLook - c.age;
    hunt_tick(bench);
    const LawRecord& record = bench.law.records.at(kHunted);
    EXPECT_EQ(!record.hunt, c.seized) << c.name;
    EXPECT_EQ(record.follower.active, c.seized ? 1u : 0u) << c.name << ": stopped by the hunter";
    bool fought = false;
    for (const fighters::FightOrder& o : bench.forders.list) fought |= o.kind == fighters::FightOrderKind::FightPlayer;
    EXPECT_FALSE(fought && c.mounted) << c.name << ": no take-hold from the ground at a rider";
    if (c.seized) {
      ASSERT_FALSE(bench.lines().empty()) << c.name;
      EXPECT_EQ(bench.lines()[0].kind, 4) << c.name;
    } else {
      ASSERT_FALSE(bench.porders.list.empty()) << c.name;
      EXPECT_EQ(bench.porders.list.back().kind(), people::OrderKind::Summon) << c.name << ": runs at him";
    }
  }
}

TEST(LawHunt, HuntersAtEqualDistancesAreRankedByNumberAndOnlyTheFirstRunsStraightAtThePlayer) {
  LawBench bench;
  testing::PlayerParts& p = bench.add_player(kHunted, 0.0, 0.0);
  // Speed along x makes the two aims differ: hunter 8 is sent to x = 0, hunter 9 to 3 × 10 / 7.5 =
  // 4.
  p.body.vx = 3.0;
  bench.place_person(9, 0.0, 10.0);
  bench.place_person(8, 0.0, -10.0);
  hunt_for(bench, {9, 8});
  // (hunter + tick) mod 15 decides nothing for hunters without a route: both replan.
  hunt_tick(bench);
  std::vector<std::pair<std::uint32_t, double>> targets;
  for (const people::PersonOrder& o : bench.porders.list) {
    if (o.kind() != people::OrderKind::Summon) continue;
    const auto& order = std::get<people::SummonOrder>(o.values);
    EXPECT_DOUBLE_EQ(order.speed, 7.5);
    targets.emplace_back(o.realm_index, order.x);
  }
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0], (std::pair<std::uint32_t, double>{8, 0.0}));
  EXPECT_EQ(targets[1].first, 9u);
  EXPECT_DOUBLE_EQ(targets[1].second, 3.0 * (10.0 / 7.5)) << "aims ahead by its time to reach him";
}

TEST(LawHunt, AnArmedPlayerIsStruckWithinNineMetresOfAFreshSighting) {
  LawBench bench;
  bench.add_player(kHunted, 0.0, 0.0);
  bench.place_person(0, 8.9, 0.0);
  hunt_for(bench, {0}, 1);
  hunt_tick(bench);
  ASSERT_EQ(bench.forders.list.size(), 1u);
  EXPECT_EQ(bench.forders.list[0].kind, fighters::FightOrderKind::FightPlayer);
  EXPECT_EQ(bench.forders.list[0].style, 1);
  EXPECT_TRUE(bench.law.records.at(kHunted).hunt) << "an armed hunt is never seized";
}

TEST(LawHunt, ACallOutComesEveryFourSecondsWithTheArmedCry) {
  LawBench bench;
  bench.add_player(kHunted, 0.0, 0.0);
  bench.place_person(0, 20.0, 0.0);
  Hunt& hunt = hunt_for(bench, {0}, 1);
  hunt.next_call = kLook;
  hunt_tick(bench);
  ASSERT_EQ(bench.lines().size(), 1u);
  EXPECT_EQ(bench.lines()[0].kind, 4);
  EXPECT_EQ(bench.law.records.at(kHunted).hunt->next_call, kLook + 120);
  // Tick 2115 is a look tick too, but the next call is due at 2120, so no line is added. The bench
  // keeps its lines between ticks, so these counts are totals.
  hunt_tick(bench, kLook + 115);
  EXPECT_EQ(bench.lines().size(), 1u);
  hunt_tick(bench, kLook + 120);
  EXPECT_EQ(bench.lines().size(), 2u);
}

TEST(LawHunt, AYieldedPlayerIsTakenToTheCellFortyNineTicksAfterYieldingFinedAtLeastOneGold) {
  for (const std::int64_t waited : {48, 49}) {
    LawBench bench;
    bench.add_player(kHunted, 47.5, -5.0);
    bench.add_fighter(40, 1, 48.0, -5.0).fight.target = kHunted;
    Hunt& hunt = hunt_for(bench, {1}, 1);
    hunt.yielded = 1;
    hunt.yielded_at = kNow - waited;
    hunt.taker = 1;
    // Has to follow hunt_for, which writes 10 gold of wanted; with nothing wanted, the fine of 1
    // is the least one.
    bench.law.records.at(kHunted).wanted.clear();
    // kNow is not a look tick, so the taking does not wait for one: yielded at 1952, he is taken
    // at 2001.
    hunt_tick(bench, kNow);
    const LawRecord& record = bench.law.records.at(kHunted);
    EXPECT_EQ(record.hunt.has_value(), waited < 49) << waited;
    EXPECT_EQ(record.custody.has_value(), waited >= 49) << waited;
    if (waited < 49) continue;
    EXPECT_DOUBLE_EQ(record.custody->fine, 1.0);
    EXPECT_EQ(record.custody->guard, 1u);
    ASSERT_FALSE(bench.forders.list.empty());
    EXPECT_EQ(bench.forders.list[0].kind, fighters::FightOrderKind::StopFighting);
    EXPECT_EQ(bench.forders.list[0].style, 2) << "the taker keeps the player";
  }
}

}  // namespace hunt_cases
}  // namespace ov_sim::systems::law
