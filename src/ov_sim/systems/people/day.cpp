/*
 * Carries persons through their day: it finds the plan entry for the hour, walks the person there,
 * settles it, and adds or removes persons as players come and go. `step_person` first moves the
 * walk on, where an arrival may settle the person or start the next stretch of a leg, then runs
 * the heed pass and, in mode 0, the plan check that may start another walk. A walk stores its
 * path, speed and start tick, so a position is worked out from the clock, and a change of speed
 * must shift the start. Claimed destinations and the set of open doors are shared by all walkers.
 * `set_up` creates persons near players from their plans and then drops the far ones, noting how
 * far a late leg had got.
 */
#include "ov_sim/systems/people/day.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/people/position.hpp"
#include "ov_rules/people/ways.hpp"
#include "ov_sim/rules/solid_probes.hpp"
#include "ov_sim/systems/people/crowd.hpp"
#include "ov_sim/systems/people/detour.hpp"
#include "ov_sim/systems/people/heed.hpp"
#include "ov_sim/systems/people/household.hpp"
#include "ov_sim/systems/people/idle.hpp"
#include "ov_sim/systems/people/indoor.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

namespace ov_sim::systems::people {

namespace {

namespace nav = ov_rules::people::nav;
namespace ways = ov_rules::people::ways;
using ov_rules::people::schedule::ActivityCode;
using ov_rules::people::schedule::PlanLocation;

using ov_base::kPi;
// Counted per hour of the plan's clock, not of real time; `choose_pace` divides it by the seconds
// such an hour lasts to get metres a second.
constexpr double kPlanMetresAnHour = 2000.0;
constexpr std::uint8_t kCarryAct = 14;
// A person settled at this act is marked as at its spot, which leaves it out of the neighbour
// searches below. A walker whose walk ends short of its stay shows 0 instead.
constexpr std::uint8_t kIdleAct = 12;
constexpr std::uint8_t kCrowdAct = 37;
// No free point is searched for at this kind of spot: the person takes the planned one even when
// another has claimed it.
constexpr std::uint8_t kBedKind = 16;

double squared(double dx, double dz) { return dx * dx + dz * dz; }

// The person's id, not its index, seeds its choices. The index is not checked, so it must lie
// within the realm's persons.
std::uint32_t seed_of(const PeopleTick& tick, std::uint32_t realm_index) {
  return tick.realm().persons[realm_index].id;
}

std::uint32_t home_place(const PeopleTick& tick, std::uint32_t realm_index) {
  return tick.realm().persons[realm_index].place;
}

// The planned travel time of a leg in hours: 2 km an hour, twice as fast for trip kind 5, at least 0.05.
double leg_hours(const Leg& leg) {
  double hours = leg.length / kPlanMetresAnHour;
  if (leg.kind == 5) hours *= 0.5;
  return ov_base::max_num(hours, 0.05);
}

// Where the plan says a walker of `leg` toward the entry starting at `start` is at `hour`.
double planned_distance(const Leg& leg, double start, double hour) {
  // Before the start the fraction is 0 and past the end it stays at 1. A leg of 3000 m takes 1.5
  // hours, so half an hour after the start the plan has the walker at 1000 m.
  const double f = ov_base::max_num(hour - start, 0.0) / leg_hours(leg);
  return ov_base::min_num(f, 1.0) * leg.length;
}

ways::PointAlong leg_point(const Leg& leg, double d) { return ways::point_along(leg.points, leg.lengths, d); }

// Gives the heading whose forward is (−sin h, −cos h): direction (0, −1) gives 0 and (−1, 0) gives
// a quarter turn. The length does not matter, and a zero direction gives 0.
double heading_of(double dx, double dz) {
  if (dx == 0.0 && dz == 0.0) return 0.0;
  return ov_base::atan2(-dx, -dz);
}

void drop_path(const PeopleTick& tick, Person& person) { end_walk(tick, person); }

// The room and floor of the walker at its position along an indoor path.
void place_on_path(Person& person, const path::Path& p, const path::PathPosition& at) {
  if (p.heights) {
    const std::size_t i = at.segment;
    const std::vector<double>& h = *p.heights;
    // A NaN height marks a point without a known floor. Between two known heights the floor is
    // interpolated, so 2.0 and 3.0 at fraction 0.25 give 2.25; otherwise the floor is emptied and
    // `height_of` falls back to the terrain.
    if (i + 1 < h.size() && !std::isnan(h[i]) && !std::isnan(h[i + 1])) {
      person.ground_y = h[i] + (h[i + 1] - h[i]) * at.fraction;
    } else {
      person.ground_y.reset();
    }
  }
  std::int32_t room = -1;
  if (!p.rooms.empty() && at.segment < p.rooms.size()) {
    room = p.rooms[at.segment];
    // When the segment starts outside any room, the room at its end counts, so a person stepping
    // in from outdoors is already indoors on that segment.
    if (room < 0 && at.segment + 1 < p.rooms.size()) room = p.rooms[at.segment + 1];
  }
  person.indoors = room >= 0 ? 1 : 0;
  // The last room is kept when the person goes out, so `room` may be read only while `indoors` is
  // 1.
  if (room >= 0) person.room = room;
}

// Lets `check_plan` go on with a stay when the plan was rebuilt but this entry came out the same.
// A field missing from the comparison would let a change in it pass unnoticed.
bool entries_equal(const PlanEntry& a, const PlanEntry& b) {
  return a.place == b.place && a.focus == b.focus && a.second_place == b.second_place && a.journey == b.journey &&
         a.group == b.group && a.start == b.start && a.end == b.end && a.tour == b.tour && a.link == b.link &&
         a.members == b.members && a.flag == b.flag && a.late == b.late && a.fiddler_stay == b.fiddler_stay &&
         a.mode == b.mode && a.spot == b.spot && a.activity == b.activity;
}

std::int32_t entry_place(const PeopleTick& tick, const PlanEntry& e, std::uint32_t realm_index) {
  (void)e;  // the rules' entries carry no place of their own: the person's home place holds
  return static_cast<std::int32_t>(home_place(tick, realm_index));
}

// A height alone is not enough: a spot may have a floor of its own without belonging to a room,
// and then the person stands on that floor but counts as outdoors.
bool indoors_spot(const PlanLocation& spot) { return spot.height.has_value() && spot.building >= 0; }

// Puts the person standing on the spot's floor, in its room when it has one.
void set_floor_from_spot(Person& person, const PlanLocation& spot) {
  person.ground_y = spot.height;
  person.indoors = indoors_spot(spot) ? 1 : 0;
  person.room = indoors_spot(spot) ? spot.building : 0;
}

// The door group of the person's household: the entrances its members use.
std::int32_t door_group(const PeopleTick& tick, std::uint32_t realm_index) {
  const ov_realm::Realm& realm = tick.realm();
  const std::uint32_t household = realm.persons[realm_index].household;
  // A person without a valid household uses door group 0.
  if (household >= realm.households.size()) return 0;
  return static_cast<std::int32_t>(realm.households[household].value_b);
}

indoor::RouteEnd end_of(const Person& person) {
  return {person.ground_y, person.indoors, person.room, person.x, person.z};
}

// The point is passed apart from the spot because the search for a free place may have moved the
// target away from the spot's own point, while floor and room still come from the spot.
indoor::RouteEnd end_at(const PlanLocation& spot, double x, double z) {
  return {spot.height, indoors_spot(spot) ? 1u : 0u, indoors_spot(spot) ? spot.building : 0, x, z};
}

// The heading a person takes at a spot of kind `kind`: at spots where people stand together it turns to
// the nearest other standing person within 4 m, else (but for kind 1) roughly to the place's centre.
double facing_at_spot(const PeopleTick& tick, const std::vector<Person>& persons, const Person& person, double heading,
                      std::uint8_t kind) {
  const bool faces_others = kind == 1 || kind == 7 || kind == 8 || kind == 14 || kind == 15;
  if (!faces_others) return heading;
  const Person* nearest = nullptr;
  double best = 16.0;
  const Cell lo = cell_of(person.x - 4.0, person.z - 4.0, 2.0);
  const Cell hi = cell_of(person.x + 4.0, person.z + 4.0, 2.0);
  for (std::int64_t cz = lo.second; cz <= hi.second; ++cz) {
    for (std::int64_t cx = lo.first; cx <= hi.first; ++cx) {
      const CellLists::List* found =
          tick.cells_after.find({static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)});
      if (found == nullptr) continue;
      for (const std::uint32_t i : *found) {
        // The lists hold indices from the last time the grid was filled. Persons may have been
        // added or removed since, so an index can lie past the end.
        if (i >= persons.size()) continue;
        const Person& other = persons[i];
        if (other.gone != 0 || other.realm_index == person.realm_index || other.at_spot != 0 || other.path) continue;
        const double d = squared(other.x - person.x, other.z - person.z);
        // Both limits are squared metres: anyone nearer than about 0.22 m is passed over, since
        // the direction to such a person means little, and the search ends at 4 m.
        if (d > 0.05 && d < best) {
          best = d;
          nearest = &other;
        }
      }
    }
  }
  if (nearest != nullptr) return heading_of(nearest->x - person.x, nearest->z - person.z);
  const ov_realm::Realm& realm = tick.realm();
  if (kind != 1 && person.place >= 0 && static_cast<std::size_t>(person.place) < realm.places.size()) {
    const ov_realm::Point& c = realm.places[static_cast<std::size_t>(person.place)].centre;
    // Spreads the headings by up to 1 radian either way so that a group does not look at one exact
    // point. Index 3 gives 111 mod 100 = 11, so 0.11 − 0.5 = −0.39, which is doubled to −0.78.
    const double offset = static_cast<double>((person.realm_index * 37u) % 100u) / 100.0 - 0.5;
    return heading_of(c.x - person.x, c.z - person.z) + offset * 2.0;
  }
  return heading;
}

}  // namespace

