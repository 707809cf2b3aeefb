/*
 * Tests the gate wardens, the gate watch and the horse watch on a `LawBench`, whose people, doors,
 * horses and law a test sets directly. `with_step` runs one check alone, while `tick` runs a whole
 * law tick, in which the gate watch has its turn at tick mod 15 = 3 and the horse watch at tick
 * mod 10 = 6; the tick numbers are chosen for that. Results are read back as fight orders,
 * notices, spoken lines and changes in the law's records. Between two checks a test empties these
 * with `drain` or by clearing the order list, so that it sees only what is new.
 */
#include "ov_sim/systems/law/watch.hpp"

#include "ov_base/math.hpp"
#include "ov_realm/sample/realm_text.hpp"
#include "ov_rules/law.hpp"
#include "ov_sim/systems/law/checks.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/testing/law_town.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace ov_sim::systems::law {
namespace {

using testing::LawBench;

// A player id. Person 7, the second warden of the two-town realm, shares the number but is someone
// else: players and persons are counted apart.
constexpr std::uint32_t kWatchPlayer = 7;
constexpr std::uint32_t kCityGateDoor = 1u * 64u + 63u;

using ov_realm::sample::realm_text;

// The law town with a second warden (person 7) at its city gate, and a second town, place 1 "Brookmere"
// around (1000, 0), whose gate (building 4, kind "gate", not a city gate) faces +x and is kept by the guards
// 20 and 21.
std::shared_ptr<const ov_realm::Realm> two_gate_towns() {
  // Works on a copy of the law town. The indices written below rest on that town's size: the new
  // building has to become 4, the household 3 and the persons 20 and 21, so a change to the law
  // town must be followed here.
  ov_realm::Realm realm = *testing::law_town();
  realm.households[2].members.push_back(7);
  ov_realm::RealmPlace place;
  place.name = realm_text(realm, "Brookmere");
  place.kind = realm_text(realm, "town");
  place.centre = {1000.0, 0.0};
  place.radius = 200.0;
  place.first_building = 4;
  place.building_count = 1;
  realm.places.push_back(place);
  realm.named_points.push_back({.x = 1000.0, .z = 0.0, .name = place.name});
  ov_realm::RealmBuilding gate;
  gate.place = 1;
  gate.origin = {1000.0, 150.0};
  // Cosine 0 and sine 1 turn the gate to face +x. The city gate is passed along z, so a post or
  // side worked out on a fixed axis would fail at one of the two.
  gate.rot_cos = 0.0;
  gate.rot_sin = 1.0;
  gate.footprint_size = {10.0, 8.0};
  gate.kind = realm_text(realm, "gate");
  gate.trade = realm_text(realm, "");
  realm.buildings.push_back(gate);
  for (std::uint32_t i = 20; i < 22; ++i) {
    ov_realm::RealmPerson p;
    p.id = 1000 + i;
    p.name = realm_text(realm, "Name" + std::to_string(i) + " of Brookmere");
    p.flag_a = true;
    p.age = 1;
    p.role = realm_text(realm, "guard");
    p.place = 1;
    p.household = 3;
    realm.persons.push_back(p);
  }
  ov_realm::Household keep;
  keep.place = 1;
  keep.value_a = 0;
  keep.value_b = 4;
  keep.name_a = realm_text(realm, "guard");
  keep.value_d = -1;
  keep.members = {20, 21};
  realm.households.push_back(keep);
  // This list and the next are indexed by place, so place 1 needs an entry in each, in step with
  // the household's members and the persons' `household`.
  realm.places_households.push_back({3});
  realm.places_persons.push_back({20, 21});
  return std::make_shared<const ov_realm::Realm>(std::move(realm));
}

// A bench over the two towns, with People records for the guards of Brookmere.
LawBench two_town_bench() {
  LawBench bench(two_gate_towns());
  // The tests reach for `persons[21]`, so these two have to follow directly after the law town's
  // own people. They stand at z = 148 and 149, close to the gate's origin at z = 150.
  for (std::uint32_t i = 20; i < 22; ++i) {
    people::Person p;
    p.realm_index = i;
    p.place = 1;
    p.x = 1000.0;
    p.z = 148.0 + (i - 20.0);
    bench.people.persons.push_back(std::move(p));
  }
  return bench;
}

std::vector<fighters::FightOrder> orders_of(const LawBench& bench, fighters::FightOrderKind kind) {
  std::vector<fighters::FightOrder> out;
  for (const fighters::FightOrder& o : bench.forders.list) {
    if (o.kind == kind) out.push_back(o);
  }
  return out;
}

// Writes the hunt straight into the law record, making the record if need be. The player does not
// have to be in the roster, which the test of an absent hunted player relies on.
void hunt_for(LawBench& bench, std::uint32_t player, std::uint32_t place) {
  Hunt hunt;
  hunt.place = place;
  bench.law.records[player].hunt = hunt;
}

// A situation has several wordings, so a test accepts whichever of them was spoken.
bool is_variant_of(ov_rules::law::LawSituation situation, std::string_view text) {
  const auto variants = ov_rules::law::law_variants(situation);
  return std::find(variants.begin(), variants.end(), text) != variants.end();
}

// ---- Gate wardens ----

struct WardenReachCase {
  const char* name;
  double first;   // the player's distance north of the city gate at the first check
  double second;  // and at the second
  bool formed_first;
  bool formed_second;
  bool stood_down;  // the second check stood the line down
};

// Forming and holding have different reaches, so a player moving about the 26 m edge does not make
// the line form and part again and again. Both limits are strict: 26.0 forms nothing and 40.0 ends
// a standing line, while 39.9 keeps one that could not have formed there.
TEST(LawGateWardens, TheLineFormsWithin26MetresAndHoldsUntil40) {
  const std::vector<WardenReachCase> cases = {
      {"25.9 forms, 39.9 holds", 25.9, 39.9, true, true, false},
      {"26.0 does not form", 26.0, 25.0, false, true, false},
      {"formed, 40.0 stands down", 10.0, 40.0, true, false, true},
  };
  for (const WardenReachCase& c : cases) {
    LawBench bench;
    bench.place_person(6, 0.0, 148.0);
    bench.add_player(kWatchPlayer, 0.0, 150.0 + c.first);
    bench.law.records[kWatchPlayer].wanted[0] = 10.0;
    bench.with_step(3, [](LawStep& step) { check_gate_wardens(step, kWatchPlayer); });
    // Warden keys are place × 2048 + building, so place 0 and building 1 give 1. The entry is
    // there as long as the line stands.
    EXPECT_EQ(bench.law.records[kWatchPlayer].gate_turns.contains(1), c.formed_first) << c.name;
    EXPECT_EQ(orders_of(bench, fighters::FightOrderKind::HoldGatePost).size(), c.formed_first ? 1u : 0u) << c.name;
    // Without this the post ordered at tick 3 would still be listed and be counted for the second
    // check.
    bench.forders.list.clear();
    bench.player(kWatchPlayer).body.z = 150.0 + c.second;
    bench.with_step(6, [](LawStep& step) { check_gate_wardens(step, kWatchPlayer); });
    EXPECT_EQ(bench.law.records[kWatchPlayer].gate_turns.contains(1), c.formed_second) << c.name;
    const auto down = orders_of(bench, fighters::FightOrderKind::LeaveGateLine);
    ASSERT_EQ(down.size(), c.stood_down ? 1u : 0u) << c.name;
    if (c.stood_down) {
      EXPECT_EQ(down[0].player, kWatchPlayer);
      EXPECT_EQ(down[0].person, 6u);
    }
    // A line once formed gets no new posts while it holds.
    if (c.formed_first && c.formed_second) {
      EXPECT_TRUE(orders_of(bench, fighters::FightOrderKind::HoldGatePost).empty()) << c.name;
    }
  }
}

struct WardenLineCase {
  const char* name;
  bool second_town;  // the gate of Brookmere (faces +x, not a city gate) instead of the city gate
  double px, pz;     // the player
  bool both_on_duty;
  std::vector<std::array<double, 2>> posts;
  double heading;
  ov_rules::law::LawSituation said;
};

// The line stands on the player's side and faces him. At the city gate, z = 150, it is 3.7 m out,
// at 153.7 or 146.3, with two wardens 1.75 m apart. At Brookmere's gate, x = 1000, it is 1.2 m
// out, at 1001.2 or 998.8, with two wardens 1.25 m apart. Heading 2π is +z, π / 2 is +x, π is −z
// and 1.5π is −x.
TEST(LawGateWardens, PostsHeadingsAndTheCallOutFollowTheGateAndTheWardensOnDuty) {
  const double pi = ov_base::kPi;
  const std::vector<WardenLineCase> cases = {
      {"city gate, north, one warden", false, 0.0, 170.0, false, {{0.0, 153.7}}, 2.0 * pi,
       ov_rules::law::LawSituation::NonePass},
      {"city gate, south, one warden", false, 0.0, 130.0, false, {{0.0, 146.3}}, pi,
       ov_rules::law::LawSituation::NonePass},
      {"city gate, two wardens", false, 5.0, 160.0, true, {{-0.875, 153.7}, {0.875, 153.7}}, 2.0 * pi,
       ov_rules::law::LawSituation::NonePass},
      {"town gate, east, one warden", true, 1010.0, 150.0, false, {{1001.2, 150.0}}, pi / 2.0,
       ov_rules::law::LawSituation::WantedBarred},
      {"town gate, west, two wardens", true, 990.0, 151.0, true, {{998.8, 150.625}, {998.8, 149.375}},
       pi * 1.5, ov_rules::law::LawSituation::NonePass},
  };
  for (const WardenLineCase& c : cases) {
    LawBench bench = two_town_bench();
    bench.place_person(6, 0.0, 148.0);
    // A warden is taken off duty by distance: person 7 is put 40 m from the city gate, and guard
    // 21 goes to x = 1031, some 31 m from his own.
    bench.place_person(7, c.both_on_duty ? 1.0 : 40.0, c.both_on_duty ? 148.0 : 150.0);
    bench.people.persons[21].x = c.both_on_duty ? 1000.0 : 1031.0;
    bench.add_player(kWatchPlayer, c.px, c.pz);
    // Both debts reach 10, so either gate has cause to bar the player, while the larger one
    // settles which town is named.
    bench.law.records[kWatchPlayer].wanted = {{0, 12.0}, {1, 10.0}};
    bench.with_step(300, [](LawStep& step) { check_gate_wardens(step, kWatchPlayer); });
    const auto posts = orders_of(bench, fighters::FightOrderKind::HoldGatePost);
    ASSERT_EQ(posts.size(), c.posts.size()) << c.name;
    const std::uint32_t place = c.second_town ? 1 : 0;
    const std::uint32_t first_warden = c.second_town ? 20 : 6;
    for (std::size_t i = 0; i < posts.size(); ++i) {
      EXPECT_NEAR(posts[i].x, c.posts[i][0], 1e-9) << c.name << " post " << i;
      EXPECT_NEAR(posts[i].z, c.posts[i][1], 1e-9) << c.name << " post " << i;
      // Headings are compared as directions: 0 and 2π face the same way.
      EXPECT_NEAR(std::remainder(posts[i].heading - c.heading, 2.0 * pi), 0.0, 1e-9) << c.name;
      EXPECT_EQ(posts[i].place, place) << c.name;
      // The building is counted within its place: Brookmere's gate is building 4 of the realm but
      // 0 of its town.
      EXPECT_EQ(posts[i].building, c.second_town ? 0u : 1u) << c.name;
      EXPECT_EQ(posts[i].person, first_warden + i) << c.name;
    }
    // The stored value is the side the player came from: 1 for north of the city gate or east of
    // Brookmere's, −1 for the other side.
    const double side = bench.law.records[kWatchPlayer].gate_turns.at(place * 2048u + (c.second_town ? 0u : 1u));
    EXPECT_EQ(side, (c.second_town ? c.px > 1000.0 : c.pz > 150.0) ? 1.0 : -1.0) << c.name;
    const auto lines = bench.lines();
    // One call for the whole line, made by its first warden even when two stand there.
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].speaker, first_warden) << c.name;
    EXPECT_EQ(lines[0].kind, 4) << c.name;
    EXPECT_EQ(lines[0].body, kWatchPlayer) << c.name;
    if (c.said == ov_rules::law::LawSituation::WantedBarred) {
      // The place named is the one most owed: Ashford (12) over Brookmere (10).
      EXPECT_NE(std::string(lines[0].text.value_or("")).find("Ashford"), std::string::npos) << lines[0].text.value_or("");
    } else {
      EXPECT_TRUE(is_variant_of(c.said, lines[0].text.value_or(""))) << c.name << ": " << lines[0].text.value_or("");
    }
    const auto notices = bench.notices();
    ASSERT_EQ(notices.size(), 1u) << c.name;
    EXPECT_EQ(notices[0],
              (events::LawNotice{.goods = {},
                                 .place_name = c.second_town ? "Brookmere" : "Ashford",
                                 .detail = "Ashford",
                                 .place = place,
                                 .amount = std::nullopt,
                                 .person = first_warden,
                                 .player = kWatchPlayer,
                                 .flag = 0,
                                 .crime = 255,
                                 .kind = 13}))
        << c.name;
  }
}

