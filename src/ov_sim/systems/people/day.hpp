// This file defines what the people system does to persons: the tick context (`PeopleTick`), day set-up
// (`set_up`: creating the persons a player comes near where their plan puts them, removing those every
// player has left), the per-person step (`step_person`: walking the path, opening and closing doors,
// arriving, following the plan), and the operations they share: walking a leg in stretches
// (`walk_leg_from`, `join_leg`), walking to a target (`walk_to`), free spots (`free_spot_near`,
// `spread_spot`), taking up an entry (`take_up_entry`), closing doors behind a walker and choosing the
// walking pace (`choose_pace`).
//
// Every operation runs on the simulation thread inside the people system. A person being stepped is out of
// `People::persons` (its slot holds the placeholder), so the others can be read meanwhile.
#pragma once

#include "ov_rules/people/realm.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/plans.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/law/building_index.hpp"
#include "ov_sim/systems/people/day_plan.hpp"
#include "ov_sim/systems/people/route.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace ov_sim::systems::people {

// What one people tick hands to its steps. The cell maps are moved out of `People` for the tick and back
// at its end; the pointers are borrowed for the tick.
struct PeopleTick {
  CellLists cells_before;
  CellLists claims;
  CellLists cells_after;
  const ground::WorldAccess* world = nullptr;
  ground::OpenDoors* open_doors = nullptr;
  // The law's building index of the realm, for the guards' sight (null: no building stands in the way).
  const law::BuildingIndex* buildings = nullptr;
  ov_sim::plans::Plans* plans = nullptr;
  plans::Days* days = nullptr;
  route::PathJobs* path_jobs = nullptr;
  const ov_rules::people::realm::PeopleRealm* view = nullptr;
  std::span<const PlayerSighting> sightings;
  std::span<const std::uint8_t> watch;  // `People::watch`; empty: asked of the realm
  RainNow rain;
  std::int64_t now = 0;
  double hour = 0.0;
  const std::map<std::uint32_t, std::int32_t>* order_days = nullptr;
  // Persons the law, the fights and the graves drive this tick (realm indices, ascending, each once).
  std::span<const std::uint32_t> busy;
  std::int32_t day = 0;
  // Scratch lists kept by the people system so that steady ticks allocate nothing.
  std::vector<ground::Solid>* solids = nullptr;
  // Emptied point lists of finished walks whose storage new walks take up (null: walks allocate their own).
  std::vector<std::vector<path::Point>>* spare_points = nullptr;
  // Heed: the events persons call into (null in walking tests: calls go unheard), the clock's day phase
  // (0.73 midnight), the sky besides the rain (0..1 each, the play weather's clouds, storm wind and fog) and
  // the places where players are outlaws (body, place).
  events::Events* events = nullptr;
  double day_phase = 0.0;
  double cloud = 0.0;
  double storm = 0.0;
  double fog = 0.0;
  std::span<const std::pair<std::uint32_t, std::int32_t>> outlaw_places;

  const ov_realm::Realm& realm() const { return view->realm(); }
};

// An empty point list for a new walk: one a finished walk left behind when the tick keeps them.
std::vector<path::Point> take_points(const PeopleTick& tick);

// Keeps the storage of a finished walk's point list for the next walk (when the tick keeps them).
void keep_points(const PeopleTick& tick, std::vector<path::Point>&& points);

// Ends the person's walk, if any, keeping its points' storage; likewise `end_parked_walk` for a parked one.
void end_walk(const PeopleTick& tick, Person& person);
void end_parked_walk(const PeopleTick& tick, Person& person);

// Whether person `realm_index` is driven by the law, a fight or a funeral this tick.
inline bool is_busy(const PeopleTick& tick, std::uint32_t realm_index) {
  return std::binary_search(tick.busy.begin(), tick.busy.end(), realm_index);
}

// Whether person `realm_index` is a guard.
inline bool watch_of(const PeopleTick& tick, std::uint32_t realm_index) {
  if (tick.watch.empty()) return is_watch(tick.realm(), realm_index);
  return realm_index < tick.watch.size() && tick.watch[realm_index] != 0;
}