// At most this many spare point lists are kept; more finished walks than new ones in a tick are rare.
constexpr std::size_t kMostSparePoints = 1024;

// Hands out an empty list that reuses the memory of a finished walk when one is spare. Stored
// lists were emptied by `keep_points`, so the caller may append straight away.
std::vector<path::Point> take_points(const PeopleTick& tick) {
  if (tick.spare_points == nullptr) return {};
  std::vector<path::Point> points;
  if (!tick.spare_points->empty()) {
    points = std::move(tick.spare_points->back());
    tick.spare_points->pop_back();
  }
  points.reserve(16);  // most walks have fewer points: their list never grows
  return points;
}

void keep_points(const PeopleTick& tick, std::vector<path::Point>&& points) {
  // When the list is not wanted it is left with its owner, who frees it as usual. A list without
  // capacity would only take up a place among the spares.
  if (tick.spare_points == nullptr || points.capacity() == 0 || tick.spare_points->size() >= kMostSparePoints) return;
  points.clear();
  tick.spare_points->push_back(std::move(points));
}

// Does nothing without a walk. The points are handed to the spares before the reset, which would
// otherwise free them.
void end_walk(const PeopleTick& tick, Person& person) {
  if (!person.path) return;
  keep_points(tick, std::move(person.path->path.points));
  person.path.reset();
}

void end_parked_walk(const PeopleTick& tick, Person& person) {
  if (!person.paused_path) return;
  keep_points(tick, std::move(person.paused_path->walk.path.points));
  person.paused_path.reset();
}

// Packs the three numbers into one key: 6 bits for the door, 11 for the room and the rest for the
// place. Keys differ only while the door is below 64, the room is 0 to 2047 and the place is below
// 32768. Place 2, room 3, door 1 gives 262144 + 192 + 1 = 262337.
std::uint32_t door_key(std::int32_t place, std::int32_t room, std::uint8_t door) {
  return static_cast<std::uint32_t>(place) << 17 | static_cast<std::uint32_t>(room) << 6 | door;
}

double terrain_height(const PeopleTick& tick, double x, double z) {
  const double walk = tick.world->floor_height(x, z, std::nullopt);
  return tick.world->raise_by_deck(x, z, walk, std::nullopt);
}

bool solid_blocks(const PeopleTick& tick, double x, double z, double y, double r) {
  // Used when the tick carries no set of open doors: none then counts as open.
  static const std::set<std::uint32_t> kNoneOpen;
  law::SolidProbe probe{*tick.world, tick.open_doors != nullptr ? tick.open_doors->ids : kNoneOpen, *tick.solids};
  return law::solid_hit_near(probe, x, z, y, r);
}

// Takes the person's own floor first, then the cached height, then a terrain lookup. The cache
// holds only for exactly the coordinates it was made at, so after the slightest move it is passed
// over.
double height_of(const PeopleTick& tick, const Person& person) {
  if (person.ground_y) return *person.ground_y;
  const GroundCache& cache = person.ground_cache;
  if (cache.valid == 1 && cache.x == person.x && cache.z == person.z) return cache.height;
  return terrain_height(tick, person.x, person.z);
}

// The shelter level comes from the person's seed and the present rain and is part of the request,
// so a change of weather can bring another plan for the same day.
DayPlan plan_of(PeopleTick& tick, std::uint32_t realm_index) {
  const std::uint8_t level = shelter_level(seed_of(tick, realm_index), tick.rain);
  return day_plan_for(*tick.plans, *tick.days,
                      {realm_index, static_cast<std::uint32_t>(tick.day), level, tick.order_days});
}

namespace {

// The cached plan `plan_of` starts from (null for none): enough for the box tests of day set-up.
const DayPlan* cached_plan_of(PeopleTick& tick, std::uint32_t realm_index) {
  const std::uint8_t level = shelter_level(seed_of(tick, realm_index), tick.rain);
  return cached_day_plan(*tick.plans, *tick.days,
                         {realm_index, static_cast<std::uint32_t>(tick.day), level, tick.order_days});
}

}  // namespace

// `at` is a distance along the person's path; without a path the person's own position stands for
// the door. A player blocks it within 1.1 m and another person within 0.9 m; the walker itself
// does not count, nor do persons that are gone or at their spot.
bool doorway_occupied(const PeopleTick& tick, const std::vector<Person>& persons, const Person& person, double at) {
  path::Point door{person.x, person.z};
  if (person.path) door = path::point_at(person.path->path.points, at).at;
  for (const PlayerSighting& s : tick.sightings) {
    if (squared(s.x - door.x, s.z - door.z) < 1.21) return true;
  }
  const Cell lo = cell_of(door.x - 0.9, door.z - 0.9, 2.0);
  const Cell hi = cell_of(door.x + 0.9, door.z + 0.9, 2.0);
  for (std::int64_t cz = lo.second; cz <= hi.second; ++cz) {
    for (std::int64_t cx = lo.first; cx <= hi.first; ++cx) {
      const CellLists::List* found =
          tick.cells_after.find({static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)});
      if (found == nullptr) continue;
      for (const std::uint32_t i : *found) {
        if (i >= persons.size()) continue;
        const Person& other = persons[i];
        if (other.gone != 0 || other.at_spot != 0 || other.realm_index == person.realm_index) continue;
        if (squared(other.x - door.x, other.z - door.z) < 0.81) return true;
      }
    }
  }
  return false;
}

namespace {

// The number between the first ':' of a door record's name and the next ':' (or the end): 0 when there is no
// ':' or it is not a u32.
std::uint32_t door_name_number(std::string_view name) {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return 0;
  std::string_view field = name.substr(colon + 1);
  field = field.substr(0, field.find(':'));
  std::uint32_t n = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), n);
  // The whole field must be digits. In 'a:12b' the parse alone would yield 12 and stop at the b;
  // the check of the end turns that into 0.
  return error == std::errc{} && end == field.data() + field.size() ? n : 0;
}

}  // namespace

// Works out where the door is and whose it is, then sends the opened or closed event. It needs the
// path to place the door, so callers send before they drop the path; without one the person's
// position is used. The height stays 0 when no opening matches the stop.
void send_door_event(PeopleTick& tick, const Person& person, const path::DoorStop& stop, std::uint32_t key,
                     bool opened) {
  if (tick.events == nullptr) return;
  path::Point at{person.x, person.z};
  if (person.path) at = path::point_at(person.path->path.points, stop.at).at;
  events::DoorRecord record{.by = 1,
                            .person = person.realm_index,
                            .x = at.x,
                            .y = 0.0,
                            .z = at.z,
                            .place_code = static_cast<std::uint32_t>(person.place) << 11 |
                                          static_cast<std::uint32_t>(stop.room),
                            .place = static_cast<std::uint32_t>(person.place),
                            .building = static_cast<std::uint32_t>(stop.room),
                            .door_id = key,
                            .player = 0};
  const ov_realm::Realm& realm = tick.realm();
  if (person.place >= 0 && static_cast<std::size_t>(person.place) < realm.places.size() && stop.room >= 0 &&
      static_cast<std::uint32_t>(stop.room) < realm.places[static_cast<std::size_t>(person.place)].building_count) {
    // Added in 64 bits so that a large first index cannot wrap round and slip under the check that
    // follows.
    const std::uint64_t b =
        std::uint64_t{realm.places[static_cast<std::size_t>(person.place)].first_building} + static_cast<std::uint32_t>(stop.room);
    if (b >= realm.buildings.size()) ov_base::fatal("building {} past the realm's buildings", b);
    const ov_realm::RealmBuilding& building = realm.buildings[b];
    if (building.interior && *building.interior < realm.interiors.size()) {
      // The door record of the stop's door number: the first opening of that number. Its name is the
      // opening's own name (`name_b`; `label` is its kind word).
      for (const ov_realm::InteriorOpening& opening : realm.interiors[*building.interior].openings) {
        if (opening.code != stop.door) continue;
        const std::string_view name = realm.text(opening.name_b);
        // The owner comes from the opening's own name when it has one, even if that yields 0; only
        // an unnamed opening falls back to the number on its first side.
        if (!name.empty()) {
          record.has_owner = 1;
          record.owner = door_name_number(name);
        } else if (opening.side_a >= 0) {
          record.has_owner = 1;
          record.owner = static_cast<std::uint32_t>(opening.side_a);
        }
        record.y = building.base_height + opening.at.y;
        break;
      }
    }
  }
  if (opened) {
    events::send(*tick.events, events::DoorOpened{.door = record});
  } else {
    events::send(*tick.events, events::DoorClosed{.door = record});
  }
}

