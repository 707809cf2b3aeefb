/*
 * Places each person of a gathering and sends it on short walks, either to a computed slot or, in
 * a chase, towards or away from another member. `arrange_gathering` picks the formation and finds
 * who is present; the formation's function then chooses a point, has it shortened or turned by the
 * clear-target functions and starts the walk. Every branch also sets `next_act_at`, which paces
 * the next decision. The functions share two scratch lists, the present members in `people` and
 * the solids in `tick`, and each new query overwrites them. The chase also keeps its current
 * chaser per group in `gathering_leaders`.
 */
#include "ov_sim/systems/people/gatherings.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/people/nav.hpp"

#include <cmath>
#include <limits>

namespace ov_sim::systems::people {

namespace {

using ov_base::kTwoPi;
constexpr double kBody = 0.21;  // the radius of a person's body against solids
constexpr std::uint8_t kPlayAct = 11;

// Salts of the gathering draws, one per use.
constexpr std::uint32_t kMillAngle = 0x85EBCA6B;
constexpr std::uint32_t kMillDistance = 0x0BD794D6;
constexpr std::uint32_t kMillLook = 0x91C35F41;
constexpr std::uint32_t kRingJitter = 0x470D7D04;
constexpr std::uint32_t kRingQuick = 0xCCF9476F;
constexpr std::uint32_t kFormationLook = 0x52E511DA;
constexpr std::uint32_t kAloneAngle = 0x17AF29AC;
constexpr std::uint32_t kFlightOffset = 0xA97288ED;
constexpr std::uint32_t kFlightSpeed = 0;  // drawn at tick + 8
constexpr std::uint32_t kFlightLook = 0xB54A1DC3;
constexpr std::uint32_t kWanderAngle = 0x3B35E82E;
constexpr std::uint32_t kWanderLook = 0xC121B299;
constexpr std::uint32_t kChaseSpeed = 0x9D9AF417;
constexpr std::uint32_t kChaseLook = 0x2386BE82;

double gathering_squared(double dx, double dz) { return dx * dx + dz * dz; }

// floor(r × n) of the draw, as ticks.
std::int64_t whole_draw(std::uint32_t e, std::int64_t t, std::uint32_t salt, double n) {
  // As the draw stays below 1, the result runs from 0 to n - 1: with n = 6, a draw of 0.99 gives
  // 5.
  return static_cast<std::int64_t>(std::floor(gathering_draw(e, t, salt) * n));
}

path::Point towards_angle(path::Point from, double angle, double distance) {
  return {from.x + ov_base::cos(angle) * distance, from.z + ov_base::sin(angle) * distance};
}

bool blocked_at(const PeopleTick& tick, const Person& person, path::Point p) {
  // A person without a valid place has no walk graph to ask, so nothing counts as blocked there.
  if (person.place < 0 || static_cast<std::uint32_t>(person.place) >= tick.view->place_count()) return false;
  return ov_rules::people::nav::inside_obstacle(tick.view->walk_graph(static_cast<std::uint32_t>(person.place)),
                                                {p.x, p.z});
}

// Whether a solid counts against a body at height y: open doors and solids above or below it do not.
bool solid_counts(const PeopleTick& tick, const ground::Solid& s, double y) {
  // A solid with a link is a door leaf here: it drops out while its id is in the open set.
  if (s.link && tick.open_doors != nullptr && tick.open_doors->ids.contains(*s.link)) return false;
  // With base 0 and top 1.0 the solid counts for y from -0.6 up to, but not including, 0.55. One
  // only 0.4 m high does not stop a body at y = 0, as 0.4 - 0.45 is already below it.
  return s.base - 0.6 <= y && y < s.top - 0.45;
}

void walk_gathering(PeopleTick& tick, const People& people, Person& person, std::optional<path::Point> to, double speed,
                    std::uint8_t act) {
  // Without a target nothing is touched, so a walk already under way goes on; callers can pass the
  // result of `clear_target` straight in.
  if (to) walk_to(tick, people.persons, person, to->x, to->z, speed, act, false, nullptr);
}

void face_point(Person& person, path::Point from, path::Point to) {
  const double dx = to.x - from.x;
  const double dz = to.z - from.z;
  // Heading 0 looks along -z, the forward vector being (-sin h, -cos h); hence both signs are
  // turned. Two equal points have no direction and give 0.
  person.heading = dx == 0.0 && dz == 0.0 ? 0.0 : ov_base::atan2(-dx, -dz);
  ++person.revision;
}

// The groups are optional values, so two entries that both lack a group also compare equal.
bool same_gathering(const PlanEntry& a, const PlanEntry& b) { return a.group == b.group; }

// The members of the gathering standing in it now, as slots of `people.persons`, into the scratch list.
void present_members(const People& people, const Person& person, const PlanEntry& entry,
                     std::vector<std::uint32_t>& present) {
  // The list is cleared before the early return, so an entry without members leaves it empty
  // instead of holding the previous person's result.
  present.clear();
  if (!entry.members) return;
  for (const std::uint32_t m : *entry.members) {
    if (m == person.realm_index) continue;
    const auto slot = people.find(m);
    if (!slot) continue;
    const Person& other = people.persons[*slot];
    // Someone settled at a spot or in a nonzero mode is taken up with something else and does not
    // count as present.
    if (other.at_spot != 0 || other.mode != 0) continue;
    const PlanEntry* theirs = other.current_entry();
    if (theirs == nullptr || !same_gathering(*theirs, entry)) continue;
    // Slots are positions in `people.persons`, good only while that vector is neither reordered
    // nor shortened.
    present.push_back(static_cast<std::uint32_t>(*slot));
  }
}

void mill(PeopleTick& tick, People& people, Person& person, const PlanEntry& entry) {
  const std::uint32_t e = person.realm_index;
  const std::int64_t t = tick.now;
  const double a = gathering_draw(e, t, kMillAngle) * kTwoPi;
  // Between 0.5 and 2.1 m from the entry's spot, which keeps the very middle free.
  const double d = 0.5 + 1.6 * gathering_draw(e, t, kMillDistance);
  const path::Point q = towards_angle({entry.place.point.x, entry.place.point.z}, a, d);
  if (!blocked_at(tick, person, q)) walk_gathering(tick, people, person, clear_target(tick, person, q), 0.6, 0);
  // The wait is set even when the point was blocked: 90 to 240 ticks in steps of 30.
  person.next_act_at = t + whole_draw(e, t, kMillLook, 6.0) * 30 + 90;
}

// Ring and rows: the person's slot S, facing `faces`.
void take_slot(PeopleTick& tick, People& people, Person& person, const PlanEntry& entry, path::Point s,
               path::Point faces, bool ring) {
  const std::uint32_t e = person.realm_index;
  const std::int64_t t = tick.now;
  // The heading is taken from the exact slot, before the ring's jitter shifts `s`, so that the
  // person faces the middle whichever way it is shifted.
  face_point(person, s, faces);
  if (ring) s = towards_angle(s, gathering_draw(e, t, kRingJitter) * kTwoPi, 0.6);
  // A person within 0.2 m of its slot stays put; otherwise it would keep starting tiny walks. In a
  // ring the jittered point is the one compared, so most looks lead to a small step.
  if (gathering_squared(s.x - person.x, s.z - person.z) > 0.2 * 0.2) {
    // Only the ring has hurried walkers, for draws below 0.4; the rows move at 1.0.
    const double speed = ring && gathering_draw(e, t, kRingQuick) < 0.4 ? 1.82 : 1.0;
    walk_gathering(tick, people, person, clear_target(tick, person, s), speed,
                   static_cast<std::uint8_t>(entry.activity));
  }
  // 60, 90, 120 or 150 ticks.
  person.next_act_at = t + whole_draw(e, t, kFormationLook, 4.0) * 30 + 60;
}

// Runs one decision of a chase for either side: the person recorded as chaser hunts the nearest
// present member, the others flee or wander. `present` must not be empty, since the chaser's
// branch starts from its first slot; `arrange_gathering` deals with a lone person beforehand.
void chase(PeopleTick& tick, People& people, Person& person, const PlanEntry& entry, path::Point centre,
           std::vector<std::uint32_t>& present) {
  const std::uint32_t e = person.realm_index;
  const std::int64_t t = tick.now;
  const auto now = static_cast<std::uint64_t>(t);
  // An entry without a group shares key 0, and thus the chaser, with group 0.
  const std::uint32_t key = entry.group.value_or(0);
  const auto is_present = [&](std::uint32_t realm_index) {
    for (const std::uint32_t slot : present) {
      if (people.persons[slot].realm_index == realm_index) return true;
    }
    return false;
  };
  auto leader = people.gathering_leaders.find(key);
  // The role falls to this person when nobody holds it or its holder is no longer present. The
  // start time is then now, so the new chaser must also wait out the 61 ticks before a catch.
  if (leader == people.gathering_leaders.end() || (leader->second.chaser != e && !is_present(leader->second.chaser))) {
    leader = people.gathering_leaders.insert_or_assign(key, ChaseLeader{e, now}).first;
  }
  person.next_plan_check = t + 8;

  if (leader->second.chaser == e) {
    std::uint32_t nearest = present.front();
    double best = std::numeric_limits<double>::infinity();
    for (const std::uint32_t slot : present) {
      const Person& m = people.persons[slot];
      const double q = gathering_squared(m.x - person.x, m.z - person.z);
      // The strict comparison leaves the earlier slot in place when two members are equally near.
      if (q < best) {
        best = q;
        nearest = slot;
      }
    }
    Person& member = people.persons[nearest];
    const double d = std::sqrt(best);
    const std::int64_t chased = static_cast<std::int64_t>(now - leader->second.since);
    const double y = height_of(tick, person);
    // A catch needs 61 ticks in the role, less than 0.9 m between the two and nothing solid in
    // between. The first condition stops a person just caught from catching back at once.
    // `free_run` returns exactly 1.0 when no circle is met, so the equality test holds.
    if (chased >= 61 && d < 0.9 && free_run(tick, {person.x, person.z}, {member.x, member.z}, y) == 1.0) {
      // The caught member takes over with a fresh start time, loses its walk and stands for 30
      // ticks, while the old chaser runs off.
      leader->second = {member.realm_index, now};
      member.next_act_at = t + 30;
      member.path.reset();
      ++member.revision;
      double ux = person.x - member.x;
      double uz = person.z - member.z;
      const double l = std::sqrt(gathering_squared(ux, uz));
      if (l > 0.0) {
        ux /= l;
        uz /= l;
      } else {
        // Two persons on the same point have no direction between them, so +x is used and the
        // division by zero avoided.
        ux = 1.0;
        uz = 0.0;
      }
      walk_gathering(tick, people, person, clear_target_around(tick, person, ux, uz, 3.0, centre), 2.6, kPlayAct);
      person.next_act_at = t + 30;
      return;
    }
    const double ux = d > 0.0 ? (member.x - person.x) / d : 1.0;
    const double uz = d > 0.0 ? (member.z - person.z) / d : 0.0;
    // The aim lies 1.2 m beyond the member, so the chaser does not slow to a stop just short of
    // it: a member 2 m ahead gives a target 3.2 m ahead.
    const path::Point ahead{member.x + 1.2 * ux, member.z + 1.2 * uz};
    auto to = clear_target(tick, person, ahead);
    // When the straight way is refused, other directions are tried over the same length, capped at
    // 3 m.
    if (!to) to = clear_target_around(tick, person, ux, uz, ov_base::min_num(d + 1.2, 3.0), centre);
    // The speed lies between 2.34 and 2.73, the flight speed below between 2.21 and 2.6, so on
    // average the chaser gains.
    walk_gathering(tick, people, person, to, (0.9 + 0.15 * gathering_draw(e, t, kChaseSpeed)) * 2.6, kPlayAct);
    // 18 to 31 ticks, short enough to follow a member that turns.
    person.next_act_at = t + whole_draw(e, t, kChaseLook, 14.0) + 18;
    return;
  }

  const auto chaser_slot = people.find(leader->second.chaser);
  if (chaser_slot) {
    const Person& chaser = people.persons[*chaser_slot];
    const double dx = person.x - chaser.x;
    const double dz = person.z - chaser.z;
    const double l = std::sqrt(gathering_squared(dx, dz));
    // A runner flees only from a chaser nearer than 5.5 m; beyond that it turns to face the chaser
    // and wanders.
    if (l < 5.5) {
      const double ux = l > 0.0 ? dx / l : 1.0;
      const double uz = l > 0.0 ? dz / l : 0.0;
      // Up to 0.6 radians to either side of straight away, applied below as a rotation of (ux,
      // uz).
      const double turn = (gathering_draw(e, t, kFlightOffset) - 0.5) * 1.2;
      const double c = ov_base::cos(turn);
      const double s = ov_base::sin(turn);
      const double speed = (0.85 + 0.15 * gathering_draw(e, t + 8, kFlightSpeed)) * 2.6;
      walk_gathering(tick, people, person,
                     clear_target_around(tick, person, ux * c - uz * s, uz * c + ux * s, 4.0, centre), speed, kPlayAct);
      person.next_act_at = t + whole_draw(e, t, kFlightLook, 16.0) + 20;
      return;
    }
    face_point(person, {person.x, person.z}, {chaser.x, chaser.z});
  }
  // A stroll of 1.2 m in a drawn direction, looked at again after 25 to 54 ticks.
  const path::Point q = towards_angle({person.x, person.z}, gathering_draw(e, t, kWanderAngle) * kTwoPi, 1.2);
  walk_gathering(tick, people, person, clear_target(tick, person, q), 1.0, kPlayAct);
  person.next_act_at = t + whole_draw(e, t, kWanderLook, 30.0) + 25;
}

}  // namespace

// Mixes the person, the tick and the salt in wrapping 32-bit arithmetic and divides by 2^32, which
// keeps the result below 1. Nothing is stored: the same three inputs give the same draw, so two
// uses in one tick need different salts. Adding 1 lets person 0 contribute as well: index 0, tick
// 0 and salt 0 give 0x9E3779B1 / 2^32, about 0.618.
double gathering_draw(std::uint32_t realm_index, std::int64_t tick, std::uint32_t salt) {
  const auto t = static_cast<std::uint32_t>(static_cast<std::uint64_t>(tick));
  const std::uint32_t r = ((realm_index + 1u) * 0x9E3779B1u) ^ (t * 0x85EBCA6Bu + salt);
  return static_cast<double>(r) / 4294967296.0;
}

void arrange_gathering(PeopleTick& tick, People& people, Person& person, const PlanEntry& entry) {
  const std::int64_t t = tick.now;
  const path::Point spot{entry.place.point.x, entry.place.point.z};
  // The focus, when the entry has one, is the middle of the formation; otherwise the entry's spot
  // is.
  const path::Point centre = entry.focus ? path::Point{entry.focus->x, entry.focus->z} : spot;
  const std::uint8_t formation = entry.spot;
  if (formation == kFormationMilling) return mill(tick, people, person, entry);

  std::vector<std::uint32_t>& present = people.members_scratch;
  present_members(people, person, entry, present);
  // The slot number is the person's position in the planned member list, not among those present,
  // so nobody shifts when someone is missing. Without a list the person is the first of one; a
  // person not found in the list also takes slot 0.
  std::size_t k = 0;
  std::size_t n = 1;
  if (entry.members) {
    n = entry.members->size();
    for (std::size_t i = 0; i < entry.members->size(); ++i) {
      if ((*entry.members)[i] == person.realm_index) {
        k = i;
        break;
      }
    }
  }
  const auto kd = static_cast<double>(k);
  const auto nd = static_cast<double>(n);
  switch (formation) {
    case kFormationRing: {
      // Slots are spread evenly round the circle: the second of two stands at pi + 0.6 radians,
      // opposite the first.
      const double angle = kd / nd * kTwoPi + 0.6;
      const path::Point s = towards_angle(centre, angle, n >= 3 ? 3.6 : 3.2);
      return take_slot(tick, people, person, entry, s, centre, true);
    }
    case kFormationRows: {
      // The integer division makes the pairs turn by half a radian every 180 ticks: tick 1800
      // gives 5.0 and tick 1980 gives 5.5. The group adds 0 to 6 radians, so that neighbouring
      // groups stand differently.
      double v = static_cast<double>(t / 180) * 0.5;
      if (entry.group) v += static_cast<double>(*entry.group % 7);
      const double pair = static_cast<double>(k / 2);
      const double pairs = static_cast<double>((n + 1) / 2);
      // Pairs line up along x, 2.6 m apart and centred: four members make two pairs at -1.3 and
      // +1.3. An odd count rounds up, leaving the last person alone in a pair.
      const path::Point middle{centre.x + (pair - (pairs - 1.0) / 2.0) * 2.6, centre.z};
      // Even and odd members stand on opposite sides, 0.65 m from the pair's middle and so 1.3 m
      // from each other.
      const double side = k % 2 == 1 ? 1.0 : -1.0;
      const path::Point s{middle.x + side * 0.65 * ov_base::cos(v), middle.z + side * 0.65 * ov_base::sin(v)};
      return take_slot(tick, people, person, entry, s, middle, false);
    }
    case kFormationChase:
      if (present.empty()) {
        const path::Point q = towards_angle(centre, gathering_draw(person.realm_index, t, kAloneAngle) * kTwoPi, 2.5);
        walk_gathering(tick, people, person, clear_target(tick, person, q), 1.0, kPlayAct);
        person.next_act_at = t + 90;
        return;
      }
      return chase(tick, people, person, entry, centre, present);
    default:
      // Any other formation value moves nobody and is looked at again after 300 ticks.
      person.next_act_at = t + 300;
  }
}

// Treats each solid as a circle widened by the body radius and finds where the walk first enters
// one. The solids are read into `tick.solids`, so a caller must be done with that list before
// calling.
double free_run(PeopleTick& tick, path::Point a, path::Point b, double y) {
  const double dx = b.x - a.x;
  const double dz = b.z - a.z;
  const double length_squared = gathering_squared(dx, dz);
  std::vector<ground::Solid>& solids = *tick.solids;
  // A walk shorter than 0.1 mm would be divided by almost zero below, so it is answered as a
  // point: free or not.
  if (length_squared < 1e-8) {
    tick.world->solids_near(a.x, a.z, kBody + 0.5, solids);
    for (const ground::Solid& s : solids) {
      if (!solid_counts(tick, s, y)) continue;
      if (gathering_squared(a.x - s.x, a.z - s.z) < (s.radius + kBody) * (s.radius + kBody)) return 0.0;
    }
    return 1.0;
  }
  // The query circle sits on the middle of the walk and reaches 0.8 m past both ends: 5.8 m for a
  // walk of 10 m.
  tick.world->solids_near((a.x + b.x) / 2.0, (a.z + b.z) / 2.0, std::sqrt(length_squared) / 2.0 + 0.8, solids);
  double first = 1.0;
  for (const ground::Solid& s : solids) {
    if (!solid_counts(tick, s, y)) continue;
    const double r = s.radius + kBody;
    const double fx = a.x - s.x;
    const double fz = a.z - s.z;
    const double c = gathering_squared(fx, fz) - r * r;
    // A negative value means the start already lies inside the circle.
    if (c < 0.0) return 0.0;
    // |a + f (b − a) − centre|² = r²: the smaller root is where the walk enters the circle.
    const double half_b = fx * dx + fz * dz;
    const double disc = half_b * half_b - length_squared * c;
    // With `half_b` not negative the walk leads away from the solid or starts level with it; with
    // a negative `disc` its line misses the circle.
    if (half_b >= 0.0 || disc < 0.0) continue;
    // From (0, 0) to (10, 0) past a circle of 1.0 m at (5, 0): half_b = -50, c = 24, disc = 100,
    // so f = (50 - 10) / 100 = 0.4.
    const double f = (-half_b - std::sqrt(disc)) / length_squared;
    if (f >= 0.0 && f < first) first = f;
  }
  return first;
}

std::optional<path::Point> clear_target(PeopleTick& tick, const Person& person, path::Point target) {
  const double y = height_of(tick, person);
  const path::Point from{person.x, person.z};
  const double tx = target.x - from.x;
  const double tz = target.z - from.z;
  double d = std::sqrt(gathering_squared(tx, tz));
  // Only keeps the divisions below defined; tx and tz are zero then.
  if (d == 0.0) d = 1.0;
  double g = free_run(tick, from, target, y);
  // Zero means the person already stands in a solid's circle or at its very edge. Refusing
  // outright would trap it there, so a way leading outwards is still considered.
  if (g == 0.0) {
    tick.world->solids_near(from.x, from.z, 0.8, *tick.solids);
    for (const ground::Solid& s : *tick.solids) {
      if (!solid_counts(tick, s, y)) continue;
      const double r = s.radius + kBody;
      const bool inside = gathering_squared(from.x - s.x, from.z - s.z) < r * r;
      // The dot product is positive only when the target lies on the side away from the solid's
      // centre; walking inwards or along it is refused.
      if (inside && (from.x - s.x) * tx + (from.z - s.z) * tz <= 0.0) return std::nullopt;
    }
    // The clear run is measured again from a point up to 0.5 m along the way and scaled back to
    // the whole: for 4 m, h = 0.125, and a rest that is half clear gives 0.5 * 0.875 + 0.125 =
    // 0.5625.
    const double h = ov_base::min_num(d, 0.5) / d;
    g = free_run(tick, {from.x + h * tx, from.z + h * tz}, target, y) * (1.0 - h) + h;
  }
  if (g < 1.0) {
    // The walk stops 0.35 m before the contact, and less than 0.5 m is not worth starting: contact
    // at 2.2 m gives 1.85 m, contact at 0.8 m gives 0.45 m and none.
    const double reach = ov_base::max_num(0.0, g * d - 0.35);
    if (reach < 0.5) return std::nullopt;
    return path::Point{from.x + tx / d * reach, from.z + tz / d * reach};
  }
  return target;
}

std::optional<path::Point> clear_target_around(PeopleTick& tick, const Person& person, double ux, double uz,
                                               double distance, path::Point centre) {
  std::optional<path::Point> kept;
  // A shortened way must be longer than this to be kept as second best.
  double kept_distance = 0.8;
  // Turns in radians, from straight ahead outwards and alternating sides, so the first good answer
  // is also the one closest to the wanted direction.
  for (const double turn : {0.0, 0.5, -0.5, 1.0, -1.0, 1.6, -1.6, 2.3, -2.3}) {
    const double c = ov_base::cos(turn);
    const double s = ov_base::sin(turn);
    const double vx = ux * c - uz * s;
    const double vz = uz * c + ux * s;
    path::Point q{person.x + vx * distance, person.z + vz * distance};
    const double from_centre = std::sqrt(gathering_squared(q.x - centre.x, q.z - centre.z));
    // A point too far out is pulled back onto the 6.5 m circle and moved 2 m at right angles to
    // the direction tried, so a runner at the edge slips along it instead of stopping there.
    if (from_centre > 6.5) {
      q = {centre.x + (q.x - centre.x) / from_centre * 6.5 - 2.0 * vz,
           centre.z + (q.z - centre.z) / from_centre * 6.5 + 2.0 * vx};
    }
    if (blocked_at(tick, person, q)) continue;
    const auto reached = clear_target(tick, person, q);
    if (!reached) continue;
    const double got = std::sqrt(gathering_squared(reached->x - person.x, reached->z - person.z));
    // Reaching 80 % of the distance ends the search at once, 3.2 m of 4 m for instance; shorter
    // results compete for the longest.
    if (got >= 0.8 * distance) return reached;
    if (got > kept_distance) {
      kept = reached;
      kept_distance = got;
    }
  }
  return kept;
}

}  // namespace ov_sim::systems::people
