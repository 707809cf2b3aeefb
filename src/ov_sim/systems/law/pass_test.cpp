/*
 * Runs ticks on a `LawBench` and checks what the per-player pass leaves behind in records, purses
 * and notices. Most cases write a `LawRecord` by hand, some add the players' choices through
 * `bench.inputs`, and then they call `bench.tick` and compare, so the order of the steps in
 * `pass_player` shows in their joint result. Tick numbers matter here, because the staggered
 * checks depend on the tick plus the player id. The last case calls `input_of` directly.
 */
#include "ov_sim/systems/law/pass.hpp"

#include "ov_sim/systems/law/cell.hpp"
#include "ov_sim/testing/law_town.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ov_sim::systems::law {
namespace pass_cases {

using testing::LawBench;

constexpr std::uint32_t kPlayer = 7;
constexpr std::uint32_t kWatchman = 0;
// With player 7 the sum is 108, a multiple of 3 but not of 15 or 10: the gate warden check falls
// due on this tick, the trespass check and the look round do not.
constexpr std::int64_t kTick = 101;
constexpr double kNoon = 0.23;
constexpr double kMidnight = 0.73;

// A player owing 10 gold in Ashford, stopped by the watchman who stands 12 m off (a following guard that far
// has lost him) and summoned by the other watchman standing by him (who would stop him at once).
void stopped_and_summoned(LawBench& bench, std::uint32_t player) {
  testing::PlayerParts& p = bench.add_player(player, 0.0, 0.0);
  p.gear.gold = 100;
  bench.place_person(kWatchman, 12.0, 0.0);
  bench.place_person(1, 1.0, 0.0);
  LawRecord& record = bench.law.records[player];
  record.wanted[0] = 10.0;
  record.follower = Follower{.active = 1, .until = kTick + 500, .guard = kWatchman, .place = 0};
  record.summons = Summons{.until = kTick + 500, .next_move = kTick + 500, .guard = 1, .place = 0, .state = 0};
}

TEST(LawPass, APlayerInCustodyOrDownGetsNoAnswerSummonsFollowerOrHunt) {
  struct Case {
    std::string name;
    bool custody;
    bool down;
  };
  for (const Case& c : {Case{"in custody", true, false}, Case{"down", false, true}}) {
    LawBench bench;
    stopped_and_summoned(bench, kPlayer);
    if (c.custody) {
      bench.with_step(kTick - 1, [](LawStep& step) { take_to_cell(step, kPlayer, 0, 10.0, false, 0, true); });
      bench.drain();
    }
    if (c.down) bench.player(kPlayer).combat.state = fighting::kCombatDown;
    // Taken after the custody or the down state is set up, so that whatever `take_to_cell` changes
    // in the record is not counted against the tick.
    const LawRecord before = bench.law.records.at(kPlayer);
    // A choice is sent along to show that it goes unanswered: in both states `pass_player` returns
    // before it reaches `answer_watch`.
    bench.inputs.list = {resources::PlayerInput{.player = kPlayer, .quick = 3}};
    bench.tick(kTick);
    const LawRecord& after = bench.law.records.at(kPlayer);
    EXPECT_EQ(after.follower, before.follower) << c.name;
    EXPECT_EQ(after.summons, before.summons) << c.name;
    // The following guard stands 12 m off, so a follower step that ran here would have lost the
    // player and begun a hunt.
    EXPECT_FALSE(after.hunt) << c.name;
    EXPECT_EQ(after.wanted, before.wanted) << c.name;
  }
}

TEST(LawPass, AFreePlayerIsAnsweredThenSummonedThenFollowed) {
  LawBench bench;
  stopped_and_summoned(bench, kPlayer);
  bench.tick(kTick);
  const LawRecord& record = bench.law.records.at(kPlayer);
  // The summoned watchman stopped him (a new follower), who then stood by him: no run.
  EXPECT_FALSE(record.summons);
  EXPECT_EQ(record.follower.active, 1u);
  // Guard 1 took over from guard 0 before the follower step looked. In the opposite order guard 0,
  // 12 m away, would have lost the player and a hunt would have begun.
  EXPECT_EQ(record.follower.guard, 1u);
  EXPECT_FALSE(record.hunt);
}

// The answer is the HUD's choice the record carries; the item command of the same record (using the first
// pack slot shares the pay act's number) is not an answer.
TEST(LawPass, OnlyTheRecordsChoicePaysTheFine) {
  struct Case {
    const char* what;
    bool input;
    std::optional<std::uint8_t> quick;
    std::uint8_t command;
    bool paid;
  };
  for (const Case& c : {Case{"no input", false, std::nullopt, resources::kNoCommand, false},
                        Case{"the pay choice", true, 0, resources::kNoCommand, true},
                        Case{"a pack slot used", true, std::nullopt, 0, false},
                        Case{"the pay choice beside an item used", true, 0, 1, true}}) {
    LawBench bench;
    testing::PlayerParts& p = bench.add_player(kPlayer, 0.0, 0.0);
    p.gear.gold = 30;
    bench.place_person(kWatchman, 2.0, 0.0);
    LawRecord& record = bench.law.records[kPlayer];
    record.wanted[0] = 10.0;
    record.follower = Follower{.active = 1, .until = kTick + 500, .guard = kWatchman, .place = 0};
    if (c.input) {
      resources::PlayerInput input;
      input.player = kPlayer;
      input.quick = c.quick;
      input.command = c.command;
      bench.inputs.list = {input};
    }
    bench.tick(kTick);
    // Paying the 10 gold owed out of 30 leaves 20 and ends the following; otherwise the purse
    // stays at 30 and the follower stays active.
    EXPECT_EQ(p.gear.gold, c.paid ? 20u : 30u) << c.what;
    EXPECT_EQ(bench.law.records.at(kPlayer).follower.active, c.paid ? 0u : 1u) << c.what;
  }
}

TEST(LawPass, PlayersAreHandledInRosterOrder) {
  LawBench bench;
  // Added with the higher id first, so that the order of adding cannot be mistaken for the roster
  // order, which runs by ascending id.
  for (const std::uint32_t player : {18u, 3u}) {
    testing::PlayerParts& p = bench.add_player(player, 0.0, 0.0);
    p.gear.gold = 50;
    LawRecord& record = bench.law.records[player];
    record.wanted[0] = 10.0;
    record.follower = Follower{.active = 1, .until = kTick + 500, .guard = kWatchman, .place = 0};
  }
  bench.place_person(kWatchman, 2.0, 0.0);
  // The input list has to ascend by player id, because `input_of` searches it by halves.
  bench.inputs.list = {resources::PlayerInput{.player = 3, .quick = 0},
                       resources::PlayerInput{.player = 18, .quick = 0}};
  bench.tick(kTick);
  std::vector<std::uint32_t> payers;
  for (const events::LawNotice& n : bench.notices()) {
    if (n.kind == 5) payers.push_back(n.player);
  }
  // Comparing the whole list also fails when a player's payment is announced twice or not at all.
  EXPECT_EQ(payers, (std::vector<std::uint32_t>{3, 18}));
}

TEST(LawPass, DaylightEmptiesTheTrespassedAreasAndTheDarkKeepsThem) {
  struct Case {
    double phase;
    bool kept;
  };
  for (const Case& c : {Case{kNoon, false}, Case{kMidnight, true}}) {
    LawBench bench;
    bench.add_player(kPlayer, 300.0, 300.0);
    // Put in by hand, so the case rests on the clearing in `pass_player` and needs no area to
    // trespass in.
    bench.law.records[kPlayer].trespassed = {4097};
    bench.clock.day_phase = c.phase;
    bench.tick(kTick);
    // The two ticks give the sums 108 and 109, neither a multiple of 15, so the trespass check
    // cannot add to the set in the dark case.
    bench.tick(kTick + 1);
    EXPECT_EQ(bench.law.records.at(kPlayer).trespassed.contains(4097), c.kept) << c.phase;
  }
}

TEST(LawPass, IdsFifteenApartShareTheNightTrespassPhaseAndNeighboursDoNot) {
  // A copy, since the shared town is const and the yard must be added before the bench takes the
  // realm.
  ov_realm::Realm realm = *testing::law_town();
  realm.strings.emplace_back("yard");
  const auto yard = static_cast<std::uint32_t>(realm.strings.size() - 1);
  // The outline spans x from -40 to -20 and z from -10 to 10, so all three players at (-30, 5)
  // stand inside it.
  realm.places[0].areas = {{.kind = yard, .outline = {{-40.0, -10.0}, {-20.0, -10.0}, {-20.0, 10.0}, {-40.0, 10.0}}}};
  LawBench bench(std::make_shared<const ov_realm::Realm>(std::move(realm)));
  for (const std::uint32_t player : {3u, 4u, 18u}) bench.add_player(player, -30.0, 5.0);
  bench.clock.day_phase = kMidnight;
  constexpr std::int64_t kPhaseOfThree = 12;  // 12 + 3 and 12 + 18 are multiples of 15
  bench.tick(kPhaseOfThree);
  for (const std::uint32_t player : {3u, 18u}) {
    EXPECT_EQ(bench.law.records.at(player).trespassed, std::set<std::uint64_t>{0}) << player;
  }
  EXPECT_TRUE(bench.law.records.at(4).trespassed.empty());
  // Player 4 now has the sum 17. Its phase came at tick 11 (11 + 4 = 15), before the first tick
  // run here.
  bench.tick(kPhaseOfThree + 1);
  EXPECT_TRUE(bench.law.records.at(4).trespassed.empty()) << "an id one greater falls a tick earlier, not later";
  // 26 + 4 = 30, the next multiple of 15 for player 4.
  bench.tick(kPhaseOfThree + 14);
  EXPECT_EQ(bench.law.records.at(4).trespassed, std::set<std::uint64_t>{0}) << "on its own phase";
}

TEST(LawPass, ThePassMakesTheRecordOfANewPlayerAndSkipsIdsWithoutABody) {
  LawBench bench;
  bench.add_player(kPlayer, 300.0, 300.0);
  // Without the mapping the player is left out of the pass, which returns on a missing roster
  // entry before `law_record` could create a record.
  bench.ids.map.erase(kPlayer);
  bench.add_player(9, 300.0, 300.0);
  bench.tick(kTick);
  EXPECT_FALSE(bench.law.records.contains(kPlayer));
  EXPECT_TRUE(bench.law.records.contains(9));
}

TEST(LawPass, InputRecordsAreFoundByPlayerId) {
  resources::Inputs inputs;
  // Filled in ascending order, as the search needs; `command` repeats the id to prove which record
  // was found.
  for (const std::uint32_t id : {2u, 5u, 9u})
    inputs.list.push_back({.player = id, .command = static_cast<std::uint8_t>(id)});
  for (const std::uint32_t id : {2u, 5u, 9u}) {
    const resources::PlayerInput* found = input_of(inputs, id);
    ASSERT_NE(found, nullptr) << id;
    EXPECT_EQ(found->command, id);
  }
  // One id before the first record, one in a gap and one past the last. The search for 3 stops at
  // record 5, which only the final id comparison turns down.
  for (const std::uint32_t id : {0u, 3u, 10u}) EXPECT_EQ(input_of(inputs, id), nullptr) << id;
}

}  // namespace pass_cases
}  // namespace ov_sim::systems::law