// Settles the doors this walker opened and has not yet left behind. It has to run before the path
// is dropped or replaced, because the stops live in the path. Each such stop is marked as passed,
// even if `closing` is false or somebody stands in the doorway and the door stays open.
void close_doors_behind(PeopleTick& tick, const std::vector<Person>& persons, Person& person, bool closing) {
  if (!person.path) return;
  for (path::DoorStop& stop : person.path->path.door_stops) {
    if (stop.opened == 0 || stop.passed != 0) continue;
    stop.passed = 1;
    if (!closing) continue;
    if (doorway_occupied(tick, persons, person, stop.at)) continue;
    const std::uint32_t key = door_key(person.place, stop.room, stop.door);
    // Only the walker whose erase really removed the key sends the event, so one closing is
    // reported once.
    if (tick.open_doors->ids.erase(key) != 0) send_door_event(tick, person, stop, key, false);
  }
}

// Spreads persons who share one planned spot. The result depends on the seed and the spot alone,
// so choosing the target of a walk and settling at its end give the same point. A spot with a
// floor height is used exactly.
path::Point spread_spot(std::uint32_t seed, const PlanLocation& spot) {
  const path::Point p = spot.point;
  if (spot.height) return p;
  const std::uint8_t k = spot.kind;
  double radius = 0.7;
  switch (k) {
    case 0:
    case 3:
    case 4:
    case 6:
    case 10:
    case 11:
    case 12:
    case 13:
    case 21:
    case 22:
    case 23:
    case 24:
      return p;
    case 7:
    case 8:
    case 15:
      radius = 1.6;
      break;
    case 5:
      if (spot.look_at) {
        double ux = spot.look_at->x - p.x;
        double uz = spot.look_at->z - p.z;
        const double length = std::sqrt(ux * ux + uz * uz);
        if (length > 0.0) {
          ux /= length;
          uz /= length;
        }
        // Persons form a block in front of the point: seven rows 0.6 m apart toward the look-at
        // point and five columns 1.3 m apart, from −2.6 to 2.6 m. Seed 2048 gives row 1 and column
        // 4, so 0.6 m along and 2.6 m aside. If both points coincide the direction is zero and the
        // point itself is returned.
        const double along = static_cast<double>((seed >> 11) % 7) * 0.6;
        const double side = (static_cast<double>((seed >> 5) % 5) - 2.0) * 1.3;
        return {p.x + ux * along - uz * side, p.z + uz * along + ux * side};
      }
      break;
    default:
      break;
  }
  // The angle runs from 0 to 6.27 in steps of 0.01 and the distance from 0 to 0.99 of the radius,
  // so the point stays inside the circle.
  const double angle = static_cast<double>((seed >> 3) % 628) / 100.0;
  const double fraction = static_cast<double>((seed >> 13) % 100) / 100.0;
  return {p.x + ov_base::cos(angle) * radius * fraction, p.z + ov_base::sin(angle) * radius * fraction};
}

// Returns the wished point if it is free, else the first free point on five rings 0.72 to 3.6 m
// round it. When no candidate passes, the wished point comes back although it is taken, so callers
// cannot count on a point of their own.
path::Point free_spot_near(PeopleTick& tick, const std::vector<Person>& persons, std::uint32_t realm_index,
                           std::uint32_t place, double x, double z, bool indoors, double height) {
  const nav::WalkGraph* graph = !indoors && place < tick.view->place_count() ? &tick.view->walk_graph(place) : nullptr;
  const bool in_obstacle = graph != nullptr && nav::inside_obstacle(*graph, {x, z});
  if (!in_obstacle && !destination_taken(tick.claims, persons, realm_index, x, z, indoors, height)) return {x, z};
  const double y = indoors ? height : terrain_height(tick, x, z);
  // Remembered because a wished point inside a solid makes the halfway test below useless: the
  // halfway point may lie in that same solid, and good candidates would be refused.
  const bool solid_at_p = solid_blocks(tick, x, z, y, 0.21);
  // Each person starts the ring at an angle of its own, so persons crowding one point do not all
  // try the same side first.
  const double a0 = static_cast<double>(seed_of(tick, realm_index) % 628) / 100.0;
  for (int ring = 1; ring <= 5; ++ring) {
    const double r = 0.72 * ring;
    // Candidates lie about 0.72 m apart on each ring: 6 on the first ring, 13 on the second, 31 on
    // the last.
    const int n = std::max(static_cast<int>(std::round(2.0 * kPi * r / 0.72)), 6);
    for (int step = 0; step < n; ++step) {
      const int k = step % 2 == 1 ? (step + 1) / 2 : -(step / 2);  // 0, 1, -1, 2, -2, ...
      const double a = a0 + 2.0 * kPi * k / n;
      const double cx = x + r * ov_base::cos(a);
      const double cz = z + r * ov_base::sin(a);
      if (destination_taken(tick.claims, persons, realm_index, cx, cz, indoors, height)) continue;
      if (graph != nullptr && nav::inside_obstacle(*graph, {cx, cz})) continue;
      if (solid_blocks(tick, cx, cz, y, 0.21)) continue;
      // Testing halfway keeps the person from being sent to the other side of a thin wall.
      if (!solid_at_p && solid_blocks(tick, (cx + x) * 0.5, (cz + z) * 0.5, y, 0.21)) continue;
      return {cx, cz};
    }
  }
  return {x, z};
}

void walk_to(PeopleTick& tick, const std::vector<Person>& persons, Person& person, double x, double z, double speed,
             std::uint8_t act, bool backwards, const PlanLocation* spot) {
  end_parked_walk(tick, person);
  // The doors of the old walk are settled first, since their stops go with the path that is
  // replaced further down.
  close_doors_behind(tick, persons, person, true);
  const double q = squared(x - person.x, z - person.z);
  const bool goal_indoors = spot != nullptr && indoors_spot(*spot);
  const bool goal_has_height = spot != nullptr && spot->height.has_value();
  bool through_rooms = goal_indoors || person.indoors != 0;
  // Under 0.2 m counts as there, but only if room or floor agree as well. A goal close by in plan
  // yet in another room or on another floor still needs a route through the rooms.
  if (q < 0.04) {
    if (goal_indoors) {
      if (person.indoors != 0 && person.room == spot->building) {
        drop_path(tick, person);
        return;
      }
    } else if (person.indoors == 0 || (!goal_has_height && !person.ground_y)) {
      drop_path(tick, person);
      return;
    }
    through_rooms = true;
  }
  const std::uint32_t place = static_cast<std::uint32_t>(std::max(person.place, 0));
  Walk walk;
  if (through_rooms) {
    const indoor::RouteEnd goal = spot != nullptr ? end_at(*spot, x, z) : indoor::RouteEnd{std::nullopt, 0, 0, x, z};
    std::optional<path::Path> route =
        indoor::route_between(*tick.path_jobs, place, end_of(person), goal, door_group(tick, person.realm_index));
    // Without a route the person ends up with no path at all. Callers therefore test `path` after
    // this call and settle the person where it is meant to be.
    if (!route) {
      drop_path(tick, person);
      return;
    }
    std::vector<path::Point>& pts = route->points;
    if (pts.size() >= 2 && !route->door_stops.empty()) {
      // Start the walk where the person stands rather than at the node it was anchored to.
      const double off = std::sqrt(squared(pts[0].x - person.x, pts[0].z - person.z));
      // Only a gap of 0.1 to 2 m is closed: less does not show, and more would draw a long first
      // segment the route never checked.
      if (off >= 0.1 && off <= 2.0) {
        const double before = std::sqrt(squared(pts[1].x - pts[0].x, pts[1].z - pts[0].z));
        const double after = std::sqrt(squared(pts[1].x - person.x, pts[1].z - person.z));
        pts[0] = {person.x, person.z};
        for (path::DoorStop& stop : route->door_stops) {
          // Stops are measured along the path, so they shift by the change in the first segment.
          // If the person stands 1 m behind the first node and the next lies 3 m beyond that, the
          // segment grows from 3 to 4 m and a stop at 5 m moves to 6. A stop at the very start
          // stays there.
          if (stop.at > 0.0) stop.at += after - before;
        }
      }
    }
    walk.path = std::move(*route);
  } else {
    std::vector<path::Point> points = take_points(tick);
    const nav::WalkGraph* graph = place < tick.view->place_count() ? &tick.view->walk_graph(place) : nullptr;
    // Walking backwards goes straight whatever the distance. Otherwise a straight line serves only
    // under 6 m and with nothing of the walk graph in the way.
    const bool straight =
        backwards ||
        (q < 36.0 && (graph == nullptr || nav::clear_line(*graph, {person.x, person.z}, {x, z}, 0, false)));
    if (straight) {
      points = {{person.x, person.z}, {x, z}};
    } else {
      route::outdoor_route_into(points, place, person.x, person.z, x, z, *tick.path_jobs);
    }
    // This branch runs outdoors only, so the person gives up any floor of its own and stands on
    // the terrain again.
    person.ground_y.reset();
    person.indoors = 0;
    walk.path.points = path::detour_obstacles(*tick.world, *tick.solids, graph, std::move(points));
  }
  // A walk to sleep sets off 150 ticks late, which is 5 seconds at 30 ticks a second.
  walk.start_tick = static_cast<double>(tick.now + (act == static_cast<std::uint8_t>(ActivityCode::Sleep) ? 150 : 0));
  walk.speed = speed;
  end_walk(tick, person);
  person.path = std::move(walk);
  person.backwards = backwards ? 1 : 0;
  person.act = act;
  person.at_spot = 0;
  person.walking_to_entry = 0;
  person.revision += 1;
  // Claimed once the new path is in place, so that later searches for a free point see where this
  // person is going.
  claim_destination(tick.claims, person);
}

