/*
 * Checks kills, gear picks, awards and the removal of the dead, mostly by comparing exact numbers.
 * The loot tests set the generator's state themselves and either try many seeds against bounds or
 * replay the draws by hand. The others call one function in a small `FightWorld` and read
 * components, resources and events afterwards. Only the removal test needs a schedule, because it
 * runs a system and not a plain function.
 */
#include "ov_sim/systems/combat/kills.hpp"

#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/combat/awards.hpp"
#include "ov_sim/systems/combat/blows.hpp"
#include "ov_sim/systems/combat/remove_dead.hpp"
#include "ov_sim/testing/fight_world.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ov_sim::systems::combat {
namespace {

namespace items = ov_rules::items;
using ov_sim::testing::FightWorld;
using ov_sim::testing::FoeSpec;

// Items dropped, summed by kind.
std::map<items::ItemKind, std::uint32_t> dropped(FightWorld& w) {
  std::map<items::ItemKind, std::uint32_t> out;
  // A kind that is not in the map yet starts at 0, so several piles of one kind add up.
  for (const belongings::LootDrop& d : w.world().resource<belongings::Loot>().list) out[d.kind] += d.count;
  return out;
}

// Kills a foe of `spec` with the generator at `state`, and answers what it dropped.
std::map<items::ItemKind, std::uint32_t> kill_with(FightWorld& w, const FoeSpec& spec, std::uint32_t state) {
  const auto knight = w.player(0.0, 0.0);
  const auto foe = w.foe(spec);
  // Set after both entities are made and right before the kill, so the kill's first roll is the
  // first number drawn from `state`.
  w.world().resource_mut<SimRng>().state = state;
  w.fight([&](FightParam& f) { loot_on_kill(f, foe, 0.0, -1.0, w.id_of(knight)); });
  return dropped(w);
}

TEST(LootOnKill, EachKindDropsWithinItsTable) {
  // An empty `allowed` means that other kinds are not checked, as for the skeleton, which may also
  // drop potions, gear or pages. `always` names what must fall on each seed, with its bounds.
  struct Case {
    std::string name;
    FoeSpec foe;
    Preset preset;
    std::vector<items::ItemKind> allowed;
    std::map<items::ItemKind, std::pair<std::uint32_t, std::uint32_t>> always;  // kind -> [least, most]
  };
  const std::vector<Case> cases = {
      {"wolf", {.kind = 5}, Preset::Normal, {46, items::kMeatSmall}, {}},
      {"bear", {.kind = 6, .health = 300}, Preset::Normal, {46, items::kMeatLarge, items::kGold},
       {{46, {2, 3}}, {items::kMeatLarge, {2, 3}}}},
      {"shielded skeleton, easy", {.kind = 2, .guard = 1}, Preset::Easy, {},
       {{items::kGold, {5, 10}}}},
  };
  for (const Case& c : cases) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      WorldOptions options;
      options.preset = c.preset;
      FightWorld w(options);
      // The product wraps within 32 bits; since the multiplier is odd, the 40 seeds still give 40
      // different states.
      const auto drops = kill_with(w, c.foe, seed * 0x9E3779B9u);
      for (const auto& [kind, range] : c.always) {
        ASSERT_TRUE(drops.contains(kind)) << c.name << " seed " << seed;
        EXPECT_GE(drops.at(kind), range.first) << c.name;
        EXPECT_LE(drops.at(kind), range.second) << c.name;
      }
      if (!c.allowed.empty()) {
        for (const auto& [kind, count] : drops) {
          EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), kind), c.allowed.end()) << c.name;
        }
      }
    }
  }
}

TEST(LootOnKill, AWolfsDrawsComeInTheirOrder) {
  // Replays the generator by hand: hides (chance, angle, distance), then meat (chance, count, angle, distance).
  FightWorld w;
  const std::uint32_t start = 12345;
  // `draw` moves `s` on, so this copy follows the same path as the world's generator if the number
  // of draws agrees.
  std::uint32_t s = start;
  const double hides_chance = ov_sim::draw(s);
  double hides_angle = 0.0;
  // The replay must skip angle and distance when the chance fails, as the loot code does;
  // otherwise the meat rolls would read the wrong numbers.
  if (hides_chance < 0.6) {
    hides_angle = ov_sim::draw(s);
    ov_sim::draw(s);
  }
  const double meat_chance = ov_sim::draw(s);
  std::uint32_t meat = 0;
  if (meat_chance < 0.7) meat = static_cast<std::uint32_t>(std::floor(2.0 * ov_sim::draw(s))) + 1;
  const auto drops = kill_with(w, {.kind = 5}, start);
  EXPECT_EQ(drops.contains(46), hides_chance < 0.6);
  EXPECT_EQ(drops.contains(items::kMeatSmall) ? drops.at(items::kMeatSmall) : 0u, meat);
  if (meat_chance < 0.7) {
    // The meat's angle and distance come after its count; their values do not matter here, only
    // that they were drawn.
    ov_sim::draw(s);
    ov_sim::draw(s);
  }
  // Equal end states show that the kill took exactly as many draws as the replay, which the
  // dropped items alone would not tell.
  EXPECT_EQ(w.world().resource<SimRng>().state, s);
  (void)hides_angle;
}