// The door key of door `door` of room `room` at place `place`.
std::uint32_t door_key(std::int32_t place, std::int32_t room, std::uint8_t door);

// The height a body standing at (x, z) rests on, by the world.
double terrain_height(const PeopleTick& tick, double x, double z);

// The person's height at its position: its floor, else the cached terrain height of exactly this point,
// else the world's.
double height_of(const PeopleTick& tick, const Person& person);

// Whether a solid keeps a body of radius r with its feet at y from standing at (x, z): the solid probe over
// the tick's world and scratch list, passing through the doors that stand open.
bool solid_blocks(const PeopleTick& tick, double x, double z, double y, double r);

// The day plan of person `realm_index` for the tick's day at its present shelter level.
DayPlan plan_of(PeopleTick& tick, std::uint32_t realm_index);

// Sends `DoorOpened` (with `opened`) or `DoorClosed` for the person's door stop whose key is `key`: by a
// person (`by` 1, the person's realm index), at the stop's point on the path (the person's position without
// one) and the height of the door record of the stop's door number in its building over the building's base
// (0 without one), the door's number from that record (the number after the first ':' of its name, or its
// room without a name; absent without a record), the room key of the stop's building at the person's place,
// player 0. Nothing is sent without the tick's events.
void send_door_event(PeopleTick& tick, const Person& person, const path::DoorStop& stop, std::uint32_t key,
                     bool opened);

// Closes (with `closing`) the doors the person opened on its path and has not passed, unless someone
// stands in the doorway, sending `DoorClosed` for each it closes; without `closing` it only marks them passed.
void close_doors_behind(PeopleTick& tick, const std::vector<Person>& persons, Person& person, bool closing);

// Whether a player within 1.1 m or another person on its feet within 0.9 m stands at the door lying `at`
// metres along the person's path.
bool doorway_occupied(const PeopleTick& tick, const std::vector<Person>& persons, const Person& person, double at);

// The person's own point at a spot: the spot itself, or spread over a disc or along a row by its seed.
path::Point spread_spot(std::uint32_t seed, const ov_rules::people::schedule::PlanLocation& spot);

// A point near (x, z) that no other person heads for: (x, z) itself when free, else the first free point of
// five rings round it, clear of solids (and, outdoors, of the place's obstacles); (x, z) when none is.
path::Point free_spot_near(PeopleTick& tick, const std::vector<Person>& persons, std::uint32_t realm_index,
                           std::uint32_t place, double x, double z, bool indoors, double height);

// Sends the person walking to (x, z) at `speed`, showing `act` on the way; `spot` is the destination
// spot when the target is a plan spot. Leaves the person standing when it is already there or no route is
// found.
void walk_to(PeopleTick& tick, const std::vector<Person>& persons, Person& person, double x, double z, double speed,
             std::uint8_t act, bool backwards, const ov_rules::people::schedule::PlanLocation* spot);

// Makes the stretch of the person's leg from `b` metres on (at most 260 m and 48 points) its path. A
// person without a leg stops the program.
void walk_leg_from(PeopleTick& tick, const std::vector<Person>& persons, Person& person, double b);

// Puts the person on `leg`, walking to the leg's nearest point first when that is more than 3 m away. A leg
// without points is let go again (the person stands).
void join_leg(PeopleTick& tick, const std::vector<Person>& persons, Person& person, const LegHandle& leg);

// Settles the person at its current entry: stand point, floor, act, facing; may send it the last metres.
// At the evening duty entry the person calls its household's children home (first call).
void take_up_entry(PeopleTick& tick, People& people, Person& person, bool created_here);

// Chooses the walking pace of the person's path, keeping the distance walked at tick `at`.
void choose_pace(const PeopleTick& tick, Person& person, std::int64_t at);

// One person's tick: walk, arrive, follow the plan.
void step_person(PeopleTick& tick, People& people, Person& person);

// Day set-up: a full pass without `slice`, else only persons whose realm index mod 15 is `*slice`.
void set_up(PeopleTick& tick, People& people, std::optional<std::uint32_t> slice);

}  // namespace ov_sim::systems::people