// Puts the person on its leg at distance `b` and gives it a path for the next stretch only, at
// most 260 m or 48 points. `arrive` calls again from `leg_to` until the leg is done, so long legs
// never need one huge path.
void walk_leg_from(PeopleTick& tick, const std::vector<Person>& persons, Person& person, double b) {
  if (!person.leg) ov_base::fatal("on a leg");
  const Leg& leg = *person.leg;
  const double total = leg.length;
  // The small floor under the length keeps a leg of length 0 from dividing by zero.
  const double clamped = std::clamp(b / std::max(total, 1e-6), 0.0, 1.0);
  const ways::PointAlong start = leg_point(leg, clamped * total);
  double h = std::isnan(b + 260.0) ? total : std::min(b + 260.0, total);
  std::vector<path::Point> points = take_points(tick);
  points.push_back({start.x, start.z});
  double last_added = b;
  const std::size_t count = std::min(leg.points.size() / 2, leg.lengths.size());
  for (std::size_t i = 0; i < count; ++i) {
    const double at = leg.lengths[i];
    // Leg points within 5 cm of either end are left out, since the ends are added on their own and
    // would make segments of almost no length.
    if (!(at > b + 0.05 && at < h - 0.05)) continue;
    points.push_back({leg.points[2 * i], leg.points[2 * i + 1]});
    last_added = at;
    if (points.size() == 48) {
      // The stretch is cut at the last point taken, so that `leg_to` agrees with where the path
      // really ends and the next stretch joins on.
      h = at;
      break;
    }
  }
  // Adds the closing point when the last one lies short of the end, or when there is only the
  // start: a path needs two points even if they coincide.
  if (points.size() < 2 || h > last_added + 0.05) {
    const ways::PointAlong end = leg_point(leg, std::clamp(h, 0.0, total));
    points.push_back({end.x, end.z});
  }
  end_parked_walk(tick, person);
  close_doors_behind(tick, persons, person, true);
  person.ground_y.reset();
  person.indoors = 0;
  person.x = start.x;
  person.z = start.z;
  end_walk(tick, person);
  person.path = Walk{path::Path{std::move(points), {}, {}, std::nullopt}, static_cast<double>(tick.now), leg.pace};
  // The two bounds tie this path to the leg: progress along the path plus `leg_from` is the
  // distance along the leg.
  person.leg_from = b;
  person.leg_to = h;
  person.act = leg.activity;
  person.backwards = 0;
  person.at_spot = 0;
  person.walking_to_entry = 1;
  person.walk_speed = leg.pace;
  person.revision += 1;
  choose_pace(tick, person, tick.now);
}

// Enters the leg at its nearest listed point, not at its start, so a late person does not go back.
// Only the points are compared, not the lines between them.
void join_leg(PeopleTick& tick, const std::vector<Person>& persons, Person& person, const LegHandle& leg) {
  person.leg = leg;
  const std::size_t count = std::min(leg->points.size() / 2, leg->lengths.size());
  if (count == 0) {
    // Nothing to join: let the leg go as the plan check does when the plan no longer has it.
    person.leg.reset();
    person.joining_leg = 0;
    end_walk(tick, person);
    end_parked_walk(tick, person);
    person.walking_to_entry = 0;
    person.revision += 1;
    return;
  }
  std::size_t nearest = 0;
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < count; ++i) {
    const double d = squared(leg->points[2 * i] - person.x, leg->points[2 * i + 1] - person.z);
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  const double e = leg->lengths[nearest];
  // More than 3 m away, the person first walks to the joining point; `join_at` keeps the leg
  // distance for `arrive` to go on from. If no path comes of it, the person is set straight on the
  // leg.
  if (best > 9.0) {
    walk_to(tick, persons, person, leg->points[2 * nearest], leg->points[2 * nearest + 1], leg->pace, leg->activity,
            false, nullptr);
    person.joining_leg = 1;
    person.join_at = e;
    person.walking_to_entry = 1;
    person.walk_speed = leg->pace;
    choose_pace(tick, person, tick.now);
    if (person.path) return;
  }
  person.joining_leg = 0;
  walk_leg_from(tick, persons, person, e);
}

// Settles the person on its current entry. If the chosen point is more than 0.35 m away it only
// starts a walk there, and the arrival comes back here for a plain stay. With `created_here` the
// person is put in place without a walk.
void take_up_entry(PeopleTick& tick, People& people, Person& person, bool created_here) {
  const std::vector<Person>& persons = people.persons;
  const PlanEntry* entry = person.current_entry();
  if (entry == nullptr) return;
  const PlanEntry& e = *entry;
  const PlanLocation& spot = e.place;
  const std::uint32_t seed = seed_of(tick, person.realm_index);
  const path::Point p = spread_spot(seed, spot);
  const std::uint8_t act = entry_act(e);
  const std::uint32_t place = static_cast<std::uint32_t>(std::max(person.place, 0));
  person.off_spot = 0;
  const std::optional<RingSpot> ring = ring_spot(tick, persons, person, *person.plan_entry);
  path::Point s = p;
  bool case_four = false;
  if (ring) {
    s = {ring->x, ring->z};
    if (!created_here && squared(person.x - s.x, person.z - s.z) > 0.35 * 0.35) {
      walk_to(tick, persons, person, s.x, s.z, 1.0, 0, false, nullptr);
      if (person.path) return;
    }
  } else if (act == kCrowdAct) {
    s = free_spot_near(tick, persons, person.realm_index, place, p.x, p.z, spot.height.has_value(),
                       spot.height.value_or(0.0));
    person.off_spot = 1;
  } else if (!(e.link || spot.kind == kBedKind || act == kIdleAct)) {
    // An ordinary stay may shift to a free point. Entries with a leg, beds and the idle act skip
    // this and keep the planned point.
    case_four = true;
    const bool same_floor = (!spot.height && !person.ground_y) ||
                            (spot.height && person.ground_y && std::fabs(*spot.height - *person.ground_y) < 0.5);
    const bool indoors = spot.height.has_value();
    const double y = spot.height.value_or(0.0);
    if (spot.height && !person.ground_y) {
      s = free_spot_near(tick, persons, person.realm_index, place, p.x, p.z, indoors, y);
    } else if (created_here) {
      s = free_spot_near(tick, persons, person.realm_index, place, p.x, p.z, indoors, y);
    } else if (same_floor && squared(person.x - p.x, person.z - p.z) < 15.21 &&
               !destination_taken(tick.claims, persons, person.realm_index, person.x, person.z, indoors, y)) {
      s = {person.x, person.z};
    } else {
      s = free_spot_near(tick, persons, person.realm_index, place, p.x, p.z, indoors, y);
    }
  }
  if (!created_here && squared(person.x - s.x, person.z - s.z) > 0.35 * 0.35) {
    PlanLocation dest = spot;
    dest.point = s;
    walk_to(tick, persons, person, s.x, s.z, 1.0, 0, false, spot.height ? &dest : nullptr);
    // No path here means the person is as good as there or no route was found; either way it is
    // placed on the point below.
    if (person.path) return;
  }
  // These acts are not shown more than 0.3 m from the planned point. `off_spot` makes the person
  // show 5 further down if the entry's flag is set, else 0.
  if (case_four && squared(s.x - p.x, s.z - p.z) > 0.09) {
    switch (act) {
      case 1:
      case 2:
      case 6:
      case 7:
      case 8:
      case 15:
      case 17:
      case 20:
      case 37:
        person.off_spot = 1;
        break;
      default:
        break;
    }
  }
  person.x = s.x;
  person.z = s.z;
  set_floor_from_spot(person, spot);
  // Must come before the path is dropped, because the doors to close are listed in it.
  close_doors_behind(tick, persons, person, true);
  drop_path(tick, person);
  person.backwards = 0;
  const bool social = e.flag != 0;
  person.act = person.off_spot != 0 ? (social ? 5 : 0) : act;
  person.at_spot = act == kIdleAct ? 1 : 0;
  // Persons of a flagged entry who stand more than 0.5 m from its point turn to that point; the
  // rest take the spot's heading or face their neighbours.
  const bool faces_point = social && !e.link && spot.kind != kBedKind && spot.kind != 6 && spot.kind != 24 &&
                           person.at_spot == 0 && squared(s.x - spot.point.x, s.z - spot.point.z) > 0.25;
  if (ring) {
    person.heading = ring->heading;
  } else {
    person.heading = faces_point ? heading_of(spot.point.x - s.x, spot.point.z - s.z)
                                 : facing_at_spot(tick, persons, person, spot.heading, spot.kind);
  }
  // The next act comes after 120 to 360 ticks, 4 to 12 seconds, spread by the seed so that persons
  // settled together do not act in step.
  person.next_act_at = tick.now + static_cast<std::int64_t>(seed % 9) * 30 + 120;
  person.walking_to_entry = 0;
  person.revision += 1;
  claim_destination(tick.claims, person);
  if (act == kCallHomeAct) call_household_home(tick, people, person, false);
  // Ask ahead for the route to the next entry, so that it is usually cached when the person sets off.
  const std::size_t next = *person.plan_entry + 1;
  if (next < person.entry_count()) {
    const PlanEntry& n = (*person.plan_entries)[next];
    if (!n.link && !person.ground_y && !n.place.height) {
      tick.path_jobs->prefetch(place, person.x, person.z, n.place.point.x, n.place.point.z);
    }
  }
}

