// This file defines the graves system of the dead and their funerals (their records, `Graves` among them,
// are in records/graves.hpp): `graves_system` takes the dead the fights report, digs each a grave by day (in
// a churchyard of the home place or a place near it, else beside the home place's earlier graves, else on a
// ring just outside the home place), gives the household five mornings of visits, and gathers family,
// neighbours and the priest for a funeral at which one of the family speaks a lament.
//
// The system reaches persons only through orders (`PeopleOrders`) and day plans (`Days.visits`): walking to
// a spot and stopping are `Summon` with and without the walk flag, turning to the grave is `Face`, letting
// go is `CalmDown`. A person the funeral holds is in mode Held with no hold, no path once arrived, and no
// heed target; a heed target set by another order takes the person away from the funeral.
//
// `run_graves` is the same run on plain values, for tests.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/records/graves.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/people_orders.hpp"
#include "ov_sim/systems/people/day_plan.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::systems::graves {

// Lists kept between runs so that a run allocates only when one must grow.
struct GravesScratch {
  std::vector<ground::Solid> solids;
  std::vector<std::uint32_t> taken;  // realm indices of the dead taken out of `pending`
};

// What one run reads and writes, on plain values.
struct GravesRun {
  Graves& graves;
  fighters::Fights& fights;
  const ov_realm::Realm* realm;  // null: no realm installed; the dead wait
  const ground::WorldAccess& world;
  const people::People& people;
  people::PeopleOrders& orders;
  people::plans::Days& days;
  events::Events& events;
  const DayClock& day;
  std::int64_t now;  // `SimClock` tick
  GravesScratch& scratch;
};

// One run of the graves system.
void run_graves(GravesRun& run);

// The graves system, in row 5 of `SimSet::WorldState`.
void graves_system(ov_ecs::Res<SimClock> clock, ov_ecs::Res<DayClock> day, ov_ecs::Res<world_data::Realm> realm,
                   ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<people::People> people,
                   ov_ecs::ResMut<Graves> graves, ov_ecs::ResMut<fighters::Fights> fights,
                   ov_ecs::ResMut<people::PeopleOrders> orders, ov_ecs::ResMut<people::plans::Days> days,
                   ov_ecs::ResMut<events::Events> events, ov_ecs::Local<GravesScratch> scratch);

// The site test for a grave spot at (x, z) of place `place`: clear of other graves, the place's ways and
// buildings, and, where the terrain is loaded, of bad ground, water, steep ground and solids.
bool grave_spot_free(const ov_realm::Realm& realm, const ground::WorldAccess& world, std::uint32_t place, double x,
                     double z, const std::vector<Grave>& graves, std::vector<ground::Solid>& solids);

// Whether the person `person` can be called to a funeral at (x, z): present, free, calm, within 120 m and
// not taken up by a fight.
bool can_attend(const people::People& people, const fighters::Fights& fights, std::uint32_t person, double x,
                double z);

// Whether a solid of `solids` that is not raised has its centre closer to (x, z) than its radius + 1.1 m.
bool solid_too_close(const std::vector<ground::Solid>& solids, double x, double z);

// The stateless hash of the graves: ((seed ^ salt) × 0x85EBCA6B) ^ (seed >> 13), in u32.
std::uint32_t mix(std::uint32_t seed, std::uint32_t salt);
// mix / 2^32, in [0, 1).
double frac(std::uint32_t seed, std::uint32_t salt);

}  // namespace ov_sim::systems::graves
