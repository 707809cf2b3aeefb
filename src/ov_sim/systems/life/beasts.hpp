// This file defines `beasts_system`, the one system that keeps the farm beasts going, last of the `Life`
// set. Each tick it gathers the persons and the onlookers (the watchers as players, mounted or not, fighting
// or not), counts the new day when the hour wraps past 4 o'clock, runs the spawn pass every 15 ticks, and
// steps every active herd: an alarm when a fighting onlooker or a galloping rider comes close, on a herd's
// third ticks a few steps away from onlookers and walking persons (`shy_away`), the thinks that are due, and
// the clearing of carcasses 40 s after death. Nothing happens without a realm or when it has no herds.
// `run_beasts` is the same tick on plain values.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/herd.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/residency.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/life/herd_spawn.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::systems::life {

// The system's lists, kept from tick to tick so that a steady tick allocates nothing.
struct BeastsScratch {
  std::vector<Onlooker> onlookers;
  std::vector<NearPerson> persons;
  std::vector<NearPerson> others;
  std::vector<ground::Solid> solids;
  std::vector<std::uint32_t> herds;     // the active herds of this tick
  std::vector<std::uint32_t> live;      // the current herd's live ids
  std::vector<Onlooker> near;           // the onlookers near the current herd
  SpawnScratch spawn;
};

// Whether a person is away from the beasts' world: any of its four presence flags is set.
bool person_absent(const people::Person& person);

// Fills the person list from the people.
void gather_persons(const people::People& people, const ov_realm::Realm& realm, std::vector<NearPerson>& out);

// One beasts tick on plain values, with `scratch.persons` and `scratch.onlookers` gathered by the caller.
struct BeastsTick {
  const ground::WorldAccess& ground;
  const ov_realm::Realm* realm;  // none: nothing happens
  const world_data::Props& props;
  std::span<const residency::Watcher> watchers;
  std::int64_t tick = 0;
  double phase = 0.0;
  double secs_per_hour = 60.0;
};
void run_beasts(const BeastsTick& in, residency::LifeIds& life_ids, ground::OpenDoors& open_doors, Beasts& beasts,
                BeastsScratch& scratch);

// The players the onlookers are made of.
using OnlookerPlayers = ov_ecs::Query<const components::Body&, const fighting::Combat&,
                                      ov_ecs::Option<const riding::Rider&>, ov_ecs::With<components::Player>>;
using BeastHorses = ov_ecs::Query<const riding::Horse&>;

// The beasts system, row 5 of `SimSet::Life`.
void beasts_system(ov_ecs::Res<SimClock> clock, ov_ecs::Res<WorldOptions> options, ov_ecs::Res<ground::Ground> ground,
                   ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<world_data::Props> props,
                   ov_ecs::Res<residency::Watchers> watchers, ov_ecs::ResMut<residency::LifeIds> life_ids,
                   ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<ground::OpenDoors> open_doors,
                   ov_ecs::ResMut<Beasts> beasts, ov_ecs::Res<people::People> people, OnlookerPlayers players,
                   BeastHorses horses, ov_ecs::Local<BeastsScratch> scratch);

}  // namespace ov_sim::systems::life
