/*
 * Sets up small scenes in a test town and checks how the law answers them in its records, reports,
 * notices and orders. A LawBench holds the state: a scene puts players, persons, events or notes
 * into it, then either runs a whole law tick with tick() or calls one function on a prepared step
 * with with_step(). A seen deed raises the player's wanted sum at once, while an unseen one
 * becomes a report that is settled later. Notices pile up on the bench, so scenes with several
 * ticks call drain() between them to see the newest ones alone. Tick numbers are chosen by hand,
 * and many cases sit one tick or a fraction of a metre on either side of a bound.
 */
#include "ov_sim/systems/law/law.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/testing/counting_new.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/systems/law/cell.hpp"
#include "ov_sim/systems/law/checks.hpp"
#include "ov_sim/systems/law/deeds.hpp"
#include "ov_sim/systems/law/errand.hpp"
#include "ov_sim/systems/law/goods.hpp"
#include "ov_sim/systems/law/guard_word.hpp"
#include "ov_sim/systems/law/labels.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/systems/law/robs.hpp"
#include "ov_sim/systems/law/word.hpp"
#include "ov_sim/systems/law/yielding.hpp"
#include "ov_sim/testing/law_town.hpp"

#include <gtest/gtest.h>

#include <iterator>

namespace ov_sim::systems::law {
namespace {

using testing::LawBench;

constexpr std::uint32_t kPlayer = 7;
constexpr std::uint32_t kHelper = 8;
constexpr std::uint8_t kKindTheft = static_cast<std::uint8_t>(CrimeKind::Theft);

// Keeps the order in which the notices were sent, so comparing the result with a list also catches
// a swapped, doubled or unexpected notice.
std::vector<std::uint8_t> notice_kinds(const LawBench& bench) {
  std::vector<std::uint8_t> kinds;
  for (const events::LawNotice& n : bench.notices()) kinds.push_back(n.kind);
  return kinds;
}

// The time of day is a fraction of a day and may run past 1, as 1.3 does. Dusk ends at 0.5 and
// dawn at 1.0. The bound for darkness lies somewhere between a daylight of 0.15625, which is dark,
// and 0.5, which is not.
TEST(LawClock, DaylightFadesAtDuskAndComesBackAtDawn) {
  struct Case {
    double t;
    double daylight;
    bool dark;
  };
  // The values fit a smooth step over the last 0.04 before 0.5 and before 1.0. At 0.97 a quarter
  // of the dawn has passed, which gives 3 × 0.25² − 2 × 0.25³ = 0.15625; at 0.98 half has passed,
  // which gives 0.5.
  for (const Case& c : {Case{0.3, 1.0, false}, Case{0.48, 0.5, false}, Case{0.5, 0.0, true}, Case{0.97, 0.15625, true},
                        Case{0.98, 0.5, false}, Case{1.3, 1.0, false}}) {
    EXPECT_NEAR(daylight(c.t), c.daylight, 1e-12) << c.t;
    EXPECT_EQ(is_dark(daylight(c.t)), c.dark) << c.t;
  }
  EXPECT_NEAR(daylight(0.999), 0.998, 0.001);
  EXPECT_EQ(hour_ticks_of(ov_rules::options::DayLength::Short), 900.0);
  EXPECT_EQ(hour_ticks_of(ov_rules::options::DayLength::Long), 3600.0);
  // Midnight is not at fraction 0 but at 0.73: the hour is the fraction plus 0.27, wrapped at one
  // day, times 24. Fraction 0 is therefore 0.27 × 24 = 6.48, early morning.
  EXPECT_DOUBLE_EQ(hour_of_day(0.73), 0.0);
  EXPECT_DOUBLE_EQ(hour_of_day(0.0), 6.48);
}

TEST(LawClock, ADayIsCountedWhenTheTimeOfDayTurnsOverOnly) {
  Law law;
  law.last_time_of_day = 0.99;
  note_time_of_day(law, 0.01);
  EXPECT_EQ(law.day_count, 1u);
  note_time_of_day(law, 0.02);
  note_time_of_day(law, 0.6);
  note_time_of_day(law, 0.2);  // back by 0.4
  EXPECT_EQ(law.day_count, 1u);
}

TEST(LawCooling, WantedCoolsAndIsForgottenBelowOneAndBadStandingAndRegardRecover) {
  LawBench bench;
  bench.law.records[kPlayer].wanted = {{0, 1.03}, {1, 1.05}};
  bench.law.records[kPlayer].standing = {{0, -0.3}, {1, -1.0}, {2, 3.0}};
  bench.people.standing[{0, kPlayer}] = -1.0;
  bench.tick(899);
  EXPECT_EQ(bench.law.records[kPlayer].wanted.size(), 2u) << "not a game hour yet";
  // Cooling is due once 900 ticks have passed since last_cooling, which starts at 0 here. The same
  // pass stores its own tick there, and the next wait is counted from it.
  bench.tick(900);
  const LawRecord& record = bench.law.records[kPlayer];
  EXPECT_EQ(record.wanted.size(), 1u);
  EXPECT_DOUBLE_EQ(record.wanted.at(1), 1.05 * 0.96);
  EXPECT_EQ(record.standing, (std::map<std::uint32_t, double>{{0, 0.0}, {1, -0.6}, {2, 3.0}}));
  EXPECT_DOUBLE_EQ(bench.people.standing.at({0, kPlayer}), -0.6);
  EXPECT_EQ(bench.law.last_cooling, 900);
}

// The first tick with a realm fills these lists. Door keys in place 0 are the building times 64
// plus the door's number, and a gate uses number 63, so the gate of building 1 has the key 127.
// Asking for the town of a place the realm lacks gives no town instead of reading past the list.
TEST(LawRealm, CachesTheTownsGatesAndWardensOfTheRealm) {
  LawBench bench;
  bench.tick(1);
  EXPECT_EQ(bench.law.town_of_place, (std::vector<std::optional<std::uint32_t>>{0}));
  ASSERT_EQ(bench.gates.list->size(), 1u);
  EXPECT_EQ(bench.gates.list->front().door, 1u * 64u + 63u);
  ASSERT_EQ(bench.law.gate_wardens->size(), 1u);
  EXPECT_EQ(bench.law.gate_wardens->front().guards, std::vector<std::uint32_t>{6});
  ASSERT_TRUE(bench.word.towns);
  EXPECT_EQ(bench.word.towns->town_at(10.0, 10.0), 0u);
  EXPECT_EQ(bench.word.towns->town_name(0), "Ashford");
  EXPECT_EQ(bench.word.towns->town_of_place(1), std::nullopt);
}

// With a realm this note would send a notice of kind 24. Without one it has to be thrown away all
// the same, or notes would pile up and all be acted on later.
TEST(LawRealm, WithoutARealmNotesAreDroppedAndNothingElseRuns) {
  LawBench bench(nullptr);
  bench.notes.list.push_back({.kind = 7, .a = 0, .b = 2, .c = kPlayer});
  bench.tick(30);
  EXPECT_TRUE(bench.notes.list.empty());
  EXPECT_TRUE(bench.events.log.empty());
  EXPECT_EQ(bench.law.realm, nullptr);
}

// A theft worth 17 in the open at (−60, 100), by a player with a helper beside him.
struct DeedCase {
  const char* name;
  // Person 10 stands at the same x as the deed, so the distance to the player is this value less
  // 100.
  std::optional<double> witness_at;  // z of person 10 at x −60; none: nobody near
  double helper_dx;
  bool dark;
  // The fine for a seen theft is its worth and 10 more, 17 + 10 = 27. A helper within 5 m, that
  // bound included, owes a quarter of it, 6.75, provided a witness sees the helper too.
  double wanted;
  double helper_wanted;
  std::size_t reports;
};

// Being seen decides everything here: a witness in reach brings the fine, the loss of standing and
// the notices in the same step, and without one the deed leaves nothing but a report. Darkness
// shortens the reach, so the same witness at 29.9 m counts by day and not at night.
TEST(LawDeeds, ASeenDeedIsFinedAtOnceAndAnUnseenOneIsFiledForLater) {
  const std::vector<DeedCase> cases = {
      {"seen, helper at 5 m", 110.0, 5.0, false, 27.0, 6.75, 0},
      {"seen, helper at 5.01 m", 110.0, 5.01, false, 27.0, 0.0, 0},
      {"unseen", std::nullopt, 5.0, false, 0.0, 0.0, 1},
      {"29.9 m by day", 129.9, 5.0, false, 27.0, 0.0, 0},  // the witness is 30.3 m from the helper
      {"29.9 m in the dark", 129.9, 5.0, true, 0.0, 0.0, 1},
  };
  for (const DeedCase& c : cases) {
    LawBench bench;
    bench.clock.day_phase = c.dark ? 0.7 : 0.2;
    bench.add_player(kPlayer, -60.0, 100.0);
    bench.add_player(kHelper, -60.0 + c.helper_dx, 100.0);
    if (c.witness_at) bench.place_person(10, -60.0, *c.witness_at);
    // Calls the deed directly instead of sending an event, so tick 60 is exactly the deed's tick
    // and the due tick below can be worked out from it.
    bench.with_step(60,
                    [](LawStep& step) { report_deed(step, kPlayer, CrimeKind::Theft, 0, 17.0, std::nullopt, false); });
    // Looks the sum up without the map's index operator, which would create an empty record for a
    // player who has none. A missing record and a missing place both read as 0.
    const auto owed = [&](std::uint32_t player) {
      const auto r = bench.law.records.find(player);
      return r == bench.law.records.end() || !r->second.wanted.contains(0) ? 0.0 : r->second.wanted.at(0);
    };
    EXPECT_DOUBLE_EQ(owed(kPlayer), c.wanted) << c.name;
    EXPECT_DOUBLE_EQ(owed(kHelper), c.helper_wanted) << c.name;
    ASSERT_EQ(bench.law.reports.size(), c.reports) << c.name;
    if (c.reports == 1) {
      // An unseen theft falls due 1800 ticks, two game hours, after the deed: 60 + 1800 = 1860.
      // The whole report is compared, so a field that is not named here must still hold its
      // default.
      EXPECT_EQ(bench.law.reports[0], (CrimeReport{.active = 1,
                                                   .due = 60 + 1800,
                                                   .x = -60.0,
                                                   .z = 100.0,
                                                   .value = 17.0,
                                                   .deed_tick = 60,
                                                   .player = kPlayer,
                                                   .place = 0,
                                                   .kind = CrimeKind::Theft}))
          << c.name;
      // An unseen deed must stay silent, because a notice would tell the player about a report
      // nobody has made yet.
      EXPECT_TRUE(bench.notices().empty()) << c.name;
      continue;
    }
    // A theft seen in the act costs 2 of the town's standing and 4 of the people's regard. That is
    // twice what the same kind of deed costs when it is settled from a report.
    EXPECT_DOUBLE_EQ(bench.law.records[kPlayer].standing.at(0), -2.0) << c.name;
    EXPECT_DOUBLE_EQ(bench.people.standing.at({0, kPlayer}), -4.0) << c.name;
    const std::vector<events::LawNotice> notices = bench.notices();
    ASSERT_GE(notices.size(), 1u) << c.name;
    EXPECT_EQ(notices[0].amount, 27u);
    EXPECT_EQ(notices[0].person, 10u);
    EXPECT_EQ(notices[0].crime, kKindTheft);
    if (c.helper_wanted > 0.0) {
      ASSERT_EQ(notices.size(), 2u) << c.name;
      EXPECT_EQ(notices[1].detail, "helper");
      // The notice shows whole gold, so 6.75 is told as 7, while the wanted sum keeps its
      // fraction.
      EXPECT_EQ(notices[1].amount, 7u);
      EXPECT_EQ(notices[1].player, kHelper);
    }
    const std::vector<events::PersonCall> lines = bench.lines();
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines[0].speaker, 10u);
    EXPECT_EQ(lines[0].kind, 4);
  }
}

// An unseen murder is filed asleep, with active 0 and no due tick, so time alone never settles it;
// a found body has to wake it. The second half commits a seen trespass with the last argument
// true, which still fines the player but leaves both standing and regard without an entry.
TEST(LawDeeds, AnUnseenMurderWaitsForItsBodyAndARegardDoneDeedLeavesStandingAlone) {
  LawBench bench;
  bench.add_player(kPlayer, -60.0, 100.0);
  bench.with_step(60,
                  [](LawStep& step) { report_deed(step, kPlayer, CrimeKind::Murder, 0, 0.0, std::nullopt, false); });
  ASSERT_EQ(bench.law.reports.size(), 1u);
  EXPECT_EQ(bench.law.reports[0].active, 0u);
  EXPECT_EQ(bench.law.reports[0].due, 0);

  bench.place_person(10, -60.0, 110.0);
  bench.with_step(
      61, [](LawStep& step) { report_deed(step, kPlayer, CrimeKind::Trespassing, 0, 0.5, std::nullopt, true); });
  EXPECT_TRUE(bench.law.records[kPlayer].standing.empty());
  EXPECT_FALSE(bench.people.standing.contains({0, kPlayer}));
  // A trespass adds 5 to its value, 0.5 + 5 = 5.5, and the notice rounds the half up to 6.
  EXPECT_EQ(bench.notices().back().amount, 6u) << "5.5 rounds away from zero";
}

// The distances are 5 m for person 9 and 10 m for both 11 and 12, so the index settles the tie.
// Person 12 is placed before 11 to show that the order of placing plays no part. The order matters
// because the first witness is the one named in the notice and the one who speaks.
TEST(LawDeeds, WitnessesComeNearestFirstThenByPersonIndex) {
  LawBench bench;
  bench.add_player(kPlayer, -60.0, 100.0);
  bench.place_person(12, -60.0, 110.0);
  bench.place_person(11, -50.0, 100.0);
  bench.place_person(9, -60.0, 95.0);
  bench.place_person(3, -60.0, 132.01);  // out of reach
  bench.with_step(60, [](LawStep& step) {
    EXPECT_EQ(witnesses_of(step, step.players.front()), (std::vector<std::uint32_t>{9, 11, 12}));
  });
}

// Runs single notes through a whole tick. A note is used up even when it has no effect, as with
// player 99, who has no entry on the bench. The player's id is not in the same field for every
// kind: it stands in b for kind 4 and in c for the others here.
TEST(LawNotes, EachKindSendsItsNoticesAndOrders) {
  struct Case {
    const char* name;
    LawNote note;
    std::vector<std::uint8_t> notices;
  };
  const std::vector<Case> cases = {
      {"a person knocked out", {.kind = 3, .flags = 0, .a = 12, .b = 0, .c = kPlayer}, {22}},
      {"a kinsman's vow", {.kind = 7, .a = 0, .b = 13, .c = kPlayer}, {24}},
      {"struck down by the watch", {.kind = 4, .a = 0, .b = kPlayer}, {20, 6}},
      {"a player without an entry", {.kind = 0, .a = 12, .b = 0, .c = 99}, {}},
  };
  for (const Case& c : cases) {
    LawBench bench;
    bench.add_player(kPlayer, -60.0, 100.0);
    bench.notes.list.push_back(c.note);
    bench.tick(31);
    EXPECT_TRUE(bench.notes.list.empty()) << c.name;
    EXPECT_EQ(notice_kinds(bench), c.notices) << c.name;
  }
}

// Being struck down skips the walk to the cell: the player is set down inside, the custody starts
// at stage 1 and the cell door is shut in the same tick. The purse is emptied into held_goods, not
// lost, so that a release can give it back. The fighters also get an order, since the player's
// fall has to be ended on their side too.
TEST(LawNotes, AGuardStrikingAPlayerDownLocksHimInTheWatchHouseCell) {
  LawBench bench;
  testing::PlayerParts& player = bench.add_player(kPlayer, -60.0, 100.0);
  player.gear.gold = 40;
  bench.notes.list.push_back({.kind = 4, .a = 0, .b = kPlayer});
  bench.tick(31);
  const LawRecord& record = bench.law.records.at(kPlayer);
  ASSERT_TRUE(record.custody);
  EXPECT_EQ(record.custody->stage, 1);
  EXPECT_EQ(record.custody->hours, 3.0) << "a fine of 1";
  // In place 0 this key means building 0, the watch house, and its door 2, since 0 × 64 + 2 = 2.
  EXPECT_EQ(record.custody->door_key, 2u);
  EXPECT_DOUBLE_EQ(player.body.x, 52.55);
  EXPECT_DOUBLE_EQ(player.body.z, 2.0);
  EXPECT_EQ(player.gear.gold, 0u);
  ASSERT_TRUE(record.held_goods);
  EXPECT_EQ(record.held_goods->coins, 40u);
  ASSERT_EQ(bench.forders.list.size(), 1u);
  EXPECT_EQ(bench.forders.list[0].kind, fighters::FightOrderKind::StruckDown);
  EXPECT_FALSE(bench.doors.ids.contains(2u));
}

// The note of the found body carries the tick of the killing, and it is matched to the report by
// that tick: 59 ticks apart still counts as the same murder, 60 does not. The notice about the
// body goes out in both cases, and only the report stays asleep when the match fails.
TEST(LawNotes, AFoundBodyWakesTheMurderReportOnlyWithinSixtyTicks) {
  for (const std::int64_t apart : {59, 60}) {
    LawBench bench;
    bench.add_player(kPlayer, -60.0, 100.0);
    // A kind 3 note with flags 1 is a killing, and nobody is near, so this tick files the sleeping
    // murder report. With flags 0 the same kind stands for a person knocked out.
    bench.notes.list.push_back({.kind = 3, .flags = 1, .a = 12, .b = 0, .c = kPlayer});
    bench.tick(100);
    ASSERT_EQ(bench.law.reports.size(), 1u);
    // Empties what the first tick sent, or its notices would be counted with the one for the found
    // body.
    bench.drain();
    bench.place_person(0, -100.0, 40.0);  // a watchman 10 m from the body
    bench.notes.list.push_back(
        {.kind = 6, .a = 12, .b = 0, .c = kPlayer, .who = 13, .tick = 100 + apart, .x = -100.0, .z = 50.0});
    bench.tick(200);
    EXPECT_EQ(bench.law.reports[0].active, apart < 60 ? 1u : 0u) << apart;
    EXPECT_EQ(notice_kinds(bench), std::vector<std::uint8_t>{25});
    // The watchman near the body is kept there for 2700 ticks, three game hours, counted from the
    // tick the note is handled and not from the killing.
    EXPECT_EQ(bench.law.holds.at(0), 200 + 2700);
  }
}

// The first search only shows the goods and leaves a mark with its tick; a second search of the
// same body takes them if it comes at most 240 ticks later. At 241 ticks the mark is too old, so
// the search counts as a first one again and the mark moves on to 1000 + 241 = 1241.
TEST(LawRobs, ASecondSearchWithinEightSecondsTakesTheGoods) {
  for (const std::int64_t later : {240, 241}) {
    LawBench bench;
    testing::PlayerParts& player = bench.add_player(kPlayer, -60.0, 100.0);
    const Goods carried = body_goods(bench.realm(), 12, 0);
    ASSERT_FALSE(carried.empty());
    bench.robs.list.push_back({.player = kPlayer, .body = 500, .person = 12, .place = 0, .take = 0});
    bench.tick(1000);
    EXPECT_EQ(notice_kinds(bench), std::vector<std::uint8_t>{2});
    EXPECT_EQ(bench.notices()[0].goods, carried);
    EXPECT_EQ(bench.notices()[0].detail, "the body of Name12");
    bench.drain();
    bench.robs.list.push_back({.player = kPlayer, .body = 500, .person = 12, .place = 0, .take = 0});
    bench.tick(1000 + later);
    if (later == 241) {
      EXPECT_EQ(notice_kinds(bench), std::vector<std::uint8_t>{2}) << "only shown again";
      EXPECT_EQ(bench.law.records[kPlayer].rob_mark.tick, 1241);
      continue;
    }
    EXPECT_EQ(notice_kinds(bench), std::vector<std::uint8_t>{3});
    // Goods are pairs of kind and count, and kind 0 is gold, which stands at the front when there
    // is any. A body without gold must leave the purse at 0.
    const std::uint32_t gold = carried.front().first == 0 ? carried.front().second : 0;
    EXPECT_EQ(player.gear.gold, gold);
    ASSERT_EQ(bench.law.reports.size(), 1u) << "nobody saw it";
    EXPECT_EQ(bench.law.reports[0].kind, CrimeKind::RobbingTheDead);
  }
}

// With every slot of the bag taken by a potion, the food on the body finds no room and stays
// there. The gold goes into the purse and needs no slot. What was left behind must not be charged,
// so the report's value and the debt to the place are the gold alone.
TEST(LawRobs, AFullPackTakesOnlyTheGoldAndAnEmptiedBodyShowsNothing) {
  LawBench bench;
  testing::PlayerParts& player = bench.add_player(kPlayer, -60.0, 100.0);
  for (ov_rules::items::ItemStack& slot : player.gear.bag) {
    slot = {.state = ov_rules::items::StackState::Loose,
            .count = 1,
            .kind = *ov_rules::items::find_item_kind("healthPotion")};
  }
  // Find a body that carries gold and food.
  std::uint32_t person = 2;
  while (body_goods(bench.realm(), person, 0).size() < 2) ++person;
  // At least two entries mean gold at the front and something for the bag behind it, which is what
  // the full bag has to refuse.
  const Goods carried = body_goods(bench.realm(), person, 0);
  bench.robs.list.push_back({.player = kPlayer, .body = 500, .person = person, .place = 0, .take = 0});
  bench.tick(1000);
  bench.robs.list.push_back({.player = kPlayer, .body = 500, .person = person, .place = 0, .take = 0});
  bench.tick(1001);
  ASSERT_EQ(bench.law.reports.size(), 1u);
  EXPECT_EQ(bench.law.reports[0].value, carried.front().second) << "the worth is the gold alone";
  // This sum is kept for each place apart from the wanted sum. Later, on release from a cell, it
  // is taken off the coins given back.
  EXPECT_EQ(bench.law.records[kPlayer].taken_from_dead.at(0), carried.front().second);
  // The last argument tells the body's state: with 0 it has its goods, with 1 the same person
  // yields an empty list.
  EXPECT_TRUE(body_goods(bench.realm(), person, 1).empty());
}

// A grown-up's body carries the whole purse and a child's three tenths of it, whatever the person's first flag
// (the woman's) says: the bodies below share one seed, so only the age class and the flag tell them apart.
TEST(LawRobs, AGrownUpsBodyCarriesTheWholePurseAndAChildsThreeTenths) {
  struct Case {
    const char* name;
    bool woman;
    std::uint8_t stage;
    bool grown;
  };
  // Stage 0 is a child, and 1, 2 and 3 are grown. Both values of the flag appear among the
  // children and among the grown-ups, so a mix-up of flag and age would fail at least one case.
  const Case cases[] = {{"a grown man", false, 2, true}, {"a girl", true, 0, false}, {"a woman", true, 2, true},
                        {"a boy", false, 0, false},     {"a young man", false, 1, true}, {"an old woman", true, 3, true}};
  ov_realm::Realm realm;
  realm.strings = {"", "plain"};
  constexpr std::uint32_t kSeed = 4242;
  for (const Case& c : cases) {
    realm.persons.push_back(ov_realm::RealmPerson{.id = kSeed, .flag_a = c.woman, .age = c.stage, .name_d = 1});
  }
  // With a roll of 0.5 the purse is 3 + 0.5 × 7 = 6.5, so a grown-up carries 7 and a child 6.5 ×
  // 0.3 = 1.95, rounded to 2. The three tenths are taken before rounding. At a roll of 0 a child
  // still has 0.9, rounded to 1, so gold stays the first entry.
  const double purse = 3.0 + person_roll(kSeed, 1) * 7.0;  // "plain" means
  for (std::uint32_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const Goods goods = body_goods(realm, k, 0);
    ASSERT_FALSE(goods.empty()) << c.name;
    EXPECT_EQ(goods.front().first, 0) << c.name << ": the gold comes first";
    const auto gold = static_cast<std::uint32_t>(ov_base::round_half_up(c.grown ? purse : purse * 0.3));
    EXPECT_EQ(goods.front().second, gold) << c.name;
  }
}

// A report is settled once its due tick has passed, and what happens depends on whether a resident
// saw the player near the time of the deed. If so, the fine is half of what a deed seen in the act
// costs: (20 + 10) / 2 = 15 for the theft, (0 + 5) / 2 = 2.5 for the trespass. If not, there is no
// fine, but standing and regard still fall by a quarter of the known theft's loss.
TEST(LawReports, ResolveKnownAndUnknownDeedsAtTheirBounds) {
  struct Case {
    const char* name;
    CrimeKind kind;
    double value;
    // The sight may lie up to 900 ticks before the deed, that bound included. With the deed at
    // 1000, a last sight at 100 still counts and one at 99 does not.
    std::optional<std::int64_t> known_until;  // the resident's last sight of the player
    double wanted;
    double town;
    double regard;
    std::uint32_t amount;
  };
  // Deeds at tick 1000; H = 900.
  const std::vector<Case> cases = {
      {"a theft seen", CrimeKind::Theft, 20.0, 1000, 15.0, -1.0, -2.0, 15},
      {"a theft unseen", CrimeKind::Theft, 20.0, std::nullopt, 0.0, -0.25, -0.5, 0},
      {"a trespass seen", CrimeKind::Trespassing, 0.0, 1000, 2.5, -0.5, -1.0, 3},
      {"last seen exactly H before", CrimeKind::Theft, 20.0, 100, 15.0, -1.0, -2.0, 15},
      {"last seen H + 1 before", CrimeKind::Theft, 20.0, 99, 0.0, -0.25, -0.5, 0},
      {"a murder seen", CrimeKind::Murder, 0.0, 1000, 500.0, -10.0, -20.0, 500},
  };
  for (const Case& c : cases) {
    LawBench bench;
    bench.add_player(kPlayer, -60.0, 100.0);
    if (c.known_until)
      bench.people.heed_memory[{15, kPlayer}] = {
          .talked_at = std::nullopt, .first_seen = 0, .last_seen = *c.known_until};
    bench.law.reports.push_back(
        {.active = 1, .due = 2800, .value = c.value, .deed_tick = 1000, .player = kPlayer, .place = 0, .kind = c.kind});
    // The report is due at 2800, so this tick must leave it alone and the one at 2820 must remove
    // it.
    bench.tick(2790);
    EXPECT_EQ(bench.law.reports.size(), 1u) << c.name << ": not due yet";
    bench.tick(2820);
    EXPECT_TRUE(bench.law.reports.empty()) << c.name;
    const LawRecord& record = bench.law.records.at(kPlayer);
    EXPECT_DOUBLE_EQ(record.wanted.contains(0) ? record.wanted.at(0) : 0.0, c.wanted) << c.name;
    EXPECT_DOUBLE_EQ(record.standing.at(0), c.town) << c.name;
    EXPECT_DOUBLE_EQ(bench.people.standing.at({0, kPlayer}), c.regard) << c.name;
    ASSERT_FALSE(bench.notices().empty()) << c.name;
    EXPECT_EQ(bench.notices().back().amount, c.amount) << c.name;
    // A murder traced to the player starts a hunt on top of the fine; a theft or trespass from a
    // report does not.
    EXPECT_EQ(record.hunt.has_value(), c.kind == CrimeKind::Murder && c.known_until) << c.name;
  }
}

// A chest follows the same two steps as a body: the first search shows, and a second within 240
// ticks takes. Its contents are made from numbers, not stored beforehand, so the test can work out
// what must be inside before the player touches it.
TEST(LawGoods, AChestShowsThenTakesWithinEightSecondsAndRefillsTwoDaysLater) {
  LawBench bench;
  testing::PlayerParts& player = bench.add_player(kPlayer, -30.0, 2.0);
  const events::ContainerSearched chest{.kind = "chest",
                                        .x = -31.0,
                                        .y = 0.5,
                                        .z = 2.0,
                                        .has_owner = 1,
                                        .owner = 1,
                                        .place_code = 2,
                                        .place = 0,
                                        .building = 2,
                                        .player = kPlayer,
                                        .spot = 5};
  // The arguments include building 2, spot 5 and refill 0. The same arguments must give the same
  // contents each time, since the purse is later compared with this separate result.
  const ContainerRecord made = make_contents(0x5EED, 2, 5, 0, "chest", 1, 1u);
  EXPECT_GE(made.coins, 3u);
  EXPECT_LE(made.coins, 18u);
  // The late case runs first on purpose. The 240 case then leaves an emptied chest behind, and the
  // checks after the loop go on with it. Clearing the containers and records makes each round
  // start with a first look, and since the late round takes nothing, the purse is still empty
  // before the other.
  for (const std::int64_t later : {241, 240}) {
    bench.law.containers.clear();
    bench.law.records.clear();
    bench.drain();
    events::send(bench.events, chest);
    bench.tick(1000);
    EXPECT_EQ(notice_kinds(bench), std::vector<std::uint8_t>{2});
    EXPECT_EQ(bench.notices()[0].detail, "Name2's chest");
    EXPECT_EQ(bench.notices()[0].flag, 1) << "a house with residents";
    bench.drain();
    events::send(bench.events, chest);
    bench.tick(1000 + later);
    if (later == 241) {
      EXPECT_EQ(notice_kinds(bench), std::vector<std::uint8_t>{2});
      continue;
    }
    std::vector<std::uint8_t> expected;
    // A key found in the chest is told before the takings, so its notice has to come first in the
    // list.
    if (made.has_key != 0) expected.push_back(18);
    expected.push_back(3);
    EXPECT_EQ(notice_kinds(bench), expected);
    EXPECT_EQ(player.gear.gold, made.coins);
  }
  // Containers are kept under the building times 64 plus the spot, 2 × 64 + 5 = 133, much like
  // door keys.
  const ContainerRecord& box = bench.law.containers.at(2u * 64u + 5u);
  EXPECT_EQ(box.emptied, 1u);
  EXPECT_EQ(box.coins, 0u);
  // Emptied on day 0: still empty on day 1, made again on day 2 with another seed.
  for (const std::uint32_t day : {1u, 2u}) {
    // Sets the day directly instead of running the clock through two days. The look on day 1 must
    // not restart the wait, or day 2 would come too early for the refill.
    bench.law.day_count = day;
    bench.drain();
    events::send(bench.events, chest);
    bench.tick(5000 + day);
    EXPECT_EQ(bench.law.containers.at(2u * 64u + 5u).refills, day == 2 ? 1u : 0u) << day;
  }
  // The refill number goes into the making of the contents, so a refilled chest does not just
  // repeat its first load.
  EXPECT_NE(make_contents(0x5EED, 2, 5, 1, "chest", 1, 1u), made);
}

// A look into a container names it for the notice: a household's by its first member's name, nobody's with its
// article, and sacks, which are several, as some sacks.
TEST(LawGoods, ALookNamesTheContainerWithItsOwnerOrItsArticle) {
  struct Case {
    const char* kind;
    std::uint32_t building;  // 2: household 0's house; 0: the watch house, of no household
    const char* title;
  };
  const Case cases[] = {
      {"sacks", 0, "some sacks"}, {"chest", 0, "a chest"}, {"cupboard", 0, "a cupboard"}, {"sacks", 2, "Name2's sacks"},
  };
  for (const Case& c : cases) {
    LawBench bench;
    bench.add_player(kPlayer, -30.0, 2.0);
    // The name follows the building, not the owner field: has_owner is 0 in all these cases, and
    // yet building 2 gives its household's name.
    events::send(bench.events, events::ContainerSearched{.kind = c.kind,
                                                         .x = -31.0,
                                                         .y = 0.5,
                                                         .z = 2.0,
                                                         .has_owner = 0,
                                                         .owner = 0,
                                                         .place_code = c.building,
                                                         .place = 0,
                                                         .building = c.building,
                                                         .player = kPlayer,
                                                         .spot = 5});
    bench.tick(1000);
    ASSERT_EQ(notice_kinds(bench), std::vector<std::uint8_t>{2}) << c.title;
    EXPECT_EQ(bench.notices()[0].detail, c.title);
  }
}

// The hours fit 2 plus one for each 10 gold, rounded and held between 3 and 24. A fine of 15 gives
// 3.5 and so 4, a fine of 0 gives 2 and is raised to 3, and 300 gives 32 and is cut to 24.
TEST(LawCells, HoursFollowTheFineAndTheNearestWatchHouseCellIsChosen) {
  for (const auto& [fine, hours] :
       std::vector<std::pair<double, double>>{{0, 3}, {5, 3}, {15, 4}, {100, 12}, {300, 24}}) {
    EXPECT_EQ(cell_hours(fine), hours) << fine;
  }
  LawBench bench;
  EXPECT_EQ(places_near(bench.realm(), 0, 10.0), std::vector<std::uint32_t>{0});
}

// The two slots hold the same food and differ only in being loose or bound to a stolen owner,
// which is what decides at release whether they come back. The debt for robbing the dead is moved
// into the held goods and paid from the coins: 40 − 15 = 25.
TEST(LawCells, LockInHoldsTheGoodsAndReleaseGivesBackTheOwnOnesAndTheCoinsLessWhatIsOwed) {
  LawBench bench;
  testing::PlayerParts& player = bench.add_player(kPlayer, 52.0, 2.0);
  const std::uint8_t bread = *ov_rules::items::find_item_kind("bread");
  player.gear.bag[0] = {.state = ov_rules::items::StackState::Loose, .count = 2, .kind = bread};
  player.gear.bag[1] = {
      .state = ov_rules::items::StackState::Bound, .owner = stolen_owner(0, 0), .count = 1, .kind = bread};
  player.gear.gold = 40;
  bench.law.records[kPlayer].taken_from_dead[0] = 15.0;
  bench.with_step(100, [](LawStep& step) { take_to_cell(step, kPlayer, 0, 50.0, false, 0, true); });
  const LawRecord& record = bench.law.records.at(kPlayer);
  ASSERT_TRUE(record.held_goods);
  EXPECT_EQ(record.held_goods->items.size(), 2u);
  // Tag 1 marks the entry as stolen. It has to be noted at lock-in, because by the time of release
  // the bag itself is empty.
  EXPECT_EQ(record.held_goods->items[1].tag, 1u);
  EXPECT_EQ(record.held_goods->coins, 40u);
  EXPECT_EQ(record.held_goods->owed, (std::vector<std::pair<std::uint32_t, double>>{{0, 15.0}}));
  for (const ov_rules::items::ItemStack& slot : player.gear.bag) EXPECT_TRUE(slot.is_empty());
  EXPECT_EQ(record.custody->hours, 7.0);
  bench.with_step(5000, [](LawStep& step) { release(step, kPlayer, false, 0); });
  EXPECT_FALSE(bench.law.records.at(kPlayer).custody);
  // After release the player has 900 ticks, one game hour, before this mark passes: 5000 + 900 =
  // 5900.
  EXPECT_EQ(bench.law.records.at(kPlayer).free_after, 5900);
  EXPECT_EQ(player.gear.gold, 25u);
  EXPECT_EQ(player.gear.bag[0].count, 2u);
  EXPECT_TRUE(player.gear.bag[1].is_empty()) << "stolen goods stay with the watch";
  EXPECT_EQ(bench.notices().back().kind, 7);
}

// The alert takes a place from 1 gold upwards, so 0.99 at place 3 is copied into the wanted list
// but raises no alert. A sleeping murder report counts as well, which is why place 9 is on alert
// with active 0. The keys of the copied standing are the player first and then the place.
TEST(LawWord, CopiesTheRecordsAndPutsOnAlertOnlyWhereAGoldIsOwedOrAReportWaits) {
  Law law;
  law.records[1].wanted = {{3, 0.99}, {4, 1.0}};
  law.records[2].standing = {{0, -2.0}};
  law.reports.push_back({.active = 0, .place = 9, .kind = CrimeKind::Murder});
  law_word::LawWord word;
  publish_word(law, word);
  EXPECT_EQ(word.wanted.size(), 2u);
  EXPECT_EQ(word.standing.at({2, 0}), -2.0);
  EXPECT_EQ(word.alert, (std::set<std::uint32_t>{4, 9}));
  law.records.clear();
  law.reports.clear();
  // Publishing into the same word again must also remove what the records no longer hold, or a
  // place would stay on alert for good.
  publish_word(law, word);
  EXPECT_TRUE(word.wanted.empty() && word.standing.empty() && word.alert.empty());
}

// A hold ends in the tick it names, not one later: at 2711 person 3 is let go with an order and
// person 4, held until 2712, stays. The tick at 2741 shows that a hold whose exact tick was
// skipped is still ended.
TEST(LawWord, HeldPersonsAreReleasedAtTheirTick) {
  LawBench bench;
  bench.law.holds = {{3, 2711}, {4, 2712}};
  bench.tick(2711);
  EXPECT_EQ(bench.law.holds.size(), 1u);
  ASSERT_EQ(bench.porders.list.size(), 1u);
  EXPECT_EQ(bench.porders.list[0].realm_index, 3u);
  bench.tick(2741);
  EXPECT_TRUE(bench.law.holds.empty());
}

// The label is found by the building the key belongs to, so household 9, which does not match,
// still gives Name2's door. A mark that is not a household's gives the plain form with the town. A
// place number sits above bit 11 of the building's number, so the last key belongs to place 5,
// which has no name here, and its brackets stay empty.
TEST(LawLabels, FirstNamesAndKeyLabels) {
  LawBench bench;
  EXPECT_EQ(first_name(bench.realm(), 2), "Name2");
  EXPECT_EQ(key_label(bench.realm(), 2, "household:1"), "the key to Name2's door, Ashford");
  EXPECT_EQ(key_label(bench.realm(), 2, "household:9"), "the key to Name2's door, Ashford") << "the first match";
  EXPECT_EQ(key_label(bench.realm(), 3, "household:2"), "the key to Name4's door, Ashford");
  EXPECT_EQ(key_label(bench.realm(), 2, "cellar:1"), "a key (Ashford)");
  EXPECT_EQ(key_label(bench.realm(), 5u << 11, "household:1"), "a key ()");
}

TEST(LawLabels, AHouseholdsPlotAndSecondBuildingAreTheFieldsThePeopleSystemsRead) {
  // Household 0 (Name2's) has plot 3 and keeps building 5 besides its home 2; its other two numbers hold
  // each other's values, so that reading one for the other shows.
  ov_realm::Realm realm = *testing::law_town();
  realm.households[0].value_c = 3;
  realm.households[0].value_d = 5;
  realm.households[1].value_c = 5;
  realm.households[1].value_d = -1;
  // In these two fields −1 means none, and it has to become an empty result rather than be turned
  // into an unsigned index.
  EXPECT_EQ(person_area(realm, 2), std::optional<std::uint32_t>(3));
  EXPECT_EQ(key_label(realm, 5, "household:7"), "the key to Name2's door, Ashford") << "its second building";
  realm.households[0].value_c = -1;
  realm.households[0].value_d = -1;
  EXPECT_EQ(person_area(realm, 2), std::nullopt);
  EXPECT_EQ(key_label(realm, 5, "household:7"), "a key (Ashford)") << "a plot is no building";
}

// Guards the cost of a tick in which nothing happens, with 200 players on record. The warm-up lets
// buffers and copies reach their size first; after that, rebuilding a map or list in each tick
// would show in the count. The ticks end at 360, before the cooling due at 900, so that pass is
// not part of what is measured.
TEST(LawTick, AQuietTickAllocatesNothing) {
  LawBench bench;
  for (std::uint32_t p = 1; p <= 16; ++p) bench.add_player(p, 10.0 * p, -100.0);
  for (std::uint32_t r = 1; r <= 200; ++r) {
    bench.law.records[r].wanted[r % 7] = 5.0 + r;
    bench.law.records[r].standing[0] = -1.0;
  }
  for (std::int64_t t = 1; t <= 60; ++t) bench.tick(t);  // warm-up
  const std::size_t before = ov_base::testing::allocations();
  for (std::int64_t t = 61; t <= 360; ++t) bench.tick(t);
  EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
}

}  // namespace
}  // namespace ov_sim::systems::law