// The wait is kept in the player's record and not at a gate, so a call at Ashford also keeps
// Brookmere's wardens quiet. After the call at 300, tick 480 is 180 later and silent, and 481 is
// 181 later and brings a call. Forming a line does not wait for it.
TEST(LawGateWardens, CallOutsAreAtLeast181TicksApartAcrossGates) {
  LawBench bench = two_town_bench();
  bench.place_person(6, 0.0, 148.0);
  bench.add_player(kWatchPlayer, 0.0, 160.0);
  bench.law.records[kWatchPlayer].wanted = {{0, 12.0}, {1, 12.0}};
  bench.with_step(300, [](LawStep& step) { check_gate_wardens(step, kWatchPlayer); });
  EXPECT_EQ(bench.lines().size(), 1u);
  EXPECT_EQ(bench.law.records[kWatchPlayer].gate_called_at, 300);
  // At Brookmere's gate 180 ticks later: the line forms, nobody calls.
  bench.drain();
  bench.player(kWatchPlayer).body.x = 1010.0;
  bench.player(kWatchPlayer).body.z = 150.0;
  bench.with_step(480, [](LawStep& step) { check_gate_wardens(step, kWatchPlayer); });
  EXPECT_TRUE(bench.law.records[kWatchPlayer].gate_turns.contains(2048u * 1u + 0u));
  EXPECT_TRUE(bench.lines().empty());
  EXPECT_TRUE(bench.notices().empty());
  // Back at the city gate, 181 ticks after the call: a call again.
  bench.law.records[kWatchPlayer].gate_turns.clear();
  // With the turns cleared the city gate has no standing line, so the check at 481 forms one
  // afresh and only the time since the last call decides whether it is called out.
  bench.player(kWatchPlayer).body.x = 0.0;
  bench.player(kWatchPlayer).body.z = 160.0;
  bench.with_step(481, [](LawStep& step) { check_gate_wardens(step, kWatchPlayer); });
  EXPECT_EQ(bench.lines().size(), 1u);
  EXPECT_EQ(bench.law.records[kWatchPlayer].gate_called_at, 481);
}

