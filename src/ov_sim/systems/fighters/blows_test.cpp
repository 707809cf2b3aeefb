/*
 * Checks blows from two sides, each with its own scene. `BlowScene` sets a person's fighter
 * against a player and strikes through `fighter_blow`, which covers reach, cave level, facing, the
 * guard's bonus and the knock-down in custody. `ParryScene` sets a wolf against a player with a
 * raised guard and bites through `blow_reaches`, which covers parry, block and harm. The scenes
 * fix positions, radii and states by hand, so the expected numbers follow from the weapon table
 * and the constants of the code under test.
 */
#include "ov_sim/systems/fighters/blows.hpp"

#include "ov_base/math.hpp"
#include "ov_rules/law.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/fighters/enlist.hpp"
#include "ov_sim/testing/fighters_town.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ov_sim::systems::fighters {
namespace {

using testing::FightersTown;

// A fighter of `person` standing at (0, 0) facing -z (toward the player), with the given weapon class.
struct BlowScene {
  FightersTown t;
  std::uint32_t knight = 0;
  std::uint32_t fighter = 0;

  // The position, heading and weapon class are overwritten after `enlist`, which creates the
  // fighter, so the scene doesn't depend on where or how it was armed. The player's radius is set
  // to 0.36 m because it enters the reach test.
  BlowScene(std::uint32_t person, std::uint8_t weapon, double player_z, std::uint64_t players = 1) {
    knight = t.add_player(0.0, player_z);
    t.enlist(person, kModeFight, knight, players);
    fighter = t.fighter_of(person);
    components::Body& body = *t.get<components::Body>(fighter);
    body.x = 0.0;
    body.z = 0.0;
    body.heading = 0.0;
    t.get<PersonFight>(fighter)->weapon_class = weapon;
    t.get<components::Body>(knight)->radius = 0.36;
  }

  // `players` is handed on as a bare number and need not match the single view collected here,
  // which lets a test claim three players with only one in the world.
  void strike(double damage, std::uint64_t players = 1) {
    const ov_ecs::Entity e = t.entity(fighter);
    // A copy, taken before the parameters are borrowed, so changes a test makes to the component
    // must come before `strike`.
    const PersonFight pf = *t.get<PersonFight>(fighter);
    t.with([&](FightersParam& fp, combat::FightParam& f) {
      std::vector<PlayerView> views;
      collect_player_views(fp, f, views);
      ASSERT_EQ(views.size(), 1u);
      fighter_blow(players, fp, f, e, pf, views[0], damage);
    });
  }