namespace ov_sim::systems::law {
namespace {

// Person 1 is 3 m away and person 0 is 5 m, though 0 comes first among the hunters, so the taker
// must be chosen by distance. The hunt is not removed by yielding: it stays on the record with the
// taker and the tick, for the arrest to build on.
TEST(LawYield, TheNearestHunterTakesTheSurrenderAndTheWeaponIsPutAway) {
  LawBench bench;
  testing::PlayerParts& player = bench.add_player(kPlayer, -60.0, 100.0);
  bench.place_person(0, -60.0, 105.0);
  bench.place_person(1, -60.0, 103.0);
  Hunt hunt;
  hunt.hunters = {0, 1};
  hunt.place = 0;
  bench.law.records[kPlayer].hunt = hunt;
  bench.with_step(100, [](LawStep& step) { yield_to_watch(step, kPlayer); });
  const Hunt& after = *bench.law.records.at(kPlayer).hunt;
  EXPECT_EQ(after.yielded, 1);
  EXPECT_EQ(after.yielded_at, 100);
  EXPECT_EQ(after.taker, 1u);
  EXPECT_TRUE(player.combat.sheathed);
  EXPECT_EQ(bench.notices().back().kind, 19);
  EXPECT_EQ(bench.notices().back().person, 1u);
}

// Both goods and keys are given up for one place only. The bread stolen from place 8 and the loose
// bread stay, and since slot 1 is kept, the quick item may go on pointing at it. Of the marks,
// only the one of place 7 with value 1 goes; a 0 there means the key was not stolen.
TEST(LawYield, StolenGoodsOfOnePlaceAndItsStolenKeysAreGivenUp) {
  fighting::Gear gear;
  const std::uint8_t bread = *ov_rules::items::find_item_kind("bread");
  gear.bag[0] = {.state = ov_rules::items::StackState::Bound, .owner = stolen_owner(7, 0), .count = 1, .kind = bread};
  gear.bag[1] = {.state = ov_rules::items::StackState::Bound, .owner = stolen_owner(8, 0), .count = 1, .kind = bread};
  gear.bag[2] = {.state = ov_rules::items::StackState::Loose, .count = 1, .kind = bread};
  gear.quick_item = 1;
  return_stolen_goods(gear, 7);
  EXPECT_TRUE(gear.bag[0].is_empty());
  EXPECT_FALSE(gear.bag[1].is_empty());
  EXPECT_FALSE(gear.bag[2].is_empty());
  EXPECT_EQ(gear.quick_item, 1) << "it pointed at a place kept";
  std::map<std::pair<std::uint32_t, std::string>, std::uint8_t> marks = {
      {{7u << 11, "a"}, 1}, {{7u << 11, "b"}, 0}, {{8u << 11, "c"}, 1}};
  forget_marks(marks, 7);
  EXPECT_EQ(marks.size(), 2u);
}

// The work is measured from started, and the lock gives in the very tick that completes the
// duration, 150 and not 151. Letting go ends the work either way, but the player is told of it
// only after a while: 20 ticks pass silently and 40 send notice 16.
TEST(LawErrand, ALockGivesAfterItsWorkAndIsLeftOffWhenUseIsLetGo) {
  struct Case {
    const char* name;
    std::int64_t age;
    bool holding;
    std::vector<std::uint8_t> notices;
    bool open;
  };
  // The front door of house 0 (building 2), key 2 × 64 + 1, centre (−32.5, 4).
  const std::vector<Case> cases = {
      {"still working", 149, true, {}, false},
      {"the lock gives", 150, true, {15}, true},
      {"let go after 20 ticks", 20, false, {}, false},
      {"let go after 40 ticks", 40, false, {16}, false},
  };
  for (const Case& c : cases) {
    LawBench bench;
    bench.add_player(kPlayer, -32.5, 6.0);
    bench.law.records[kPlayer].errand = Errand{.form = 0, .door_key = 2u * 64u + 1u, .started = 1000, .duration = 150};
    bench.with_step(1000 + c.age, [&](LawStep& step) { errand_step(step, kPlayer, c.holding); });
    EXPECT_EQ(notice_kinds(bench), c.notices) << c.name;
    EXPECT_EQ(bench.doors.ids.contains(2u * 64u + 1u), c.open) << c.name;
    // A picked lock leaves two traces: the building is remembered, so that walking in afterwards
    // counts as breaking in, and the deed itself is reported.
    if (c.open) {
      EXPECT_EQ(bench.law.records[kPlayer].picked_lock.building, 2u) << c.name;
      EXPECT_EQ(bench.law.reports.size(), 1u) << c.name << ": picked unseen";
    }
  }
}

}  // namespace
}  // namespace ov_sim::systems::law

