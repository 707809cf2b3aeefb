// This file defines the graves of the dead and their funerals: `Graves`, the resource holding every grave
// dug, the funerals under way and the dead waiting for daylight, and `graves_system`, which takes the dead
// the fights report, digs each a grave by day (in a churchyard of the home place or a place near it, else
// beside the home place's earlier graves, else on a ring just outside the home place), gives the household
// five mornings of visits, and gathers family, neighbours and the priest for a funeral at which one of the
// family speaks a lament.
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
#include "ov_sim/systems/fighters/records.hpp"
#include "ov_sim/systems/people/day_plan.hpp"
#include "ov_sim/systems/people/people.hpp"
#include "ov_sim/systems/people/orders.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::systems::graves {

// The acts persons perform at a grave.
inline constexpr std::uint8_t kFamilyAct = 26;
inline constexpr std::uint8_t kNeighbourAct = 17;
inline constexpr std::uint8_t kPriestAct = 24;

// One buried person. Graves stay for the rest of the game.
struct Grave {
  double x = 0.0;        // world metres, the grave's centre
  double y = 0.0;        // ground height when dug
  double z = 0.0;
  double heading = 0.0;  // radians; the long axis runs along (sin heading, cos heading)
  std::uint32_t serial = 0;  // 1, 2, 3 ... in digging order
  std::uint32_t person = 0;  // realm person index
  std::uint32_t place = 0;   // the person's home place
  std::uint32_t household = 0;
  std::uint32_t seed = 0;  // the person's seed; the presenter picks model variants from it
  std::uint32_t day = 0;   // the people's day when dug
  std::uint8_t marker = 0;  // marker style 0, 1 or 2
};

// A person come to a funeral and the spot it stands at.
struct Attendee {
  double x = 0.0;
  double z = 0.0;
  std::uint32_t person = 0;  // realm person index
  std::uint8_t act = 0;      // 26 family, 17 neighbour, 24 priest
  std::uint8_t arrived = 0;  // 1 once at the spot and turned to the grave
};

// A funeral under way.
struct Funeral {
  std::vector<Attendee> attendees;
  std::int64_t since = 0;    // tick the funeral was made, then tick its ceremony began
  std::uint32_t serial = 0;  // its grave's serial
  std::uint8_t ceremony = 0;  // 0 while the attendees gather, 1 once the ceremony has begun
};

// The graves resource. Created empty with the simulation.
struct Graves {
  std::vector<Grave> graves;      // in digging order, never shortened
  std::vector<Funeral> funerals;  // in creation order
  std::vector<std::uint32_t> pending;  // realm indices of the dead not yet buried
  std::uint32_t next_serial = 0;       // 0 reads as 1
};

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