// Chooses the walking speed from whether a player can see the person and how late it is. `at` is
// the tick from which the new speed counts; the ground covered up to then is kept.
void choose_pace(const PeopleTick& tick, Person& person, std::int64_t at) {
  // Checks are 10 to 14 ticks apart, spread by index so they do not all fall on one tick.
  person.pace_check_at = tick.now + static_cast<std::int64_t>(person.realm_index % 5) + 10;
  if (!person.path) return;
  Walk& walk = *person.path;
  const double c0 = walk.speed;
  bool seen = person.indoors != 0;
  if (!seen) {
    // One tick's walk at the faster of the two speeds plus 0.1 m, so nobody crosses the edge of
    // sight between checks. At 1.5 m a second this is 0.05 + 0.1 = 0.15 m.
    const double slack = (std::isnan(person.walk_speed) ? c0 : ov_base::max_num(c0, person.walk_speed)) / 30.0 + 0.1;
    // A person comes into view at 45 m and leaves it at 50 m, which keeps someone near the edge
    // from switching on each check.
    const double r = person.in_view != 0 ? 50.0 : 45.0;
    for (const PlayerSighting& s : tick.sightings) {
      const double dx = person.x - s.x;
      const double dz = person.z - s.z;
      const double d2 = dx * dx + dz * dz;
      // Seen within that radius, or out to 170 m if in front of the player. With a forward of
      // length 1, 0.26 is the cosine of about 75 degrees to either side.
      if (d2 < (r + slack) * (r + slack) ||
          (d2 <= (170.0 + slack) * (170.0 + slack) &&
           dx * s.forward_x + dz * s.forward_z > 0.26 * std::sqrt(d2) - 1.26 * slack)) {
        seen = true;
        break;
      }
    }
  }
  if (seen) {
    person.in_view = 1;
    person.in_view_at = tick.now;
  } else {
    person.in_view = 0;
  }
  bool late = false;
  bool on_entry_leg = false;
  const PlanEntry* e = person.entry_kept == 0 ? person.current_entry() : nullptr;
  if (e != nullptr) {
    on_entry_leg = person.leg && person.leg == e->link;
    if (on_entry_leg) {
      const double f = std::clamp((tick.hour - e->start) / leg_hours(*person.leg), 0.0, 1.0);
      // On a leg, late means the plan is more than 100 m past the start of the present stretch.
      // For other walks it means more than 0.35 hours after the entry began.
      late = person.leg->length * f > person.leg_from + 100.0;
    } else {
      late = tick.hour > e->start + 0.35;
    }
  }
  double hurry = 1.7;
  // Over an hour late the hurry pace rises to a run that depends on age; on a leg it stays at 1.7.
  if (late && !on_entry_leg && !(tick.hour < e->start + 1.0)) {
    switch (tick.realm().persons[person.realm_index].age) {
      case 0:
        hurry = 3.12;
        break;
      case 3:
        hurry = 2.6;
        break;
      default:
        hurry = 3.2;
        break;
    }
  }
  double target = person.walk_speed;
  // After 600 ticks out of sight, 20 seconds, the person may move at the plan's own pace, which
  // would look wrong to a player. With hours of 100 seconds that is 20 m a second, or 30 when
  // late.
  if (!seen && tick.now - person.in_view_at >= 600) {
    const double plan_pace = kPlanMetresAnHour / ov_base::max_num(tick.rain.hour_seconds, 1.0) * (late ? 1.5 : 1.0);
    target = ov_base::max_num(person.walk_speed, plan_pace);
  } else if (late) {
    target = ov_base::max_num(person.walk_speed, hurry);
  }
  if (std::fabs(target - c0) < 0.01) return;
  const double walked = c0 * (static_cast<double>(at) - walk.start_tick) / 30.0;
  walk.speed = target;
  // Moves the start so the position does not jump when the speed changes. After 300 ticks at 1 m a
  // second 10 m are walked; at 2 m a second these take 150 ticks, so the start becomes 150 ticks
  // before `at`.
  if (walked > 0.0) walk.start_tick = static_cast<double>(at) - 30.0 * walked / target;
  person.revision += 1;
}

