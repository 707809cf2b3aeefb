/*
 * Checks `resource_bytes` from both sides: bytes that carry no value must not reach its output,
 * and a changed value must. Each test builds its worlds through `simulation_with`, alters the
 * resources in place through `resource_mut`, and compares whole byte vectors. The padding test
 * expects equal vectors, while the two table-driven tests expect each altered world to differ from
 * an untouched base. No world is shared between tests, so they can run in any order.
 */
#include "ov_sim/testing/resource_bytes.hpp"

#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/systems/coop.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/foes/cave_nav.hpp"
#include "ov_sim/systems/horse/stalls.hpp"
#include "ov_sim/systems/weather.hpp"
#include "ov_sim/world_data.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ov_sim::testing {
namespace {

// The seed is fixed, so two calls with the same options are expected to give worlds with equal
// bytes. The comparisons below rest on this: a difference then comes from the change a test made,
// not from the build.
Simulation simulation_with(const WorldOptions& options) {
  return new_simulation(OptionsRecord{.seed = 99, .options = options});
}

TEST(ResourceBytes, LeaveThePaddingOfTheOptionsOut) {
  // The options record ends in a padding byte; give it other contents in each of two equal worlds.
  constexpr std::size_t kLastField = offsetof(WorldOptions, funMode) + sizeof(bool);
  // `kLastField` is the offset just past `funMode`, which has to stay the last member: a field
  // declared after it would be overwritten by the loop below. With no padding left the loop would
  // run zero times and the test would pass without testing anything, so this stops it instead.
  ASSERT_LT(kLastField, sizeof(WorldOptions)) << "the record has no trailing padding left to test";
  Simulation a = simulation_with(WorldOptions::offline_start());
  Simulation b = simulation_with(WorldOptions::offline_start());
  // `resource_mut` gives a reference to the record inside the world, so the writes land in the
  // very memory that `resource_bytes` reads. Access through `unsigned char` is allowed for any
  // object type.
  auto* raw_a = reinterpret_cast<unsigned char*>(&a.world.resource_mut<WorldOptions>());
  auto* raw_b = reinterpret_cast<unsigned char*>(&b.world.resource_mut<WorldOptions>());
  // Covers the tail only. If `funMode` sat at offset 100 in a record of 104 bytes, `kLastField`
  // would be 101 and the loop would fill bytes 101 to 103.
  for (std::size_t i = kLastField; i < sizeof(WorldOptions); ++i) {
    raw_a[i] = 0x00;
    raw_b[i] = 0xFF;
  }
  // A raw copy of the record would carry 0x00 on one side and 0xFF on the other, and fail here.
  EXPECT_EQ(resource_bytes(a.world), resource_bytes(b.world));
}

// Adding 1 or flipping a bool departs from any ordinary starting value, but the enum entries
// assign a fixed one. That one must differ from what `offline_start` gives, or the bytes stay
// equal and the entry fails. The list is kept by hand, so a new option is covered only once it has
// an entry.
TEST(ResourceBytes, ShowEveryOption) {
  const std::vector<std::function<void(WorldOptions&)>> changes = {
      [](WorldOptions& o) { o.enemyHealth += 1; },
      [](WorldOptions& o) { o.enemyDamage += 1; },
      [](WorldOptions& o) { o.maxAlive += 1; },
      [](WorldOptions& o) { o.firstWaveDelay += 1; },
      [](WorldOptions& o) { o.waveBreak += 1; },
      [](WorldOptions& o) { o.startWave += 1; },
      [](WorldOptions& o) { o.endWave += 1; },
      [](WorldOptions& o) { o.bleedOut += 1; },
      [](WorldOptions& o) { o.reviveHealth += 1; },
      [](WorldOptions& o) { o.respawnWait += 1; },
      [](WorldOptions& o) { o.manaRegen += 1; },
      [](WorldOptions& o) { o.levelMin += 1; },
      [](WorldOptions& o) { o.levelMax += 1; },
      [](WorldOptions& o) { o.preset = Preset::Brutal; },
      [](WorldOptions& o) { o.comeback = Comeback::Never; },
      [](WorldOptions& o) { o.waveGrowth = WaveGrowth::Steep; },
      [](WorldOptions& o) { o.density = ov_rules::options::Density::Dense; },
      [](WorldOptions& o) { o.joining = ov_rules::options::Joining::Locked; },
      [](WorldOptions& o) { o.pausing = Pausing::None; },
      [](WorldOptions& o) { o.timeOfDay = TimeOfDay::Day; },
      [](WorldOptions& o) { o.dayLength = ov_rules::options::DayLength::Long; },
      [](WorldOptions& o) { o.weather = ov_rules::weather::Climate::Dynamic; },
      [](WorldOptions& o) { o.sword = !o.sword; },
      [](WorldOptions& o) { o.bow = !o.bow; },
      [](WorldOptions& o) { o.magic = !o.magic; },
      [](WorldOptions& o) { o.type = GameType::Waves; },
      [](WorldOptions& o) { o.scaleWithPlayers = !o.scaleWithPlayers; },
      [](WorldOptions& o) { o.revives = !o.revives; },
      [](WorldOptions& o) { o.respawn = ov_rules::options::Respawn::Never; },
      [](WorldOptions& o) { o.afterDefeat = ov_rules::options::AfterDefeat::End; },
      [](WorldOptions& o) { o.friendlyFire = !o.friendlyFire; },
      [](WorldOptions& o) { o.healthRegen = !o.healthRegen; },
      [](WorldOptions& o) { o.horses = !o.horses; },
      [](WorldOptions& o) { o.kicks = Kicks::Vote; },
      [](WorldOptions& o) { o.chat = !o.chat; },
      [](WorldOptions& o) { o.funMode = !o.funMode; },
  };
  Simulation base = simulation_with(WorldOptions::offline_start());
  const auto base_bytes = resource_bytes(base.world);
  // A new world for each entry keeps the changes from piling up. In a shared world the first
  // change would make all later comparisons differ, even for an option that is never written.
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // Change the resource itself: the options also steer what the build inserts elsewhere.
    Simulation changed = simulation_with(WorldOptions::offline_start());
    changes[i](changed.world.resource_mut<WorldOptions>());
    // The index counts from 0 in the order of the list, so "option 13" is `preset`. The loop goes
    // on after a failure, so one run reports every option that doesn't show.
    EXPECT_NE(resource_bytes(changed.world), base_bytes) << "option " << i;
  }
}