namespace ov_sim::systems::law {
namespace {

// The number 2 given here comes back as building 2 in the records, the house of household 0, and
// body carries the player's id.
doors::RoomEventFields house_zero(std::uint32_t body) {
  return {.floor_number = std::nullopt, .room = 2, .place = 0, .room_index = 2, .body = body};
}

TEST(LawEvents, WalkingIntoAHouseIsAVisitByDayAndAnIntrusionIntoPrivateRoomsOrWhenDisliked) {
  struct Case {
    const char* name;
    std::uint32_t room;  // 0 hall, 1 bedroom
    bool from_outside;   // `EnteredRoom` (weight 2), else `ChangedFloor` (weight 1)
    bool dark;
    // No value means the people have no entry for the player, which counts as a regard of 0.
    std::optional<double> regard;
    bool picked;
    std::optional<CrimeKind> reported;
    double regard_after;
  };
  // A visit raises regard by its weight, so −1.5 + 2 = 0.5. An intrusion leaves regard as it was
  // for now, because nobody is near and the deed is only filed. The dislike that turns a visit
  // into a trespass begins somewhere between −1.5 and −2.5.
  const std::vector<Case> cases = {
      {"the hall by day", 0, true, false, std::nullopt, false, std::nullopt, 2.0},
      {"the bedroom", 1, true, false, std::nullopt, false, CrimeKind::Trespassing, 0.0},
      {"the hall at night", 0, true, true, std::nullopt, false, CrimeKind::Trespassing, 0.0},
      {"the hall after a picked lock", 0, true, false, std::nullopt, true, CrimeKind::BreakingIn, 0.0},
      {"the hall from a room, disliked", 0, false, false, -2.5, false, CrimeKind::Trespassing, -2.5},
      {"the hall from outside, disliked", 0, true, false, -2.5, false, CrimeKind::Trespassing, -2.5},
      {"the hall from outside, a little disliked", 0, true, false, -1.5, false, std::nullopt, 0.5},
  };
  for (const Case& c : cases) {
    LawBench bench;
    bench.clock.day_phase = c.dark ? 0.7 : 0.2;
    bench.add_player(kPlayer, -31.0, 0.0);
    if (c.regard) bench.people.standing[{0, kPlayer}] = *c.regard;
    // The lock was picked 400 ticks before the player walks in, and it still turns a plain visit
    // to the hall into breaking in.
    if (c.picked) bench.law.records[kPlayer].picked_lock = {.set = 1, .building = 2, .tick = 100};
    if (c.from_outside) {
      events::send(bench.events, doors::EnteredRoom{.at = house_zero(kPlayer), .floor = c.room, .floor_flag = 1});
    } else {
      events::send(bench.events, doors::ChangedFloor{.at = house_zero(kPlayer), .floor = c.room, .floor_flag = 1});
    }
    bench.tick(500);
    const LawRecord& record = bench.law.records.at(kPlayer);
    if (!c.reported) {
      EXPECT_TRUE(bench.law.reports.empty()) << c.name;
      EXPECT_EQ(record.last_visit, 500) << c.name;
    } else {
      ASSERT_EQ(bench.law.reports.size(), 1u) << c.name;
      EXPECT_EQ(bench.law.reports[0].kind, *c.reported) << c.name;
      EXPECT_EQ(record.forbidden_room.set, 1u) << c.name;
      EXPECT_EQ(record.forbidden_room.building, 2u) << c.name;
    }
    const double regard = bench.people.standing.contains({0, kPlayer}) ? bench.people.standing.at({0, kPlayer}) : 0.0;
    EXPECT_DOUBLE_EQ(regard, c.regard_after) << c.name;
  }
}

// Once a building is marked as forbidden, further steps into its rooms are not reported again, so
// one stay makes one report however much the player walks about. Leaving clears the mark, and the
// next intrusion counts anew.
TEST(LawEvents, AForbiddenBuildingIsForgivenOnlyOnLeavingIt) {
  LawBench bench;
  bench.add_player(kPlayer, -31.0, 0.0);
  bench.law.records[kPlayer].forbidden_room = {.set = 1, .building = 2};
  events::send(bench.events, doors::EnteredRoom{.at = house_zero(kPlayer), .floor = 1, .floor_flag = 1});
  bench.tick(500);
  EXPECT_TRUE(bench.law.reports.empty());
  bench.drain();
  events::send(bench.events, doors::LeftRoom{.at = house_zero(kPlayer)});
  bench.tick(501);
  EXPECT_EQ(bench.law.records[kPlayer].forbidden_room.set, 0u);
}

// Two things must hold: a regard low enough, with −20 enough and −15 not, and a player on the
// outer side of the door. Someone already inside at z 2 is not shut in.
TEST(LawEvents, AFrontDoorIsShutInTheFaceOfAPlayerTheHouseholdDislikes) {
  struct Case {
    const char* name;
    double regard;
    double z;  // the player's; the door is at z 4, facing +z
    bool shut;
  };
  const std::uint32_t key = 2u * 64u + 1u;
  for (const Case& c : {Case{"outside, regard -20", -20.0, 6.0, true}, Case{"inside, regard -20", -20.0, 2.0, false},
                        Case{"outside, regard -15", -15.0, 6.0, false}}) {
    LawBench bench;
    bench.add_player(kPlayer, -32.5, c.z);
    bench.place_person(3, -32.5, 10.0);  // a neighbour of the place within 12 m
    bench.people.standing[{0, kPlayer}] = c.regard;
    // The door has to be in the set of open doors beforehand, as it would be when the event
    // arrives; shutting it means taking its key out again.
    bench.doors.ids.insert(key);
    events::send(bench.events, events::DoorOpened{.door = {.place = 0, .door_id = key, .player = kPlayer}});
    bench.tick(500);
    EXPECT_EQ(!bench.doors.ids.contains(key), c.shut) << c.name;
    EXPECT_EQ(notice_kinds(bench), c.shut ? std::vector<std::uint8_t>{14} : std::vector<std::uint8_t>{}) << c.name;
    if (c.shut) {
      EXPECT_EQ(bench.notices()[0].detail, "standing");
      ASSERT_EQ(bench.lines().size(), 1u);
      EXPECT_EQ(bench.lines()[0].speaker, 3u);
    }
  }
}

// Goes through three requests for lock work in turn. The input with Use held stays on the bench
// for all three ticks, since without it the work would be left off.
TEST(LawEvents, OpeningAnOccupiedCellLetsAPrisonerOutAndLockedDoorsStartLockWork) {
  LawBench bench;
  // By the cell door, holding Use: the tick's pass carries the lock work on.
  bench.add_player(kPlayer, 49.5, 0.0);
  bench.inputs.list = {resources::PlayerInput{.player = kPlayer, .interact = true}};
  Custody held;
  held.stage = 1;
  held.door_key = 2u;
  // The prisoner needs no body on the bench: a custody record with stage 1 and this door key is
  // enough to make opening the door a deed.
  bench.law.records[kHelper].custody = held;
  events::send(bench.events, events::DoorOpened{.door = {.place = 0, .door_id = 2u, .player = kPlayer}});
  events::send(bench.events, events::DoorBarred{.door_id = 2u, .player = kPlayer, .locking = 2});
  bench.tick(500);
  ASSERT_EQ(bench.law.reports.size(), 1u);
  EXPECT_EQ(bench.law.reports[0].kind, CrimeKind::LettingAPrisonerOut);
  ASSERT_TRUE(bench.law.records.at(kPlayer).errand);
  EXPECT_EQ(bench.law.records.at(kPlayer).errand->duration, 300) << "a cell door";
  bench.drain();
  events::send(bench.events, events::DoorBarred{.door_id = 2u, .player = kPlayer, .locking = 2});
  bench.tick(510);
  // A repeated request for the same door must keep the old start, or a player whose Use sends it
  // again and again would never finish the lock.
  EXPECT_EQ(bench.law.records.at(kPlayer).errand->started, 500) << "the same door: the work goes on";
  bench.drain();
  // Key 129 is 2 × 64 + 1, another door, so the work on the cell is replaced by a new one that
  // starts at 520 and takes 90 ticks.
  events::send(bench.events, events::DoorBarred{.door_id = 129u, .player = kPlayer, .locking = 1});
  bench.player(kPlayer).body.x = -32.5;  // at the front door of the first house
  bench.player(kPlayer).body.z = 4.5;
  bench.tick(520);
  EXPECT_EQ(bench.law.records.at(kPlayer).errand->started, 520);
  EXPECT_EQ(bench.law.records.at(kPlayer).errand->duration, 90);
}

TEST(LawEvents, OffencesOfOthersLowerStandingUnlessTheyCameWithAVisit) {
  LawBench bench;
  bench.add_player(kPlayer, -60.0, 100.0);
  // The visit is given the tick that is run below, which is what ties the kind 1 offence to it.
  bench.law.records[kPlayer].last_visit = 500;
  bench.people.persons[12].x = -60.0;
  bench.people.persons[12].z = 103.0;
  // Person 12 stands 3 m away and is heeding the player, which makes the person a witness, so the
  // beast is fined at once and not filed as a report.
  bench.people.persons[12].heed_target = kPlayer;
  bench.people.persons[12].mode = 1;
  events::send(bench.events, events::Offence{.amount = 3.0, .player = kPlayer, .place = 0, .kind = 1});
  events::send(bench.events, events::Offence{.amount = 1.9, .player = kPlayer, .place = 0, .kind = 0});
  events::send(bench.events, combat::BeastSlain{.owner = 0, .second_known = 1, .attacker = kPlayer, .worth = 12});
  bench.tick(500);
  // The kind 1 offence came with the visit; the 1.9 trespass costs 0.95 and reports nothing; the beast, seen by
  // the person heeding the player, costs its worth and 15 and 2.5 of standing.
  EXPECT_DOUBLE_EQ(bench.law.records[kPlayer].standing.at(0), -0.95 - 2.5);
  // The trespass of 1.9 costs half its amount in standing, 0.95, but is too small to be filed. The
  // beast brings 12 + 15 = 27 gold.
  EXPECT_TRUE(bench.law.reports.empty());
  EXPECT_DOUBLE_EQ(bench.law.records[kPlayer].wanted.at(0), 27.0);
  EXPECT_EQ(bench.notices().back().crime, static_cast<std::uint8_t>(CrimeKind::KillingTheirBeasts));
}

// The reach is strict: a foe slain at exactly 500 m from the place earns nothing, while 499 m
// earns 0.5. The sum is cut at 10, so 9.8 + 0.5 = 10.3 ends at 10.
TEST(LawEvents, AFoeSlainNearASettlementRaisesTheKillersRegardUpToTheCap) {
  struct Case {
    const char* name;
    double z;
    std::uint32_t attacker;
    std::optional<double> regard;  // before
    std::optional<double> after;   // none: no entry
  };
  const std::vector<Case> cases = {
      {"within the place's radius and 300 m", 499.0, kPlayer, std::nullopt, 0.5},
      {"just at the reach", 500.0, kPlayer, std::nullopt, std::nullopt},
      {"no killer", 10.0, 0, std::nullopt, std::nullopt},
      {"a killer not on the roster", 10.0, kPlayer + 1, std::nullopt, std::nullopt},
      {"capped at 10", 10.0, kPlayer, 9.8, 10.0},
  };
  for (const Case& c : cases) {
    LawBench bench;
    bench.add_player(kPlayer, -60.0, 100.0);
    if (c.regard) bench.people.standing[{0, kPlayer}] = *c.regard;
    events::send(bench.events, combat::FoeSlain{.x = 0.0, .z = c.z, .attacker = c.attacker});
    bench.tick(500);
    // Looks under the attacker's own id, so the case of no killer also shows that no entry was
    // made for id 0, and the one off the roster that none was made for that stranger.
    const auto found = bench.people.standing.find({0, c.attacker});
    if (!c.after) {
      EXPECT_EQ(found, bench.people.standing.end()) << c.name;
      continue;
    }
    ASSERT_NE(found, bench.people.standing.end()) << c.name;
    EXPECT_DOUBLE_EQ(found->second, *c.after) << c.name;
  }
}

}  // namespace
}  // namespace ov_sim::systems::law