namespace {

// Opens the doors the walker has come to and closes those it has left behind.
void pass_doors(PeopleTick& tick, const std::vector<Person>& persons, Person& person, double progress) {
  for (path::DoorStop& stop : person.path->path.door_stops) {
    if (stop.passed != 0) continue;
    // A door opens when the walker is 1.1 m short of it and may close once the walker is 1.4 m
    // past it. Both are distances along the path.
    const double reach = stop.opened != 0 ? stop.at + 1.4 : stop.at - 1.1;
    if (reach > progress) continue;
    const std::uint32_t key = door_key(person.place, stop.room, stop.door);
    if (stop.opened == 0) {
      stop.opened = 1;
      if (tick.open_doors->ids.contains(key)) {
        stop.passed = 1;  // someone else opened it: theirs to close
      } else {
        tick.open_doors->ids.insert(key);
        send_door_event(tick, person, stop, key, true);
      }
      continue;
    }
    // While someone stands in the doorway the door is held open, until the walker is 9.5 m past
    // it.
    if (doorway_occupied(tick, persons, person, stop.at) && progress < stop.at + 9.5) continue;
    stop.passed = 1;
    if (tick.open_doors->ids.erase(key) != 0) send_door_event(tick, person, stop, key, false);
  }
}

// Decides what follows the end of a path: settling at the entry, going on from the joining point,
// the next stretch of the leg, or the stay that the leg leads to. It may replace or drop the
// person's path.
void arrive(PeopleTick& tick, People& people, Person& person) {
  const std::vector<Person>& persons = people.persons;
  if (!person.leg || person.mode != 0) {
    close_doors_behind(tick, persons, person, true);
    drop_path(tick, person);
    person.revision += 1;
    const PlanEntry* e = person.mode == 0 ? person.current_entry() : nullptr;
    if (e == nullptr) return;
    // Within 5.6 m of the entry's point. The arrival point may differ from the planned one because
    // of spreading and the search for a free place.
    const bool near = squared(person.x - e->place.point.x, person.z - e->place.point.z) < 31.36;
    if (e->mode == 0 && near) {  // a plain stay
      take_up_entry(tick, people, person, false);
      return;
    }
    const std::uint8_t act = entry_act(*e);
    person.act = act == kIdleAct ? 0 : act;
    person.at_spot = 0;
    return;
  }
  if (person.joining_leg != 0) {
    person.joining_leg = 0;
    walk_leg_from(tick, persons, person, person.join_at);
    return;
  }
  const Leg& leg = *person.leg;
  if (person.leg_to < leg.length - 0.05) {
    walk_leg_from(tick, persons, person, person.leg_to);
    return;
  }
  // Keeps the leg alive in a handle of its own, since its goal and the match with the entry are
  // still needed after the person's handle is cleared.
  const LegHandle done = std::move(person.leg);
  person.leg.reset();
  person.walking_to_entry = 0;
  person.place = done->to >= 0 ? done->to : static_cast<std::int32_t>(home_place(tick, person.realm_index));
  const PlanEntry* e = person.current_entry();
  if (e == nullptr || e->link != done) {
    drop_path(tick, person);
    // The plan no longer leads here, so the check is made due at once. `step_person` runs it after
    // the walk, and in mode 0 the person finds its next entry within this same tick.
    person.next_plan_check = tick.now;
    person.revision += 1;
    return;
  }
  take_up_entry(tick, people, person, false);
}

// The first player standing in the box in front of the person (0 to 1.2 m ahead, less than 0.6 m aside),
// when some player stands at the person's level; null when none blocks it.
const PlayerSighting* player_ahead(const PeopleTick& tick, const Person& person) {
  const double fx = -ov_base::sin(person.heading);
  const double fz = -ov_base::cos(person.heading);
  const PlayerSighting* ahead = nullptr;
  for (const PlayerSighting& s : tick.sightings) {
    const double dx = s.x - person.x;
    const double dz = s.z - person.z;
    const double along = dx * fx + dz * fz;
    if (0.0 < along && along < 1.2 && std::fabs(dz * fx - dx * fz) < 0.6) {
      ahead = &s;
      break;
    }
  }
  if (ahead == nullptr) return nullptr;
  const double y = height_of(tick, person);
  for (const PlayerSighting& s : tick.sightings) {
    if (std::fabs(s.y - y) < 1.2) return ahead;
  }
  return nullptr;
}

// Rebuilds a plain parked path from where the person stands: round the blocking player when there is one.
void rebuild_parked(const PeopleTick& tick, Person& person, ParkedWalk& parked, const PlayerSighting* blocker) {
  std::vector<path::Point>& points = parked.walk.path.points;
  const path::PathPosition at = path::point_at(points, parked.progress);
  if (blocker != nullptr) person.sidestep_until = tick.now + 45;
  // At the end of the path nothing is left to lead round the player, so the old points stay.
  if (blocker != nullptr && at.at_end) return;
  std::vector<path::Point> rebuilt = take_points(tick);
  rebuilt.reserve(points.size() - at.segment + 2);
  rebuilt.push_back({person.x, person.z});
  if (blocker != nullptr) {
    const double s = ov_base::sin(person.heading);
    const double c = ov_base::cos(person.heading);
    // Past the player and to the side away from him, across the way (cos h, −sin h).
    const double side = (blocker->x - person.x) * c - (blocker->z - person.z) * s >= 0.0 ? -1.0 : 1.0;
    // Facing −z from (0, 0) with the player at (0.2, −1), the player is to the right, so the side
    // is −1 and the new point is (−0.7, −1.6): 0.9 m to the left and 0.6 m beyond.
    rebuilt.push_back({blocker->x - 0.6 * s + 0.9 * side * c, blocker->z - 0.6 * c - 0.9 * side * s});
  } else if (squared(person.x - at.at.x, person.z - at.at.z) > 0.05 * 0.05) {
    rebuilt.push_back(at.at);
  } else {
    rebuilt.back() = at.at;
  }
  rebuilt.insert(rebuilt.end(), points.begin() + static_cast<std::ptrdiff_t>(at.segment + 1), points.end());
  // Comes after the remaining points are copied, because handing the old list to the spares
  // empties it.
  keep_points(tick, std::move(points));
  points = std::move(rebuilt);
  // The rebuilt path begins where the old one had got to, so the leg's start moves on as well:
  // parked 30 m into a stretch from 100 m, it now starts at 130.
  if (person.leg) person.leg_from += parked.progress;
  parked.progress = 0.0;
}

// Takes a parked path up again once its wait is over, unless a player still blocks the way (for at most 180
// ticks, in steps of 10).
void resume_parked(PeopleTick& tick, Person& person) {
  if (!person.paused_path || tick.now < person.resume_at) return;
  ParkedWalk& parked = *person.paused_path;
  const PlayerSighting* blocker = player_ahead(tick, person);
  if (blocker != nullptr && tick.now - parked.paused_at < 180) {
    person.resume_at = tick.now + 10;
    return;
  }
  person.act = parked.act;
  person.backwards = parked.backwards;
  const path::Path& p = parked.walk.path;
  // Only a plain path is rebuilt. Door stops are tied to distances and heights and rooms to point
  // numbers, and added points would put them out of step.
  if (p.door_stops.empty() && !p.heights && p.rooms.empty() && p.points.size() >= 2) {
    rebuild_parked(tick, person, parked, blocker);
  }
  // Dates the start back so that the parked progress holds at this tick: 6 m at 1.5 m a second is
  // 120 ticks ago.
  parked.walk.start_tick = static_cast<double>(tick.now) - 30.0 * parked.progress / parked.walk.speed;
  person.path = std::move(parked.walk);
  person.paused_path.reset();
  person.revision += 1;
}

void walk_path(PeopleTick& tick, People& people, Person& person) {
  const std::vector<Person>& persons = people.persons;
  resume_parked(tick, person);
  if (!person.path) return;
  // Persons out of view are checked on each tick, so that they drop from the fast plan pace as
  // soon as a player can see them.
  if (person.walking_to_entry != 0 && (tick.now >= person.pace_check_at || person.in_view == 0)) {
    // The new speed counts from the tick before, where the person now stands, so this tick's step
    // is already made at it.
    choose_pace(tick, person, tick.now - 1);
  }
  const Walk& walk = *person.path;
  const double s = (static_cast<double>(tick.now) - walk.start_tick) / 30.0 * walk.speed;
  // Turns the distance walked, which takes in the climb where heights are known, into a distance
  // along the points.
  const double progress = path::length_from(walk.path.points, path::heights_of(walk.path), s);
  const path::PathPosition at = path::point_at(walk.path.points, progress);
  person.x = at.at.x;
  person.z = at.at.z;
  person.heading =
      person.backwards != 0 ? heading_of(-at.direction.x, -at.direction.z) : heading_of(at.direction.x, at.direction.z);
  if (walk.path.heights || !walk.path.rooms.empty()) place_on_path(person, walk.path, at);
  if (!walk.path.door_stops.empty()) pass_doors(tick, persons, person, progress);
  // Must be last: arriving may replace or drop the path that `walk` refers to.
  if (at.at_end) arrive(tick, people, person);
}

// The first entry whose end lies after `hour`, else the last.
std::uint64_t entry_for_hour(const std::vector<PlanEntry>& entries, double hour) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].end > hour) return i;
  }
  // The list must hold at least one entry, as the size less one would wrap round for an empty
  // list.
  return entries.size() - 1;
}

// Moves the person to entry `l`, starting a leg or a walk, or settling it at once when no walk is
// needed. `old` is the entry it had before, if any.
void switch_entry(PeopleTick& tick, People& people, Person& person, std::uint64_t l,
                  std::optional<std::uint64_t> old) {
  const std::vector<Person>& persons = people.persons;
  const std::vector<PlanEntry>& entries = *person.plan_entries;
  // Catch up with a leg the person has fallen behind on.
  const std::uint64_t lowest = old ? *old + 1 : 0;
  // Runs down from `l` to the entry after the old one, so old 2 and new 5 look at 5, 4 and 3. Only
  // the latest leg is examined: if its end is more than 30 m away, the person walks it before
  // anything else.
  for (std::uint64_t i = l + 1; i-- > lowest;) {
    if (!entries[i].link) continue;
    const Leg& leg = *entries[i].link;
    const ways::PointAlong end = leg_point(leg, leg.length);
    if (squared(end.x - person.x, end.z - person.z) > 900.0) {
      person.plan_entry = i;
      join_leg(tick, persons, person, entries[i].link);
      return;
    }
    break;
  }
  person.plan_entry = l;
  const PlanEntry& e = entries[l];
  if (e.link) {
    join_leg(tick, persons, person, e.link);
    return;
  }
  person.place = entry_place(tick, e, person.realm_index);
  const std::uint32_t seed = seed_of(tick, person.realm_index);
  path::Point target = spread_spot(seed, e.place);
  const std::uint8_t act = entry_act(e);
  if (const std::optional<RingSpot> ring = ring_spot(tick, persons, person, l)) {
    target = {ring->x, ring->z};
  } else if (act != kIdleAct && e.place.kind != kBedKind) {
    target = free_spot_near(tick, persons, person.realm_index, static_cast<std::uint32_t>(person.place), target.x,
                            target.z, e.place.height.has_value(), e.place.height.value_or(0.0));
  }
  const bool fiddler = tick.realm().persons[person.realm_index].fiddler;
  // What the person shows on the way. Most acts belong to the stay itself, so walkers show 0
  // except for the few cases here.
  std::uint8_t arrive_act = 0;
  if (act == kCarryAct) {
    arrive_act = kCarryAct;
  } else if (fiddler && (e.fiddler_stay != 0 || (l > 0 && entries[l - 1].fiddler_stay != 0))) {
    arrive_act = static_cast<std::uint8_t>(ActivityCode::Fiddle);
  } else if (act == 33 || act == 34) {
    arrive_act = act;
  }
  double speed = kWalkSpeed;
  // In rain of 0.25 or more, persons outdoors hurry at 1.95 m a second, except those on watch.
  if (tick.rain.rain >= 0.25 && person.indoors == 0 && !watch_of(tick, person.realm_index)) speed = 1.95;
  walk_to(tick, persons, person, target.x, target.z, speed, arrive_act, false, &e.place);
  if (person.path) {
    person.walking_to_entry = 1;
    person.walk_speed = speed;
    choose_pace(tick, person, tick.now);
  } else {
    take_up_entry(tick, people, person, false);
  }
  // Set when the entry kept its number but changed in content. `choose_pace` then leaves lateness
  // out, since the entry's start says nothing about when this walk began.
  person.entry_kept = old && *old == l ? 1 : 0;
}