struct WardenConcernCase {
  const char* name;
  double hour;               // of the clock
  bool sleeper;              // the warden sleeps by night
  bool warden_fights;        // and is in a fight
  double wanted;             // at Ashford
  std::optional<std::uint32_t> hunted_for;
  bool fights_brookmere;     // a guard of Brookmere fights the player (at the city gate of Ashford)
  bool fights_ashford;       // a watchman of Ashford fights the player
  bool formed;
};

// Ashford's gate acts on 10 owed there, on a hunt by Ashford or on a fight with Ashford's people;
// a hunt or a fight of Brookmere's does not move it. A warden marked as a night sleeper forms no
// line at 23 and none at 12 either, but being in a fight puts him on duty.
TEST(LawGateWardens, ConcernAndWardensOnDutyDecideWhetherALineForms) {
  const std::vector<WardenConcernCase> cases = {
      {"wanted", 12.0, false, false, 10.0, std::nullopt, false, false, true},
      {"owing 9.9 only", 12.0, false, false, 9.9, std::nullopt, false, false, false},
      {"hunted in the same town", 12.0, false, false, 0.0, 0u, false, false, true},
      {"hunted in another town", 12.0, false, false, 0.0, 1u, false, false, false},
      {"fighting the town's people", 12.0, false, false, 0.0, std::nullopt, false, true, true},
      {"fighting another town's guard", 12.0, false, false, 0.0, std::nullopt, true, false, false},
      {"warden asleep", 23.0, true, false, 10.0, std::nullopt, false, false, false},
      {"a sleeper by day", 12.0, true, false, 10.0, std::nullopt, false, false, false},
      {"a sleeper in a fight", 23.0, true, true, 10.0, std::nullopt, false, false, true},
  };
  for (const WardenConcernCase& c : cases) {
    LawBench bench = two_town_bench();
    // Hour 0 lies at phase 0.73 and the remainder keeps the phase below 1: hour 12 gives 1.23 and
    // so 0.23, hour 23 gives about 0.688.
    bench.clock.day_phase = std::fmod(0.73 + c.hour / 24.0, 1.0);
    bench.place_person(6, 0.0, 148.0);
    bench.people.persons[6].night_sleeper = c.sleeper ? 1 : 0;
    if (c.warden_fights) bench.fights.fighters[6] = 900;
    bench.add_player(kWatchPlayer, 0.0, 160.0);
    LawRecord& record = bench.law.records[kWatchPlayer];
    if (c.wanted > 0.0) record.wanted[0] = c.wanted;
    if (c.hunted_for) hunt_for(bench, kWatchPlayer, *c.hunted_for);
    // The fighter's town counts and not the spot: guard 20 fights right at Ashford's gate and is
    // still no concern of it, while watchman 1 in the same place is.
    if (c.fights_brookmere) bench.add_fighter(901, 20, 0.0, 165.0).fight.target = kWatchPlayer;
    if (c.fights_ashford) bench.add_fighter(902, 1, 0.0, 165.0).fight.target = kWatchPlayer;
    bench.with_step(300, [](LawStep& step) { check_gate_wardens(step, kWatchPlayer); });
    EXPECT_EQ(bench.law.records[kWatchPlayer].gate_turns.contains(1), c.formed) << c.name;
    EXPECT_EQ(orders_of(bench, fighters::FightOrderKind::HoldGatePost).size(), c.formed ? 1u : 0u) << c.name;
  }
}

