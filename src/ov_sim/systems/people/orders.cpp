/*
 * Works through the list of orders left for persons, first to last, and changes their records to
 * match. apply settles marks and removals first, as they need no person in a slot; for the rest it
 * lifts the person out, leaves a placeholder, lets std::visit choose the handler and puts the
 * person back. Two separate states run through the handlers: the mode Held, which an order sets
 * when it takes a person over, and the field held, the holder's id, which makes summon, face,
 * lead, relocate, calm_down and provoke do nothing until a release clears it.
 */
#include "ov_sim/systems/people/orders.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/systems/people/crowd.hpp"
#include "ov_sim/systems/people/heed.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace ov_sim::systems::people {

namespace {

// The act of a person facing a player it confronts.
constexpr std::uint8_t kConfrontAct = 18;
// The spot kind of a destination an order gives.
constexpr std::uint8_t kOrderSpotKind = 17;

// The index of `body`'s sighting this tick, none when the persons do not see it.
std::optional<std::size_t> sighting_index(const PeopleTick& tick, std::uint32_t body) {
  // The scan stops at the first match. Callers that go on to heed::flee need the index itself,
  // since flee takes the sighting by its place in the list.
  for (std::size_t i = 0; i < tick.sightings.size(); ++i) {
    if (tick.sightings[i].body == body) return i;
  }
  return std::nullopt;
}

const PlayerSighting* sighting_of(const PeopleTick& tick, std::uint32_t body) {
  const std::optional<std::size_t> i = sighting_index(tick, body);
  return i ? &tick.sightings[*i] : nullptr;
}

// Fear only grows to 10.
void raise_fear(HeedMemory& memory, double by) { memory.fear = std::min(memory.fear + by, 10.0); }

// Heading h looks toward (−sin h, −cos h), which is why both differences are negated. From (5, 0)
// to a player at (0, 3), dx is −5 and dz is 3, so the heading is atan2(5, −3), about 2.11. A point
// exactly on the person has no direction and gives 0. Raising the revision is left to the caller.
void turn_to(Person& person, double x, double z) {
  const double dx = x - person.x;
  const double dz = z - person.z;
  person.heading = dx == 0.0 && dz == 0.0 ? 0.0 : ov_base::atan2(-dx, -dz);
}

// Only a change of target raises the revision; looking longer at the same player does not. The end
// only ever moves later, so a short look asked for during a long one cannot cut it off.
void look_at(const PeopleTick& tick, Person& person, std::uint32_t body, std::int64_t ticks) {
  if (person.look_at != body) {
    person.look_at = body;
    person.revision += 1;
  }
  person.look_until = std::max(person.look_until, tick_after(tick.now, ticks));
}

// A person already Held keeps its state_since and warnings, so repeated summons do not restart the
// state. The field held plays no part here: both callers have already turned away a person with a
// holder.
void take_over(const PeopleTick& tick, Person& person) {
  if (person.mode == mode_code(HeedMode::Held)) return;
  person.mode = mode_code(HeedMode::Held);
  person.state_since = tick.now;
  person.warnings = 0;
  person.revision += 1;
}

// Back to the day plan at once: the next plan check picks the entry of the hour.
void calm_reset(const PeopleTick& tick, Person& person) {
  // The mode is not touched here: callers set Calm themselves before the reset.
  person.heed_target = 0;
  person.plan_entry.reset();
  person.next_plan_check = tick.now;
  person.revision += 1;
}

// Both go together: a parked walk left behind would still be there to resume, though it starts
// from a place where the person may no longer stand.
void drop_paths(Person& person) {
  person.path.reset();
  person.paused_path.reset();
}

// A destination spot of an order: a point on a room's floor of the person's place.
ov_rules::people::schedule::PlanLocation order_spot(double x, double z, double y, std::int32_t room) {
  ov_rules::people::schedule::PlanLocation spot;
  spot.height = y;
  spot.point = {x, z};
  // This is the room's number within the place, not the combined key that sightings and room hits
  // carry.
  spot.building = room;
  spot.kind = kOrderSpotKind;
  return spot;
}

void talk(PeopleTick& tick, People& people, Person& person, const TalkOrder& order) {
  // Rounded half away from zero; the cast saturates and turns NaN into 0.
  const auto n = ov_base::saturating_cast<std::int64_t>(std::round(order.seconds * 30.0));
  // At 30 ticks a second a talk of 12 seconds is 360 ticks: begun at tick 1000, it ends at 1360.
  const std::int64_t until = tick_after(tick.now, n);
  // A walk is parked only once. A second talk finds it already parked and only moves resume_at
  // later, so the tick and progress saved at the first parking survive; a shorter second talk
  // leaves resume_at as it was.
  if (!person.paused_path) {
    if (person.path) {
      park_path(person, tick.now);
      person.resume_at = until;
      person.revision += 1;
    }
  } else {
    person.resume_at = std::max(person.resume_at, until);
  }
  look_at(tick, person, order.player, n);
  person.talk_with = order.player;
  person.talk_until = until;
  // A talk makes the player known: heed's acknowledgements change once the pair has talked.
  heed::memory_entry(people, person.realm_index, order.player, tick.now).talked_at = tick.now;
  const PlayerSighting* player = sighting_of(tick, order.player);
  if (!person.path && player != nullptr) {
    const PlanEntry* e = person.current_entry();
    // A person at an indoor spot (a seat, a counter) keeps its heading.
    if (e == nullptr || !e->place.height) turn_to(person, player->x, player->z);
    person.revision += 1;
  }
}

void summon(PeopleTick& tick, const std::vector<Person>& persons, Person& person, const SummonOrder& order) {
  if (person.held != 0) return;
  take_over(tick, person);
  person.heed_target = order.target;
  person.at_spot = 0;
  if (order.walk == 1) {
    const PlayerSighting* target = order.target != 0 ? sighting_of(tick, order.target) : nullptr;
    std::optional<ov_rules::people::schedule::PlanLocation> spot;
    // A room key holds the place above its low 11 bits and the room within them: 6149 is 3 * 2048
    // + 5, so place 3, room 5. The walk ends on the target's floor only if the target is in a room
    // of this person's place and less than 4 m from the ordered point (16 is the square);
    // otherwise no spot is passed on.
    if (target != nullptr && target->inside == 1 && static_cast<std::int32_t>(target->room >> 11) == person.place &&
        (target->x - order.x) * (target->x - order.x) + (target->z - order.z) * (target->z - order.z) < 16.0) {
      spot = order_spot(order.x, order.z, target->y, static_cast<std::int32_t>(target->room & 2047u));
    }
    walk_to(tick, persons, person, order.x, order.z, order.speed, 0, false, spot ? &*spot : nullptr);
  } else {
    person.path.reset();
    person.revision += 1;
  }
  // Target 0 means there is no player to look at. Otherwise the look lasts at least 300 ticks,
  // which is 10 seconds.
  if (order.target != 0) look_at(tick, person, order.target, 300);
}

void face(Person& person, const FaceOrder& order, std::uint8_t act) {
  if (person.path || person.held != 0) return;
  const double dx = order.x - person.x;
  const double dz = order.z - person.z;
  const double h = dx == 0.0 && dz == 0.0 ? 0.0 : ov_base::atan2(-dx, -dz);
  // A turn of up to 0.15 radians with the same act is ignored, so an order repeated for a slightly
  // shifted point does not raise the revision. A new act alone is enough to apply both the act and
  // the heading.
  if (std::fabs(h - person.heading) > 0.15 || person.act != act) {
    person.heading = h;
    person.act = act;
    person.revision += 1;
  }
}

void lead(PeopleTick& tick, const std::vector<Person>& persons, Person& person, const LeadOrder& order) {
  if (person.held != 0) return;
  take_over(tick, person);
  person.heed_target = order.target;
  // Unlike in summon, the spot comes straight from the order, height and room included, so the
  // target need not be in sight.
  const auto spot = order_spot(order.x, order.z, order.y, static_cast<std::int32_t>(order.room));
  walk_to(tick, persons, person, order.x, order.z, order.speed, 0, false, &spot);
  person.at_spot = 0;
  person.revision += 1;
  look_at(tick, person, order.target, 180);
}

void relocate(PeopleTick& tick, const std::vector<Person>& persons, Person& person, const RelocateOrder& order) {
  if (person.held != 0) return;
  // Doors are closed while the person still has its old position; after the move that position
  // would be lost.
  close_doors_behind(tick, persons, person, true);
  person.x = order.x;
  person.z = order.z;
  person.heading = order.heading;
  drop_paths(person);
  // The new point counts as outdoors: no floor height and no room are looked up for it. The mode
  // stays as it was.
  person.ground_y.reset();
  person.indoors = 0;
  person.at_spot = 0;
  person.revision += 1;
}

void calm_down(const PeopleTick& tick, Person& person) {
  // Only a person taken over and without a holder is let go. One that flees or confronts a player
  // is left alone, and one with a holder has to wait for a release.
  if (person.mode != mode_code(HeedMode::Held) || person.held != 0) return;
  person.mode = mode_code(HeedMode::Calm);
  calm_reset(tick, person);
}

// The person remembers the offence and grows afraid; with bit 0 of `sub` it flees from the player, else it
// confronts him. Either reaction needs the player in sight.
void provoke(PeopleTick& tick, People& people, Person& person, const ProvokeOrder& order, std::uint8_t sub) {
  if (person.mode == mode_code(HeedMode::Fleeing) || person.mode == mode_code(HeedMode::Held) || person.held != 0) {
    return;
  }
  // The memory is written before the player is looked for, so an offence by a player out of sight
  // still counts: the person grows more afraid but keeps its mode.
  HeedMemory& memory = heed::memory_entry(people, person.realm_index, order.player, tick.now);
  memory.offence += 1.0;
  const bool flees = (sub & 1u) != 0;
  raise_fear(memory, flees ? 2.0 : 1.0);
  const std::optional<std::size_t> seen = sighting_index(tick, order.player);
  if (!seen) return;
  if (flees) {
    heed::flee(tick, people.persons, person, *seen, std::nullopt);
    return;
  }
  const PlayerSighting* player = &tick.sightings[*seen];
  person.at_spot = 0;
  // A person already confronting keeps its start tick and warnings, so a further offence does not
  // begin the confrontation anew; target, act, heading and look are still refreshed below.
  if (person.mode != mode_code(HeedMode::Confronting)) {
    person.mode = mode_code(HeedMode::Confronting);
    person.state_since = tick.now;
    person.warnings = 0;
    person.revision += 1;
  }
  person.heed_target = order.player;
  person.act = kConfrontAct;
  turn_to(person, player->x, player->z);
  person.revision += 1;
  look_at(tick, person, order.player, 600);
}

void hold(PeopleTick& tick, const std::vector<Person>& persons, Person& person, const HoldOrder& order) {
  close_doors_behind(tick, persons, person, true);
  person.held = order.holder;
  drop_paths(person);
}

void release(PeopleTick& tick, People& people, Person& person, const ReleaseOrder& order) {
  person.held = 0;
  person.x = order.x;
  person.z = order.z;
  person.heading = order.heading;
  const std::optional<ground::RoomHit> room = tick.world->room_at(order.x, order.y + 0.1, order.z);
  // A room of another place counts as outdoors, because person.room is only a number within the
  // person's own place.
  if (room && static_cast<std::int32_t>(room->room >> 11) == person.place) {
    person.indoors = 1;
    person.room = static_cast<std::int32_t>(room->room & 2047u);
    person.ground_y = order.y;
  } else {
    person.indoors = 0;
    person.ground_y.reset();
  }
  drop_paths(person);
  person.at_spot = 0;
  person.revision += 1;
  switch (order.how) {
    // The holder is gone but the mode is Held, so a later calm-down order can let the person go.
    // Its plan entry and heed target are kept.
    case static_cast<std::uint32_t>(ReleaseHow::StayHeld):
      person.mode = mode_code(HeedMode::Held);
      return;
    case static_cast<std::uint32_t>(ReleaseHow::Afraid): {
      // Calm is set before the player is looked for, so the early return below leaves a calm
      // person. In that case no offence is remembered, unlike in provoke.
      person.mode = mode_code(HeedMode::Calm);
      const std::optional<std::size_t> seen = sighting_index(tick, order.player);
      if (!seen) {
        calm_reset(tick, person);  // nobody to be afraid of: as a calm release
        return;
      }
      HeedMemory& memory = heed::memory_entry(people, person.realm_index, order.player, tick.now);
      memory.offence += 1.0;
      raise_fear(memory, 2.0);
      heed::flee(tick, people.persons, person, *seen, std::nullopt);
      return;
    }
    default:
      person.mode = mode_code(HeedMode::Calm);
      calm_reset(tick, person);
      return;
  }
}

void remove(PeopleTick& tick, People& people, std::uint32_t realm_index) {
  // The removal is recorded even when the person has no slot at present.
  people.removed.insert(realm_index);
  const std::optional<std::size_t> slot = people.find(realm_index);
  if (!slot) return;
  Person gone = std::move(people.persons[*slot]);
  // The person is erased before the doors are closed, so the list handed on no longer contains it.
  // The slots after it move down by one.
  people.persons.erase(people.persons.begin() + static_cast<std::ptrdiff_t>(*slot));
  close_doors_behind(tick, people.persons, gone, true);
}

void apply(PeopleTick& tick, People& people, const PersonOrder& order) {
  if (const auto* mark = std::get_if<MarkOrder>(&order.values)) {
    people.order_days[order.realm_index] = mark->day;
    return;
  }
  if (order.kind() == OrderKind::Remove) {
    remove(tick, people, order.realm_index);
    return;
  }
  const std::optional<std::size_t> slot = people.find(order.realm_index);
  if (!slot) return;
  const std::size_t i = *slot;
  // The handlers change the person while they read the others through the same list. The
  // placeholder keeps the list's length and order, so slot i still fits when the person is put
  // back; a handler must not add or erase persons.
  Person person = std::exchange(people.persons[i], placeholder(order.realm_index, people.default_plan_entries));
  const std::vector<Person>& persons = people.persons;
  std::visit(
      [&](const auto& values) {
        using T = std::decay_t<decltype(values)>;
        // An order type without a branch of its own still compiles and ends in the fatal call when
        // such an order arrives.
        if constexpr (std::is_same_v<T, TalkOrder>) {
          talk(tick, people, person, values);
        } else if constexpr (std::is_same_v<T, SummonOrder>) {
          summon(tick, persons, person, values);
        } else if constexpr (std::is_same_v<T, FaceOrder>) {
          face(person, values, order.sub);
        } else if constexpr (std::is_same_v<T, LeadOrder>) {
          lead(tick, persons, person, values);
        } else if constexpr (std::is_same_v<T, RelocateOrder>) {
          relocate(tick, persons, person, values);
        } else if constexpr (std::is_same_v<T, CalmDownOrder>) {
          calm_down(tick, person);
        } else if constexpr (std::is_same_v<T, ProvokeOrder>) {
          provoke(tick, people, person, values, order.sub);
        } else if constexpr (std::is_same_v<T, HoldOrder>) {
          hold(tick, persons, person, values);
        } else if constexpr (std::is_same_v<T, ReleaseOrder>) {
          release(tick, people, person, values);
        } else {
          // Remove and Mark were applied above, without taking a person out.
          ov_base::fatal("order applied to a person out of its slot");
        }
      },
      order.values);
  people.persons[i] = std::move(person);
}

}  // namespace

std::int64_t tick_after(std::int64_t now, std::int64_t ticks) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(now, ticks, &sum)) return sum;
  // A sum overflows only when both parts have the same sign, so the sign of ticks tells which end
  // was passed. 1000 plus the largest value gives the largest value; 1000 plus the smallest does
  // not overflow at all.
  return ticks > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

void apply_orders(PeopleTick& tick, People& people, std::vector<PersonOrder>& orders) {
  // Later orders see what earlier ones did: a summon that follows a hold of the same person in one
  // list does nothing.
  for (const PersonOrder& order : orders) apply(tick, people, order);
  orders.clear();
}

}  // namespace ov_sim::systems::people