TEST(LootOnKill, AKillWithoutAttackerIsNotWorthyAndTheFoeDiesOnce) {
  FightWorld w;
  const auto bones = w.foe({.kind = 2, .level = 1});
  w.fight([&](FightParam& f) {
    loot_on_kill(f, bones, 1.0, 0.0, 0);
    // The second call finds the foe already killed and returns, so one event is left and no second
    // loot falls.
    loot_on_kill(f, bones, 1.0, 0.0, 0);
  });
  ASSERT_EQ(w.sent<FoeSlain>().size(), 1u);
  EXPECT_FALSE(w.sent<FoeSlain>()[0].worthy);
  EXPECT_EQ(w.sent<FoeSlain>()[0].camp_flag, 0);
  EXPECT_EQ(w.get<fighting::Foe>(bones).state, fighting::kFoeKilled);
  EXPECT_EQ(w.get<components::Health>(bones).current, 0.0);
}

TEST(LootOnKill, ASlainFighterIsHandedToTheFightersWithoutAKillEvent) {
  FightWorld w;
  const auto fighter = w.foe({.kind = 4});
  // This component is what makes `loot_on_kill` treat the foe as a fighter; without it the kill
  // would end in a `FoeSlain`.
  w.world().insert(fighter, fighters::PersonFight{.person = 3, .work_class = 1});
  // No player with id 7 was made: the id is passed on into the blow as it is, without a lookup.
  w.fight([&](FightParam& f) { loot_on_kill(f, fighter, 0.6, 0.8, 7); });
  EXPECT_TRUE(w.sent<FoeSlain>().empty());
  const std::vector<fighters::PersonBlow> expected = {{.kind = fighters::PersonBlowKind::Felled, .struck = w.id_of(fighter),
                                                       .attacker = 7, .dir_x = 0.6, .dir_z = 0.8}};
  EXPECT_EQ(w.world().resource<fighters::PersonBlows>().list, expected);
}

TEST(PickGearDrop, TiersFollowTheirOdds) {
  // r2 against (0.85, 0.14, 0.01) at level 1 and (0.1, 0.3, 0.6) at the top.
  struct Case {
    // The odds of the three tiers, tried one after another; `tier` is the index from 0 that `r2`
    // should land on.
    double t1, t2, t3;
    double r2;
    std::uint8_t tier;
  };
  for (const Case c : {Case{0.85, 0.14, 0.01, 0.5, 0}, Case{0.85, 0.14, 0.01, 0.9, 1}, Case{0.85, 0.14, 0.01, 0.995, 2},
                       Case{0.1, 0.3, 0.6, 0.05, 0}, Case{0.1, 0.3, 0.6, 0.39, 1}, Case{0.1, 0.3, 0.6, 0.99, 2}}) {
    // Find a state whose second draw is close to r2 by walking states; the first draw picks the line.
    for (std::uint32_t state = 1;; state += 7919) {
      // The search draws from a copy, so `state` itself is still untouched when the real pick
      // starts from it.
      std::uint32_t s = state;
      const double line = ov_sim::draw(s);
      const double r2 = ov_sim::draw(s);
      // The tolerance is narrower than the distance of each case to the next limit: 0.39 may reach
      // 0.394, still below 0.1 + 0.3, and 0.995 may fall to 0.991, still above 0.85 + 0.14.
      if (std::fabs(r2 - c.r2) > 0.004) continue;
      SimRng rng{state};
      const items::ItemKind kind = pick_gear_drop(rng, c.t1, c.t2, c.t3);
      EXPECT_EQ(kind, 11 + 3 * static_cast<int>(std::floor(5 * line)) + c.tier) << c.r2;
      break;
    }
  }
}

TEST(Awards, TheMultiplierAndWorthinessFollowTheLevelGap) {
  struct Case {
    std::string name;
    std::uint32_t player_level;
    std::uint32_t foe_level;
    bool worthy;
    double kill_award;  // per share 1: m × 10 × max(F, 1) × 0.2
  };
  // A foe 5 or 10 levels above the player gives the same factor of 1.5. Far below, 0.05 is not
  // worthy while 0.145 is. The last row shows a level-0 foe paying as level 1: 1.0 × 10 × 1 × 0.2
  // = 2.
  const std::vector<Case> cases = {
      {"3 on 8", 3, 8, true, 1.5 * 10 * 8 * 0.2},
      {"3 on 13", 3, 13, true, 1.5 * 10 * 13 * 0.2},
      {"20 on 5", 20, 5, false, 0.05 * 10 * 5 * 0.2},
      {"20 on 11", 20, 11, true, 0.145 * 10 * 11 * 0.2},
      {"0 on 0", 0, 0, true, 1.0 * 10 * 1 * 0.2},
  };
  for (const Case& c : cases) {
    FightWorld w;
    const auto knight = w.player(0.0, 0.0);
    const std::uint32_t id = w.id_of(knight);
    const double start = w.world().resource<LevelCurve>().thresholds[c.player_level];
    // Experience exactly at a level's threshold puts the knight on that level.
    w.get<fighting::Gear>(knight).experience[0] = start;
    // Nobody has the id 999: its share must neither change the knight's award nor stay in the
    // list.
    std::vector<fighting::Contribution> list = {{.id = id, .skill = 0, .share = 1.0}, {.id = 999, .skill = 0, .share = 1.0}};
    bool worthy = false;
    w.fight([&](FightParam& f) { worthy = award_shares(f, list, c.foe_level, id); });
    EXPECT_EQ(worthy, c.worthy) << c.name;
    EXPECT_TRUE(list.empty()) << c.name;
    EXPECT_NEAR(w.get<fighting::Gear>(knight).experience[0] - start, c.kill_award, 1e-9) << c.name;
  }
}

