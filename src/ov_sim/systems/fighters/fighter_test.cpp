/*
 * Checks what a run of the main fighter system does to fighters, persons and the lists they share,
 * using a small test town built afresh for each case. A test enlists a person as a fighter, looks
 * up the fighter's simulation id, then plants a blow or strike record or sets the fighter's
 * components directly. It runs the system at a tick of its choosing and reads back the fighter's
 * records, the law notes, the people's orders and the events sent. Ticks are absolute and chosen
 * by hand, so a test can jump straight to the edge of a time limit. Person ids and fighter ids are
 * different numbers: the maps of `Fights` go by person, blow records by fighter.
 */
#include "ov_sim/systems/fighters/fighter.hpp"

#include "ov_rules/law.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/fighters/enlist.hpp"
#include "ov_sim/testing/fighters_town.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ov_sim::systems::fighters {
namespace fighter_cases {

using testing::FightersTown;

// Hands out the live list, so a test can clear it between runs and count just the notes of the
// next one.
std::vector<law::LawNote>& notes(FightersTown& t) { return t.world().resource_mut<law::LawNotes>().list; }
// Also the live list; tests clear it after enlisting, so that the orders they count come from the
// run itself.
std::vector<people::PersonOrder>& orders(FightersTown& t) {
  return t.world().resource_mut<people::PeopleOrders>().list;
}

// Queues the record of a blow without touching the fighter's health: `harm` is only reported, and
// a test that cares about health sets it itself. The blow is heavy, which is what
// `last_blow_heavy` is later checked against.
void hit(FightersTown& t, std::uint32_t fighter, std::uint32_t attacker, double harm) {
  t.world().resource_mut<PersonBlows>().list.push_back(
      PersonBlow{.kind = PersonBlowKind::Hit, .heavy = 1, .struck = fighter, .attacker = attacker, .harm = harm});
}

// Queues the record of a fall. The direction (0.6, -0.8) has length 1 and must come out unchanged
// in `FighterFelled`.
void fell(FightersTown& t, std::uint32_t fighter, std::uint32_t attacker) {
  t.world().resource_mut<PersonBlows>().list.push_back(
      PersonBlow{.kind = PersonBlowKind::Felled, .struck = fighter, .attacker = attacker, .dir_x = 0.6, .dir_z = -0.8});
}

// Lifts a fighter off the ground, so that its step ends before its mode runs and a test sees the blow
// reaction alone.
void hold_in_air(FightersTown& t, std::uint32_t id) { t.get<components::Body>(id)->on_ground = 0; }

// Accepts any wording of the situation, since a situation has several variants and the tests do
// not fix which one is spoken. A call without text matches nothing.
bool says_one_of(const events::PersonCall& call, ov_rules::law::LawSituation situation) {
  if (!call.text) return false;
  const auto variants = ov_rules::law::law_variants(situation);
  return std::find(variants.begin(), variants.end(), *call.text) != variants.end();
}

TEST(FighterBlowReaction, FightsBackOrFleesByResolveAndHealth) {
  struct Case {
    const char* name;
    std::uint32_t person;
    // Compared as it stands, without taking off the blow's harm: the smith has 80 in full, 0.35 of
    // that is 28, and at 28.0 he still fights although the record carries a harm of 5.
    double health;  // before the blow's record is read
    std::uint8_t mode;
    std::uint8_t action;
    // Kinds in the order they are noted; the deed (0) comes before the guard's call for help (1).
    std::vector<std::uint8_t> note_kinds;
    // The cry goes by the person, not by the mode chosen: the smith cries `FightBack` even when he
    // flees.
    std::optional<ov_rules::law::LawSituation> cry;
  };
  using S = ov_rules::law::LawSituation;
  const Case cases[] = {
      {"a guard fights back and tells the law", 5, 150.0, kModeFight, 2, {0, 1}, std::nullopt},
      {"a smith at 0.35 of its health fights back", 0, 28.0, kModeFight, 2, {0}, S::FightBack},
      {"a smith just below 0.35 flees", 0, 27.99, kModeFlee, 11, {0}, S::FightBack},
      {"a goodwife flees", 1, 45.0, kModeFlee, 11, {0}, S::Hurt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FightersTown t;
    const std::uint32_t knight = t.add_player(0.0, 40.0);
    t.enlist(c.person, kModeStandOff, 0);
    const std::uint32_t id = t.fighter_of(c.person);
    t.get<components::Health>(id)->current = c.health;
    hold_in_air(t, id);
    hit(t, id, knight, 5.0);
    t.run_fighters(100);
    const PersonFight& pf = *t.get<PersonFight>(id);
    EXPECT_EQ(pf.mode, c.mode);
    // The fighter was enlisted in stand-off, so the reaction changes its mode and the mode-change
    // tick moves to this run.
    EXPECT_EQ(pf.mode_since, 100);
    EXPECT_EQ(pf.target, knight);
    EXPECT_EQ(pf.first_attacker, knight);
    EXPECT_EQ(pf.last_attacker, knight);
    EXPECT_EQ(pf.last_blow_heavy, 1);
    EXPECT_EQ(t.get<fighting::Foe>(id)->state, c.action);
    std::vector<std::uint8_t> kinds;
    for (const law::LawNote& n : notes(t)) kinds.push_back(n.kind);
    EXPECT_EQ(kinds, c.note_kinds);
    // The deed names the struck person in `a` and the attacker in `c`; its flag is set for the
    // guard and clear for the smith and the goodwife.
    EXPECT_EQ(notes(t)[0], (law::LawNote{.kind = 0,
                                         .flags = static_cast<std::uint8_t>(c.person == 5 ? 1 : 0),
                                         .a = c.person,
                                         .b = 0,
                                         .c = knight}));
    const auto calls = t.sent<events::PersonCall>();
    if (c.cry) {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_TRUE(says_one_of(calls[0], *c.cry));
      EXPECT_EQ(calls[0].speaker, c.person);
      EXPECT_EQ(calls[0].body, knight);
      // Voice 4, called out rather than said.
      EXPECT_EQ(calls[0].kind, 4);
    } else {
      EXPECT_TRUE(calls.empty());
    }
    // The run must empty the list, or the same blow would be reacted to again on the next tick.
    EXPECT_TRUE(t.world().resource<PersonBlows>().list.empty());
  }
}

TEST(FighterBlowReaction, CriesAtMostOnceIn90Ticks) {
  struct Case {
    std::uint64_t second;
    bool cries;
  };
  // The first cry falls at tick 100. At 190 exactly 90 ticks have passed and the fighter stays
  // silent; at 191 it is 91 and it cries again, so the gap must be more than 90.
  for (const Case c : {Case{190, false}, Case{191, true}}) {
    FightersTown t;
    const std::uint32_t knight = t.add_player(0.0, 40.0);
    t.enlist(0, kModeFight, knight);
    const std::uint32_t id = t.fighter_of(0);
    hold_in_air(t, id);
    hit(t, id, knight, 5.0);
    t.run_fighters(100);
    EXPECT_EQ(t.sent<events::PersonCall>().size(), 1u);
    hit(t, id, knight, 5.0);
    t.run_fighters(c.second);
    // Expects 1 and not 2 after the second cry, because `sent` gives the events of the latest run
    // alone.
    EXPECT_EQ(t.sent<events::PersonCall>().size(), c.cries ? 1u : 0u) << c.second;
  }
}

TEST(FighterBlowReaction, HarmlessBlowsRaiseNoCry) {
  FightersTown t;
  const std::uint32_t knight = t.add_player(0.0, 40.0);
  t.enlist(1, kModeStandOff, 0);
  hold_in_air(t, t.fighter_of(1));
  hit(t, t.fighter_of(1), knight, 0.0);
  t.run_fighters(100);
  EXPECT_TRUE(t.sent<events::PersonCall>().empty());
  // Harm decides only the cry: a blow of 0 harm still turns her to flight.
  EXPECT_EQ(t.get<PersonFight>(t.fighter_of(1))->mode, kModeFlee);
}

TEST(FighterBlowReaction, TheSameAttackersNextBlowIsNoNewDeed) {
  FightersTown t;
  const std::uint32_t knight = t.add_player(0.0, 40.0);
  t.enlist(5, kModeStandOff, 0);
  const std::uint32_t id = t.fighter_of(5);
  hold_in_air(t, id);
  hit(t, id, knight, 5.0);
  t.run_fighters(100);
  notes(t).clear();
  // Fighting since tick 100, struck again by the same knight: no note of kind 0, the call for help stays.
  hit(t, id, knight, 5.0);
  // Tick 700 is 600 ticks after the mode began at 100, the last tick at which the blow still
  // belongs to the old deed.
  t.run_fighters(700);
  ASSERT_EQ(notes(t).size(), 1u);
  EXPECT_EQ(notes(t)[0].kind, 1);
  notes(t).clear();
  // 601 ticks into the mode it counts as a new deed again.
  hit(t, id, knight, 5.0);
  // The count still starts at tick 100: the blow at 700 left the mode as it was, and `set_mode`
  // moves the tick only on a change. Had it restarted the count, no note of kind 0 would come
  // here.
  t.run_fighters(701);
  ASSERT_EQ(notes(t).size(), 2u);
  EXPECT_EQ(notes(t)[0].kind, 0);
}

// Here the fighter is not held in the air, so the blow reaction and the flee mode both act in one
// run: she turns to flight, the mode ends with an outcome, and she is dismissed back to the
// people.
TEST(FighterBlowReaction, AStruckGoodwifeOnHerFeetIsLetGoAfraidAtOnce) {
  FightersTown t;
  const std::uint32_t knight = t.add_player(10.0, 22.0);
  t.enlist(1, kModeStandOff, 0);
  const std::uint32_t id = t.fighter_of(1);
  orders(t).clear();
  hit(t, id, knight, 5.0);
  t.run_fighters(101);
  EXPECT_FALSE(t.fights().fighters.contains(1));
  EXPECT_FALSE(t.find(id).has_value());
  ASSERT_EQ(orders(t).size(), 1u);
  const auto& release = std::get<people::ReleaseOrder>(orders(t)[0].values);
  EXPECT_EQ(release.how, static_cast<std::uint32_t>(people::ReleaseHow::Afraid));
  EXPECT_EQ(release.player, knight);
}

TEST(FighterBlowReaction, BlowsFromNobodyOrOnNobodyAreDropped) {
  FightersTown t;
  const std::uint32_t knight = t.add_player(0.0, 40.0);
  t.enlist(5, kModeStandOff, 0);
  const std::uint32_t id = t.fighter_of(5);
  hold_in_air(t, id);
  // Neither id exists in the town: the first record has an unknown attacker, the second an unknown
  // fighter. Both are taken off the list without leaving a trace.
  hit(t, id, 9999, 5.0);
  hit(t, 9998, knight, 5.0);
  t.run_fighters(100);
  EXPECT_TRUE(notes(t).empty());
  EXPECT_EQ(t.get<PersonFight>(id)->last_attacker, 0u);
  EXPECT_TRUE(t.world().resource<PersonBlows>().list.empty());
}

// The limit itself kills: -30.0 dies and -29.9 is downed. The case of 5.0 shows that the fall
// record brings a fighter down even with health left.
TEST(FighterFall, DiesAtMinus30AndIsDownedAbove) {
  struct Case {
    double health;
    bool dies;
  };
  for (const Case c : {Case{-30.0, true}, Case{-29.9, false}, Case{-100.0, true}, Case{5.0, false}}) {
    SCOPED_TRACE(c.health);
    FightersTown t;
    const std::uint32_t knight = t.add_player(0.0, 40.0);
    t.enlist(0, kModeFight, knight);
    const std::uint32_t id = t.fighter_of(0);
    t.get<components::Health>(id)->current = c.health;
    t.get<fighting::Foe>(id)->burn_time = 3.0;
    t.get<components::Body>(id)->vx = 2.0;
    orders(t).clear();
    fell(t, id, knight);
    t.run_fighters(200);
    const auto felled = t.sent<FighterFelled>();
    ASSERT_EQ(felled.size(), 1u);
    EXPECT_EQ(felled[0], (FighterFelled{.x = 0.0, .y = 0.0, .z = 20.0, .dir_x = 0.6, .dir_z = -0.8, .fighter = id,
                                       .person = 0, .attacker = knight,
                                       .died = static_cast<std::uint8_t>(c.dies ? 1 : 0)}));
    // Health is set, not kept: 0 for the dead, 0.5 for the downed, whether it stood at -29.9 or at
    // 5.
    EXPECT_DOUBLE_EQ(t.get<components::Health>(id)->current, c.dies ? 0.0 : 0.5);
    EXPECT_EQ(t.get<fighting::Foe>(id)->state, c.dies ? 7 : 9);
    EXPECT_DOUBLE_EQ(t.get<fighting::Foe>(id)->burn_time, 0.5);
    EXPECT_DOUBLE_EQ(t.get<components::Body>(id)->vx, 0.0);
    const PersonFight& pf = *t.get<PersonFight>(id);
    ASSERT_EQ(notes(t).size(), 1u);
    EXPECT_EQ(notes(t)[0], (law::LawNote{.kind = 3, .flags = static_cast<std::uint8_t>(c.dies ? 1 : 0), .a = 0,
                                         .b = 0, .c = knight}));
    if (c.dies) {
      EXPECT_EQ(pf.mode, kModeDead);
      // The dead leave the map of fighters and enter `fallen` in the same run, yet the fighter's
      // entity stays, which is why its records can still be read here.
      EXPECT_FALSE(t.fights().fighters.contains(0));
      EXPECT_EQ(t.fights().fallen.at(0), (Fallen{.died_at = 200, .x = 0.0, .z = 20.0, .person = 0, .town = 0,
                                                .household = 0, .killer = knight, .fighter = id}));
      ASSERT_EQ(orders(t).size(), 1u);
      EXPECT_EQ(orders(t)[0].kind(), people::OrderKind::Remove);
      // The grown of the household avenge; the child and the elder do not.
      EXPECT_EQ(t.fights().avengers, (std::map<std::uint32_t, std::uint32_t>{{1, knight}, {2, knight}}));
    } else {
      EXPECT_EQ(pf.mode, kModeDowned);
      // At 30 ticks a second, 35 s are 1050 ticks.
      EXPECT_EQ(pf.rise_at, 200 + 1050);  // person 0 lies the shortest time, 35 s
      EXPECT_TRUE(t.fights().fighters.contains(0));
      EXPECT_TRUE(t.fights().avengers.empty());
    }
  }
}

// The first fall downs the guard, whose health was never lowered; the second kills because he is
// already down, without health having to reach -30.
TEST(FighterFall, ASecondFallWhileDownedKills) {
  FightersTown t;
  const std::uint32_t knight = t.add_player(0.0, 40.0);
  t.enlist(5, kModeFight, knight);
  const std::uint32_t id = t.fighter_of(5);
  fell(t, id, knight);
  t.run_fighters(10);
  EXPECT_EQ(t.get<PersonFight>(id)->mode, kModeDowned);
  EXPECT_EQ(t.get<PersonFight>(id)->rise_at, 10 + 2013);
  // A kill naming nobody is laid at the fighter's last attacker.
  t.get<PersonFight>(id)->last_attacker = knight;
  fell(t, id, 0);
  t.run_fighters(20);
  EXPECT_EQ(t.get<PersonFight>(id)->mode, kModeDead);
  EXPECT_EQ(t.fights().fallen.at(5).killer, knight);
  // The dead are felled once.
  fell(t, id, knight);
  t.run_fighters(30);
  EXPECT_TRUE(t.sent<FighterFelled>().empty());
}

TEST(FighterStrikes, APlayersStrikeLandsOncePerSwing) {
  FightersTown t;
  const std::uint32_t knight = t.add_player(0.0, 22.0);
  t.enlist(0, kModeStandOff, 0);
  const std::uint32_t id = t.fighter_of(0);
  hold_in_air(t, id);
  // Queues a strike by person id, unlike the blow records, which name the fighter. A push of 0
  // keeps the strike from moving anyone.
  const auto strike = [&](std::uint32_t person, std::uint32_t striker) {
    t.world().resource_mut<Strikes>().list.push_back(
        Strike{.heavy = 0, .damage = 10.0, .push = 0.0, .striker = striker, .person = person});
  };
  strike(0, knight);
  strike(0, knight);
  strike(3, knight);   // no fighter
  strike(0, id);       // no player
  t.run_fighters(50);
  // The first strike puts the fighter's id in the knight's `marks`, and the second finds it there
  // and is passed over. One blow of 10 takes the smith from 80 to 70.
  EXPECT_EQ(t.sent<combat::BlowLanded>().size(), 1u);
  EXPECT_DOUBLE_EQ(t.get<components::Health>(id)->current, 70.0);
  EXPECT_EQ(t.get<fighting::Combat>(knight)->marks, std::vector<std::uint32_t>{id});
  EXPECT_EQ(t.get<PersonFight>(id)->target, knight);  // the blow's record was read in the same run
  EXPECT_TRUE(t.world().resource<Strikes>().list.empty());
}

TEST(FighterAttackPlaces, TheTwoNearestGuardsAndTheStrikingOnesAttack) {
  struct Case {
    const char* name;
    std::vector<double> distances;  // of persons 5, 6, 0 (made a guard)
    std::uint8_t third_action;
    std::vector<std::uint8_t> may;
  };
  const Case cases[] = {
      {"two guards both attack", {3.0, 2.0}, 2, {1, 1}},
      {"the farthest of three waits", {2.0, 3.0, 4.0}, 2, {1, 1, 0}},
      {"a striking third attacks", {2.0, 3.0, 4.0}, 4, {1, 1, 1}},
      {"so does one recovering", {2.0, 3.0, 4.0}, 5, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FightersTown t;
    const std::uint32_t knight = t.add_player(0.0, 0.0);
    const std::uint32_t persons[] = {5, 6, 0};
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < c.distances.size(); ++i) {
      t.enlist(persons[i], kModeFight, knight);
      ids.push_back(t.fighter_of(persons[i]));
      // Attack places are shared among guards, so each fighter is given the guards' work class,
      // person 0 included.
      t.get<PersonFight>(ids[i])->work_class = 0;
      // The player stands at the origin and z is 0, so x is the distance by which the guards are
      // ranked.
      t.get<components::Body>(ids[i])->x = c.distances[i];
      t.get<components::Body>(ids[i])->z = 0.0;
    }
    // The first case has two fighters only, and there is no third whose state could be set.
    if (ids.size() == 3) t.get<fighting::Foe>(ids[2])->state = c.third_action;
    t.run_fighters(60);
    std::vector<std::uint8_t> may;
    for (const std::uint32_t id : ids) may.push_back(t.get<PersonFight>(id)->may_attack);
    EXPECT_EQ(may, c.may);
  }
}

TEST(FighterAttackPlaces, TheSecondTakesTheOtherFlank) {
  FightersTown t;
  const std::uint32_t knight = t.add_player(0.0, 0.0);
  // Bit 1 of the person id gives the side: 5 is 101 in binary, bit clear, and 6 is 110, bit set.
  // Person 6 stands nearer and so ranks first, and the two end on opposite flanks.
  t.enlist(5, kModeFight, knight);  // flank +1 (bit 1 of 5 is clear)
  t.enlist(6, kModeFight, knight);  // flank -1
  const std::uint32_t near = t.fighter_of(6);
  const std::uint32_t far = t.fighter_of(5);
  t.get<components::Body>(near)->x = 1.0;
  t.get<components::Body>(near)->z = 0.0;
  t.get<components::Body>(far)->x = 5.0;
  t.get<components::Body>(far)->z = 0.0;
  t.run_fighters(60);
  EXPECT_EQ(t.get<PersonFight>(near)->flank, -1.0);
  EXPECT_EQ(t.get<PersonFight>(far)->flank, 1.0);
}

TEST(FighterStep, PlaysAVaultAndNothingElse) {
  FightersTown t;
  t.enlist(0, kModeFight, 0);
  const std::uint32_t id = t.fighter_of(0);
  // Each key is a fraction of the duration followed by x, y and z: up to height 1 at half time,
  // then down to z 22. The duration of 0.1 s is three ticks.
  t.get<PersonFight>(id)->vault = VaultPath{
      .keys = {{0.0, 0.0, 0.0, 20.0}, {0.5, 0.0, 1.0, 21.0}, {1.0, 0.0, 0.0, 22.0}},
      .duration = 0.1,
      .heading = 0.5};
  t.get<fighting::Foe>(id)->state_time = 0.0;
  t.get<components::Body>(id)->on_ground = 0;
  t.world().insert(t.entity(id), OwnMotion{});
  t.run_fighters(1);
  // One tick in: a = 1/3 on the first segment, u = 2/3.
  const double u = (1.0 / 3.0) / 0.5;
  const components::Body& body = *t.get<components::Body>(id);
  EXPECT_NEAR(body.z, 20.0 + u * u * (3.0 - 2.0 * u), 1e-12);
  EXPECT_NEAR(body.y, 1.0 - (1.0 - u) * (1.0 - u), 1e-12);
  EXPECT_DOUBLE_EQ(body.heading, 0.5);
  EXPECT_DOUBLE_EQ(t.get<fighting::Foe>(id)->state_time, 0.0);  // no timers run while vaulting
  t.run_fighters(2);
  t.run_fighters(3);
  t.run_fighters(4);
  // Once the path is played out the run must clean up after it: the vault is cleared, the body
  // stands on the ground at the last key, and `OwnMotion` is taken off the entity.
  EXPECT_FALSE(t.get<PersonFight>(id)->vault.has_value());
  EXPECT_EQ(t.get<components::Body>(id)->on_ground, 1);
  EXPECT_NEAR(t.get<components::Body>(id)->z, 22.0, 1e-12);
  EXPECT_EQ(t.world().get<OwnMotion>(t.entity(id)), nullptr);
}

TEST(FighterStep, TimersRunInTheAirAndStopWhenFrozen) {
  struct Case {
    const char* name;
    double hold;
    double slow;
    // Seconds by which the timers advance in one tick: a full 1/30 normally, half of it while
    // `slow_time` runs, nothing while `hold_time` runs.
    double step;
  };
  const Case cases[] = {
      {"in the air", 0.0, 0.0, 1.0 / 30.0},
      {"chilled", 0.0, 2.0, 0.5 / 30.0},
      {"frozen", 1.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FightersTown t;
    t.enlist(0, kModeFight, 0);
    const std::uint32_t id = t.fighter_of(0);
    fighting::Foe& foe = *t.get<fighting::Foe>(id);
    foe.hold_time = c.hold;
    foe.slow_time = c.slow;
    foe.reload_time = 1.0;
    t.get<components::Body>(id)->on_ground = 0;
    t.get<components::Body>(id)->vx = 3.0;
    t.run_fighters(1);
    EXPECT_NEAR(t.get<fighting::Foe>(id)->state_time, c.step, 1e-15);
    // The reload time runs down by the same step by which the state time runs up.
    EXPECT_NEAR(t.get<fighting::Foe>(id)->reload_time, 1.0 - c.step, 1e-15);
    // Being frozen stops the body at once, while in the air it keeps its speed, since slowing down
    // belongs to the steps on the ground.
    EXPECT_DOUBLE_EQ(t.get<components::Body>(id)->vx, c.hold > 0.0 ? 0.0 : 3.0);
  }
}

TEST(FighterStep, AFlinchSlowsAndEndsInReadinessOrFlight) {
  for (const std::uint8_t mode : {kModeFight, kModeFlee}) {
    FightersTown t;
    t.enlist(0, mode, 0);
    const std::uint32_t id = t.fighter_of(0);
    // A length of 0.05 s lies between one tick (0.033) and two (0.067), so the flinch lasts
    // through the first run and ends in the second.
    set_action(*t.get<fighting::Foe>(id), kActionFlinch, 0.05);
    t.get<components::Body>(id)->vx = 1.0;
    t.run_fighters(1);
    EXPECT_NEAR(t.get<components::Body>(id)->vx, 1.0 - 0.5333, 1e-12);
    EXPECT_EQ(t.get<fighting::Foe>(id)->state, kActionFlinch);
    t.run_fighters(2);
    // The mode decides what follows the flinch: a fleeing fighter goes straight back to fleeing
    // instead of standing ready.
    EXPECT_EQ(t.get<fighting::Foe>(id)->state, mode == kModeFlee ? kActionFleeing : kActionReady);
  }
}

TEST(FighterStep, AFighterWhosePersonIsGoneIsRemoved) {
  FightersTown t;
  t.enlist(0, kModeFight, 0);
  const std::uint32_t id = t.fighter_of(0);
  const ov_ecs::Entity e = t.entity(id);
  // Only the person is marked as gone; the run must then clear the fighter from all three places:
  // the map of fighters, the ids and the world.
  t.person(0).gone = 1;
  t.run_fighters(1);
  EXPECT_FALSE(t.fights().fighters.contains(0));
  EXPECT_FALSE(t.find(id).has_value());
  EXPECT_FALSE(t.world().contains(e));
}

TEST(Daylight, TurnsSmoothlyAtDuskAndDawn) {
  struct Case {
    double phase;
    double light;
  };
  // Covers both ends and the middle of each turn. A phase beyond 1 wraps, so 1.23 counts as 0.23,
  // which is day.
  const Case cases[] = {{0.0, 1.0}, {0.3, 1.0}, {0.46, 1.0}, {0.48, 0.5}, {0.5, 0.0},
                        {0.73, 0.0}, {0.96, 0.0}, {0.98, 0.5}, {1.23, 1.0}};
  for (const Case c : cases) EXPECT_NEAR(daylight(c.phase), c.light, 1e-12) << c.phase;
  // At 0.49 three quarters of the turn to night are over and the light is below 0.3; at 0.47 only
  // a quarter is.
  EXPECT_TRUE(is_dark(daylight(0.49)));
  EXPECT_FALSE(is_dark(daylight(0.47)));
}

}  // namespace fighter_cases
}  // namespace ov_sim::systems::fighters
