/*
 * Runs single custody ticks on a small test town and checks the stage, the player's place, the
 * notices, the orders and the doors after them. The tests arrest one player through take_to_cell,
 * then adjust the custody record, the bodies or the inputs so that the next tick falls just on one
 * side of a limit. Several of them loop over both sides of the limit with a fresh bench per case,
 * so no state carries over. Tick numbers are offsets from the arrest, at 30 ticks to the second.
 */
#include "ov_sim/systems/law/custody.hpp"

#include "ov_sim/systems/law/answer.hpp"
#include "ov_sim/systems/law/cell.hpp"
#include "ov_sim/systems/law/pass.hpp"
#include "ov_sim/testing/law_town.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_sim::systems::law {
namespace custody_cases {

using testing::LawBench;

constexpr std::uint32_t kPrisoner = 7;
constexpr std::uint32_t kEscort = 0;  // a watchman of Ashford
constexpr std::int64_t kArrest = 1000;
// The watch house's cell spans x 50..55, z −4..4; the spot inside is by its pallet, its door front in the hall.
constexpr double kCellFarX = 55.0;

// A player arrested at `kArrest` for a fine of `fine` in Ashford, led by the watchman (stage 0) or put in at
// once (stage 1).
Custody& arrest(LawBench& bench, double fine, bool at_once, double x = 47.5, double z = -5.0) {
  // The player is added before the arrest, which needs him in the bench, and the watchman stands 1
  // m beside him, so an escort starts with the two together. The default spot is 1 m outside the
  // hall's front door, not yet in the cell.
  bench.add_player(kPrisoner, x, z);
  bench.place_person(kEscort, x + 1.0, z);
  bench.with_step(
      kArrest, [fine, at_once](LawStep& step) { take_to_cell(step, kPrisoner, 0, fine, !at_once, kEscort, at_once); });
  // What the arrest itself sent is removed here, so the tests see just the orders and notices of
  // the ticks that follow.
  bench.drain();
  bench.porders.list.clear();
  // The reference points into the player's record and is good only while the custody lasts. Tests
  // look the record up again after a tick, since that tick may have ended it.
  return *bench.law.records.at(kPrisoner).custody;
}

// The input is looked up in the bench's list at the moment of the tick, so an empty list exercises
// the path without input.
void custody_tick(LawBench& bench, std::int64_t tick) {
  bench.with_step(tick, [](LawStep& step) { custody_step(step, kPrisoner, input_of(step.params.inputs, kPrisoner)); });
}

// The order of sending is kept, so comparing the whole vector also catches an extra or repeated
// notice.
std::vector<std::uint8_t> kinds_of(const LawBench& bench) {
  std::vector<std::uint8_t> kinds;
  for (const events::LawNotice& n : bench.notices()) kinds.push_back(n.kind);
  return kinds;
}

TEST(LawCustody, TheRoomTestIsStrictOnTheWayInAndLenientInTheCell) {
  struct Case {
    std::string name;
    std::uint8_t stage;
    double x;
    bool locked_in;
    bool moved_back;
  };
  // The far wall is at x = 55, so the four cases stand at 54.9, 54.8, 55.1 and 55.3. The gap
  // between the two limits keeps a player who stands at the wall from being taken in and put back
  // on alternate ticks.
  for (const Case& c : {Case{"0.1 m inside the wall is not yet in", 0, kCellFarX - 0.1, false, false},
                        Case{"0.2 m inside the wall is in", 0, kCellFarX - 0.2, true, false},
                        Case{"0.1 m outside still counts as in the cell", 1, kCellFarX + 0.1, true, false},
                        Case{"0.3 m outside is put back", 1, kCellFarX + 0.3, true, true}}) {
    LawBench bench;
    arrest(bench, 10.0, c.stage == 1);
    testing::PlayerParts& p = bench.player(kPrisoner);
    p.body.x = c.x;
    p.body.y = 0.0;
    p.body.z = 0.0;
    custody_tick(bench, kArrest + 1);
    const Custody& after = *bench.law.records.at(kPrisoner).custody;
    EXPECT_EQ(after.stage, c.locked_in ? 1 : 0) << c.name;
    EXPECT_EQ(p.body.x != c.x, c.moved_back) << c.name;
  }
}

TEST(LawCustody, AnEscortedPlayerRunsOffOnTheNinetyFirstTickApart) {
  struct Case {
    std::string name;
    std::uint64_t apart;
    double guard_x;
    bool ran;
    std::uint64_t apart_after;
  };
  for (const Case& c : {Case{"90 ticks apart keeps the escort", 89, 200.0, false, 90},
                        Case{"the 91st tick apart is a run-off", 90, 200.0, true, 0},
                        Case{"a tick near the guard resets the count", 90, 10.0, false, 0}}) {
    LawBench bench;
    Custody& custody = arrest(bench, 20.0, false, 0.0, 0.0);
    // Presetting the counter replaces 90 real ticks: from 89 one more tick gives 90 and keeps the
    // escort, from 90 it gives the 91st and ends it.
    custody.apart = c.apart;
    // The old value lies above the expected 30, which is the fine of 20 plus 10. Adding would give
    // 129 and taking the larger would give 99, so 30 can come only from setting it.
    bench.law.records.at(kPrisoner).wanted[0] = 99.0;
    bench.place_person(kEscort, c.guard_x, 0.0);
    custody_tick(bench, kArrest + 5);
    const LawRecord& record = bench.law.records.at(kPrisoner);
    EXPECT_EQ(!record.custody, c.ran) << c.name;
    if (!c.ran) {
      EXPECT_EQ(record.custody->apart, c.apart_after) << c.name;
      continue;
    }
    EXPECT_DOUBLE_EQ(record.wanted.at(0), 30.0) << c.name << ": set, not added, even below the old value";
    EXPECT_EQ(record.free_after, 0) << c.name;
    EXPECT_FALSE(bench.doors.ids.contains(2u)) << c.name << ": the cell door is shut";
    ASSERT_TRUE(record.hunt) << c.name;
    EXPECT_TRUE(record.hunt->hunters.contains(kEscort)) << c.name;
    EXPECT_EQ(kinds_of(bench), std::vector<std::uint8_t>{11}) << c.name;
    EXPECT_EQ(bench.notices()[0].amount, 10u) << c.name;
    ASSERT_FALSE(bench.lines().empty()) << c.name;
    EXPECT_EQ(bench.lines()[0].speaker, kEscort) << c.name;
    EXPECT_EQ(bench.lines()[0].kind, 4) << c.name;
  }
}

TEST(LawCustody, AnEscortTakingMoreThanTwoMinutesEndsWithThePlayerPutIn) {
  // Two minutes are 3600 ticks, and the limit itself still belongs to the escort. The player stays
  // outside the cell with the watchman beside him, so neither the room test nor the run-off count
  // ends stage 0 first.
  for (const std::int64_t after : {3600, 3601}) {
    LawBench bench;
    arrest(bench, 10.0, false);
    custody_tick(bench, kArrest + after);
    const Custody& custody = *bench.law.records.at(kPrisoner).custody;
    EXPECT_EQ(custody.stage, after > 3600 ? 1 : 0) << after;
    if (after > 3600) {
      EXPECT_DOUBLE_EQ(bench.player(kPrisoner).body.x, custody.inside[0]) << after;
    }
  }
}

TEST(LawCustody, WaitingServesAnHourASecondAndMovesTheClockOnlyForALonePlayer) {
  // The second player changes the clock's behaviour but not the sentence: the prisoner is served
  // the same 1/30 hour in both cases.
  for (const std::size_t players : {std::size_t{1}, std::size_t{2}}) {
    LawBench bench;
    Custody& custody = arrest(bench, 10.0, true);
    EXPECT_EQ(custody.stage, 1);
    if (players == 2) bench.add_player(9, -100.0, -100.0);
    // Close enough to midnight for one tick to cross it: 1/30 hour is 1/720 of a day, and 0.9995 +
    // 0.00139 = 1.00089 has to come out as 0.00089.
    bench.clock.day_phase = 0.9995;
    bench.inputs.list = {resources::PlayerInput{.player = kPrisoner, .quick = 4}};
    custody_tick(bench, kArrest + 1);
    const Custody& after = *bench.law.records.at(kPrisoner).custody;
    EXPECT_EQ(after.waiting, 1) << players;
    EXPECT_DOUBLE_EQ(after.served, 1.0 / 30.0) << players;
    if (players == 1) {
      EXPECT_NEAR(bench.clock.day_phase, 0.9995 + 1.0 / 720.0 - 1.0, 1e-12) << "wrapped into [0, 1)";
    } else {
      EXPECT_EQ(bench.clock.day_phase, 0.9995);
    }
    // A move of the stick ends the wait; without input nothing changes.
    bench.inputs.list = {};
    custody_tick(bench, kArrest + 2);
    EXPECT_EQ(bench.law.records.at(kPrisoner).custody->waiting, 1) << players;
    bench.inputs.list = {resources::PlayerInput{.player = kPrisoner, .move_x = 0.5}};
    custody_tick(bench, kArrest + 3);
    EXPECT_EQ(bench.law.records.at(kPrisoner).custody->waiting, 0) << players;
    // The wait is started again because the stick has just ended it, and the cancel needs a
    // running wait to end.
    bench.inputs.list = {resources::PlayerInput{.player = kPrisoner, .quick = 4}};
    custody_tick(bench, kArrest + 4);
    bench.inputs.list = {resources::PlayerInput{.player = kPrisoner, .cancel = true}};
    custody_tick(bench, kArrest + 5);
    EXPECT_EQ(bench.law.records.at(kPrisoner).custody->waiting, 0) << players << ": cancelled";
  }
}

TEST(LawCustody, WalkingOutOfAnOpenCellAfterThreeOfSixHoursOwesHalfTheFineAndForty) {
  LawBench bench;
  Custody& custody = arrest(bench, 40.0, true);
  custody.hours = 6.0;
  // An ordinary tick serves 1/900 hour, against 1/30 while waiting.
  custody.served = 3.0 - 1.0 / 900.0;  // three hours once this tick is served
  // The set holds the keys of open doors. With the key in it, standing outside counts as an
  // escape; with the door shut the player would be put back.
  bench.doors.ids.insert(*custody.door_key);
  bench.place_person(kEscort, 300.0, 300.0);
  bench.player(kPrisoner).body.x = 47.0;  // in the hall
  custody_tick(bench, kArrest + 50);
  const LawRecord& record = bench.law.records.at(kPrisoner);
  EXPECT_FALSE(record.custody);
  EXPECT_EQ(record.free_after, kArrest + 50 + 120);
  // Half the sentence is left, so half the fine is owed: 40 × 3 / 6 = 20. The other 40 equals the
  // base fine for breaking out of the cell in the cost table.
  EXPECT_NEAR(record.wanted.at(0), 20.0 + 40.0, 1e-9) << "nobody saw it";
  ASSERT_EQ(kinds_of(bench), std::vector<std::uint8_t>{9});
  EXPECT_EQ(bench.notices()[0].amount, 60u);
  EXPECT_EQ(bench.notices()[0].crime, 11);
}

TEST(LawCustody, AServedSentenceCallsTheNearestGaolerWhoMustComeNearerThanTwoMetres) {
  LawBench bench;
  Custody& custody = arrest(bench, 10.0, true);
  custody.served = custody.hours;
  bench.place_person(0, 60.0, 30.0);
  bench.place_person(1, 60.0, 10.0);  // the nearer watchman
  // The tick that finds the sentence served does not yet free the player: it moves him to stage 2
  // and sends the chosen gaoler a Lead order.
  custody_tick(bench, kArrest + 10);
  {
    const Custody& after = *bench.law.records.at(kPrisoner).custody;
    EXPECT_EQ(after.stage, 2);
    EXPECT_EQ(after.guard, 1u);
    EXPECT_EQ(after.led, 1u);
    ASSERT_EQ(bench.porders.list.size(), 1u);
    EXPECT_EQ(bench.porders.list[0].kind(), people::OrderKind::Lead);
  }
  // A copy, because the release drops the custody while its door front and door key are still
  // needed below.
  const Custody held = *bench.law.records.at(kPrisoner).custody;
  bench.place_person(1, held.door_front[0], held.door_front[2] - 2.0);
  custody_tick(bench, kArrest + 11);
  ASSERT_TRUE(bench.law.records.at(kPrisoner).custody) << "2.0 m is not yet there";
  bench.place_person(1, held.door_front[0], held.door_front[2] - 1.99);
  custody_tick(bench, kArrest + 12);
  EXPECT_FALSE(bench.law.records.at(kPrisoner).custody);
  EXPECT_EQ(kinds_of(bench), std::vector<std::uint8_t>{7});
  EXPECT_TRUE(bench.doors.ids.contains(*held.door_key)) << "the gaoler opened the door";
}

TEST(LawCustody, AGaolerWhoDoesNotComeIsWaitedForTwentySeconds) {
  for (const std::int64_t waited : {599, 600}) {
    LawBench bench;
    Custody& custody = arrest(bench, 10.0, true);
    custody.stage = 2;
    custody.led = 1;
    custody.guard = 1;
    // The wait is counted from here, so `waited` is its exact length: 599 ticks still hold the
    // player, 600 let him out.
    custody.since = kArrest;
    // Far from the door, so that the release at 600 ticks cannot come from his arrival.
    bench.place_person(1, 100.0, 100.0);
    custody_tick(bench, kArrest + waited);
    EXPECT_EQ(bench.law.records.at(kPrisoner).custody.has_value(), waited < 600) << waited;
  }
}

TEST(LawCustody, WithoutAGaolerOfThePlaceTheSentenceEndsAtOnce) {
  LawBench bench;
  Custody& custody = arrest(bench, 10.0, true);
  custody.served = custody.hours;
  // Moving these three to another place leaves no gaoler in place 0. The custody then ends in the
  // very tick that finds the sentence served, with the same notice as a normal release.
  for (std::uint32_t person : {0u, 1u, 6u}) bench.people.persons[person].place = 5;
  custody_tick(bench, kArrest + 10);
  EXPECT_FALSE(bench.law.records.at(kPrisoner).custody);
  EXPECT_EQ(kinds_of(bench), std::vector<std::uint8_t>{7});
}

TEST(LawCustody, ARoomWithoutADoorKeepsThePlayerInAndLetsHimOutOfTheEntrance) {
  // The realm is copied before it is edited, so the one law_town returns stays as it is for the
  // other tests.
  auto realm = std::make_shared<ov_realm::Realm>(*testing::law_town());
  realm->strings.push_back("church");
  // A building's kind is an index into the strings, so the word is appended first and its index
  // taken afterwards.
  realm->buildings[0].kind = static_cast<std::uint32_t>(realm->strings.size() - 1);
  LawBench bench(realm);
  Custody& custody = arrest(bench, 10.0, false);
  ASSERT_EQ(custody.kind, 0u);
  ASSERT_FALSE(custody.door_key);
  const std::array<double, 3> inside = custody.inside;
  testing::PlayerParts& p = bench.player(kPrisoner);
  p.body.x = 70.0;
  custody_tick(bench, kArrest + 1);
  EXPECT_DOUBLE_EQ(p.body.x, inside[0]) << "put back";
  // Far more than the sentence, so this tick ends it. The watchmen of the place are still there,
  // yet without a door no gaoler is called first.
  bench.law.records.at(kPrisoner).custody->served = 100.0;
  custody_tick(bench, kArrest + 2);
  EXPECT_FALSE(bench.law.records.at(kPrisoner).custody);
  // The front door of the hall faces −z at (47.5, −4): the player stands 1.6 m out of it.
  EXPECT_NEAR(p.body.x, 47.5, 1e-9);
  EXPECT_NEAR(p.body.z, -5.6, 1e-9);
}

}  // namespace custody_cases
}  // namespace ov_sim::systems::law