  double health() { return t.get<components::Health>(knight)->current; }
};

TEST(FighterBlow, ReachesByWeaponClassFromTheTargetsEdge) {
  struct Case {
    std::uint8_t weapon;
    double distance;
    bool hits;
  };
  // With the radius of 0.36 m the limits between centres are 1.61 m for class 6, 3.06 m for class
  // 0 and 1.96 m for class 3; the distances lie just to either side. They are negative because the
  // player stands toward -z.
  const Case cases[] = {{6, -1.3, true}, {6, -1.7, false}, {0, -3.0, true}, {0, -3.1, false}, {3, -1.95, true}};
  for (const Case c : cases) {
    SCOPED_TRACE(::testing::Message() << "class " << int{c.weapon} << " at " << -c.distance);
    BlowScene s(0, c.weapon, c.distance);
    const double before = s.health();
    s.strike(10.0);
    EXPECT_EQ(s.health() < before, c.hits);
  }
}

TEST(FighterBlow, NeedsTheSameCaveLevelOrANearHeight) {
  struct Case {
    std::uint8_t fighter_cave;
    double player_y;
    bool hits;
  };
  // The player stays on level 0. On another level 2.5 m is too high, 1.8 m is near enough and
  // exactly 2 m below still counts; on the same level 2.5 m doesn't matter.
  const Case cases[] = {{1, 2.5, false}, {1, 1.8, true}, {0, 2.5, true}, {1, -2.0, true}};
  for (const Case c : cases) {
    SCOPED_TRACE(::testing::Message() << "cave " << int{c.fighter_cave} << " height " << c.player_y);
    BlowScene s(0, 6, -0.5);
    s.t.world().get_mut<collision::Footing>(s.t.entity(s.fighter))->in_cave = c.fighter_cave;
    s.t.get<components::Body>(s.knight)->y = c.player_y;
    const double before = s.health();
    s.strike(10.0);
    EXPECT_EQ(s.health() < before, c.hits);
  }
}

TEST(FighterBlow, NeedsToFaceTheTargetWithinTheWeaponsLimit) {
  struct Case {
    std::uint8_t weapon;
    double turned_deg;
    bool hits;
  };
  // Class 1 allows 20 degrees and class 4 allows 55, so a turn of 25 separates the two. The
  // negative turn shows that the limit holds on both sides.
  const Case cases[] = {{1, 25.0, false}, {4, 25.0, true}, {1, 19.0, true}, {4, -54.0, true}, {4, 56.0, false}};
  for (const Case c : cases) {
    SCOPED_TRACE(::testing::Message() << "class " << int{c.weapon} << " turned " << c.turned_deg);
    BlowScene s(0, c.weapon, -1.0);
    s.t.get<components::Body>(s.fighter)->heading = c.turned_deg * ov_base::kPi / 180.0;
    const double before = s.health();
    s.strike(10.0);
    EXPECT_EQ(s.health() < before, c.hits);
  }
}

TEST(FighterBlow, GrowsAGuardsBlowWithThePlayersOnly) {
  struct Case {
    std::uint32_t person;
    std::uint64_t players;
    double harm;
  };
  // Person 5 is a guard and person 0 is not. Three players raise the guard's 10 by 12 % for each
  // of the two extra ones, to 12.4; zero players must give the plain 10, not a wrapped count.
  const Case cases[] = {{5, 3, 12.4}, {5, 1, 10.0}, {5, 0, 10.0}, {0, 3, 10.0}};
  for (const Case c : cases) {
    SCOPED_TRACE(::testing::Message() << "person " << c.person << " players " << c.players);
    BlowScene s(c.person, 6, -1.0);
    s.t.get<fighting::Gear>(s.knight)->worn.fill(ov_rules::items::kNoItem);  // nothing worn: harm taken as dealt
    const double before = s.health();
    s.strike(10.0, c.players);
    EXPECT_NEAR(before - s.health(), c.harm, 1e-9);
  }
}

TEST(FighterBlow, TheWatchKnocksDownAPlayerInCustodyInsteadOfKilling) {
  struct Case {
    const char* name;
    bool custody;
    bool guarding;
    double health;
    bool knocked;
  };
  const Case cases[] = {
      {"a killing blow in custody", true, false, 8.0, true},
      {"a blow that does not kill", true, false, 50.0, false},
      {"a killing blow on a free player", false, false, 8.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlowScene s(5, 6, -1.0);
    // Indexing creates the player's law record if there is none, and `emplace` gives it a custody;
    // without one the player counts as free.
    if (c.custody) s.t.world().resource_mut<law::Law>().records[s.knight].custody.emplace();
    s.t.get<fighting::Combat>(s.knight)->blocking = c.guarding;
    s.t.get<components::Health>(s.knight)->current = c.health;
    // Emptied after the setup, so that any note found later comes from the strike itself.
    s.t.world().resource_mut<law::LawNotes>().list.clear();
    s.strike(10.0);
    const auto& notes = s.t.world().resource<law::LawNotes>().list;
    if (c.knocked) {
      // Half of the blow of 10 is taken from 8 health. The event below reports the same 5, and the
      // note names the guard's person and the player.
      EXPECT_DOUBLE_EQ(s.health(), 3.0);
      EXPECT_EQ(s.t.get<fighting::Combat>(s.knight)->state, 10);
      EXPECT_DOUBLE_EQ(s.t.get<fighting::Combat>(s.knight)->state_duration, 2.5);
      const auto hurt = s.t.sent<combat::PlayerHurt>();
      ASSERT_EQ(hurt.size(), 1u);
      EXPECT_EQ(hurt[0], (combat::PlayerHurt{.damage = 5.0, .source = s.fighter, .player = s.knight}));
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(notes[0], (law::LawNote{.kind = 4, .a = 5, .b = s.knight}));
    } else {
      EXPECT_TRUE(notes.empty());
      // The other blows go through the ordinary path, whatever harm that does, and must not leave
      // the knocked-down state or a note to the law.
      EXPECT_NE(s.t.get<fighting::Combat>(s.knight)->state, 10);
    }
  }
}

TEST(FighterBlow, AKnockDownLeavesAtLeastOneHealth) {
  BlowScene s(5, 6, -1.0);
  s.t.world().resource_mut<law::Law>().records[s.knight].custody.emplace();
  s.t.get<components::Health>(s.knight)->current = 2.0;
  s.strike(40.0);
  // Half of 40 would take 2 health to -18; the floor of 1 keeps the player alive.
  EXPECT_DOUBLE_EQ(s.health(), 1.0);
}

// A wolf at (0, -1.5) in front of a player at (0, 0) who faces it with the guard raised just now.
struct ParryScene {
  FightersTown t;
  std::uint32_t knight = 0;
  ov_ecs::Entity wolf{};
  std::uint32_t wolf_id = 0;

  ParryScene() {
    knight = t.add_player(0.0, 0.0);
    fighting::Combat& combat = *t.get<fighting::Combat>(knight);
    combat.blocking = true;
    // Zero puts the guard at the start of its parry window, so a bite at once is parried. A test
    // that wants a plain block raises this value.
    combat.aux_time = 0.0;
    wolf_id = ids::next_id(t.world().resource_mut<ids::Ids>());
    wolf = t.world().spawn(components::Id{wolf_id}, components::Kind{components::kKindWolf},
                           components::Body{.z = -1.5, .radius = 0.5, .on_ground = 1},
                           components::Health{.current = 40.0, .maximum = 40.0}, fighting::Foe{.state = 4});
    // The entity is spawned by hand, so its id has to be entered in the id map by hand too.
    t.world().resource_mut<ids::Ids>().map[wolf_id] = wolf;
  }

  std::uint8_t bite(double damage) {
    // 99 is none of the three results, so a call that never ran can't pass for one.
    std::uint8_t result = 99;
    t.with([&](FightersParam&, combat::FightParam& f) { result = blow_reaches(f, wolf, t.entity(knight), damage); });
    return result;
  }
};

TEST(BlowReaches, AParriedAttackerFlinchesAndIsMarked) {
  struct Case {
    const char* name;
    std::uint8_t state;
    double time;
    double length;
    double hold;
    std::uint8_t after_state;
    double after_length;
  };
  // The first wolf has 2.5 - 0.5 = 2.0 s of flinch left, more than the 1.2 s of a parry, and keeps
  // it. The second has only a wind-up to lose, so it gets the full 1.2 s. A positive hold time or
  // the dead state leaves state and length as they were.
  const Case cases[] = {
      {"a flinching wolf keeps its longer flinch", 6, 0.5, 2.5, 0.0, 6, 2.0},
      {"a winding-up wolf flinches for 1.2 s", 4, 0.3, 0.8, 0.0, 6, 1.2},
      {"a frozen wolf does not flinch", 4, 0.3, 0.8, 1.0, 4, 0.8},
      {"a dead wolf does not flinch", 7, 0.0, 0.0, 0.0, 7, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParryScene s;
    fighting::Foe& foe = *s.t.world().get_mut<fighting::Foe>(s.wolf);
    foe.state = c.state;
    foe.state_time = c.time;
    foe.state_length = c.length;
    foe.hold_time = c.hold;
    foe.engaged = 1;
    EXPECT_EQ(s.bite(10.0), kBlowParried);
    const fighting::Foe& after = *s.t.world().get<fighting::Foe>(s.wolf);
    EXPECT_EQ(after.state, c.after_state);
    EXPECT_DOUBLE_EQ(after.state_length, c.after_length);
    const bool flinched = c.after_state == 6;
    // Only a wolf that flinches gives up its engagement and gets the cooldown; the frozen and the
    // dead one keep theirs.
    EXPECT_EQ(after.engaged, flinched ? 0 : 1);
    EXPECT_DOUBLE_EQ(after.engage_cooldown, flinched ? 1.0 : 0.0);
    // Holds for all four cases: the parry marks the attacker even when it doesn't flinch, and
    // costs the defender no health.
    EXPECT_EQ(s.t.get<fighting::Combat>(s.knight)->marked, s.wolf_id);
    EXPECT_DOUBLE_EQ(s.t.get<components::Health>(s.knight)->current,
                     s.t.get<components::Health>(s.knight)->maximum);
  }
}

TEST(BlowReaches, HurtsAnOpenPlayerAndLeavesTheDownedAlone) {
  struct Case {
    const char* name;
    bool blocking;
    std::uint8_t state;
    std::uint8_t result;
    bool hurt;
  };
  // State 10 is the last one that can still be harmed. In state 11 the bite returns `kBlowHit` as
  // well, so the health has to be compared to tell the two apart.
  const Case cases[] = {
      {"open", false, 0, kBlowHit, true},
      {"knocked down is still open", false, 10, kBlowHit, true},
      {"downed", false, 11, kBlowHit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParryScene s;
    fighting::Combat& combat = *s.t.get<fighting::Combat>(s.knight);
    combat.blocking = c.blocking;
    combat.state = c.state;
    const double before = s.t.get<components::Health>(s.knight)->current;
    EXPECT_EQ(s.bite(10.0), c.result);
    EXPECT_EQ(s.t.get<components::Health>(s.knight)->current < before, c.hurt);
    // A mark comes from a parry alone, so it stays 0 here.
    EXPECT_EQ(s.t.get<fighting::Combat>(s.knight)->marked, 0u);
  }
}

TEST(BlowReaches, ABlockIsNoParryAfterTheWindow) {
  ParryScene s;
  // The guard is still up but was raised too long ago for a parry: the bite is stopped, the wolf
  // stays in its wind-up and nobody is marked.
  s.t.get<fighting::Combat>(s.knight)->aux_time = 5.0;
  EXPECT_EQ(s.bite(10.0), kBlowBlocked);
  EXPECT_EQ(s.t.world().get<fighting::Foe>(s.wolf)->state, 4);
  EXPECT_EQ(s.t.get<fighting::Combat>(s.knight)->marked, 0u);
}

TEST(BlowReaches, AnAttackerThatIsNoFoeDoesNothing) {
  ParryScene s;
  std::uint8_t result = 99;
  s.t.with([&](FightersParam&, combat::FightParam& f) {
    // The roles are swapped: the player is no foe, so the first lookup fails and `kBlowHit` comes
    // back for nothing done.
    result = blow_reaches(f, s.t.entity(s.knight), s.wolf, 10.0);
  });
  EXPECT_EQ(result, kBlowHit);
}

TEST(AttackEvents, GoToTheLogWithTheirKinds) {
  FightersTown t;
  t.with([](FightersParam&, combat::FightParam& f) {
    send_fighting_event_14(*f.events, 7);
    send_fighting_event_15(*f.events, 8);
  });
  // The log keeps the order of sending, and the kinds 0x14 and 0x15 are the numbers in the
  // senders' names.
  const auto& log = t.world().resource<events::Events>().log;
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind(), 0x14);
  EXPECT_EQ(log[0].get<AttackWindUp>()->attacker, 7u);
  EXPECT_EQ(log[1].kind(), 0x15);
  EXPECT_EQ(log[1].get<AttackStrike>()->attacker, 8u);
}

TEST(CallTheWatch, ShoutsOneOfTheWatchLinesAboutTheSubject) {
  FightersTown t;
  t.with([&](FightersParam& fp, combat::FightParam& f) { call_the_watch(*f.events, *fp.realm->realm, 64, 5, 31); });
  const auto calls = t.sent<events::PersonCall>();
  ASSERT_EQ(calls.size(), 1u);
  const auto variants = ov_rules::law::law_variants(ov_rules::law::LawSituation::CallWatch);
  ASSERT_TRUE(calls[0].text.has_value());
  // Any line of the situation is accepted, so the test doesn't depend on which one the seed and
  // the person pick.
  EXPECT_NE(std::find(variants.begin(), variants.end(), *calls[0].text), variants.end());
  EXPECT_EQ(calls[0].speaker, 5u);
  EXPECT_EQ(calls[0].body, 31u);
  EXPECT_EQ(calls[0].kind, 4);
  // The town has persons 0 to 7, so 8 is the first index past the list. The death test runs the
  // call in a child process, since it ends the program.
  EXPECT_DEATH(t.with([&](FightersParam& fp, combat::FightParam& f) {
    call_the_watch(*f.events, *fp.realm->realm, 64, 8, 31);
  }),
               "person 8 past the realm's 8 persons");
}

}  // namespace
}  // namespace ov_sim::systems::fighters