namespace ov_sim::systems::law {
namespace {

// The fine a guard names is rounded up, unlike the amounts in other notices: 12.2 is told as 13.
// Below 1 gold there is nothing to ask for, so the guard gets an order to calm down and says
// nothing. Otherwise the player has 750 ticks to answer.
TEST(LawGuardWord, AGuardNamesTheFineRoundedUpOrGoesBackWhenLittleIsOwed) {
  for (const auto& [owed, fine] : std::vector<std::pair<double, std::uint32_t>>{{0.99, 0}, {1.0, 1}, {12.2, 13}}) {
    LawBench bench;
    bench.add_player(kPlayer, -60.0, 100.0);
    bench.law.records[kPlayer].wanted[0] = owed;
    bench.with_step(100, [](LawStep& step) { stop_player(step, kPlayer, 0, 0); });
    ASSERT_EQ(bench.porders.list.size(), 1u) << owed;
    if (fine == 0) {
      EXPECT_EQ(bench.porders.list[0].kind(), people::OrderKind::CalmDown) << owed;
      EXPECT_TRUE(bench.lines().empty()) << owed;
      continue;
    }
    EXPECT_EQ(bench.law.records[kPlayer].follower.until, 100 + 750);
    EXPECT_EQ(bench.notices().back().amount, fine) << owed;
    ASSERT_EQ(bench.lines().size(), 1u);
    EXPECT_NE(bench.lines()[0].text->find(std::to_string(fine)), std::string_view::npos) << *bench.lines()[0].text;
  }
}

// A player 250 m off is not walked the whole way: the step sets him down before the watch house,
// and the guard leads him in from there. Until he is inside, the custody is at stage 0 and the
// cell door has to stand open, or the two could not enter.
TEST(LawCells, AFarPlayerIsBroughtBeforeTheWatchHouseAndLedInByAGuardOfItsPlace) {
  LawBench bench;
  testing::PlayerParts& player = bench.add_player(kPlayer, 47.5, -250.0);
  bench.with_step(100, [](LawStep& step) { take_to_cell(step, kPlayer, 0, 20.0, true, 0, false); });
  EXPECT_DOUBLE_EQ(player.body.x, 47.5);
  EXPECT_DOUBLE_EQ(player.body.z, -26.0);
  const Custody& custody = *bench.law.records.at(kPlayer).custody;
  EXPECT_EQ(custody.led, 1u);
  EXPECT_EQ(custody.stage, 0);
  EXPECT_EQ(custody.hours, 4.0);
  EXPECT_TRUE(bench.doors.ids.contains(2u)) << "the cell door stands open";
  const std::vector<people::PersonOrder>& orders = bench.porders.list;
  // The order of the two matters: the guard is first moved to the spot and then told to lead, so
  // that the walk starts beside the player.
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].kind(), people::OrderKind::Relocate);
  EXPECT_EQ(orders[1].kind(), people::OrderKind::Lead);
  EXPECT_DOUBLE_EQ(std::get<people::LeadOrder>(orders[1].values).x, 49.1);
  EXPECT_EQ(notice_kinds(bench), std::vector<std::uint8_t>{8});
  EXPECT_EQ(bench.notices()[0].person, 0u);
}

