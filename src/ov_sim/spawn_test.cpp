/*
 * Checks spawning, despawning and the handing over of a horse on small simulations, and the
 * starting parts of a player directly through `player_parts`, which needs no world. Each test that
 * needs a world builds its own, so ids count from 1 in every one of them and can be compared with
 * plain numbers. Expected values are mostly written out as literals, so a change to the default
 * tuning or to the starting gear shows up here.
 */
#include "ov_sim/spawn.hpp"

#include "ov_rules/items.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/tuning.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_sim {
namespace {

namespace items = ov_rules::items;

Simulation sim_for_spawn(WorldOptions options = WorldOptions::offline_start()) {
  return new_simulation(OptionsRecord{.seed = 7, .options = options});
}

// Fetches one component of a being for comparison. The id must name a living being, as the lookup
// is dereferenced at once. The reference points into the world's own storage, so `sim` has to
// outlive it.
template <class T>
const T& part(const Simulation& sim, std::uint32_t id) {
  const T* value = find_entity(sim.world, id)->get<T>();
  EXPECT_NE(value, nullptr);
  return *value;
}

TEST(Spawn, APlayerThenAHorseInANewWorldGetIds1And2) {
  Simulation sim = sim_for_spawn();
  const std::uint32_t player = spawn_player(sim.world, 10.0, 2.0, -4.0, 0.5);
  const std::uint32_t horse = spawn_horse(sim.world, 7.8, -2.4, 0.5);
  EXPECT_EQ(player, 1u);
  EXPECT_EQ(horse, 2u);
  EXPECT_EQ(sim.world.resource<ids::Ids>().map.size(), 2u);
  // `next` holds the id to be given out next: 1 and 2 are taken, so 3.
  EXPECT_EQ(sim.world.resource<ids::Ids>().next, 3u);

  EXPECT_EQ(part<components::Kind>(sim, player).code, components::kKindPlayer);
  // The position and heading pass through the spawn without arithmetic, so exact comparison of the
  // doubles holds.
  EXPECT_EQ(part<components::Body>(sim, player),
            (components::Body{.x = 10.0, .y = 2.0, .z = -4.0, .heading = 0.5, .radius = 0.4, .on_ground = 1}));
  EXPECT_EQ(part<components::Health>(sim, player), (components::Health{100.0, 100.0}));
  EXPECT_EQ(part<fighting::Vitals>(sim, player).mana, 100.0);

  // The horse stands on the floor the world access reports where no chunk is loaded.
  EXPECT_EQ(part<components::Kind>(sim, horse).code, components::kKindHorse);
  EXPECT_EQ(part<components::Body>(sim, horse),
            (components::Body{.x = 7.8, .y = 0.0, .z = -2.4, .heading = 0.5, .radius = 0.7, .on_ground = 1}));
  EXPECT_EQ(part<components::Health>(sim, horse), (components::Health{1.0, 1.0}));
  // 0 stands for no owner.
  EXPECT_EQ(part<riding::Horse>(sim, horse).owner, 0u);
  EXPECT_EQ(part<riding::Horse>(sim, horse).anchor_x, 7.8);
  EXPECT_EQ(part<riding::Horse>(sim, horse).anchor_z, -2.4);
  EXPECT_EQ(part<riding::Horse>(sim, horse).mode, riding::kModeStand);
  EXPECT_EQ(part<riding::Reins>(sim, horse).mode, riding::kReinsSlack);

  give_horse(sim.world, horse, player);
  EXPECT_EQ(part<riding::Horse>(sim, horse).owner, player);

  // Only the player is announced.
  const auto& log = sim.world.resource<events::Events>().log;
  // An assertion that ends the test, because the lines below index the first entry.
  ASSERT_EQ(log.size(), 1u);
  // The literal matches `PlayerSpawned::kKind`.
  EXPECT_EQ(log[0].kind(), 0);
  EXPECT_EQ(log[0].get<PlayerSpawned>()->id, player);
}

TEST(Spawn, ANewKnightWearsTheStartingGearWithAnEmptyBag) {
  Simulation sim = sim_for_spawn();
  // The spawn runs as an argument, so the being exists before `part` looks it up.
  const items::Gear& gear = part<fighting::Gear>(sim, spawn_player(sim.world, 0, 0, 0, 0));
  EXPECT_EQ(gear.worn,
            (std::array<items::ItemKind, items::kWornPlaceCount>{
                items::kOldSword, items::kWoodenShield, items::kShortBow, items::kApprenticeFocus, items::kPaddedMail,
                items::kNoItem, items::kNoItem, items::kPrimer, items::kNoItem, items::kNoItem}));
  // The literal 12 pins `kBasePlaces` as well as the emptiness of each place.
  EXPECT_EQ(gear.bag, std::vector<items::ItemStack>(12, items::ItemStack::empty()));
  EXPECT_EQ(gear.book_places, (std::vector<items::ItemKind>{items::kPageFire, items::kPageIce, items::kPageMend}));
  EXPECT_EQ(gear.gold, 0u);
  EXPECT_FALSE(gear.quick_item.has_value());
}

TEST(Spawn, TheStartingWeaponIsTheFirstAllowedOfSwordBowAndPages) {
  struct Case {
    bool sword, bow, magic;
    std::uint8_t weapon;
  };
  // The weapon codes are 0 for the sword, 1 for the bow and 2 for the first page. The third row
  // has bow and magic both allowed and expects 1, so the bow goes before the pages; the last
  // allows nothing and still expects 2.
  const Case cases[] = {
      {true, true, true, 0},   {true, false, false, 0}, {false, true, true, 1},
      {false, true, false, 1}, {false, false, true, 2}, {false, false, false, 2},
  };
  const Tuning tuning = Tuning::defaults();
  for (const Case& c : cases) {
    WorldOptions options;
    options.sword = c.sword;
    options.bow = c.bow;
    options.magic = c.magic;
    const PlayerParts parts = player_parts(tuning, options);
    EXPECT_EQ(parts.combat.weapon, c.weapon) << c.sword << c.bow << c.magic;
    EXPECT_EQ(parts.combat.weapon_seen, c.weapon) << c.sword << c.bow << c.magic;
  }
}

TEST(Spawn, TheGameTypeFlagsAreSetOnlyInTheExplorationGame) {
  for (const GameType type : {GameType::Exploration, GameType::Waves}) {
    WorldOptions options;
    options.type = type;
    const PlayerParts parts = player_parts(Tuning::defaults(), options);
    EXPECT_EQ(parts.combat.exploration, type == GameType::Exploration);
    EXPECT_EQ(parts.combat.exploration_seen, type == GameType::Exploration);
    // The knight of the open world sets out with his weapon put away; the waves' knight holds it ready.
    EXPECT_EQ(parts.combat.sheathed, type == GameType::Exploration);
    EXPECT_EQ(parts.combat.next_sheathed, type == GameType::Exploration);
  }
}

TEST(Spawn, IdsOfNoBeingFindNothingAndDespawningTwiceDoesNothingMore) {
  Simulation sim = sim_for_spawn();
  const std::uint32_t player = spawn_player(sim.world, 0, 0, 0, 0);
  // Takes id 2 without spawning or mapping anything, so the lookup below must come back empty
  // although the id was given out.
  const std::uint32_t loot = ids::next_id(sim.world.resource_mut<ids::Ids>());  // a loot marker's id
  EXPECT_FALSE(find_entity(sim.world, loot).has_value());
  EXPECT_FALSE(find_entity(sim.world, 99).has_value());

  // The entity is kept before the despawn, since afterwards the id no longer leads to it.
  const ov_ecs::Entity entity = find_entity(sim.world, player)->id();
  despawn_id(sim.world, player);
  EXPECT_FALSE(sim.world.contains(entity));
  EXPECT_FALSE(find_entity(sim.world, player).has_value());
  // The map entry is already gone, so this call returns without touching the world.
  despawn_id(sim.world, player);
  // The player had 1 and the loot 2, so the horse gets 3 even though 1 is free again.
  EXPECT_EQ(spawn_horse(sim.world, 0, 0, 0), loot + 1) << "ids are never handed out again";
}

// `EXPECT_DEATH` runs its statement in a child process, so the test carries on after each stop
// with its own world unchanged.
TEST(SpawnDeathTest, AnExhaustedCounterAndAHorseThatIsNoHorseStopTheProgram) {
  Simulation sim = sim_for_spawn();
  // A counter at 0 has no valid id to give, and `next_id` stops the program instead of handing out
  // 0.
  ids::Ids exhausted{.map = {}, .next = 0};
  EXPECT_DEATH(ids::next_id(exhausted), "ids start at 1");
  const std::uint32_t player = spawn_player(sim.world, 0, 0, 0, 0);
  // The player has an entity but no `Horse`; 42 on the next line has no entity at all. Both ways
  // to fail in `give_horse` are covered.
  EXPECT_DEATH(give_horse(sim.world, player, player), "a horse");
  EXPECT_DEATH(give_horse(sim.world, 42, player), "a horse");
}

}  // namespace
}  // namespace ov_sim
