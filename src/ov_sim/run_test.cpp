/*
 * Checks what a waves game starts with and what a run restart renews, removes or leaves alone. The
 * first two tests call the builder functions on options and tuning made by hand. The restart tests
 * take a whole simulation from `restart_game`, put players, foes or used resources into it, call
 * `run::restart` once and read the world back. Expected values come partly from functions of the
 * game such as `starting_wave_state` and `player_parts`, with literal numbers beside them.
 */
#include "ov_sim/restart.hpp"
#include "ov_sim/run.hpp"

#include "ov_sim/builder.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/barber.hpp"
#include "ov_sim/systems/coop.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ov_sim {
namespace {

TEST(StartingWaveState, CountsWavesFromTheStartWave) {
  struct Case {
    std::uint32_t start_wave;
    std::uint32_t first_wave_delay;
    std::uint32_t wave;
  };
  // Start waves 0 and 1 both give 0, so wave 1 is the first begun either way; 10 gives 9. The last
  // case shows that a delay of 0 is kept as it is.
  for (const Case& c : {Case{0, 4, 0}, Case{1, 4, 0}, Case{10, 4, 9}, Case{1, 0, 0}}) {
    WorldOptions options;
    options.type = GameType::Waves;
    options.startWave = c.start_wave;
    options.firstWaveDelay = c.first_wave_delay;
    Tuning tuning = Tuning::defaults();
    // `starting_wave_state` takes the delay from the tuning and not from the options, so the
    // options must be applied first or the default delay would be compared.
    tuning.apply_options(options);
    const WaveState waves = starting_wave_state(options, tuning);
    EXPECT_EQ(waves.wave, c.wave) << c.start_wave;
    EXPECT_EQ(waves.next_wave_in, static_cast<double>(c.first_wave_delay)) << c.start_wave;
    EXPECT_EQ(waves.spawn_in, 0.0);
    EXPECT_EQ(waves.to_spawn, 0u);
    EXPECT_EQ(waves.alive, 0u);
    EXPECT_FALSE(waves.in_wave);
  }
}

TEST(InsertRunAndWaves, OnlyAWavesGameHasTheWaveStateAndTheRun) {
  for (const GameType type : {GameType::Waves, GameType::Exploration}) {
    WorldOptions options;
    options.type = type;
    options.startWave = 3;
    Tuning tuning = Tuning::defaults();
    tuning.apply_options(options);
    ov_ecs::World world;
    world.insert_resource(options);
    world.insert_resource(tuning);
    insert_run_and_waves(world);
    const bool waves = type == GameType::Waves;
    ASSERT_EQ(world.contains_resource<WaveState>(), waves);
    ASSERT_EQ(world.contains_resource<run::Run>(), waves);
    // In an exploration game neither resource exists, so the reads below must not be reached.
    if (!waves) continue;
    EXPECT_EQ(world.resource<WaveState>(), starting_wave_state(options, tuning));
    // `startWave` 3 less one, written as a number because the line above has the tested function
    // on both sides.
    EXPECT_EQ(world.resource<WaveState>().wave, 2u);
    const run::Run& run = world.resource<run::Run>();
    EXPECT_EQ(run, run::Run{});
    EXPECT_FALSE(run.ending.has_value());
    EXPECT_FALSE(run.outcome.has_value());
    EXPECT_FALSE(run.last_result.has_value());  // no figures until an outcome is decided
    EXPECT_FALSE(run.restart);
  }
}

// A plain whose support rises 1 m for every metre east of 0, so that each place in the line-up stands at its
// own height.
class RisingEast : public EmptyWorld {
 public:
  // Ignores z and the third argument, so a body placed by its support has `y` equal to `x`, and a
  // height taken from the wrong place shows.
  double support_height(double x, double, double) const override { return x; }
};

// The start wave of 4 means a renewed `WaveState` holds wave 3, which differs from the record's
// default of 0.
Simulation restart_game() {
  WorldOptions options;
  options.type = GameType::Waves;
  options.startWave = 4;
  Simulation sim = new_simulation(OptionsRecord{.seed = 3, .options = options});
  ground::insert_ground(sim.world, RisingEast{});
  return sim;
}

// Gives the world a realm in which only the player start is filled in. A test that leaves this
// call out covers the restart without a realm.
void set_player_start(Simulation& sim, double x, double z, double heading) {
  auto realm = std::make_shared<ov_realm::Realm>();
  realm->header.player_start = {.x = x, .z = z, .heading = heading};
  sim.world.insert_resource(world_data::Realm{std::move(realm)});
}

// Spawns a being of `kind` with the id `id` taken from the counter, as the foe and person spawners do.
std::uint32_t spawn_kind(Simulation& sim, std::uint8_t kind) {
  const std::uint32_t id = ids::next_id(sim.world.resource_mut<ids::Ids>());
  // Body, health and footing stay at their defaults, since the tests only ask whether the being
  // still exists. The id part and the key in `map` below must be the same number.
  const ov_ecs::Entity entity =
      spawn_being(sim.world, BeingParts{.id = {id}, .kind = {kind}, .body = {}, .health = {}, .footing = {}});
  sim.world.resource_mut<ids::Ids>().map.emplace(id, entity);
  return id;
}

// Spawns a player with the id `id`, as if that many had been handed out before.
std::uint32_t spawn_player_with_id(Simulation& sim, std::uint32_t id) {
  // Setting the counter lets ids come in another order than the spawns. The caller must choose ids
  // not yet in use, as the counter may move backwards here.
  sim.world.resource_mut<ids::Ids>().next = id;
  // Position and heading differ from every expected place in the line-up, so a player the restart
  // failed to move is noticed.
  return spawn_player(sim.world, 50.0, 7.0, -50.0, 2.0);
}

TEST(Restart, LinesPlayersUpByIdFromTheRealmStart) {
  struct Case {
    std::string name;
    bool realm;
    std::vector<std::uint32_t> spawn_order;
    std::vector<double> x_by_spawn;  // where each player stands afterwards, in spawn order
    double z;
    double heading;
  };
  // Places are 1.5 m apart along x, lowest id first. From a start at x = 10, id 2 stands at 10, id
  // 5 at 11.5 and id 9 at 13; listed in spawn order 9, 2, 5 that reads 13, 10, 11.5.
  const Case cases[] = {
      {"ids 9, 2 and 5 stand in id order", true, {9, 2, 5}, {13.0, 10.0, 11.5}, -4.0, 0.5},
      {"one player stands at the start", true, {1}, {10.0}, -4.0, 0.5},
      {"without a realm from the origin facing 0", false, {9, 2, 5}, {3.0, 0.0, 1.5}, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    Simulation sim = restart_game();
    if (c.realm) set_player_start(sim, 10.0, -4.0, 0.5);
    for (const std::uint32_t id : c.spawn_order) spawn_player_with_id(sim, id);

    run::restart(sim.world);

    for (std::size_t i = 0; i < c.spawn_order.size(); ++i) {
      const components::Body& body = *find_entity(sim.world, c.spawn_order[i])->get<components::Body>();
      // Fields not named here take their defaults, and comparing the whole record checks those as
      // well.
      const components::Body expected{.x = c.x_by_spawn[i],
                                      .y = c.x_by_spawn[i],  // the support under it on the slope
                                      .z = c.z,
                                      .heading = c.heading,
                                      .radius = 0.4,
                                      .on_ground = 1};
      EXPECT_EQ(body, expected) << c.name << ", player " << c.spawn_order[i];
    }
  }
}

// Foes of three kinds go while a person and a horse stay, so the restart has to choose by kind and
// not clear every being that is no player.
TEST(Restart, ClearsFoesAndGivesPlayersFreshPartsKeepingIdsAndLooks) {
  Simulation sim = restart_game();
  const std::uint32_t player = spawn_player(sim.world, 0, 0, 0, 0);
  const std::vector<std::uint32_t> foes = {spawn_kind(sim, components::kKindSkeleton),
                                           spawn_kind(sim, components::kKindWolf),
                                           spawn_kind(sim, components::kKindBear)};
  const std::uint32_t person = spawn_kind(sim, components::kKindPerson);
  const std::uint32_t horse = spawn_horse(sim.world, 3.0, 3.0, 0.0);

  // A player who fought, rode, boarded a boat and is down to his last points, with other looks.
  ov_ecs::EntityMut knight = *find_entity_mut(sim.world, player);
  knight.get_mut<components::Health>()->current = 3.0;
  knight.get_mut<riding::Rider>()->horse = horse;
  knight.get_mut<riding::Rider>()->passenger = true;
  knight.get_mut<boating::Aboard>()->aboard = 1;
  knight.get_mut<fighting::Gear>()->gold = 40;
  knight.get_mut<fighting::Combat>()->state = fighting::kCombatFallen;
  systems::barber::Looks looks = *looks_of(sim.world, player);
  // Switches the helmet to a value it did not have, so looks that were kept can be told from the
  // ones the player was spawned with.
  looks.helmet = looks.helmet == 0 ? 1 : 0;
  set_looks(sim.world, player, looks);
  // Read after the last spawn and before the restart, so that equality afterwards means the
  // counter was neither reset nor advanced.
  const std::uint32_t next = sim.world.resource<ids::Ids>().next;

  run::restart(sim.world);

  for (const std::uint32_t foe : foes) EXPECT_FALSE(find_entity(sim.world, foe).has_value()) << foe;
  EXPECT_TRUE(find_entity(sim.world, person).has_value());
  EXPECT_TRUE(find_entity(sim.world, horse).has_value());
  EXPECT_EQ(sim.world.resource<ids::Ids>().next, next) << "ids of cleared foes are not handed out again";

  // Looked up anew by id, which also shows that the player can still be found under the old id.
  const ov_ecs::EntityRef after = *find_entity(sim.world, player);
  const PlayerParts fresh = player_parts(sim.world.resource<Tuning>(), sim.world.resource<WorldOptions>());
  EXPECT_EQ(*after.get<components::Health>(), (components::Health{100.0, 100.0}));
  EXPECT_EQ(*after.get<riding::Rider>(), fresh.rider);
  EXPECT_EQ(*after.get<boating::Aboard>(), fresh.aboard);
  EXPECT_EQ(*after.get<fighting::Combat>(), fresh.combat);
  EXPECT_EQ(after.get<fighting::Gear>()->gold, 0u);
  EXPECT_EQ(after.get<components::Id>()->value, player);
  EXPECT_EQ(looks_of(sim.world, player), looks) << "looks are not part of the restart";
}

TEST(Restart, RenewsTheRunsResourcesAndCountsTheRestart) {
  Simulation sim = restart_game();
  ov_ecs::World& world = sim.world;
  // Each field set here differs from its starting value, so one left untouched by the restart
  // fails the comparison.
  world.resource_mut<WaveState>() = WaveState{.next_wave_in = 9.0, .wave = 12, .alive = 3, .in_wave = true};
  world.resource_mut<systems::coop::Coop>().all_down = true;
  world.resource_mut<belongings::Loot>().list.push_back({.id = 4});
  world.resource_mut<belongings::Sacks>().list.push_back({.id = 5});
  world.resource_mut<belongings::Chests>().list.push_back({.id = 6});
  // Opened chests are remembered apart from the list, and both must be empty afterwards.
  world.resource_mut<belongings::Chests>().opened.insert({1, 2});
  world.resource_mut<fighting::Projectiles>().list.push_back({.owner = 1});
  const run::RunResult result{.outcome = run::Outcome::Defeat, .time = 80.0, .wave = 12, .kills = 30};
  // A defeat still counting down with a restart already requested: `outcome` is empty, so the run
  // is not yet over.
  world.resource_mut<run::Run>() = run::Run{.ending = run::Outcome::Defeat,
                                            .ending_in = 1.5,
                                            .time = 80.0,
                                            .last_result = result,
                                            .kills = 30,
                                            .restarts = 2,
                                            .outcome = {},
                                            .restart = true};

  run::restart(world);

  EXPECT_EQ(world.resource<WaveState>(), starting_wave_state(world.resource<WorldOptions>(), world.resource<Tuning>()));
  EXPECT_EQ(world.resource<WaveState>().wave, 3u);
  EXPECT_FALSE(world.resource<systems::coop::Coop>().all_down);
  EXPECT_EQ(world.resource<belongings::Loot>(), belongings::Loot{});
  EXPECT_EQ(world.resource<belongings::Sacks>(), belongings::Sacks{});
  EXPECT_EQ(world.resource<belongings::Chests>(), belongings::Chests{});
  EXPECT_EQ(world.resource<fighting::Projectiles>(), fighting::Projectiles{});
  // `restarts` goes from 2 to 3. Time, kills, `ending_in` and `restart` are left out and so
  // expected at 0 or false.
  EXPECT_EQ(world.resource<run::Run>(), (run::Run{.ending = {}, .last_result = result, .restarts = 3, .outcome = {}}))
      << "counters start again, the request and the pending end are gone, the last result stays";
}

TEST(RestartDeathTest, StopsWithoutTheGroundNamingTheRestart) {
  Simulation sim = restart_game();
  spawn_player(sim.world, 0, 0, 0, 0);
  sim.world.remove_resource<ground::Ground>();
  // The statement runs in a child process, so its death does not end the test program. The pattern
  // wants the resource's name first and then the restart's source file, so the message must point
  // at the caller.
  EXPECT_DEATH(run::restart(sim.world), "Resource does not exist: .*Ground.*restart\\.cpp");
}

}  // namespace
}  // namespace ov_sim
