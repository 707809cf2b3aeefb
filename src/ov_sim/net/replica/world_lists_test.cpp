/*
 * Exercises the last step of a snapshot on a replica: records written by hand in wire units go
 * into the keyed lists, `apply_world_lists` runs once or more, and the world's resources are read
 * back as world values. The fixture builds a complete replica simulation but no test here runs its
 * schedule, so the changes a test checks come from its own setup and from the apply. The lists and
 * the sets of known ids live in the fixture and carry over from one apply to the next, so a second
 * apply sends the same records again unless the test clears them first.
 */
#include "ov_sim/net/replica/world_lists.hpp"

#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/keyed_list.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/barber.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/world_data.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <numbers>
#include <vector>

namespace ov_sim::net::replica {
namespace world_lists_cases {

constexpr double kPi = std::numbers::pi;

// A replica world and the lists of one snapshot, each list empty and of its width.
class WorldListsCase : public ::testing::Test {
 protected:
  // The game type decides which resources the world holds: the wave and run resources are there
  // for Waves and absent for Exploration.
  explicit WorldListsCase(GameType type = GameType::Exploration)
      : sim_(build_schedule(OptionsRecord{.seed = 3, .options = {.type = type}}, 1)) {
    // Widths must be set before the first `add`, which sizes its records by them.
    for (std::size_t k = 0; k < kWorldLists; ++k) lists_[k].width = world_list_shape(k).width;
  }

  KeyedList& list(std::uint8_t section) { return lists_[list_index(section)]; }
  // Appends a record to `section`'s list: the given leading fields, the rest 0.
  void add(std::uint8_t section, std::uint32_t id, std::vector<std::int64_t> fields) {
    // Missing fields become 0, but surplus ones are cut without an error, so a record written too
    // long still passes through here.
    fields.resize(list(section).width, 0);
    list(section).push(id, fields);
  }
  void apply() { apply_world_lists(sim_.world, lists_, new_ids_, found_ids_); }
  // Gives a reference into the world, not a copy: a reference taken before a second `apply` shows
  // what that apply wrote.
  template <class T>
  const T& res() {
    return sim_.world.resource<T>();
  }

  Simulation sim_;
  std::array<KeyedList, kWorldLists> lists_{};
  std::array<std::vector<std::uint32_t>, 3> new_ids_{};
  // Starts empty even where a test fills `Found` by hand, so the first apply has to rebuild the
  // sets from the lists.
  std::array<std::set<std::uint32_t>, 2> found_ids_;
};

// The fold keeps +π and leaves out −π. 0x8000 is exactly half of 65536 units and gives π; 0x8001
// is one unit further and wraps to −π + 2π/65536, about 0.000096 above −π. Only the low 16 bits
// count, so 0x18000 and −0x8000 both read as 0x8000.
TEST(WorldListUnits, AnglesFoldIntoMinusPiToPi) {
  EXPECT_EQ(angle_of_units(0x8000), kPi);
  EXPECT_GT(angle_of_units(0x8001), -kPi);
  EXPECT_LT(angle_of_units(0x8001), -kPi + 1e-4);
  EXPECT_EQ(angle_of_units(0x4000), kPi / 2);
  EXPECT_EQ(angle_of_units(0x18000), kPi);
  EXPECT_EQ(angle_of_units(-0x8000), kPi);
}

TEST_F(WorldListsCase, LootChestsShotsAndPickedKeepOnlyTheirValidRecords) {
  add(kSectionLoot, 0, {1});  // id 0 is skipped
  add(kSectionLoot, 1, {65, 3, 1000, -2000, 3500, 60});
  add(kSectionLoot, 2, {66, 3});  // no such item kind: the state keeps it, the world does not
  add(kSectionChests, 4, {0, 0, 0, 0x8000, 2, 1});
  // Tier 3 is one past the highest tier, so the whole chest is dropped rather than clamped to tier
  // 2.
  add(kSectionChests, 5, {0, 0, 0, 0, 3});
  // A negative tick is kept as 0, because `until` is unsigned and a plain cast would make the spot
  // stay picked almost forever.
  add(kSectionPicked, 6, {-5});
  add(kSectionPicked, 7, {12});
  add(kSectionProjectiles, 8, {4, 0xFFFFFFFF, 2, 0, 0, 0, 150});
  // Of the four shots only id 8 survives, with the highest kind and the highest 32-bit owner. The
  // others carry kind 5, an owner of 2^32 and an owner of 0.
  add(kSectionProjectiles, 9, {5, 1});
  add(kSectionProjectiles, 10, {0, 0x1'0000'0000});
  add(kSectionProjectiles, 11, {0, 0});
  apply();

  const auto& loot = res<belongings::Loot>().list;
  ASSERT_EQ(loot.size(), 1u);
  EXPECT_EQ(loot[0].id, 1u);
  EXPECT_EQ(loot[0].kind, 65);
  EXPECT_EQ(loot[0].count, 3u);
  EXPECT_EQ(loot[0].x, 1.0);
  EXPECT_EQ(loot[0].y, -2.0);
  EXPECT_EQ(loot[0].z, 3.5);
  // 60 ticks of age become 2.0 seconds, at 30 ticks a second.
  EXPECT_EQ(loot[0].timer, 2.0);
  const auto& chests = res<belongings::Chests>().list;
  ASSERT_EQ(chests.size(), 1u);
  EXPECT_EQ(chests[0].heading, kPi);
  EXPECT_EQ(chests[0].tier, 2);
  EXPECT_TRUE(chests[0].taken);
  EXPECT_EQ(res<belongings::Picked>().until, (std::map<std::uint32_t, std::uint64_t>{{6, 0}, {7, 12}}));
  const auto& shots = res<fighting::Projectiles>().list;
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].owner, 0xFFFFFFFFu);
  EXPECT_EQ(shots[0].kind, fighting::ProjectileKind::Brambles);
  EXPECT_EQ(shots[0].vx, 1.5);
  // The record has no field for age or lifetime, so the shot gets age 0 and a lifetime that cannot
  // run out.
  EXPECT_EQ(shots[0].age, 0.0);
  EXPECT_EQ(shots[0].lifetime, std::numeric_limits<double>::infinity());
}