// ---- Gate watch ----


TEST(LawGateWatch, AHuntShutsTheGateOnceWithANoticeAndTheWardensShout) {
  LawBench bench;
  bench.place_person(6, 0.0, 148.0);
  // About 90 m from the gate, far beyond the 26 m at which wardens form a line, so the one notice
  // and the one shout come from the shutting alone.
  bench.add_player(kWatchPlayer, 10.0, 60.0);
  hunt_for(bench, kWatchPlayer, 0);
  bench.tick(3);
  EXPECT_TRUE(bench.doors.ids.contains(kCityGateDoor));
  EXPECT_EQ(bench.law.gate_hunt_at.at(0), 3);
  // The count lies under the inverted place, for place 0 a key with all 64 bits set, so it cannot
  // meet the wardens' key 1 in the same map.
  EXPECT_EQ(bench.law.records[kWatchPlayer].gate_turns.at(gate_turn_key(0)), 1.0);
  const auto notices = bench.notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], (events::LawNotice{.goods = {},
                                           .place_name = "Ashford",
                                           .detail = std::nullopt,
                                           .place = 0,
                                           .amount = std::nullopt,
                                           .person = std::nullopt,
                                           .player = kWatchPlayer,
                                           .flag = 0,
                                           .crime = 255,
                                           .kind = 23}));
  const auto lines = bench.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].speaker, 6u);
  EXPECT_EQ(lines[0].kind, 4);
  EXPECT_TRUE(is_variant_of(ov_rules::law::LawSituation::ShutGate, lines[0].text.value_or(""))) << lines[0].text.value_or("");

  // Not a gate watch tick, and then a second watch: the gate stays shut, nothing more is said.
  bench.drain();
  bench.tick(4);
  // 18 mod 15 = 3, so the watch runs again and renews the hunt's stamp. The gate is shut already
  // and `shut_gate` is not called, which keeps the count at 1 and sends no second notice.
  bench.tick(18);
  EXPECT_TRUE(bench.doors.ids.contains(kCityGateDoor));
  EXPECT_EQ(bench.law.gate_hunt_at.at(0), 18);
  EXPECT_EQ(bench.law.records[kWatchPlayer].gate_turns.at(gate_turn_key(0)), 1.0);
  EXPECT_TRUE(bench.notices().empty());
  EXPECT_TRUE(bench.lines().empty());
}

