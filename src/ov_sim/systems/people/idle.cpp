/*
 * Chooses and starts the small activities of a person who stands at its plan entry. The idle step
 * first looks for a due household repeat, then waits until next_act_at, and only then runs the
 * activity that the entry's mode names. An activity picks its target from stateless draws, starts
 * a walk with walk_to and sets the time of the next one. The field idle_slot carries state between
 * activities and means something different in each: the spot to go to next, the direction along a
 * line, or the station last visited. While a person waits, it may turn to a companion and chat.
 */
#include "ov_sim/systems/people/idle.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/systems/people/crowd.hpp"
#include "ov_sim/systems/people/gatherings.hpp"
#include "ov_sim/systems/people/household.hpp"
#include "ov_sim/systems/people/internal/heed_steps.hpp"

#include <cmath>
#include <optional>
#include <span>

namespace ov_sim::systems::people {

namespace {

using ov_rules::people::schedule::ActivityCode;
using ov_rules::people::schedule::PlanLocation;

// Salts of the idle draws.
constexpr std::uint32_t kShuttleJitterX = 0x85EBCA6B;
// Draws made in one tick for one person differ only by salt. With a shared salt both jitters would
// be equal and the spots would lie on a diagonal.
constexpr std::uint32_t kShuttleJitterZ = 0x0BD794D6;
constexpr std::uint32_t kShuttlePause = 0x91C35F41;
constexpr std::uint32_t kPacePause = 0x17AF29AC;
constexpr std::uint32_t kRoundPause = 0xCCF9476F;
constexpr std::uint32_t kIdleWanderAngle = 0x9D9AF417;
constexpr std::uint32_t kIdleWanderRadius = 0x2386BE82;
constexpr std::uint32_t kIdleWanderPause = 0xA97288ED;
constexpr std::uint32_t kIdleStrollRadius = 0x2F5E5358;
constexpr std::uint32_t kIdleStrollAngle = 0xB54A1DC3;
constexpr std::uint32_t kIdleStrollGait = 0x3B35E82E;
constexpr std::uint32_t kIdleStrollRunSpeed = 0xC121B299;
constexpr std::uint32_t kIdleStrollPause = 0x470D7D04;

// Serves twice: as half the side of the square that is searched and, squared, as the exclusive
// limit on the distance.
constexpr double kCompanionReach = 2.8;  // m
constexpr std::uint8_t kChatAct = 5;
// Standing still at the spot: a wanderer walks with act 0 instead.
constexpr auto kStandStillAct = static_cast<std::uint8_t>(ActivityCode::Idle);
// A stroller runs about as children at play in a knot do.
constexpr auto kStrollAct = static_cast<std::uint8_t>(ActivityCode::KnotCircle);
// Ticks after the first household call before the sharper repeat.
constexpr std::int64_t kRepeatCallAfter = 211;

// A pause of up to n whole seconds, in ticks.
std::int64_t idle_pause(std::int64_t tick, std::uint32_t realm_index, std::uint32_t salt, double n) {
  // The draw stays below 1, so n itself is not reached: with n = 10 the pause is 0 to 9 s, and a
  // draw of 0.57 gives 5 s, or 150 ticks.
  return ov_base::saturating_cast<std::int64_t>(std::floor(n * idle_draw(tick, realm_index, salt))) * 30;
}

// The tick of the next activity: after `pause` ticks, the walk just started and `extra` ticks more.
std::int64_t next_after(const PeopleTick& tick, const Person& person, std::int64_t pause, std::int64_t extra) {
  // Reads the path the person holds now, so walk_to has to run first. Without a path the walk
  // counts as 0 ticks.
  const auto walk = ov_base::saturating_cast<std::int64_t>(path_duration(person) * 30.0);
  return tick.now + pause + walk + extra;
}

// A negative place is read as 0, since the cast alone would turn -1 into 4294967295.
std::uint32_t place_of(const Person& person) { return static_cast<std::uint32_t>(std::max(person.place, 0)); }

// The acts from which face_companion may change a person. It has to hold 5, 6 and 15, which that
// function sets itself, or a chatting person would keep its act after the companion has left.
bool chats_while_standing(std::uint8_t act) {
  return act == 0 || act == 1 || act == 5 || act == 6 || act == 15 || act == 38;
}

void shuttle(PeopleTick& tick, const std::vector<Person>& persons, Person& person, const PlanEntry& e) {
  // Slot 0 leads to the second place and slot 1 to the entry's own. Without a second place both
  // lead to the own one, so the person returns there each time.
  const PlanLocation& dest = person.idle_slot == 0 && e.second_place ? *e.second_place : e.place;
  // Flips after the destination is chosen; the flip alternates only between 0 and 1.
  person.idle_slot = 1 - person.idle_slot;
  const std::uint8_t act = entry_act(e) == 16 ? 16 : 14;
  if (dest.height) {
    const path::Point p = free_spot_near(tick, persons, person.realm_index, place_of(person), dest.point.x,
                                         dest.point.z, true, *dest.height);
    // The entry is const, so a copy carries the free point that was found, while the destination's
    // other fields, its height among them, go along to walk_to.
    PlanLocation spot = dest;
    spot.point = p;
    walk_to(tick, persons, person, p.x, p.z, 1.0, act, false, &spot);
  } else {
    // Shifts the target by -0.6 to +0.6 m on each axis, so that repeated walks do not end on one
    // exact point. Destinations with a height get no such shift.
    const double x = dest.point.x + 1.2 * (idle_draw(tick.now, person.realm_index, kShuttleJitterX) - 0.5);
    const double z = dest.point.z + 1.2 * (idle_draw(tick.now, person.realm_index, kShuttleJitterZ) - 0.5);
    const path::Point p = free_spot_near(tick, persons, person.realm_index, place_of(person), x, z, false, 0.0);
    walk_to(tick, persons, person, p.x, p.z, kWalkSpeed, act, false, nullptr);
  }
  // The next walk starts 5 to 14 s after this one should have ended.
  person.next_act_at = next_after(tick, person, idle_pause(tick.now, person.realm_index, kShuttlePause, 10.0), 150);
}

void pace(PeopleTick& tick, const std::vector<Person>& persons, Person& person, const PlanEntry& e) {
  // Leaves next_act_at as it is, so the next idle step comes here again.
  if (!e.place.look_at) return;  // no line to pace: the person stands
  const path::Point p = e.place.point;
  const path::Point t = *e.place.look_at;
  double length = std::hypot(t.x - p.x, t.z - p.z);
  // When both points coincide, a length of 1 avoids dividing by zero; the direction is then (0, 0)
  // and the step has no length.
  if (length == 0.0) length = 1.0;
  const double vx = (t.x - p.x) / length;
  const double vz = (t.z - p.z) / length;
  // The person's signed distance along the line, measured from the entry's point; an offset to the
  // side does not count.
  const double w = vx * (person.x - p.x) + vz * (person.z - p.z);
  // The direction changes only beyond an end and is kept in between. On a 5 m line the steps from
  // 0 reach 1.3, 2.6, 3.9 and 5.2; 5.2 is past the end, so the next step goes back to 3.9.
  if (w > length || w < -0.5) person.idle_slot = w > length ? 1 : 0;
  const double step = person.idle_slot != 0 ? -1.3 : 1.3;
  walk_to(tick, persons, person, person.x + vx * step, person.z + vz * step, 0.7, entry_act(e), false, nullptr);
  // The walk is not added here: 1.3 m at 0.7 m/s takes under 2 s, well within the 12 s that each
  // pause lasts at least.
  person.next_act_at = tick.now + idle_pause(tick.now, person.realm_index, kPacePause, 14.0) + 360;
}

void round_stations(PeopleTick& tick, const std::vector<Person>& persons, Person& person, const PlanEntry& e) {
  // An entry without a tour is a round of one station, its own place. A tour that exists but is
  // empty gives an empty span and is handled below.
  const std::span<const PlanLocation> stations =
      e.tour ? std::span<const PlanLocation>(*e.tour) : std::span<const PlanLocation>(&e.place, 1);
  const std::int64_t pause = idle_pause(tick.now, person.realm_index, kRoundPause, 15.0);
  if (stations.empty()) {
    // A round without stations: nowhere to go, so the person stands until its next activity.
    person.next_act_at = tick.now + pause + 300;
    return;
  }
  const auto count = static_cast<std::int64_t>(stations.size());
  // The second modulo keeps the slot in range for a negative value too: slot -5 with 3 stations
  // gives -4 % 3 = -1, then 2. The 64-bit sum keeps the + 1 from overflowing.
  const auto slot = ((static_cast<std::int64_t>(person.idle_slot) + 1) % count + count) % count;
  person.idle_slot = static_cast<std::int32_t>(slot);
  const PlanLocation& station = stations[static_cast<std::size_t>(slot)];
  const path::Point p = free_spot_near(tick, persons, person.realm_index, place_of(person), station.point.x,
                                       station.point.z, station.height.has_value(), station.height.value_or(0.0));
  walk_to(tick, persons, person, p.x, p.z, 1.05, 0, false, nullptr);
  person.next_act_at = next_after(tick, person, pause, 300);
}

// A point `radius` metres from the entry's point at `angle`, shortened so that the walk there stops short of
// solids; none when it lies in the place's blocked ground or the way is blocked from the start.
std::optional<path::Point> walk_target_round(PeopleTick& tick, const Person& person, const PlanEntry& e,
                                             double radius, double angle) {
  const path::Point q{e.place.point.x + radius * ov_base::cos(angle), e.place.point.z + radius * ov_base::sin(angle)};
  if (heed::internal::in_blocked_area(tick, person.place, q.x, q.z)) return std::nullopt;
  return clear_target(tick, person, q);
}

void wander(PeopleTick& tick, const std::vector<Person>& persons, Person& person, const PlanEntry& e) {
  const std::uint32_t me = person.realm_index;
  // From 1 to just under 4.2 m, measured from the entry's point and not from the person, so that
  // repeated wandering does not drift away from the spot.
  const double radius = 1.0 + 3.2 * idle_draw(tick.now, me, kIdleWanderRadius);
  const double angle = ov_base::kTwoPi * idle_draw(tick.now, me, kIdleWanderAngle);
  const std::optional<path::Point> to = walk_target_round(tick, person, e, radius, angle);
  // Indoors the claims that count are those on the person's own floor.
  if (to && !destination_taken(tick.claims, persons, me, to->x, to->z, person.ground_y.has_value(),
                               person.ground_y.value_or(0.0))) {
    const std::uint8_t act = entry_act(e) == kStandStillAct ? 0 : entry_act(e);
    walk_to(tick, persons, person, to->x, to->z, 1.0, act, false, nullptr);
  }
  // Set even when no walk was started, so a person whose target was blocked or taken waits 8 to 29
  // s before it draws again.
  person.next_act_at = tick.now + idle_pause(tick.now, me, kIdleWanderPause, 22.0) + 240;
}

void stroll(PeopleTick& tick, People& people, Person& person, const PlanEntry& e) {
  // A gathering takes over the whole step, so none of the draws below are made and next_act_at is
  // not set here.
  if (e.group || e.spot == kFormationMilling) {
    arrange_gathering(tick, people, person, e);
    return;
  }
  const std::uint32_t me = person.realm_index;
  const double radius = 1.5 + 5.0 * idle_draw(tick.now, me, kIdleStrollRadius);
  const double angle = ov_base::kTwoPi * idle_draw(tick.now, me, kIdleStrollAngle);
  if (const std::optional<path::Point> to = walk_target_round(tick, person, e, radius, angle)) {
    // About four draws in ten walk; the others run at 0.85 to 1.2 times 2.6, which is 2.21 to 3.12
    // m/s.
    const double speed = idle_draw(tick.now, me, kIdleStrollGait) >= 0.6
                             ? kWalkSpeed
                             : (0.85 + 0.35 * idle_draw(tick.now, me, kIdleStrollRunSpeed)) * 2.6;
    walk_to(tick, people.persons, person, to->x, to->z, speed, kStrollAct, false, nullptr);
  }
  person.next_act_at = next_after(tick, person, idle_pause(tick.now, me, kIdleStrollPause, 5.0), 30);
}

}  // namespace

double idle_draw(std::int64_t tick, std::uint32_t realm_index, std::uint32_t salt) {
  // Keeps the low 32 bits of the tick, so the draws repeat after 2^32 ticks.
  const auto t = static_cast<std::uint32_t>(static_cast<std::uint64_t>(tick));
  // The + 1 gives realm index 0 a word of its own too; without it the product would be 0 and that
  // person's draw would be the bare tick and salt.
  const std::uint32_t word = (t * 0x85EBCA6Bu + salt) ^ ((realm_index + 1u) * 0x9E3779B1u);
  return static_cast<double>(word) / 4294967296.0;
}

double path_duration(const Person& person) {
  if (!person.path) return 0.0;
  const Walk& walk = *person.path;
  // Divides by the walk's speed, which therefore has to be above 0.
  return path::walk_length(walk.path.points, path::heights_of(walk.path)) / walk.speed;
}

void face_companion(PeopleTick& tick, const std::vector<Person>& persons, Person& person, const PlanEntry& entry) {
  // Persons who walk, who shuttle, whose entry has no flag, or whose act is not one of the
  // chatting ones are left as they are, act included.
  if (entry.flag == 0 || entry.mode == static_cast<std::uint8_t>(IdleKind::Shuttle) || person.path ||
      person.at_spot != 0 || !chats_while_standing(person.act)) {
    return;
  }
  const Person* companion = nullptr;
  double best = kCompanionReach * kCompanionReach;
  // The search covers a square, and the distance test in the callback cuts it down to a circle.
  // The cells must have been filled from this same vector, because the callback uses their numbers
  // as indexes into it.
  persons_near(tick.cells_after, persons, person.x - kCompanionReach, person.z - kCompanionReach,
               person.x + kCompanionReach, person.z + kCompanionReach, [&](std::uint32_t i) {
                 const Person& other = persons[i];
                 // Compares realm indexes and not addresses, since the caller may pass a working
                 // copy of a person who is also in the vector.
                 if (other.realm_index == person.realm_index || other.place != person.place || other.path ||
                     other.at_spot != 0) {
                   return;
                 }
                 const double d =
                     (other.x - person.x) * (other.x - person.x) + (other.z - person.z) * (other.z - person.z);
                 // Strictly nearer: someone exactly 2.8 m away does not count, and of two at the
                 // same distance the first visited stays.
                 if (d < best) {
                   best = d;
                   companion = &other;
                 }
               });
  const std::uint8_t kind = entry.place.kind;
  std::uint8_t act = entry_act(entry);
  bool turn = false;
  if (companion != nullptr) {
    // At these two kinds a person on its spot changes only its act and keeps its heading; once off
    // the spot it turns and chats as elsewhere.
    if (kind == 3 || kind == 11) {
      if (person.off_spot != 0) {
        act = kChatAct;
        turn = true;
      } else {
        act = entry_act(entry) == 6 ? 6 : 15;
      }
    } else {
      act = kChatAct;
      turn = true;
    }
  }
  // The revision rises only on a real change, so calling this again for an unchanged pair leaves
  // it alone.
  if (act != person.act) {
    person.act = act;
    person.revision += 1;
  }
  if (!turn) return;
  const double dx = companion->x - person.x;
  const double dz = companion->z - person.z;
  // Heading 0 looks towards -z, hence the two minus signs: a companion 2 m off at +x gives
  // atan2(-2, 0) = -π/2. Two persons on one point have no direction between them and get 0.
  const double heading = dx == 0.0 && dz == 0.0 ? 0.0 : ov_base::atan2(-dx, -dz);
  // The plain difference of the two values: a turn across ±π counts as large.
  if (std::fabs(heading - person.heading) > 0.2) {
    // Differences of up to 0.2 rad are ignored, so a small shift of the companion does not turn
    // the person each time.
    person.heading = heading;
    person.revision += 1;
  }
}

void idle_step(PeopleTick& tick, People& people, Person& person, const PlanEntry& entry) {
  const std::vector<Person>& persons = people.persons;
  // Stands before the waiting test below, so that the repeat comes on time even while the person
  // waits for its next activity. Values below 1 mean that no repeat is pending.
  if (entry_act(entry) == kCallHomeAct && person.called_home_at >= 1 &&
      tick.now - person.called_home_at >= kRepeatCallAfter) {
    person.called_home_at = -1;  // one repeat only
    call_household_home(tick, people, person, true);
  }
  if (tick.now < person.next_act_at) {
    face_companion(tick, persons, person, entry);
    return;
  }
  // An activity is due. Those that find no target still set the next time, except a pace without a
  // line and an unknown mode, which are looked at again on the next step.
  switch (static_cast<IdleKind>(entry.mode)) {
    case IdleKind::Stay:
      // Looks again after 600 ticks, or 20 s; companions are still checked on the steps in
      // between.
      person.next_act_at = tick.now + 600;
      face_companion(tick, persons, person, entry);
      return;
    case IdleKind::Shuttle:
      shuttle(tick, persons, person, entry);
      return;
    case IdleKind::Pace:
      pace(tick, persons, person, entry);
      return;
    case IdleKind::Round:
      round_stations(tick, persons, person, entry);
      return;
    case IdleKind::Wander:
      wander(tick, persons, person, entry);
      return;
    case IdleKind::Stroll:
      stroll(tick, people, person, entry);
      return;
  }
  // Other bytes name no idle activity: the person stands.
}

}  // namespace ov_sim::systems::people