TEST_F(WorldListsCase, BoatsGrowToTheirNumberButNeverPast65536) {
  // The first seat's value is 2^32 + 1. It must read as an empty seat, 0; cutting it to 32 bits
  // would seat person 1 instead.
  add(kSectionBoats, 3, {1000, 0, 0, 0x4000, 0, 0, 250, 0, 0, 0, 100, 1, 0x1'0000'0001, 42});
  apply();
  const auto& boats = res<boating::Boats>().list;
  ASSERT_EQ(boats.size(), 4u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(boats[i].number, i);
    // Boats 0 to 2 had no record and were only created to reach number 3, so they show the
    // starting phase of a new boat.
    EXPECT_EQ(boats[i].phase, 2.4);
  }
  EXPECT_EQ(boats[3].x, 1.0);
  EXPECT_EQ(boats[3].heading, kPi / 2);
  EXPECT_EQ(boats[3].vx, 2.5);
  EXPECT_EQ(boats[3].phase, 0.1);
  EXPECT_TRUE(boats[3].oars_idle);
  EXPECT_EQ(boats[3].seats, (std::array<std::uint32_t, 2>{0, 42}));

  // Boats no longer listed keep their values; a number past the limit fills the list and writes nothing.
  list(kSectionBoats).clear();
  add(kSectionBoats, 70000, {5000});
  apply();
  ASSERT_EQ(boats.size(), 65536u);
  EXPECT_EQ(boats[3].x, 1.0);
  EXPECT_EQ(boats[65535].number, 65535u);
  // The x of 5000 was not written to the last boat in place of number 70000.
  EXPECT_EQ(boats[65535].x, 0.0);
}

TEST_F(WorldListsCase, TraderCampsAndGraves) {
  // The ware count is 3, so the final 9 is not read. Of the other three, 5 is item kind 4, 0
  // stands for no item and 67 would be kind 66, which doesn't exist; one ware is left.
  add(kSectionTrader, 0, {1000, 2000, 0, 1, 6, 3, 5, 0, 67, 9});
  add(kSectionCampTotals, 0, {4, 9});
  add(kSectionCampValues, 0, {0});
  add(kSectionCampValues, 1, {1});
  // 2^32 is the largest value accepted, as it leaves 0xFFFFFFFF foes after taking off the one. The
  // next camp's 2^32 + 1 would not fit in 32 bits, and that camp ends up inactive.
  add(kSectionCampValues, 2, {std::int64_t{1} << 32});
  add(kSectionCampValues, 3, {(std::int64_t{1} << 32) + 1});
  add(kSectionCampValues, 9, {5});  // past the camp list: ignored
  add(kSectionGraves, 0, {0, 0, 0, 0, 2, 12, 77, 2, -40});
  // Funeral code 3 means none: the grave is still listed, but no funeral is added for it.
  add(kSectionGraves, 3, {0, 0, 0, 0, 0, 0, 0, 3});
  auto& camps = sim_.world.resource_mut<systems::foes::camps::Camps>().camps;
  // The list must have its camps beforehand, since applying values doesn't grow it. The 50 shows
  // which camps had their count written: an inactive camp keeps it.
  camps.resize(4);
  for (auto& camp : camps) camp.remaining = 50;
  apply();

  const auto& trader = res<systems::trader::Trader>().trader;
  ASSERT_TRUE(trader);
  EXPECT_EQ(trader->wares, (std::vector<ov_rules::items::ItemKind>{4}));
  EXPECT_EQ(trader->x, 1.0);
  EXPECT_EQ(trader->z, 2.0);
  EXPECT_TRUE(trader->open);
  EXPECT_EQ(trader->stock, 6u);
  const auto& c = res<systems::foes::camps::Camps>();
  EXPECT_EQ(c.cleared, 4u);
  EXPECT_EQ(c.killed, 9u);
  const std::array<bool, 4> active{false, true, true, false};
  const std::array<std::uint32_t, 4> remaining{50, 0, 0xFFFFFFFF, 50};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(c.camps[i].active, active[i]) << i;
    EXPECT_EQ(c.camps[i].remaining, remaining[i]) << i;
  }
  const auto& graves = res<systems::graves::Graves>();
  ASSERT_EQ(graves.graves.size(), 2u);
  EXPECT_EQ(graves.graves[0].serial, 0u);
  EXPECT_EQ(graves.graves[0].marker, 2);
  EXPECT_EQ(graves.graves[0].person, 12u);
  EXPECT_EQ(graves.graves[0].seed, 77u);
  ASSERT_EQ(graves.funerals.size(), 1u);
  EXPECT_EQ(graves.funerals[0].ceremony, 1);
  EXPECT_EQ(graves.funerals[0].since, -40);

  // An empty trader list takes the trader away.
  list(kSectionTrader).clear();
  apply();
  EXPECT_FALSE(res<systems::trader::Trader>().trader);
}