// The records are walked by rising id and the last match stays, so 9 wins over 7. Only he gets the
// notice and the count, though the gate is shut for everybody.
TEST(LawGateWatch, OfTwoHuntedPlayersTheHigherIdIsShutOutAndAHunterWhoLeftGetsNoNotice) {
  LawBench bench;
  bench.add_player(kWatchPlayer, 10.0, 60.0);
  bench.add_player(9, 12.0, 60.0);
  hunt_for(bench, kWatchPlayer, 0);
  hunt_for(bench, 9, 0);
  bench.tick(3);
  ASSERT_EQ(bench.notices().size(), 1u);
  EXPECT_EQ(bench.notices()[0].player, 9u);
  EXPECT_TRUE(bench.law.records[9].gate_turns.contains(gate_turn_key(0)));
  EXPECT_FALSE(bench.law.records[kWatchPlayer].gate_turns.contains(gate_turn_key(0)));

  // A hunted player without a roster entry: the gate shuts all the same, silently.
  LawBench quiet;
  quiet.add_player(kWatchPlayer, 10.0, 60.0);
  // Player 11 gets a record but no place in the roster. `shut_gate` shuts the door before it looks
  // for him there, so the gate closes while the count, the notice and the shout are skipped.
  hunt_for(quiet, 11, 0);
  quiet.tick(3);
  EXPECT_TRUE(quiet.doors.ids.contains(kCityGateDoor));
  EXPECT_TRUE(quiet.notices().empty());
  EXPECT_TRUE(quiet.lines().empty());
}