void check_plan(PeopleTick& tick, People& people, Person& person) {
  if (tick.now < person.next_plan_check) return;
  // The next check is 30 to 40 ticks on, spread by index to share the work between ticks.
  person.next_plan_check = tick.now + 30 + static_cast<std::int64_t>(person.realm_index % 11);
  const std::vector<Person>& persons = people.persons;
  if (person.leg) {
    const std::vector<PlanEntry>& entries = *person.plan_entries;
    std::optional<std::uint64_t> found;
    // A person on a leg finishes it before the plan is asked for another entry. Its current number
    // is tried first and then the whole list, since the leg may stand under another number.
    if (person.plan_entry && *person.plan_entry < entries.size() && entries[*person.plan_entry].link == person.leg) {
      found = *person.plan_entry;
    }
    for (std::size_t i = 0; !found && i < entries.size(); ++i) {
      if (entries[i].link == person.leg) found = i;
    }
    if (found) {
      person.plan_entry = *found;
      // The leg is still planned but nothing is being walked or waiting, so the person joins it
      // again from where it stands.
      if (!person.path && !person.paused_path) join_leg(tick, persons, person, person.leg);
      return;
    }
    person.leg.reset();
    person.joining_leg = 0;
    end_walk(tick, person);
    end_parked_walk(tick, person);
    person.walking_to_entry = 0;
    person.revision += 1;
  }
  if (tick.day != person.plan_day) {
    // Entry numbers and ring spots belong to one day's plan and mean nothing in the next.
    person.plan_day = tick.day;
    person.plan_entry.reset();
    person.ring_spot.reset();
  }
  const DayPlan plan = plan_of(tick, person.realm_index);
  // Without a plan the person carries on as it is and asks again at the next check.
  if (!plan.entries) return;
  person.shelter_level = shelter_level(seed_of(tick, person.realm_index), tick.rain);
  const Entries old_list = std::exchange(person.plan_entries, plan.entries);
  person.night_sleeper = sleeps_by_night(*plan.entries) ? 1 : 0;
  const std::uint64_t l = entry_for_hour(*plan.entries, tick.hour);
  const std::optional<std::uint64_t> old = person.plan_entry;
  if (old && *old == l) {
    const bool same_list = old_list == plan.entries;
    // Same entry, same content: the present stay or walk goes on undisturbed, and only a person
    // that is neither walking nor parked takes an idle step.
    if (same_list || (old_list && l < old_list->size() && entries_equal((*old_list)[l], (*plan.entries)[l]))) {
      if (!person.path && !person.paused_path) idle_step(tick, people, person, (*plan.entries)[l]);
      return;
    }
  }
  switch_entry(tick, people, person, l, old);
}

// Gives infinity when there are no players, so no one then counts as near enough to create.
double nearest_player(const PeopleTick& tick, path::Point p) {
  double best = std::numeric_limits<double>::infinity();
  for (const PlayerSighting& s : tick.sightings) best = std::min(best, std::sqrt(squared(s.x - p.x, s.z - p.z)));
  return best;
}

// Each axis adds 0 while the player is within the box's range, so inside the box the result is 0.
// For a box from x 0 to 10, a player at 13 is 3 m off, which gives 9.
double box_distance_squared(const DayPlan& plan, const PlayerSighting& s) {
  const double dx = std::max({plan.min_x - s.x, 0.0, s.x - plan.max_x});
  const double dz = std::max({plan.min_z - s.z, 0.0, s.z - plan.max_z});
  return dx * dx + dz * dz;
}

// The plan position of a person at the tick's hour, corrected for a leg it was removed on.
std::optional<ov_rules::people::PlanPosition> plan_position(PeopleTick& tick, People& people, std::uint32_t realm_index,
                                                            const DayPlan& plan) {
  // The rules read a plan by value: the entries are copied into a kept list, which allocates nothing once
  // it has grown to the longest plan.
  ov_rules::people::schedule::DayPlan scratch{std::move(people.position_scratch)};
  scratch.entries.assign(plan.entries->begin(), plan.entries->end());
  const auto found = ov_rules::people::position_at(scratch, tick.hour);
  std::optional<ov_rules::people::PlanPosition> at;
  if (found) at = found->position;
  // Given back before the early return below, or the kept list would lose the memory it has grown.
  people.position_scratch = std::move(scratch.entries);
  if (!at) return std::nullopt;
  ov_rules::people::PlanPosition position = *at;
  const auto parked = people.parked_legs.find(realm_index);
  if (parked == people.parked_legs.end()) return position;
  const ParkedLeg& record = parked->second;
  const bool usable = record.day == people.day && record.entry < plan.count && (*plan.entries)[record.entry].link;
  if (!usable) {
    people.parked_legs.erase(parked);
    return position;
  }
  const PlanEntry& e = (*plan.entries)[record.entry];
  const Leg& leg = *e.link;
  // A returning person is assumed to have caught up at 1.5 times the planned pace since it was
  // removed. On a 3000 m leg, which takes 1.5 hours, a record at 200 m has grown after 0.1 hours
  // to 200 + 2000 × 0.1 × 1.5 = 500 m.
  const double d = record.progress + leg.length / leg_hours(leg) * ov_base::max_num(0.0, tick.hour - record.hour) * 1.5;
  // Once the person would have caught up with the plan or finished the leg, the record is dropped
  // and the plan's own position holds.
  if (d >= leg.length || d >= planned_distance(leg, e.start, tick.hour)) {
    people.parked_legs.erase(parked);
    return position;
  }
  const ways::PointAlong along = leg_point(leg, d);
  position.from = {leg.points[0], leg.points[1]};
  position.at = {along.x, along.z};
  position.stay = record.entry;
  position.progress = std::clamp(d / std::max(leg.length, 1e-6), 0.0, 1.0);
  return position;
}

// Builds the person where its plan has it at this hour: part way along a leg, on the walk to a
// stay, or already settled there. The fraction says how much of the way is done, with 1 meaning
// arrived.
void create_person(PeopleTick& tick, People& people, const SpawnCandidate& c, const DayPlan& plan) {
  const PlanEntry& e = (*plan.entries)[c.entry];
  Person p;
  p.plan_entry = c.entry;
  p.plan_entries = plan.entries;
  p.night_sleeper = sleeps_by_night(*plan.entries) ? 1 : 0;
  p.realm_index = c.realm_index;
  p.place = entry_place(tick, e, c.realm_index);
  p.plan_day = people.day;
  set_floor_from_spot(p, e.place);
  p.x = e.place.point.x;
  p.z = e.place.point.z;
  p.heading = e.place.heading;
  p.act = entry_act(e);
  p.next_act_at = tick.now + seed_of(tick, c.realm_index) % 90;
  p.next_plan_check = tick.now + c.realm_index % 30;
  p.active = 1;
  // The list is kept sorted by realm index, so the new person goes before the first one with an
  // equal or higher index.
  const auto slot = std::lower_bound(people.persons.begin(), people.persons.end(), c.realm_index,
                                     [](const Person& q, std::uint32_t i) { return q.realm_index < i; });
  const std::size_t index = static_cast<std::size_t>(slot - people.persons.begin());
  // A placeholder takes the slot while the person is built outside the list, because the helpers
  // called below read the list. The slot is remembered by number, as the insertion makes the
  // iterator invalid.
  people.persons.insert(slot, placeholder(c.realm_index, people.default_plan_entries));
  const std::vector<Person>& persons = people.persons;
  if (e.link) {
    const Leg& leg = *e.link;
    const double d = std::min(1.0, std::max(0.0, c.fraction)) * leg.length;
    const ways::PointAlong along = leg_point(leg, d);
    p.x = along.x;
    p.z = along.z;
    p.heading = heading_of(along.dx, along.dz);
    if (leg.to >= 0) p.place = leg.to;
    p.leg = e.link;
    walk_leg_from(tick, persons, p, d);
  } else if (c.fraction < 1.0) {
    path::Point target = spread_spot(seed_of(tick, c.realm_index), e.place);
    const std::uint8_t act = entry_act(e);
    if (act != kIdleAct && e.place.kind != kBedKind) {
      target = free_spot_near(tick, persons, c.realm_index, home_place(tick, c.realm_index), target.x, target.z,
                              e.place.height.has_value(), e.place.height.value_or(0.0));
    }
    Walk walk;
    const std::uint32_t home = home_place(tick, c.realm_index);
    indoor::RouteEnd start{std::nullopt, 0, 0, c.origin.x, c.origin.z};
    if (c.entry > 0) {
      const PlanLocation& before = (*plan.entries)[c.entry - 1].place;
      // If the stay before had a floor of its own, the walk starts from there rather than from the
      // plan's outdoor origin, so the route can lead out through the rooms.
      if (before.height) start = end_at(before, before.point.x, before.point.z);
    }
    const indoor::RouteEnd goal = end_at(e.place, target.x, target.z);
    std::optional<path::Path> rooms;
    if (start.indoors != 0 || goal.indoors != 0) {
      rooms = indoor::route_between(*tick.path_jobs, home, start, goal, door_group(tick, c.realm_index));
    }
    if (rooms) {
      walk.path = std::move(*rooms);
    } else {
      std::vector<path::Point> points = take_points(tick);
      route::outdoor_route_into(points, home, c.origin.x, c.origin.z, target.x, target.z, *tick.path_jobs);
      walk.path.points = path::detour_obstacles(
          *tick.world, *tick.solids, home < tick.view->place_count() ? &tick.view->walk_graph(home) : nullptr,
          std::move(points));
    }
    const std::span<const double> heights = path::heights_of(walk.path);
    // The fraction applies to the walked length, climbs included, and is then turned back into a
    // distance along the points, which is what point and door lookups use.
    const double walked = c.fraction * path::walk_length(walk.path.points, heights);
    const double along = path::length_from(walk.path.points, heights, walked);
    const path::PathPosition at = path::point_at(walk.path.points, along);
    p.x = at.at.x;
    p.z = at.at.z;
    p.heading = heading_of(at.direction.x, at.direction.z);
    p.act = act == kCarryAct ? kCarryAct : 0;
    // Doors already behind the person are marked as passed, so that its first step does not open
    // them.
    for (path::DoorStop& stop : walk.path.door_stops) {
      if (stop.at < along) stop.passed = 1;
    }
    p.ground_y.reset();
    p.indoors = 0;
    if (walk.path.heights) place_on_path(p, walk.path, at);
    walk.speed = kWalkSpeed;
    // Dated back so that `walk_path` works out this same point at the current tick.
    walk.start_tick = static_cast<double>(tick.now) - walked / kWalkSpeed * 30.0;
    p.path = std::move(walk);
    p.walking_to_entry = 1;
    claim_destination(tick.claims, p);
  } else {
    take_up_entry(tick, people, p, true);
  }
  people.persons[index] = std::move(p);
}

