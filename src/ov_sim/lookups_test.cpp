/*
 * Checks the id lookups, the overwriting of looks and the resource reads on simulations built
 * afresh, so that what one case changes or breaks cannot reach the next. The death tests first
 * damage a world on purpose and then expect the lookup to stop the program with its message.
 */
#include "ov_sim/lookups.hpp"

#include "ov_sim/builder.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/barber.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ov_sim {
namespace {

using systems::barber::Looks;

// A game with a player (id 1, with looks) and a horse (id 2, without), and a loot id (3) that no being has.
struct LookupWorld {
  // Members are initialised in the order they are declared, so the simulation must stay first and
  // the player before the horse: the death tests expect the player's id to be 1.
  Simulation sim = new_simulation(OptionsRecord{.seed = 5, .options = WorldOptions::offline_start()});
  std::uint32_t player = spawn_player(sim.world, 0, 0, 0, 0);
  std::uint32_t horse = spawn_horse(sim.world, 1, 1, 0);
  // Takes a number from the same counter as the beings without spawning anything, so the id map
  // has no entry for it.
  std::uint32_t loot = ids::next_id(sim.world.resource_mut<ids::Ids>());
};

TEST(Lookups, IdsWithoutLooksGiveNoneAndSetLooksChangesNothingForThem) {
  const Looks other{.helmet = 1};
  struct Case {
    std::string name;
    std::uint32_t LookupWorld::*id;  // null for id 0
    bool has_looks;
  };
  const Case cases[] = {
      {"id 0 is never mapped", nullptr, false},
      {"a loot id is not a being", &LookupWorld::loot, false},
      {"a horse has no looks", &LookupWorld::horse, false},
      {"a player has looks", &LookupWorld::player, true},
  };
  for (const Case& c : cases) {
    LookupWorld w;
    const std::uint32_t id = c.id == nullptr ? 0 : w.*c.id;
    const std::optional<Looks> before = looks_of(w.sim.world, id);
    EXPECT_EQ(before.has_value(), c.has_looks) << c.name;

    const Looks* stored = set_looks(w.sim.world, id, other);
    EXPECT_EQ(stored != nullptr, c.has_looks) << c.name;
    EXPECT_EQ(looks_of(w.sim.world, id), c.has_looks ? std::optional<Looks>(other) : std::nullopt)
        << c.name << ": only looks that exist are overwritten, none are added";
  }
}

TEST(Lookups, SetLooksMarksTheLooksChangedNow) {
  LookupWorld w;
  ov_ecs::World& world = w.sim.world;
  // Moves the tick past the one at which the player was spawned, so that the write below can be
  // told from the adding of the looks.
  world.increment_change_tick();
  world.increment_change_tick();
  set_looks(world, w.player, Looks{.helmet = 1});
  // Looked up after the write, because a reference is only good until the world next changes.
  const ov_ecs::EntityRef entity = *find_entity(world, w.player);
  EXPECT_EQ(entity.ticks<Looks>()->changed, world.change_tick());
  EXPECT_LT(entity.ticks<Looks>()->added, world.change_tick());
}

TEST(Lookups, TheRunIsOptionalAndOnlyAWavesGameHasIt) {
  for (const GameType type : {GameType::Waves, GameType::Exploration}) {
    WorldOptions options;
    options.type = type;
    const Simulation sim = new_simulation(OptionsRecord{.seed = 5, .options = options});
    EXPECT_EQ(get_resource_opt(sim.world) != nullptr, type == GameType::Waves);
  }
}

TEST(LookupsDeathTest, AnIdOfABeingGoneFromTheWorldStopsEveryEntityLookup) {
  LookupWorld w;
  // The map still holds the id: only a despawn past `despawn_id` can leave it so.
  w.sim.world.despawn(find_entity(w.sim.world, w.player)->id());
  // The statement of a death test runs in a child process, so the damaged world is still there for
  // the next three.
  EXPECT_DEATH(find_entity(w.sim.world, w.player), "the being of id 1 is gone from the world");
  EXPECT_DEATH(find_entity_mut(w.sim.world, w.player), "the being of id 1 is gone from the world");
  EXPECT_DEATH(looks_of(w.sim.world, w.player), "the being of id 1 is gone from the world");
  EXPECT_DEATH(set_looks(w.sim.world, w.player, Looks{}), "the being of id 1 is gone from the world");
}

TEST(LookupsDeathTest, AMissingResourceNamesTheCaller) {
  LookupWorld w;
  w.sim.world.remove_resource<SimClock>();
  // The file name in the message comes from the defaulted `where`, which is filled in at this
  // call.
  EXPECT_DEATH(get_resource<SimClock>(w.sim.world), "Resource does not exist: .*SimClock.*lookups_test\\.cpp");
}

}  // namespace
}  // namespace ov_sim