struct GateFightCase {
  const char* name;
  double distance;  // of the engaged fighter from the gate
  std::uint32_t engaged;
  bool open;
};

TEST(LawGateWatch, AnEngagedFighterStrictlyWithin16MetresOpensTheShutGate) {
  const std::vector<GateFightCase> cases = {
      {"15.99 m", 15.99, 1, true},
      {"16 m", 16.0, 1, false},
      {"not engaged", 2.0, 0, false},
  };
  for (const GateFightCase& c : cases) {
    LawBench bench;
    bench.add_player(kWatchPlayer, 10.0, 60.0);
    hunt_for(bench, kWatchPlayer, 0);
    // The gate starts out shut, so the rows with a fighter too far off or not engaged check that
    // it is left alone, without a new notice. The hunt is stamped in every row, even where the
    // gate opens.
    bench.doors.ids.insert(kCityGateDoor);
    // The fighter has the gate's x, so the offset in z is the whole distance. A `first_attacker`
    // other than 0 is what makes him engaged.
    bench.add_fighter(900, 1, 0.0, 150.0 - c.distance).fight.first_attacker = c.engaged;
    bench.tick(3);
    EXPECT_EQ(bench.doors.ids.contains(kCityGateDoor), !c.open) << c.name;
    EXPECT_EQ(bench.law.gate_hunt_at.at(0), 3) << c.name;
    EXPECT_TRUE(bench.notices().empty()) << c.name;
  }
}