void remove_far(PeopleTick& tick, People& people, std::optional<std::uint32_t> slice) {
  std::size_t i = 0;
  while (i < people.persons.size()) {
    Person& p = people.persons[i];
    // With a slice, one call looks at a fifteenth of the persons. Held and busy persons stay
    // however far the players are.
    if ((slice && p.realm_index % 15 != *slice) || p.held != 0 || is_busy(tick, p.realm_index)) {
      ++i;
      continue;
    }
    // Larger than the 280 m used for creating persons, so someone near the edge is not made and
    // removed by turns. At a home place the limit is likewise 40 m beyond that place's reach.
    double keep = 320.0;
    const std::uint32_t home = home_place(tick, p.realm_index);
    if (!p.leg && p.place == static_cast<std::int32_t>(home) && !watch_of(tick, p.realm_index)) {
      keep = 320.0 + reach_of_place(people.place_reach, tick.realm(), home) - 280.0;
    }
    bool stays = false;
    for (const PlayerSighting& s : tick.sightings) {
      if (squared(s.x - p.x, s.z - p.z) < keep * keep) stays = true;
    }
    if (stays) {
      ++i;
      continue;
    }
    // Moved out before the erase, because its doors and its leg are still needed. The index is not
    // advanced: the next person has slid into this slot.
    Person gone = std::move(p);
    people.persons.erase(people.persons.begin() + static_cast<std::ptrdiff_t>(i));
    close_doors_behind(tick, people.persons, gone, true);
    people.parked_legs.erase(gone.realm_index);
    const PlanEntry* e = gone.current_entry();
    if (gone.leg && e != nullptr && e->link == gone.leg && gone.plan_day == people.day) {
      // A person still on its way to the leg counts as being at the joining point; on the leg its
      // progress is the start of the stretch plus what it has walked since.
      double progress = gone.join_at;
      if (gone.joining_leg == 0) {
        progress = gone.leg_from;
        if (gone.path) {
          const Walk& w = *gone.path;
          progress += path::length_from(w.path.points, path::heights_of(w.path),
                                        (static_cast<double>(tick.now) - w.start_tick) / 30.0 * w.speed);
        }
      }
      // Recorded only when more than 1 m behind the plan; otherwise the plan alone puts the person
      // back in the right place.
      if (progress < planned_distance(*gone.leg, e->start, tick.hour) - 1.0) {
        people.parked_legs[gone.realm_index] = ParkedLeg{*gone.plan_entry, progress, tick.hour, people.day};
      }
    }
  }
}

}  // namespace

// A held person is not moved and does not follow its plan. While the mode is not 0, which the heed
// pass may just have brought about, that mode's step replaces the plan check.
void step_person(PeopleTick& tick, People& people, Person& person) {
  if (person.held != 0) return;
  walk_path(tick, people, person);
  const heed::Nearest nearest = heed::heed_pass(tick, people, person);
  if (person.mode != 0) return heed::step_mode(tick, people, person, nearest);
  check_plan(tick, people, person);
}

// Brings in persons near the players and then removes those far away. With a slice only every
// fifteenth realm index is considered; without one, all are. The place cells must have been built
// before.
void set_up(PeopleTick& tick, People& people, std::optional<std::uint32_t> slice) {
  if (!people.place_cells) ov_base::fatal("set up");
  const ov_realm::Realm& realm = tick.realm();
  std::vector<std::uint32_t>& near = people.near_places;
  auto& order = people.place_order;
  // The near places and their order depend on the players' positions alone: kept while nobody moves.
  const bool players_still = people.near_cells == people.place_cells.get() &&
                             people.near_from.size() == tick.sightings.size() &&
                             std::equal(tick.sightings.begin(), tick.sightings.end(), people.near_from.begin(),
                                        [](const PlayerSighting& s, const std::pair<double, double>& at) {
                                          return s.x == at.first && s.z == at.second;
                                        });
  if (!players_still) {
    near.clear();
    for (const PlayerSighting& s : tick.sightings) {
      const Cell lo = cell_of(s.x - 280.0, s.z - 280.0, 256.0);
      const Cell hi = cell_of(s.x + 280.0, s.z + 280.0, 256.0);
      for (std::int64_t cx = lo.first; cx <= hi.first; ++cx) {
        for (std::int64_t cz = lo.second; cz <= hi.second; ++cz) {
          const auto found = people.place_cells->find({static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)});
          if (found == people.place_cells->end()) continue;
          for (const std::uint32_t place : found->second) {
            const ov_realm::RealmPlace& pl = realm.places[place];
            const double reach = 280.0 + pl.radius;
            if (squared(pl.centre.x - s.x, pl.centre.z - s.z) < reach * reach) near.push_back(place);
          }
        }
      }
    }
    // A place can be found through several cells or by several players, so repeats are removed.
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    order.clear();
    for (const std::uint32_t place : near) {
      order.emplace_back(nearest_player(tick, {realm.places[place].centre.x, realm.places[place].centre.z}), place);
    }
    // Nearest place first, with equal distances settled by index, so the order is the same on
    // every run.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
      const auto c = ov_base::total_cmp(a.first, b.first);
      return c != 0 ? c < 0 : a.second < b.second;
    });
    people.near_from.clear();
    for (const PlayerSighting& s : tick.sightings) people.near_from.emplace_back(s.x, s.z);
    people.near_cells = people.place_cells.get();
  }
  for (const std::uint32_t place : near) {
    ov_sim::plans::request_plans(*tick.plans, place, static_cast<std::uint32_t>(tick.day));
  }
  std::vector<SpawnCandidate>& candidates = people.candidates;
  candidates.clear();
  const auto consider = [&](std::uint32_t index, double radius, double box_reach_squared, bool travelling) {
    if (slice && index % 15 != *slice) return;
    // Persons already present or marked as removed are not created again.
    if (people.find(index) || people.removed.contains(index)) return;
    // The household's stay-home mark changes a plan's entries, never its box: the cached plan decides.
    const DayPlan* cached = cached_plan_of(tick, index);
    if (cached == nullptr) return;
    // A person with a parked leg may be well away from where its plan has it, so it is examined
    // even when no player is near the plan's box.
    bool candidate = people.parked_legs.contains(index);
    for (const PlayerSighting& s : tick.sightings) {
      if (box_distance_squared(*cached, s) <= box_reach_squared) candidate = true;
    }
    if (!candidate) return;
    const DayPlan plan = plan_of(tick, index);
    const auto position = plan_position(tick, people, index, plan);
    if (!position) return;
    const path::Point point = position->at;
    const double nearest = nearest_player(tick, point);
    // The box test above is only coarse; the real position at this hour decides. Written as a
    // negation, it also turns away a NaN distance.
    if (!(nearest < radius)) return;
    // A traveller may already have been found through its home place and must not be created
    // twice.
    if (travelling) {
      for (const SpawnCandidate& c : candidates) {
        if (c.realm_index == index) return;
      }
    }
    candidates.push_back({position->from, nearest, position->stay, position->progress, index, point});
  };
  for (const auto& [distance, place] : order) {
    const double reach = reach_of_place(people.place_reach, realm, place);
    if (place >= realm.places_persons.size()) continue;
    for (const std::uint32_t index : realm.places_persons[place]) {
      const double radius = watch_of(tick, index) ? 280.0 : reach;
      consider(index, radius, (1.0 + radius) * (1.0 + radius), false);
    }
  }
  if (ov_sim::plans::travellers_of(*tick.plans, static_cast<std::uint32_t>(tick.day), people.travellers)) {
    // 78961 is 281 squared: the 280 m radius plus the same 1 m margin used for the places.
    for (const std::uint32_t index : people.travellers) consider(index, 280.0, 78961.0, true);
  }
  // The nearest come first, so when the budget runs out it is the farthest that have to wait.
  std::sort(candidates.begin(), candidates.end(), [](const SpawnCandidate& a, const SpawnCandidate& b) {
    const auto c = ov_base::total_cmp(a.nearest, b.nearest);
    return c != 0 ? c < 0 : a.realm_index < b.realm_index;
  });
  int budget = 64;
  for (const SpawnCandidate& c : candidates) {
    const DayPlan plan = plan_of(tick, c.realm_index);
    if (!plan.entries || c.entry >= plan.count) continue;
    // The world must be loaded 2 m to each side of the point, since creating a person looks up
    // ground and solids. A candidate skipped here does not use up the budget.
    if (!tick.world->area_loaded(c.point.x - 2.0, c.point.z - 2.0, c.point.x + 2.0, c.point.z + 2.0)) continue;
    if (budget == 0) {
      // More than 64 were waiting, so a full set-up is asked for no later than the next tick to
      // bring in the rest.
      people.full_setup_at = std::min(people.full_setup_at, tick.now + 1);
      break;
    }
    --budget;
    create_person(tick, people, c, plan);
  }
  remove_far(tick, people, slice);
}

}  // namespace ov_sim::systems::people