TEST(Awards, ALevelUpSendsOneEventAndADownedPlayerStaysDown) {
  FightWorld w;
  const auto knight = w.player(0.0, 0.0);
  w.get<components::Health>(knight).current = 0.0;
  const LevelCurve& curve = w.world().resource<LevelCurve>();
  w.get<fighting::Gear>(knight).experience[0] = curve.thresholds[2];
  // Enough to pass levels 3, 4 and 5 in one step, yet a single event with the final level is
  // expected.
  const double gain = curve.thresholds[5] - curve.thresholds[2];
  w.fight([&](FightParam& f) {
    gain_experience(*f.curve, *f.tuning, *f.events, w.id_of(knight), *f.players.get(knight), 0, gain);
  });
  ASSERT_EQ(w.sent<SkillLevelUp>().size(), 1u);
  EXPECT_EQ(w.sent<SkillLevelUp>()[0].level, 5u);
  // The higher level raises the maximum, but current health must stay at 0, or the award would
  // revive a downed player.
  EXPECT_EQ(w.get<components::Health>(knight).current, 0.0);
  EXPECT_GT(w.get<components::Health>(knight).maximum, 100.0);
}

TEST(Awards, HitsPayTheirShareAtOnceAndTheRestAtTheKill) {
  FightWorld w;
  const auto knight = w.player(0.0, 0.0);
  const auto bones = w.foe({.z = -1.0, .health = 60.0, .level = 0});
  w.fight([&](FightParam& f) { apply_blow(f, knight, bones, 30.0, 0.0, {.skill = 0}); });
  // Half the health of a level-0 foe (awarding as level 1) at gap 0: 0.5 × 10 × 0.8.
  EXPECT_DOUBLE_EQ(w.get<fighting::Gear>(knight).experience[0], 4.0);
  w.fight([&](FightParam& f) { apply_blow(f, knight, bones, 30.0, 0.0, {.skill = 0}); });
  // The second hit pays another 4, and the kill adds the remaining fifth: 10 × 0.2 = 2, so 4 + 4 +
  // 2 = 10.
  EXPECT_DOUBLE_EQ(w.get<fighting::Gear>(knight).experience[0], 10.0);
  ASSERT_EQ(w.sent<FoeSlain>().size(), 1u);
  EXPECT_TRUE(w.sent<FoeSlain>()[0].worthy);
}

TEST(RemoveDead, RemovesDeadFoesOfTheRemovedKindsOnly) {
  struct Case {
    std::uint8_t kind;
    std::uint8_t state;
    bool removed;
  };
  // The rows vary one thing at a time: kinds 1, 2, 5 and 6 go in state 7, kind 2 stays in state 6,
  // and kinds 3 and 4 stay even in state 7.
  const std::vector<Case> cases = {{2, 7, true}, {5, 7, true}, {6, 7, true}, {1, 7, true},
                                   {2, 6, false}, {3, 7, false}, {4, 7, false}};
  FightWorld w;
  std::vector<std::uint32_t> ids;
  for (const Case& c : cases) ids.push_back(w.id_of(w.foe({.kind = c.kind, .state = c.state})));
  ov_ecs::Schedule schedule("test");
  schedule.add_systems(ov_ecs::system<&remove_dead_system>());
  ASSERT_TRUE(schedule.initialize(w.world()).has_value());
  std::vector<ov_ecs::Entity> entities;
  // The entities are looked up before the run, because the ids of removed foes are gone from the
  // map afterwards.
  for (const std::uint32_t id : ids) entities.push_back(w.entity(id));
  schedule.run(w.world());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Removal has to show in both places: the component is gone from the world, and the id is gone
    // from the map.
    EXPECT_EQ(w.world().get<fighting::Foe>(entities[i]) == nullptr, cases[i].removed);
    const auto& map = w.world().resource<ids::Ids>().map;
    EXPECT_EQ(!map.contains(ids[i]), cases[i].removed) << int(cases[i].kind) << "/" << int(cases[i].state);
  }
}

}  // namespace
}  // namespace ov_sim::systems::combat