TEST_F(WorldListsCase, LooksAreClampedAndUnchangedLooksStayUnmarked) {
  const std::uint32_t player = spawn_player(sim_.world, 0.0, 0.0, 0.0, 0.0);
  // 17 looks fields and the helmet flag. Looks are stored as bytes, so −3 must clamp to 0 and 300
  // to 255 instead of wrapping.
  std::vector<std::int64_t> fields(18, 1);
  fields[0] = -3;
  fields[1] = 300;
  add(kSectionLooks, player, fields);
  add(kSectionLooks, 777, fields);  // nobody has this id
  apply();
  const ov_ecs::Entity entity = res<ids::Ids>().map.at(player);
  const auto* looks = sim_.world.get<systems::barber::Looks>(entity);
  ASSERT_NE(looks, nullptr);
  EXPECT_EQ(looks->fields[0], 0);
  EXPECT_EQ(looks->fields[1], 255);
  EXPECT_EQ(looks->fields[2], 1);
  EXPECT_EQ(looks->helmet, 1);

  const ov_ecs::Tick marked = sim_.world.component_ticks<systems::barber::Looks>(entity)->changed;
  // Without a new tick, a needless write would carry the same tick as the first one and the check
  // below could not notice it.
  sim_.world.increment_change_tick();
  apply();
  EXPECT_EQ(sim_.world.component_ticks<systems::barber::Looks>(entity)->changed, marked);
  list(kSectionLooks).record(0)[2] = 2;
  apply();
  EXPECT_NE(sim_.world.component_ticks<systems::barber::Looks>(entity)->changed, marked);
}

TEST_F(WorldListsCase, DiscoveriesOnlyGrowAndFindPlacesByTheirCell) {
  world_data::Found& found = sim_.world.resource_mut<world_data::Found>();
  // A grid of 4 by 4 cells from −20 to 20 on both axes: 16 cells, one bit each, hence two bytes of
  // `explored`.
  found.side = 4;
  found.cell = 10.0;
  found.origin = -20.0;
  found.explored.assign(2, 0);
  found.found = {8};
  found.rumoured = {3};
  auto realm = std::make_shared<ov_realm::Realm>();
  realm->places.resize(3);
  realm->places[0].centre = {-20.0, -20.0};  // on the origin: cell 0
  // (15 + 20) / 10 is 3.5, so column 3 and row 3: 3 * 4 + 3 = 15.
  realm->places[1].centre = {15.0, 15.0};    // cell 15, never discovered
  realm->places[2].centre = {-1000.0, 0.0};  // off the grid
  sim_.world.insert_resource(world_data::Realm{realm});

  // Cells 0 and 5 set bits 0 and 5 of the first byte, 0x21. The second 5 adds nothing, and 16 and
  // 1000 lie past the last cell.
  new_ids_[0] = {0, 5, 5, 16, 1000};
  new_ids_[1] = {3, 8, 3};
  new_ids_[2] = {4, 3};
  apply();
  const world_data::Found& f = res<world_data::Found>();
  EXPECT_EQ(f.recent, (std::vector<std::uint32_t>{0, 5}));
  EXPECT_EQ(f.explored, (std::vector<std::uint8_t>{0x21, 0}));
  // Waystones and heard-of sites are indices of two realm lists: each range goes to its own list, so site 3
  // heard of before does not count as waystone 3, nor waystone 8 as site 8.
  EXPECT_EQ(f.found, (std::vector<std::uint32_t>{8, 3}));
  EXPECT_EQ(f.rumoured, (std::vector<std::uint32_t>{3, 4}));
  EXPECT_EQ(f.discovered, (std::set<std::uint32_t>{0}));

  // No ids: the resource is not even marked changed.
  for (auto& ids : new_ids_) ids.clear();
  const ov_ecs::Tick marked = sim_.world.resource_ticks<world_data::Found>()->changed;
  sim_.world.increment_change_tick();
  apply();
  EXPECT_EQ(sim_.world.resource_ticks<world_data::Found>()->changed, marked);
}