// Building 0 is the watch house of the shared town. The test changes a copy, and giving the
// building another kind leaves the town without a watch house, so the search has to fall back on
// the church.
TEST(LawCells, WithoutAWatchHouseTheSmallestRoomOfAChurchServes) {
  auto realm = std::make_shared<ov_realm::Realm>(*testing::law_town());
  realm->strings.push_back("church");
  realm->buildings[0].kind = static_cast<std::uint32_t>(realm->strings.size() - 1);
  // Room 1 measures 2 × 3 = 6 m² and room 2 measures 2 × 2.95 = 5.9 m². Room 2 is the smaller but
  // falls below the least size, so room 1 must win.
  realm->interiors[0].rooms[1].area = {0.0, -1.5, 2.0, 1.5};  // 6 m², the smallest that serves
  realm->interiors[0].rooms.push_back(realm->interiors[0].rooms[1]);
  realm->interiors[0].rooms[2].area = {0.0, -1.0, 2.0, 1.95};  // 5.9 m²
  LawBench bench(realm);
  bench.add_player(kPlayer, -60.0, 100.0);
  bench.with_step(100, [](LawStep& step) { take_to_cell(step, kPlayer, 0, 0.0, false, 0, false); });
  const Custody& custody = *bench.law.records.at(kPlayer).custody;
  EXPECT_EQ(custody.kind, 0u);
  EXPECT_EQ(custody.room, 1u);
  EXPECT_FALSE(custody.door_key);
  EXPECT_EQ(custody.stage, 1) << "a room without a door is entered at once";
}

}  // namespace
}  // namespace ov_sim::systems::law
