/*
 * Runs the outline, trespass, insult and look-round checks against a small bench town and compares
 * what they leave in the law records, reports, notices, spoken lines and orders with tables of
 * expected results. A table row that needs a bench builds a new one, sets up the player and
 * whatever else the case needs, and then calls the check inside with_step at a chosen tick. The
 * setup has to come before that call, because the check reads the state there. The trespass and
 * insult tests use the town changed by town_with_areas, and their rows refer to its area and
 * person numbers.
 */
#include "ov_sim/systems/law/checks.hpp"

#include "ov_realm/sample/realm_text.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/testing/law_town.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ov_sim::systems::law {
namespace {

using testing::LawBench;

constexpr std::uint32_t kCheckedPlayer = 7;

using ov_realm::sample::realm_text;

// The corners go round once without repeating the first, so the side from the last back to the
// first is implied. A half of 5 round (100, 100) covers 95 to 105 on both axes.
ov_realm::Path square_around(double x, double z, double half) {
  return {{x - half, z - half}, {x + half, z - half}, {x + half, z + half}, {x - half, z + half}};
}

// The law town with private areas in Ashford: 0 "yard" over the plot of household 0 (persons 2 and 3), 1
// "none" (household 1 lives there), 2 with an empty word (household 2), 3 "yard" where nobody lives, 4 with
// a word past the realm's words; and two persons with role words close to the watch's: 8 "guardsman", 9
// "Watchman".
std::shared_ptr<const ov_realm::Realm> town_with_areas() {
  // A copy, so that the areas and role words set below stay out of the realm that law_town() hands
  // out.
  ov_realm::Realm realm = *testing::law_town();
  const std::uint32_t yard = realm_text(realm, "yard");
  const std::uint32_t none = realm_text(realm, "none");
  const std::uint32_t empty = realm_text(realm, "");
  // The order matters: an area's position in this list is the number a household's plot refers to
  // and the key the trespassed set records. Moving an entry breaks the keys in the trespass cases.
  realm.places[0].areas = {{.kind = yard, .outline = {{-40.0, -10.0}, {-20.0, -10.0}, {-20.0, 10.0}, {-40.0, 10.0}}},
                           {.kind = none, .outline = square_around(100.0, 100.0, 5.0)},
                           {.kind = empty, .outline = square_around(120.0, 100.0, 5.0)},
                           {.kind = yard, .outline = square_around(140.0, 100.0, 5.0)},
                           {.kind = 9999, .outline = square_around(160.0, 100.0, 5.0)}};
  realm.persons[8].role = realm_text(realm, "guardsman");
  realm.persons[9].role = realm_text(realm, "Watchman");
  return std::make_shared<const ov_realm::Realm>(std::move(realm));
}

// Hour 0 lies at phase 0.73, and fmod wraps the sum back below 1: hour 1 gives about 0.772, while
// hour 12 gives 1.23 and so 0.23.
double phase_at_hour(double hour) { return std::fmod(0.73 + hour / 24.0, 1.0); }

// ---- Night trespass ----

struct OutlineCase {
  const char* name;
  ov_realm::Path outline;
  double x, z;
  bool inside;
};

// Because the edges are half open, two boxes that share a side never both hold a point on it.
TEST(LawTrespass, TheEvenOddTestCountsEdgesOfSmallerXAndLowerZAsInside) {
  // The same corners as area 0 of town_with_areas, so the edge results here and in the trespass
  // cases at x = -40 and x = -20 must agree.
  const ov_realm::Path box = {{-40.0, -10.0}, {-20.0, -10.0}, {-20.0, 10.0}, {-40.0, 10.0}};
  // The point (7, 7) lies within the L's bounding box but outside its outline, so a plain test of
  // the extremes would fail that row.
  const std::vector<OutlineCase> cases = {
      {"middle", box, -30.0, 0.0, true},
      {"on the edge of larger x", box, -20.0, 0.0, false},
      {"on the edge of smaller x", box, -40.0, 0.0, true},
      {"on the lower edge", box, -30.0, -10.0, true},
      {"on the upper edge", box, -30.0, 10.0, false},
      {"outside", box, -10.0, 0.0, false},
      {"empty outline", {}, 0.0, 0.0, false},
      {"one point", {{0.0, 0.0}}, 0.0, 0.0, false},
      {"inside the notch of an L", {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, 7.0, 7.0, false},
      {"in the arm of an L", {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, 2.0, 7.0, true},
  };
  for (const OutlineCase& c : cases) EXPECT_EQ(in_outline(c.outline, c.x, c.z), c.inside) << c.name;
}

struct TrespassCase {
  const char* name;
  double x, z;
  // The area number expected in the player's trespassed set; none means the area is passed over
  // without being recorded.
  std::optional<std::uint64_t> key;
  // Kept apart from the key because an area can be recorded without a report, as the yard nobody
  // lives in is.
  bool reported;
};

TEST(LawTrespass, APrivateAreaWherePeopleLiveIsReportedAndOthersAreOnlyRecordedOrIgnored) {
  const std::vector<TrespassCase> cases = {
      {"a yard people live in", -30.0, 0.0, 0u, true},
      {"its edge of smaller x", -40.0, 0.0, 0u, true},
      {"its edge of larger x", -20.0, 0.0, std::nullopt, false},
      {"an area of the word none", 100.0, 100.0, std::nullopt, false},
      {"an area of the empty word", 120.0, 100.0, std::nullopt, false},
      {"a yard nobody lives in", 140.0, 100.0, 3u, false},
      {"an area whose word is past the words", 160.0, 100.0, std::nullopt, false},
      {"open ground", 60.0, 60.0, std::nullopt, false},
  };
  for (const TrespassCase& c : cases) {
    LawBench bench(town_with_areas());
    // One in the morning, since trespass counts only in the dark.
    bench.clock.day_phase = phase_at_hour(1.0);
    bench.add_player(kCheckedPlayer, c.x, c.z);
    bench.with_step(300, [](LawStep& step) { check_trespass(step, kCheckedPlayer); });
    // A row without a key expects an empty set, so the comparison also catches an area recorded by
    // mistake.
    const std::set<std::uint64_t> expected =
        c.key ? std::set<std::uint64_t>{*c.key} : std::set<std::uint64_t>{};
    EXPECT_EQ(bench.law.records[kCheckedPlayer].trespassed, expected) << c.name;
    ASSERT_EQ(bench.law.reports.size(), c.reported ? 1u : 0u) << c.name;
    if (c.reported) {
      EXPECT_EQ(bench.law.reports[0].kind, CrimeKind::Trespassing) << c.name;
      // This is the number of the place, Ashford, and not that of the area.
      EXPECT_EQ(bench.law.reports[0].place, 0u) << c.name;
    }
  }
}

TEST(LawTrespass, AYardIsReportedOnceANightAndAgainAfterTheSetIsEmptied) {
  LawBench bench(town_with_areas());
  bench.clock.day_phase = phase_at_hour(1.0);
  bench.add_player(kCheckedPlayer, -30.0, 0.0);
  bench.with_step(300, [](LawStep& step) { check_trespass(step, kCheckedPlayer); });
  // Only x changes, which takes the player out of the yard for one check; leaving must not make
  // the area forget him.
  bench.player(kCheckedPlayer).body.x = 60.0;
  bench.with_step(315, [](LawStep& step) { check_trespass(step, kCheckedPlayer); });
  bench.player(kCheckedPlayer).body.x = -25.0;
  bench.with_step(330, [](LawStep& step) { check_trespass(step, kCheckedPlayer); });
  EXPECT_EQ(bench.law.reports.size(), 1u) << "the second entry of the night";
  // Daylight empties the set; the next night's entry is a new trespass.
  bench.law.records[kCheckedPlayer].trespassed.clear();
  // The player has not moved since the last check, so the second report can come only from the
  // emptied set.
  bench.with_step(345, [](LawStep& step) { check_trespass(step, kCheckedPlayer); });
  EXPECT_EQ(bench.law.reports.size(), 2u);
}

// ---- Insult report ----

struct InsultCase {
  const char* name;
  std::int64_t tick;
  std::vector<std::pair<std::uint32_t, double>> near;  // person, metres north of the player
  std::optional<std::uint32_t> witness;
  bool sleeper = false;     // person 0 sleeps by night
  bool sheathed = false;    // the player's weapon is put away
  bool pending_after = false;
};

// Four seconds are 120 ticks, and the wait must be exceeded: with the insult at tick 1000, tick
// 1120 is too early and 1121 is due. The 10 metres are exclusive, and a role must match as a whole
// word, case included.
TEST(LawInsult, FourSecondsLaterTheNearestWatchmanOrGuardWithin10MetresWitnessesIt) {
  const std::vector<InsultCase> cases = {
      {"at 120 ticks nothing yet", 1120, {{0, 4.0}}, std::nullopt, false, false, true},
      {"at 121 ticks", 1121, {{0, 4.0}}, 0u},
      {"the nearer of two watchmen; a baker nearer does not hide them", 1121, {{0, 6.0}, {1, 4.0}, {5, 2.0}}, 1u},
      {"a guard", 1121, {{6, 5.0}}, 6u},
      {"a watchman at exactly 10 m", 1121, {{0, 10.0}}, std::nullopt},
      {"a watchman at 9.99 m", 1121, {{0, 9.99}}, 0u},
      {"a role that begins with guard", 1121, {{8, 3.0}}, std::nullopt},
      {"a role that differs in case", 1121, {{9, 3.0}}, std::nullopt},
      {"a watchman who sleeps by night", 1121, {{0, 3.0}}, std::nullopt, true},
      {"the weapon put away", 1121, {{0, 3.0}}, std::nullopt, false, true},
      {"nobody", 1121, {}, std::nullopt},
  };
  for (const InsultCase& c : cases) {
    LawBench bench(town_with_areas());
    bench.add_player(kCheckedPlayer, 0.0, 60.0).combat.sheathed = c.sheathed;
    // Player and person share x = 0, so d is the exact distance between them.
    for (const auto& [person, d] : c.near) bench.place_person(person, 0.0, 60.0 + d);
    bench.people.persons[0].night_sleeper = c.sleeper ? 1 : 0;
    bench.law.records[kCheckedPlayer].report = PendingReport{.pending = 1, .since = 1000, .place = 0};
    bench.with_step(c.tick, [](LawStep& step) { report_insult(step, kCheckedPlayer); });
    // Once the time has passed the flag clears even when no witness was found, so the insult is
    // dropped and not tried again at a later tick.
    EXPECT_EQ(bench.law.records[kCheckedPlayer].report.pending, c.pending_after ? 1 : 0) << c.name;
    const auto notices = bench.notices();
    if (!c.witness) {
      EXPECT_TRUE(notices.empty()) << c.name;
      EXPECT_TRUE(bench.law.reports.empty()) << c.name;
      continue;
    }
    ASSERT_FALSE(notices.empty()) << c.name;
    EXPECT_EQ(notices[0].crime, static_cast<std::uint8_t>(CrimeKind::ThreateningTheWatch)) << c.name;
    EXPECT_EQ(notices[0].person, *c.witness) << c.name;
    EXPECT_TRUE(bench.law.records[kCheckedPlayer].wanted.contains(0)) << c.name;
  }
}

// ---- Look round and recognition ----

struct LookCase {
  const char* name;
  double hour;
  std::uint32_t person;
  double distance;  // north of the player
  double wanted;    // at Ashford
  bool sleeper;
  std::uint8_t act;
  bool seen;
  bool summoned;
};

// Being seen and being recognised have different reaches: at 10.01 m a watchman still sees the
// player but no longer comes for him, while exactly 10 m counts, unlike in the insult check. The
// warden, person 6, sees but does not summon, though the same person can witness an insult.
TEST(LawLookRound, NearbyEyesSetSeenAndACloseWatchmanRecognisesAWantedPlayer) {
  // The debt rows bracket the bar for being wanted: 9.9 is too little and 10.0 is enough. A night
  // sleeper still counts at 21:00 but not at 23:00.
  const std::vector<LookCase> cases = {
      {"a watchman by day", 12.0, 0, 5.0, 10.0, false, 0, true, true},
      {"a sleeping watchman at 23:00", 23.0, 0, 5.0, 10.0, true, 0, false, false},
      {"a sleeping watchman at 21:00", 21.0, 0, 5.0, 10.0, true, 0, true, true},
      {"a watchman awake at 23:00", 23.0, 0, 5.0, 10.0, false, 0, true, true},
      {"at 10.0 m", 12.0, 0, 10.0, 10.0, false, 0, true, true},
      {"at 10.01 m", 12.0, 0, 10.01, 10.0, false, 0, true, false},
      {"owing 9.9, not wanted", 12.0, 0, 5.0, 9.9, false, 0, true, false},
      {"a gate warden at 3 m", 12.0, 6, 3.0, 10.0, false, 0, true, false},
      {"a baker", 12.0, 5, 3.0, 10.0, false, 0, true, false},
      {"out of the law's reach", 12.0, 0, 5.0, 10.0, false, 19, false, false},
      {"nobody within 32 m", 12.0, 0, 32.5, 10.0, false, 0, false, false},
  };
  for (const LookCase& c : cases) {
    LawBench bench;
    bench.clock.day_phase = phase_at_hour(c.hour);
    bench.add_player(kCheckedPlayer, 0.0, 60.0);
    bench.place_person(c.person, 0.0, 60.0 + c.distance);
    bench.people.persons[c.person].night_sleeper = c.sleeper ? 1 : 0;
    bench.people.persons[c.person].act = c.act;
    bench.law.records[kCheckedPlayer].wanted[0] = c.wanted;
    bench.with_step(300, [](LawStep& step) { look_round(step, kCheckedPlayer); });
    const LawRecord& record = bench.law.records[kCheckedPlayer];
    // A look that finds nobody must store 0 and not leave the field empty.
    EXPECT_EQ(record.seen, std::optional<std::uint8_t>(c.seen ? 1 : 0)) << c.name;
    // Fatal on a mismatch, because the summons is dereferenced below.
    ASSERT_EQ(record.summons.has_value(), c.summoned) << c.name;
    if (!c.summoned) {
      EXPECT_TRUE(bench.lines().empty()) << c.name;
      EXPECT_TRUE(bench.porders.list.empty()) << c.name;
      continue;
    }
    // At 30 ticks a second the summons lasts a minute, to tick 2100, and the guard's next move is
    // due a second later, at tick 330.
    EXPECT_EQ(*record.summons,
              (Summons{.until = 300 + 1800, .next_move = 300 + 30, .guard = c.person, .place = 0, .state = 0}))
        << c.name;
    const auto lines = bench.lines();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].speaker, c.person);
    EXPECT_EQ(lines[0].kind, 4);
    // The first letter is left out so that the word matches with or without a capital.
    EXPECT_NE(std::string(lines[0].text.value_or("")).find("anted in Ashford"), std::string::npos) << lines[0].text.value_or("");
    ASSERT_EQ(bench.porders.list.size(), 1u) << c.name;
    EXPECT_EQ(bench.porders.list[0].realm_index, c.person);
    // The order carries the player's own position, (0, 60), not the guard's. std::get throws if
    // the order is of another type.
    EXPECT_EQ(std::get<people::SummonOrder>(bench.porders.list[0].values),
              (people::SummonOrder{.target = kCheckedPlayer, .speed = 2.6, .walk = 1, .x = 0.0, .z = 60.0}))
        << c.name;
  }
}

struct RecognitionBarCase {
  const char* name;
  bool follower;
  bool summons;
  // The first tick at which the player may be recognised again: at tick 300 a value of 300 no
  // longer protects him, but 301 does.
  std::int64_t free_after;
  bool recognised;
};

TEST(LawLookRound, AFollowerASummonsOrAFreeSpellKeepsTheWatchFromRecognising) {
  const std::vector<RecognitionBarCase> cases = {
      {"free", false, false, 300, true},
      {"followed", true, false, 0, false},
      {"summoned already", false, true, 0, false},
      {"let go until 301", false, false, 301, false},
  };
  for (const RecognitionBarCase& c : cases) {
    LawBench bench;
    bench.add_player(kCheckedPlayer, 0.0, 60.0);
    // Four metres off and facing a debt of 40, this watchman would recognise the player, so only
    // the bar under test can stop him.
    bench.place_person(1, 0.0, 64.0);
    LawRecord& record = bench.law.records[kCheckedPlayer];
    record.wanted[0] = 40.0;
    record.follower.active = c.follower ? 1 : 0;
    // The standing summons belongs to guard 0, while person 1 is the one near; a spoken line would
    // mean that a second summons had been made.
    if (c.summons) record.summons = Summons{.until = 5000, .guard = 0, .place = 0};
    record.free_after = c.free_after;
    bench.with_step(300, [](LawStep& step) { look_round(step, kCheckedPlayer); });
    EXPECT_EQ(bench.lines().size(), c.recognised ? 1u : 0u) << c.name;
    // The bars hold back recognition only; the look itself still marks the player as seen in every
    // row.
    EXPECT_EQ(bench.law.records[kCheckedPlayer].seen, std::optional<std::uint8_t>(1)) << c.name;
    if (c.recognised) {
      EXPECT_EQ(bench.law.records[kCheckedPlayer].summons->guard, 1u) << c.name;
    }
  }
}

}  // namespace
}  // namespace ov_sim::systems::law