TEST_F(WorldListsCase, AHundredThousandFreshIdsMergeWithoutAScan) {
  world_data::Found& found = sim_.world.resource_mut<world_data::Found>();
  for (std::uint32_t i = 0; i < 100000; ++i) found.found.push_back(2 * i);
  // Every odd id is new and falls between two known ones, while the third range goes into an empty
  // list.
  for (std::uint32_t i = 0; i < 100000; ++i) new_ids_[1].push_back(2 * i + 1);
  for (std::uint32_t i = 0; i < 100000; ++i) new_ids_[2].push_back(4 * i);
  const auto start = std::chrono::steady_clock::now();
  apply();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto& f = res<world_data::Found>().found;
  ASSERT_EQ(f.size(), 200000u);
  EXPECT_EQ(f[100000], 1u);
  EXPECT_EQ(res<world_data::Found>().rumoured.size(), 100000u);
  // A scan per id would take minutes here; the sorted set takes well under a second even without optimising.
  EXPECT_LT(seconds, 20.0);
}

TEST_F(WorldListsCase, FoundIdsStopGrowingAtTheirBound) {
  world_data::Found& found = sim_.world.resource_mut<world_data::Found>();
  // Leaves room for exactly two more ids. The known 7 must not use up any of it, and the last new
  // id is dropped.
  for (std::uint32_t i = 0; i + 2 < kMaxFoundIds; ++i) found.found.push_back(i);
  new_ids_[1] = {7, 0xF0000000u, 0xF0000001u, 0xF0000002u};  // 7 is known; the next two fill the list
  apply();
  const auto& f = res<world_data::Found>().found;
  ASSERT_EQ(f.size(), kMaxFoundIds);
  EXPECT_EQ(f[kMaxFoundIds - 2], 0xF0000000u);
  EXPECT_EQ(f.back(), 0xF0000001u);
}

class WavesCase : public WorldListsCase {
 protected:
  WavesCase() : WorldListsCase(GameType::Waves) {}
};

TEST_F(WavesCase, TheFirstRecordWritesTheWavesAndTheRunAndAnEmptyListKeepsThem) {
  // Ending 2 is a defeat, while outcome 9 is no valid code and reads as none.
  add(kSectionWaves, 0, {7, 1, 2500, 3, 4, 2, 1500, 9, 11, 60000, 2, 1, 6, 30, 45000});
  apply();
  const WaveState& waves = res<WaveState>();
  EXPECT_EQ(waves.wave, 7u);
  EXPECT_TRUE(waves.in_wave);
  EXPECT_EQ(waves.next_wave_in, 2.5);
  EXPECT_EQ(waves.to_spawn, 3u);
  EXPECT_EQ(waves.alive, 4u);
  const run::Run& run = res<run::Run>();
  EXPECT_EQ(run.ending, run::Outcome::Defeat);
  EXPECT_EQ(run.ending_in, 1.5);
  EXPECT_EQ(run.outcome, std::nullopt);
  EXPECT_EQ(run.kills, 11u);
  EXPECT_EQ(run.time, 60.0);
  EXPECT_EQ(run.restarts, 2u);
  EXPECT_EQ(run.last_result, (run::RunResult{run::Outcome::Victory, 45.0, 6, 30}));

  // A copy is needed, because `run` refers to the resource itself and would be compared with
  // itself.
  const run::Run before = run;
  list(kSectionWaves).clear();
  apply();
  EXPECT_EQ(res<run::Run>(), before);
  EXPECT_EQ(res<WaveState>().wave, 7u);
}

// Applying writes to the wave and run resources only where they exist and must not create them.
TEST_F(WorldListsCase, AnExplorationReplicaGetsNoWavesFromARecord) {
  add(kSectionWaves, 0, {7, 1});
  apply();
  EXPECT_EQ(sim_.world.get_resource<WaveState>(), nullptr);
  EXPECT_EQ(sim_.world.get_resource<run::Run>(), nullptr);
}

}  // namespace world_lists_cases
}  // namespace ov_sim::net::replica