TEST(LawGateWatch, TheGateReopens751TicksAfterTheLastHuntAndForgetsTheTurns) {
  LawBench bench;
  bench.add_player(kWatchPlayer, 10.0, 60.0);
  bench.doors.ids.insert(kCityGateDoor);
  bench.law.gate_hunt_at[0] = 2;
  // Opening the gate of place 0 removes only its own key; the count for place 1 and the wardens'
  // key 1 stay. Record 9 belongs to nobody in the roster and is cleared too, as the watch goes
  // through all records.
  bench.law.records[kWatchPlayer].gate_turns = {{gate_turn_key(0), 2.0}, {gate_turn_key(1), 1.0}, {1, 1.0}};
  bench.law.records[9].gate_turns = {{gate_turn_key(0), 1.0}};
  // Called directly, because 752 mod 15 = 2 is no turn of the gate watch. 752 − 2 = 750 is one
  // short; tick 753 is a turn of the watch and makes it 751.
  bench.with_step(752, [](LawStep& step) { watch_gates(step); });
  EXPECT_TRUE(bench.doors.ids.contains(kCityGateDoor)) << "750 ticks after the hunt";
  bench.tick(753);
  EXPECT_FALSE(bench.doors.ids.contains(kCityGateDoor));
  EXPECT_EQ(bench.law.records[kWatchPlayer].gate_turns,
            (std::map<std::uint64_t, double>{{1, 1.0}, {gate_turn_key(1), 1.0}}));
  EXPECT_TRUE(bench.law.records[9].gate_turns.empty());

  // A gate shut with no hunt ever stamped opens at once.
  LawBench fresh;
  fresh.doors.ids.insert(kCityGateDoor);
  // A missing stamp counts as tick 0, so by 753 the 751 ticks are over. At the watch of tick 738
  // this gate would have stayed shut.
  fresh.tick(753);
  EXPECT_FALSE(fresh.doors.ids.contains(kCityGateDoor));
}

TEST(LawGateWatch, AHuntedPlayerSeesTheGateShutAndReopenedWhenTheHuntEnds) {
  LawBench bench;
  bench.add_player(kWatchPlayer, 10.0, 60.0);
  hunt_for(bench, kWatchPlayer, 0);
  std::vector<std::int64_t> shut_ticks;
  for (std::int64_t tick = 1; tick <= 1000; ++tick) {
    if (tick == 100) bench.law.records[kWatchPlayer].hunt.reset();  // last stamp at tick 93
    bench.tick(tick);
    bench.drain();
    if (bench.doors.ids.contains(kCityGateDoor)) shut_ticks.push_back(tick);
  }
  ASSERT_FALSE(shut_ticks.empty());
  EXPECT_EQ(shut_ticks.front(), 3);
  // At the watch of tick 843 only 750 ticks have passed since the stamp, so the gate waits one
  // more round of 15.
  EXPECT_EQ(shut_ticks.back(), 857) << "opens at the first watch at or after 93 + 751 = 844, tick 858";
}

// ---- Horse watch ----

constexpr std::uint32_t kHorse = 50;

// Claim 0 makes the horse Ashford's. The watch skips a horse whose id is not in the map, hence the
// entry; it looks only for the id, so an empty entity will do.
void add_claimed_horse(LawBench& bench, std::uint32_t holder, std::uint8_t stolen) {
  bench.horses = {{.id = kHorse, .holder = holder, .claim = 0u, .stolen = stolen}};
  bench.ids.map.emplace(kHorse, ov_ecs::Entity{});
}