TEST(ResourceBytes, ShowTheMapAndBelongingsResources) {
  // One change per resource, in a field the others do not share, each in a world of its own.
  using World = ov_ecs::World;
  // The name is only the label printed on failure. A resource with several parts has an entry for
  // each part tested, as `Camps` does for its camps, finds, chests, kill count and grid flag. Each
  // change must leave a state the new world doesn't already have; `explored.push_back(0)` does so
  // by length, although the value added is zero.
  const std::vector<std::pair<const char*, std::function<void(World&)>>> changes = {
      {"inputs", [](World& w) { w.resource_mut<resources::Inputs>().list.push_back({.player = 1, .p4 = 2}); }},
      {"projectiles", [](World& w) { w.resource_mut<fighting::Projectiles>().list.push_back({.age = 0.5}); }},
      {"camps", [](World& w) { w.resource_mut<systems::foes::camps::Camps>().camps.push_back({.refill_in = 1.0}); }},
      {"camp finds", [](World& w) { w.resource_mut<systems::foes::camps::Camps>().finds.push_back({.claimed = 1}); }},
      {"camp find spots",
       [](World& w) { w.resource_mut<systems::foes::camps::Camps>().finds.push_back({.spots = {{.listed = 1}}}); }},
      {"camp chests", [](World& w) { w.resource_mut<systems::foes::camps::Camps>().chest_ids.push_back(5); }},
      {"camps killed", [](World& w) { w.resource_mut<systems::foes::camps::Camps>().killed = 2; }},
      {"camps level grid", [](World& w) { w.resource_mut<systems::foes::camps::Camps>().level_grid = true; }},
      {"cave ways", [](World& w) { w.resource_mut<systems::foes::cave_nav::CaveWays>().ways.push_back({}); }},
      {"loot", [](World& w) { w.resource_mut<belongings::Loot>().list.push_back({.value = 3}); }},
      {"chests",
       [](World& w) {
         // Inserting a key that is already there changes nothing, so this entry counts on the new
         // world not having it among the opened chests.
         w.resource_mut<belongings::Chests>().opened.insert({1, -1});
       }},
      {"picked", [](World& w) { w.resource_mut<belongings::Picked>().until[4] = 9; }},
      {"sacks", [](World& w) { w.resource_mut<belongings::Sacks>().list.push_back({.owner = "Ana"}); }},
      {"sack holder", [](World& w) { w.resource_mut<belongings::Sacks>().list.push_back({.holder = 2}); }},
      {"realm", [](World& w) { w.resource_mut<world_data::Realm>().realm = std::make_shared<ov_realm::Realm>(); }},
      {"found", [](World& w) { w.resource_mut<world_data::Found>().discovered.insert(3); }},
      {"explored", [](World& w) { w.resource_mut<world_data::Found>().explored.push_back(0); }},
      {"coop", [](World& w) { w.resource_mut<systems::coop::Coop>().all_down = true; }},
      {"horse stalls", [](World& w) { w.resource_mut<systems::horse::Stalls>().slots[8195] = 4; }},
      {"play weather", [](World& w) { w.resource_mut<systems::weather::PlayWeather>().wind_z = 0.5; }},
      {"boats", [](World& w) { w.resource_mut<boating::Boats>().list.push_back({.seats = {1, 0}}); }},
  };
  Simulation base = simulation_with(WorldOptions::offline_start());
  const auto base_bytes = resource_bytes(base.world);
  for (const auto& [name, change] : changes) {
    Simulation changed = simulation_with(WorldOptions::offline_start());
    // Runs after the build is complete, so no starting step can overwrite the change or react to
    // it.
    change(changed.world);
    EXPECT_NE(resource_bytes(changed.world), base_bytes) << name;
  }
}

}  // namespace
}  // namespace ov_sim::testing