TEST(LawHorseWatch, WitnessesAreListedOnceAndTheTheftIsReportedOnceWithThem) {
  LawBench bench;
  bench.add_player(kWatchPlayer, -60.0, 100.0);
  add_claimed_horse(bench, kWatchPlayer, 0);
  bench.place_person(10, -60.0, 110.0);
  // While the holding is no theft, a round only gathers names: new ones go to the end of the
  // horse's list and those already in it are passed over.
  bench.tick(6);
  EXPECT_EQ(bench.law.horse_witnesses.at(kHorse), (std::vector<std::uint32_t>{10}));
  bench.place_person(11, -60.0, 105.0);
  bench.tick(15);  // not a watch tick
  bench.tick(16);
  EXPECT_EQ(bench.law.horse_witnesses.at(kHorse), (std::vector<std::uint32_t>{10, 11}))
      << "11 is now nearer but was seen second; 10 is listed once";
  bench.drain();

  // The holding becomes a theft; by now nobody stands near, yet the gathered witnesses make it known.
  bench.place_person(10, 500.0, 500.0);
  bench.place_person(11, 510.0, 500.0);
  // From now on the holding is a theft. The next round hands the stored list to the report, erases
  // it and marks the horse as reported.
  bench.horses[0].stolen = 1;
  bench.tick(26);
  EXPECT_TRUE(bench.law.horses_reported.contains(kHorse));
  EXPECT_FALSE(bench.law.horse_witnesses.contains(kHorse));
  EXPECT_TRUE(bench.law.reports.empty());
  // With witnesses handed over the deed is known at once: the bounty stands after the same tick
  // and no report is left waiting.
  EXPECT_GT(bench.law.records[kWatchPlayer].wanted.at(0), 0.0);
  const auto notices = bench.notices();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices[0].crime, static_cast<std::uint8_t>(CrimeKind::StealingAHorse));
  EXPECT_EQ(notices[0].person, 10u);
  const double owed = bench.law.records[kWatchPlayer].wanted.at(0);

  // Later watches leave the horse alone, even in other hands.
  bench.drain();
  bench.add_player(9, -60.0, 100.0);
  // The mark belongs to the horse and not to its holder, so player 9 gets no bounty and no new
  // witness list is begun.
  bench.horses[0].holder = 9;
  bench.tick(36);
  bench.tick(46);
  EXPECT_TRUE(bench.notices().empty());
  EXPECT_DOUBLE_EQ(bench.law.records[kWatchPlayer].wanted.at(0), owed);
  EXPECT_FALSE(bench.law.records[9].wanted.contains(0));
  EXPECT_FALSE(bench.law.horse_witnesses.contains(kHorse));
}

TEST(LawHorseWatch, AnUnwitnessedTheftIsFiledAndAHolderWhoLeftIsSkipped) {
  // Nobody saw the holding nor sees the theft: a report is filed for later.
  LawBench bench;
  bench.add_player(kWatchPlayer, -60.0, 100.0);
  // A theft from the first round on, so there is no witness list to hand over. With nobody near,
  // the deed waits in `reports` at the fixed value of a horse, 80.
  add_claimed_horse(bench, kWatchPlayer, 1);
  bench.tick(6);
  ASSERT_EQ(bench.law.reports.size(), 1u);
  EXPECT_EQ(bench.law.reports[0].kind, CrimeKind::StealingAHorse);
  EXPECT_DOUBLE_EQ(bench.law.reports[0].value, 80.0);
  EXPECT_TRUE(bench.law.horses_reported.contains(kHorse));

  // A holder without a roster entry: neither witnesses nor a report.
  LawBench left;
  left.add_player(kWatchPlayer, -60.0, 100.0);
  left.place_person(10, -60.0, 110.0);
  // The holder is 9, who is not in the roster, while player 7 and person 10 stand close by. The
  // holder is looked up before witnesses or theft are considered, so their presence changes
  // nothing.
  add_claimed_horse(left, 9, 0);
  left.tick(6);
  EXPECT_TRUE(left.law.horse_witnesses.empty());
  left.horses[0].stolen = 1;
  left.tick(16);
  // The horse is not marked as reported either, so the theft can still be reported once a holder
  // is in the world.
  EXPECT_TRUE(left.law.horses_reported.empty());
  EXPECT_TRUE(left.law.reports.empty());
  EXPECT_TRUE(left.notices().empty());

  // A horse of nobody's is no concern of the watch.
  LawBench own;
  own.add_player(kWatchPlayer, -60.0, 100.0);
  // Stolen and held by a player in the roster, so the missing claim alone is what makes the watch
  // pass it over.
  own.horses = {{.id = kHorse, .holder = kWatchPlayer, .claim = std::nullopt, .stolen = 1}};
  own.ids.map.emplace(kHorse, ov_ecs::Entity{});
  own.tick(6);
  EXPECT_TRUE(own.law.horses_reported.empty());
  EXPECT_TRUE(own.law.reports.empty());
}

}  // namespace
}  // namespace ov_sim::systems::law
