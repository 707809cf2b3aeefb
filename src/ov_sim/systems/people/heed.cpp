/*
 * Decides how a person reacts to the nearest player: it flees, backs off, challenges, questions,
 * stares or greets. `heed_pass` finds that player and, on the person's turn, runs a `Pass`, which
 * tries the urgent reactions first and then branches on who is indoors. The heed mode carries a
 * reaction from one pass to the next, so an alarmed person can flee when the player comes closer.
 * What the person remembers of this player (fear, offence, stare and the times of past words)
 * lives in its `HeedMemory` and limits how often it speaks.
 */
#include "ov_sim/systems/people/heed.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/people/nav.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_sim/systems/law/sight.hpp"
#include "ov_sim/systems/people/internal/heed_steps.hpp"
#include "ov_sim/systems/people/remarks.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>

namespace ov_sim::systems::people::heed {

namespace internal {

double heed_squared(double dx, double dz) { return dx * dx + dz * dz; }

bool mode_is(const Person& person, HeedMode mode) { return person.mode == static_cast<std::uint8_t>(mode); }

// Only a real change of mode restarts `state_since`, clears the warnings and raises the revision;
// entering the same mode again just updates the target. A caller that wants a warning count must
// set it after this call.
void enter(const PeopleTick& tick, Person& person, HeedMode mode, std::uint32_t body) {
  if (!mode_is(person, mode)) {
    person.mode = static_cast<std::uint8_t>(mode);
    person.state_since = tick.now;
    person.warnings = 0;
    ++person.revision;
  }
  person.heed_target = body;
}

void look_at(const PeopleTick& tick, Person& person, std::uint32_t body, std::int64_t ticks) {
  if (person.look_at != body) {
    person.look_at = body;
    ++person.revision;
  }
  // The end of the look is only ever moved later: a call for 90 ticks does not shorten one that
  // still has 180 to run.
  person.look_until = std::max(person.look_until, tick.now + ticks);
}

void face(Person& person, double px, double pz) {
  const double dx = px - person.x;
  const double dz = pz - person.z;
  // The forward vector of a heading is (-sin h, -cos h), so the signs are turned; a point on the
  // person itself gives 0. The revision rises only when the heading really changes.
  const double heading = dx == 0.0 && dz == 0.0 ? 0.0 : ov_base::atan2(-dx, -dz);
  if (heading != person.heading) ++person.revision;
  person.heading = heading;
}

const ov_realm::RealmPerson& realm_person(const PeopleTick& tick, std::uint32_t realm_index) {
  const ov_realm::Realm& realm = tick.realm();
  // An index past the realm's persons is treated as a programming error and ends in `fatal`, so
  // callers get a valid reference.
  if (realm_index >= realm.persons.size()) ov_base::fatal("heed: person {} past the realm's persons", realm_index);
  return realm.persons[realm_index];
}

bool grown_up(const PeopleTick& tick, std::uint32_t realm_index) { return realm_person(tick, realm_index).age != 0; }

Standing house_role(const PeopleTick& tick, std::uint32_t realm_index) {
  return tick.view->person(realm_index).house_role;
}

bool at_home_place(const PeopleTick& tick, const Person& person) {
  return static_cast<std::int32_t>(realm_person(tick, person.realm_index).place) == person.place;
}

// The building of the person's household, given only while the person is in the household's own
// place; building numbers are compared with `room`, which has no meaning in another place.
std::optional<std::int32_t> house_of(const PeopleTick& tick, const Person& person) {
  const ov_realm::Realm& realm = tick.realm();
  const std::uint32_t household = realm_person(tick, person.realm_index).household;
  if (household >= realm.households.size()) return std::nullopt;
  const ov_realm::Household& h = realm.households[household];
  if (static_cast<std::int32_t>(h.place) != person.place) return std::nullopt;
  return fields::home_building(h);
}

bool stands_in_house(const PeopleTick& tick, const Person& person) {
  const auto house = house_of(tick, person);
  return person.indoors != 0 && house && *house == person.room;
}

std::uint32_t room_key(std::int32_t place, std::int32_t room) {
  // The room takes the low 11 bits, so keys are distinct for rooms 0 to 2047: place 3, room 5
  // gives 3 * 2048 + 5 = 6149. The result is compared with the room of a sighting and of a world
  // hit.
  return (static_cast<std::uint32_t>(place) << 11) | static_cast<std::uint32_t>(room);
}

bool in_blocked_area(const PeopleTick& tick, std::int32_t place, double x, double z) {
  // Without a valid place there is no walk graph, and the point counts as free.
  if (place < 0 || static_cast<std::uint32_t>(place) >= tick.view->place_count()) return false;
  return ov_rules::people::nav::inside_obstacle(tick.view->walk_graph(static_cast<std::uint32_t>(place)), {x, z});
}

}  // namespace internal

using namespace internal;

namespace {

// Whether the player faces the person: forward · (person − player) > 0.
bool faced_by(const PlayerSighting& s, const Person& person) {
  return s.forward_x * (person.x - s.x) + s.forward_z * (person.z - s.z) > 0.0;
}

bool facing_each_other(const PlayerSighting& s, const Person& person) {
  const double ax = person.x - s.x;
  const double az = person.z - s.z;
  double d = std::sqrt(heed_squared(ax, az));
  // Standing on the same point gives zero vectors; dividing by 1 then makes both tests fail
  // instead of producing NaN.
  if (d == 0.0) d = 1.0;
  const double fx = -ov_base::sin(person.heading);
  const double fz = -ov_base::cos(person.heading);
  // For unit forward vectors the player must look within about 45 degrees of the person, and the
  // person within about 80 degrees of the player.
  return (ax * s.forward_x + az * s.forward_z) / d > 0.7 && (-ax * fx - az * fz) / d > 0.17;
}

// Walks `r` metres straight away from the player, backwards so that the person keeps facing him.
void back_away(PeopleTick& tick, const std::vector<Person>& persons, Person& person, const PlayerSighting& s,
               double r) {
  // A backward walk already under way is left alone, since passes come every few ticks and would
  // otherwise keep restarting it.
  if (person.indoors != 0 || (person.path && person.backwards != 0)) return;
  const double dx = person.x - s.x;
  const double dz = person.z - s.z;
  const double length = std::sqrt(heed_squared(dx, dz));
  if (length == 0.0) return;  // no way is "away" from a player standing on the person
  const double tx = person.x + r * dx / length;
  const double tz = person.z + r * dz / length;
  // The person stands its ground when the point behind it lies in an obstacle.
  if (in_blocked_area(tick, person.place, tx, tz)) return;
  walk_to(tick, persons, person, tx, tz, 0.9, kFrightAct, true, nullptr);
}

// Tick contexts built for walking tests carry no events; their calls go unheard.
void send_call(PeopleTick& tick, const PersonCall& call) {
  if (tick.events != nullptr) events::send(*tick.events, call);
}

bool unwelcome(const PeopleTick& tick, const People& people, const Person& person, std::uint32_t body) {
  // Being disliked enough in this place or being listed as an outlaw there is each enough on its
  // own.
  if (people.standing_of(person.place, body) <= -8.0) return true;
  for (const auto& [who, place] : tick.outlaw_places) {
    if (who == body && place == person.place) return true;
  }
  return false;
}

struct FloorMark {
  std::uint8_t flag = 2;  // 0 common, 2 unmarked; others private
  std::string_view name;  // "shop" marks a shop floor
};

// The mark of floor `floor` of an interior. The realm's floors carry no name or flag yet, so every floor
// reads as unmarked: guests may stand anywhere in an open house, and no floor is a shop.
FloorMark floor_mark(const ov_realm::RealmInterior& interior, const PlayerSighting& s) {
  (void)interior;
  (void)s;
  return {};
}

// Whether a public house named `name` is open at clock hour `hour`.
bool house_open(std::string_view name, double hour) {
  if (name.find("inn") != std::string_view::npos || name.find("tavern") != std::string_view::npos) {
    // These hours run past midnight, hence the or: 23.0 and 0.5 are open, 3.0 is closed. A name
    // that also holds a word of the next test is settled here.
    return hour >= 7.0 || hour < 1.0;
  }
  if (name.find("watch") != std::string_view::npos || name.find("guard") != std::string_view::npos ||
      name.find("barracks") != std::string_view::npos) {
    return true;
  }
  return hour >= 6.5 && hour < 21.0;
}

// One heed pass against the nearest player, sighting `i`, at distance d; the steps of the pass follow.
class Pass {
 public:
  // The distance, night and watch duty are worked out once and stay fixed for the whole pass, even
  // if a step moves the person. `memory_` and `d_` are built from `s_`, so `s_` must stay declared
  // before them.
  Pass(PeopleTick& tick, People& people, Person& person, std::size_t i)
      : tick_(tick),
        people_(people),
        person_(person),
        s_(tick.sightings[i]),
        i_(i),
        memory_(memory_entry(people, person.realm_index, s_.body, tick.now)),
        d_(std::sqrt(heed_squared(s_.x - person.x, s_.z - person.z))),
        night_(is_night(tick.day_phase)),
        watch_(watch_of(tick, person.realm_index)) {}

  void run() {
    // Noted before any early return, so a held person's memory also stays up to date.
    memory_.last_seen = tick_.now;
    if (mode_is(person_, HeedMode::Held)) return;
    // A blow comes before a cry, and either one ends the pass; where the player stands matters
    // only when neither applies.
    if (struck_at() || cries_heard()) return;
    where_the_player_stands();
  }

 private:
  bool struck_at() {
    if (!(d_ < 2.8 && s_.swinging != 0 && faced_by(s_, person_))) return false;
    // A swing that is not striking, or a person already in flight, ends the pass without new
    // offence, report or cry.
    if (mode_is(person_, HeedMode::Fleeing) || s_.striking == 0) return true;
    memory_.offence += 2.0;
    // Fear is capped at 10; the later tests for small talk compare it with 2 and 3.
    memory_.fear = ov_base::min_num(memory_.fear + 6.0, 10.0);
    report(tick_, people_, person_.place, s_.body, 2, 2.0);
    // The cry is what `cries_heard` of other persons picks up in their own passes.
    people_.cries.push_back({person_.x, person_.z, tick_.now + 360, s_.body});
    send_call(tick_, {std::nullopt, person_.realm_index, s_.body, kCallAlarm});
    // The watch flees without calling for help.
    flee(tick_, people_.persons, person_, i_, watch_ ? std::nullopt : std::optional(HeedLine::HelpCry));
    return true;
  }

  bool cries_heard() {
    // Persons in flight are skipped, so a lasting cry does not raise their fear on every pass.
    if (mode_is(person_, HeedMode::Fleeing) || watch_) return false;
    for (const Cry& cry : people_.cries) {
      // 324 is 18 squared: cries from 18 m or more away go unheard.
      if (heed_squared(cry.x - person_.x, cry.z - person_.z) >= 324.0) continue;
      memory_.fear = ov_base::min_num(memory_.fear + 2.0, 10.0);
      // One person in four, by realm index, takes up the cry, which keeps a crowd from shouting
      // all at once.
      const bool cries_too = person_.realm_index % 4 == 0;
      flee(tick_, people_.persons, person_, i_, cries_too ? std::optional(HeedLine::HelpCry) : std::nullopt);
      return true;
    }
    return false;
  }

  void where_the_player_stands() {
    const bool player_inside = s_.inside != 0;
    // Both are indoors and the keys agree, so they share a building. A player in some other
    // building concerns only persons at a spot.
    if (player_inside && person_.indoors != 0 && s_.room == room_key(person_.place, person_.room)) {
      intruder();
    } else if (player_inside) {
      if (person_.at_spot != 0) household();
    } else if (person_.indoors != 0 && person_.at_spot == 0) {
      // The player is outside and the person up and about indoors, which leaves only the call
      // through the door.
      house_door();
    } else {
      as_outdoors();
    }
  }

  void as_outdoors() {
    if (person_.at_spot != 0) {
      household();
    } else {
      outdoors();
    }
  }

  // The guards' sight between the person and the player inside realm building `building`: the player on the
  // sighting's floor, the person on the floor under its feet (0.1 m above its floor height), or on the
  // player's when no room of the house holds that point.
  bool sees_in_house(std::uint32_t building) const {
    // `can_see` takes references, so a tick without a building index or open doors is given empty
    // ones; being static, they outlive each call.
    static const law::BuildingIndex kNoBuildings;
    static const ground::OpenDoors kNoDoors;
    const law::sight::SightPose him{.x = s_.x, .z = s_.z, .indoors = true, .building = building, .room = s_.floor};
    // The person's pose starts as a copy of the player's, so the floor falls back to the player's
    // when the lookup below finds nothing.
    law::sight::SightPose me = him;
    me.x = person_.x;
    me.z = person_.z;
    if (tick_.world != nullptr) {
      const auto hit = tick_.world->room_at(person_.x, person_.ground_y.value_or(0.0) + 0.1, person_.z);
      // A hit in another room, such as a neighbouring house, must not supply the floor.
      if (hit && hit->room == room_key(person_.place, person_.room)) me.room = hit->floor;
    }
    const law::BuildingIndex& index = tick_.buildings != nullptr ? *tick_.buildings : kNoBuildings;
    const ground::OpenDoors& doors = tick_.open_doors != nullptr ? *tick_.open_doors : kNoDoors;
    return law::sight::can_see(tick_.realm(), index, doors, me, him, night_);
  }

  void intruder() {
    const ov_realm::Realm& realm = tick_.realm();
    // Each index on the way from place to building to interior is checked first; when one does not
    // lead on, the person reacts as if outdoors.
    if (person_.place < 0 || static_cast<std::size_t>(person_.place) >= realm.places.size()) return as_outdoors();
    const ov_realm::RealmPlace& place = realm.places[static_cast<std::size_t>(person_.place)];
    if (person_.room < 0 || static_cast<std::uint32_t>(person_.room) >= place.building_count) return as_outdoors();
    const ov_realm::RealmBuilding& building = realm.buildings[place.first_building + person_.room];
    if (!building.interior || *building.interior >= realm.interiors.size()) return as_outdoors();
    const ov_realm::RealmInterior& interior = realm.interiors[*building.interior];

    const FloorMark floor = floor_mark(interior, s_);
    const double hour = clock_hour(tick_.day_phase);
    const bool is_public = interior.open_flag;
    bool private_part = false;
    bool closed_public = false;
    if (is_public) {
      if (house_open(realm.text(fields::building_kind(building)), hour)) {
        // In an open public house the player is a guest on common and unmarked floors; any other
        // floor counts as private.
        if (floor.flag == 0 || floor.flag == 2) return as_outdoors();  // a guest
        private_part = true;
      } else {
        closed_public = true;
      }
    }
    if (floor.flag != 2 && floor.name == "shop" && !night_ && hour >= 6.0 && hour < 22.5) {
      if (d_ < 6.0) look_at(tick_, person_, s_.body, 90);
      return;
    }
    // An intruder the person cannot see changes nothing, not even a sleeper's wake count.
    if (!sees_in_house(place.first_building + static_cast<std::uint32_t>(person_.room))) return;

    const Standing role = house_role(tick_, person_.realm_index);
    // Those who may turn the player out: spouse, keeper, elder or head in their own house, and the
    // watch anywhere.
    const bool belongs =
        (at_home_place(tick_, person_) && stands_in_house(tick_, person_) &&
         (role == Standing::Spouse || role == Standing::Keeper || role == Standing::Elder || role == Standing::Head)) ||
        watch_;
    // A person already confronting, alarmed or otherwise engaged keeps its present mode.
    if (!mode_is(person_, HeedMode::Calm)) return;
    if (person_.act == kSleepAct) {
      // A sleeper wakes by degrees: at 10 a pass within 3 m it takes 8 passes to reach 75, at 5 a
      // pass farther off it takes 15. One who does not belong here sleeps on however high the
      // count.
      person_.wake_count += d_ < 3.0 ? 10 : 5;
      if (!(person_.wake_count >= 75 && belongs)) return;
      person_.wake_count = 0;
    }
    look_at(tick_, person_, s_.body, 180);
    // One person per room handles the intruder; the others fall through to the alarm below.
    if (belongs && !someone_else_deals()) {
      // Called while the person still has its path, which the next line drops.
      close_doors_behind(tick_, people_.persons, person_, false);
      person_.path.reset();
      const bool marked = s_.inside != 0 && floor.flag != 2 && ((is_public ? 1 : 0) & floor.flag) != 0;
      person_.idle_slot = marked ? static_cast<std::int32_t>(s_.floor) : -1;
      face(person_, s_.x, s_.z);
      // By day an open public house objects only to its private part, and a private house asks
      // what the player wants. At night, or in a public house that is closed, the person goes
      // straight to chasing the player out.
      if (!night_ && is_public && private_part) {
        enter(tick_, person_, HeedMode::Confronting, s_.body);
        person_.act = 0;
        say_line(tick_, person_.realm_index, HeedLine::PrivateRoom, s_.body, false);
      } else if (!night_ && !is_public) {
        enter(tick_, person_, HeedMode::Confronting, s_.body);
        person_.act = 0;
        say_line(tick_, person_.realm_index, HeedLine::AskIndoors, s_.body, false);
      } else if (night_ || closed_public) {
        enter(tick_, person_, HeedMode::ChasingOut, s_.body);
        // Must follow `enter`, which clears the count when the mode changes.
        person_.warnings = 1;
        person_.act = kAngryAct;
        say_line(tick_, person_.realm_index, HeedLine::IntruderAtNight, s_.body, true);
        memory_.offence += 1.0;
      }
      ++person_.revision;
      return;
    }
    // Reached by those who do not belong or whose housemate already acts. Children take fright at
    // any hour, adults at night only. A sleeper just woken still has its sleeping act and is
    // passed over.
    if ((night_ || !grown_up(tick_, person_.realm_index)) && person_.act != kFrightAct && person_.act != kSleepAct) {
      enter(tick_, person_, HeedMode::Alarmed, s_.body);
      person_.act = kFrightAct;
      // Only adults with an even realm index call out, so that about half of them stay silent.
      if (grown_up(tick_, person_.realm_index) && person_.realm_index % 2 == 0) {
        say_line(tick_, person_.realm_index, HeedLine::ThiefCry, s_.body, true);
      }
    }
  }

  // Whether another person of this room already confronts or chases out this player. Persons before this
  // one were stepped this tick, those after it are as the last tick left them.
  bool someone_else_deals() const {
    for (const Person& other : people_.persons) {
      // Persons who are gone, the person itself and those in another place are no help here.
      if (other.gone != 0 || other.realm_index == person_.realm_index || other.place != person_.place) continue;
      if (other.indoors != person_.indoors || other.room != person_.room) continue;
      if (!mode_is(other, HeedMode::Confronting) && !mode_is(other, HeedMode::ChasingOut)) continue;
      if (other.heed_target == s_.body) return true;
    }
    return false;
  }

  // Brings a spouse or head of the house off its spot when the player comes too near, and lets it
  // confront, chase or raise the alarm according to the hour and role.
  void household() {
    const Standing role = house_role(tick_, person_.realm_index);
    if ((role != Standing::Spouse && role != Standing::Head) || !at_home_place(tick_, person_)) return;
    const bool yard =
        in_yard(tick_.realm(), person_.realm_index, static_cast<std::uint32_t>(person_.place), s_.x, s_.z);
    // At night the whole yard is guarded; by day, or outside the yard, only the nearest 2.2 m.
    if (!((yard && night_) || d_ < 2.2)) return;
    // Already dealing with a player, so the steps below do not run again on the next pass.
    if (mode_is(person_, HeedMode::Confronting) || mode_is(person_, HeedMode::ChasingOut)) return;
    person_.at_spot = 0;
    ++person_.revision;
    if (role == Standing::Spouse) {
      const PlanEntry* entry = person_.current_entry();
      const double h = entry != nullptr ? entry->place.heading : 0.0;
      // A step of 1.1 m at right angles to the entry's heading, clear of the spot just left:
      // heading 0 moves the person along +x.
      person_.x += 1.1 * ov_base::cos(h);
      person_.z -= 1.1 * ov_base::sin(h);
    }
    look_at(tick_, person_, s_.body, 600);
    if (night_) {
      // `d_` was measured before the sidestep, so the offence depends on how near the player came
      // and not on the person's own move.
      const bool close = d_ < 2.2;
      const double amount = close ? 3.0 : 1.0;
      report(tick_, people_, person_.place, s_.body, close ? 1 : 0, amount);
      memory_.offence += amount;
      // The same intrusion makes the head chase the player out and the spouse cry thief.
      if (role == Standing::Head) {
        enter(tick_, person_, HeedMode::ChasingOut, s_.body);
        person_.act = kAngryAct;
        say_line(tick_, person_.realm_index, HeedLine::OrderOut, s_.body, true);
      } else {
        enter(tick_, person_, HeedMode::Alarmed, s_.body);
        person_.act = kFrightAct;
        say_line(tick_, person_.realm_index, HeedLine::ThiefCry, s_.body, true);
      }
    } else {
      enter(tick_, person_, HeedMode::Confronting, s_.body);
      person_.act = 0;
      say_line(tick_, person_.realm_index, HeedLine::AskBusiness, s_.body, false);
    }
    // Done last, because the sidestep has changed the direction to the player.
    face(person_, s_.x, s_.z);
  }

  void house_door() {
    // Only the head of the house calls through the door, at night and from inside the house.
    if (!night_ || house_role(tick_, person_.realm_index) != Standing::Head || !stands_in_house(tick_, person_)) {
      return;
    }
    const auto spot = home_spot(*tick_.view, person_.realm_index, static_cast<std::uint32_t>(person_.place));
    // The distance is taken from the household's home spot and not from the person, who may be
    // standing elsewhere in the house.
    if (!spot || heed_squared(s_.x - spot->x, s_.z - spot->z) >= 2.2 * 2.2) return;
    // At most one call per 1800 ticks. The time is shared with other lines to this player, so a
    // recent word also holds the call back.
    if (memory_.addressed_at < tick_.now - 1800) {
      memory_.addressed_at = tick_.now;
      say_line(tick_, person_.realm_index, HeedLine::WhoIsThere, s_.body, true);
    }
  }

  void outdoors() {
    if (mode_is(person_, HeedMode::Fleeing)) return;
    // The order matters: a drawn weapon outranks a noise in the dark, and the first that applies
    // ends the pass.
    if (drawn_weapon() || night_noise() || watchman_challenge()) return;
    // Second stage of the alarm raised by `night_noise`: a player who still comes within 3.2 m is
    // fled from.
    if (mode_is(person_, HeedMode::Alarmed) && d_ < 3.2) {
      flee(tick_, people_.persons, person_, i_, HeedLine::ThiefCry);
      return;
    }
    // Questions and small talk are for calm persons; in any other mode they would overwrite a
    // reaction still going on.
    if (!mode_is(person_, HeedMode::Calm)) return;
    if (yard_question()) return;
    stare_and_small_talk();
  }

  bool drawn_weapon() {
    // An armed rider does not count.
    if (!(d_ < 8.0 && s_.armed != 0 && s_.riding == 0)) return false;
    look_at(tick_, person_, s_.body, 180);
    if (watch_) {
      // The line and the report belong to the change of mode, so they come once and not on every
      // pass while the weapon stays out.
      if (!mode_is(person_, HeedMode::Confronting)) {
        enter(tick_, person_, HeedMode::Confronting, s_.body);
        say_line(tick_, person_.realm_index, night_ ? HeedLine::Challenge : HeedLine::SheatheBlade, s_.body, false);
        report(tick_, people_, person_.place, s_.body, 2, 1.0);
      }
      face(person_, s_.x, s_.z);
      return true;
    }
    // Fear likewise rises once on becoming uneasy, not with each pass.
    if (!mode_is(person_, HeedMode::Uneasy)) {
      enter(tick_, person_, HeedMode::Uneasy, s_.body);
      memory_.fear = ov_base::min_num(memory_.fear + 1.0, 10.0);
      if (grown_up(tick_, person_.realm_index) && person_.realm_index % 2 == 0) {
        say_with_cooldown(tick_, people_, person_.realm_index, HeedLine::Soothe, s_.body, 180);
      }
      // One clock per place and player, shared by everyone there: a crowd seeing the same weapon
      // makes one report per 900 ticks. A new entry starts at `kHeedLongAgo`, so that the first
      // sighting can report.
      const auto [it, fresh] = people_.armed_reports.try_emplace({person_.place, s_.body}, kHeedLongAgo);
      if (tick_.now - it->second >= 900) {
        it->second = tick_.now;
        report(tick_, people_, person_.place, s_.body, 2, 0.5);
      }
    }
    if (d_ < 6.0) back_away(tick_, people_.persons, person_, s_, 3.0);
    return true;
  }

  bool night_noise() {
    // The watch is left out here and challenges the player in its own step.
    if (!(night_ && d_ < 8.0 && mode_is(person_, HeedMode::Calm) && !watch_)) return false;
    if (const PlanEntry* entry = person_.current_entry()) {
      // Persons in the inn's company (seats, bar, stage, standing places) expect others about at night.
      if (entry->place.kind >= 11 && entry->place.kind <= 14) return false;
    }
    look_at(tick_, person_, s_.body, 240);
    enter(tick_, person_, HeedMode::Alarmed, s_.body);
    say_with_cooldown(tick_, people_, person_.realm_index, HeedLine::WhoIsThere, s_.body, 180);
    person_.act = kFrightAct;
    back_away(tick_, people_.persons, person_, s_, 2.5);
    return true;
  }

  bool watchman_challenge() {
    if (!(night_ && watch_ && d_ < 9.0 && mode_is(person_, HeedMode::Calm))) return false;
    // `last_seen` was set to now at the start of the pass, so this is the time since the first
    // sighting. After 1799 ticks the watchman no longer troubles a player he has known that long.
    if (memory_.last_seen - memory_.first_seen > 1799) return false;
    look_at(tick_, person_, s_.body, 240);
    // The spoken challenge comes at most once in 3600 ticks, but the mode stays calm, so on later
    // passes he goes on watching and facing the player.
    if (memory_.addressed_at < tick_.now - 3600) {
      memory_.addressed_at = tick_.now;
      say_line(tick_, person_.realm_index, HeedLine::Challenge, s_.body, false);
    }
    face(person_, s_.x, s_.z);
    ++person_.revision;
    return true;
  }

  bool yard_question() {
    if (night_ || !at_home_place(tick_, person_)) return false;
    const Standing role = house_role(tick_, person_.realm_index);
    if (role != Standing::Spouse && role != Standing::Elder && role != Standing::Head) return false;
    const auto yard = yard_household_at(tick_.realm(), static_cast<std::uint32_t>(person_.place), s_.x, s_.z);
    // The yard must belong to the person's own household; a stranger in a neighbour's yard is not
    // this person's business.
    if (!yard || *yard != realm_person(tick_, person_.realm_index).household) return false;
    // At least 1351 ticks between two questions from the same person to the same player.
    if (tick_.now - memory_.yard_asked_at < 1351) return false;
    memory_.yard_asked_at = tick_.now;
    enter(tick_, person_, HeedMode::Confronting, s_.body);
    say_with_cooldown(tick_, people_, person_.realm_index, HeedLine::AskBusiness, s_.body, 180);
    look_at(tick_, person_, s_.body, 900);
    return true;
  }

  void stare_and_small_talk() {
    const double ax = person_.x - s_.x;
    const double az = person_.z - s_.z;
    // For a unit forward vector, 0.996 is a cone of about 5 degrees round the person: the player
    // looks almost straight at it.
    if (d_ < 12.0 && s_.forward_x * ax + s_.forward_z * az > 0.996 * d_) {
      // Five a pass, so from 0 it takes 7 passes to pass 30 and be looked at, and 37 to pass 180
      // and draw a remark.
      memory_.stare += 5.0;
    } else {
      // The floor of 0 also ends the negative value set after a remark as soon as the player looks
      // away.
      memory_.stare = ov_base::max_num(memory_.stare - 10.0, 0.0);
    }
    const auto crowd_at = people_.crowd_counts.find(s_.body);
    const std::int32_t crowd = crowd_at == people_.crowd_counts.end() ? 0 : crowd_at->second;
    // In a crowd of 15 or more, persons notice the player only from 3.5 m instead of 9 m.
    const double notice = crowd >= 15 ? 3.5 : 9.0;
    if (d_ < notice || memory_.stare > 30.0) look_at(tick_, person_, s_.body, 90);
    const bool adult = grown_up(tick_, person_.realm_index);
    if (adult && memory_.stare > 180.0) {
      // A player who goes on staring must first make up these 900 before the person speaks of it
      // again.
      memory_.stare = -900.0;
      say_with_cooldown(tick_, people_, person_.realm_index, HeedLine::StaredAt, s_.body, 180);
    }
    const bool shunned = unwelcome(tick_, people_, person_, s_.body);
    // Looks and the remark on staring also happen at night; greetings and small talk do not.
    if (night_) return;
    const std::int64_t now = tick_.now;
    if (d_ < 7.0 && now - memory_.acknowledged_at >= 2701 && now - memory_.addressed_at >= 2701 && memory_.fear < 3.0 &&
        memory_.offence < 3.0 && !shunned) {
      // Set before the choice is made, so a pass that picks no acknowledgement still uses up the
      // wait of 2701 ticks.
      memory_.acknowledged_at = now;
      const auto kind =
          pick_acknowledgement(*tick_.view, now, people_.ack_cooldown, person_, memory_.talked_at.has_value(), d_,
                               static_cast<std::uint32_t>(crowd), s_.body);
      if (!kind) return;
      // This also opens the 449 ticks in which the fuller greeting below can follow.
      memory_.addressed_at = now;
      people_.ack_cooldown[s_.body] = now;
      send_call(tick_, {std::nullopt, person_.realm_index, s_.body, *kind});
      look_at(tick_, person_, s_.body, 120);
      return;
    }
    const std::uint8_t act = person_.act;
    const bool busy = act == 2 || act == 7 || act == 27 || act == 32;
    // A greeting follows on a recent address: the player has come closer, within 3.4 m, and the
    // two face each other.
    if (d_ < 3.4 && now - memory_.addressed_at <= 449 && now - memory_.greeted_at >= 7201 && memory_.fear < 3.0 &&
        memory_.offence < 3.0 && !busy && facing_each_other(s_, person_)) {
      // Set whether or not a line is spoken, so a person who stays silent does not try again on
      // the next pass.
      memory_.greeted_at = now;
      const std::uint32_t seed = realm_person(tick_, person_.realm_index).id;
      // Splits the persons by bits of their id and swaps the speaking half every 900 ticks: a
      // person who speaks when now / 900 is 4 is silent when it is 5.
      if ((static_cast<std::uint64_t>(now / 900) + (seed >> 7)) % 2 == 0) {
        const double hour = std::fmod(tick_.hour, 24.0);
        const HeedLine greeting = hour < 10.0    ? HeedLine::GreetMorning
                                  : hour >= 17.0 ? HeedLine::GreetEvening
                                                 : HeedLine::GreetDay;
        say_with_cooldown(tick_, people_, person_.realm_index, greeting, s_.body, 600);
      }
      return;
    }
    // One person in seven may remark in any span of 150 ticks: when now / 150 is 4, those with
    // index 3, 10, 17 and so on.
    if (d_ < 5.0 && memory_.fear < 2.0 && memory_.offence < 2.0 && now - memory_.remarked_at >= 9001 &&
        facing_each_other(s_, person_) && (person_.realm_index + static_cast<std::uint64_t>(now / 150)) % 7 == 0) {
      memory_.remarked_at = now;
      pick_remark(tick_, people_, person_, s_.body);
    }
  }

  PeopleTick& tick_;
  People& people_;
  Person& person_;
  // Points into the tick's sightings, which must not be resized while the pass runs.
  const PlayerSighting& s_;
  std::size_t i_;
  HeedMemory& memory_;  // stable: map nodes never move
  double d_;
  bool night_;
  bool watch_;
};

// Whether a polygon holds (x, z) by the even-odd rule, crossings computed as the yard rule gives them.
bool polygon_holds(const ov_realm::Path& polygon, double x, double z) {
  bool inside = false;
  const std::size_t n = polygon.size();
  // An empty polygon never enters the loop, so the wrapped value of n - 1 is not used and the
  // answer is false.
  for (std::size_t k = 0, j = n - 1; k < n; j = k++) {
    const ov_realm::Point& a = polygon[k];
    const ov_realm::Point& b = polygon[j];
    // Only edges with one end below z and the other at or above it count. That skips level edges,
    // which would divide by zero, and counts a shared corner once.
    if ((z < a.z) == (z < b.z)) continue;
    // Crossings to the right of the point flip the answer: in a square from 0 to 2, the point (1,
    // 1) has one at x = 2 and none at x = 0, so it is inside.
    if (a.x + (z - a.z) * (b.x - a.x) / (b.z - a.z) > x) inside = !inside;
  }
  return inside;
}

// The yard polygons of a place. The realm record leaves the yards' field open (docs/realm.md); they are
// read from `outlines_b`, with a household's yard index in its plot number.
const std::vector<ov_realm::Path>* yards_of(const ov_realm::Realm& realm, std::uint32_t place) {
  if (place >= realm.places.size()) return nullptr;
  return &realm.places[place].outlines_b;
}

}  // namespace

// Light from 0 to 1 over one day, of which only the fraction of `clock` counts: full up to 0.46,
// fading to dark at 0.5, dark until 0.96, then rising to full at 1. Halfway through the fade, at
// 0.48, it is 0.5.
double daylight(double clock) {
  const double f = clock - std::floor(clock);
  const auto smooth = [](double s) {
    s = ov_base::clamp(s, 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
  };
  if (f < 0.46) return 1.0;
  if (f < 0.5) return 1.0 - smooth((f - 0.46) / 0.04);
  if (f < 0.96) return 0.0;
  return smooth((f - 0.96) / 0.04);
}

// The threshold falls inside the fades, so night lasts from a phase of about 0.4855 to 0.9745,
// roughly 18.1 to 5.9 by `clock_hour`.
bool is_night(double clock) { return daylight(clock) < 0.3; }

double clock_hour(double clock) {
  // Phase 0.73 is midnight. Earlier phases come out negative, which the second step lifts into 0
  // to 24: phase 0.25 gives -11.52 and so 12.48.
  const double r = std::fmod((clock - 0.73) * 24.0, 24.0);
  return std::fmod(r + 24.0, 24.0);
}

bool in_yard(const ov_realm::Realm& realm, std::uint32_t realm_index, std::uint32_t place, double x, double z) {
  if (realm_index >= realm.persons.size()) return false;
  const std::uint32_t household = realm.persons[realm_index].household;
  if (household >= realm.households.size()) return false;
  // The household's plot number serves as the index into the place's yards; a negative or too
  // large one means no yard.
  const std::int32_t yard = fields::plot(realm.households[household]);
  const std::vector<ov_realm::Path>* yards = yards_of(realm, place);
  if (yard < 0 || yards == nullptr || static_cast<std::size_t>(yard) >= yards->size()) return false;
  return polygon_holds((*yards)[static_cast<std::size_t>(yard)], x, z);
}

std::optional<std::uint32_t> yard_household_at(const ov_realm::Realm& realm, std::uint32_t place, double x, double z) {
  const std::vector<ov_realm::Path>* yards = yards_of(realm, place);
  if (yards == nullptr) return std::nullopt;
  for (std::size_t i = 0; i < yards->size(); ++i) {
    // A yard that holds the point but has no household does not end the search, since a later yard
    // may hold it as well.
    if ((*yards)[i].empty() || !polygon_holds((*yards)[i], x, z)) continue;
    for (std::uint32_t h = 0; h < realm.households.size(); ++h) {
      const ov_realm::Household& household = realm.households[h];
      // Plot numbers repeat from place to place, so the place must match too; the first such
      // household is taken.
      if (household.place == place && fields::plot(household) == static_cast<std::int32_t>(i)) return h;
    }
  }
  return std::nullopt;
}

std::optional<path::Point> home_spot(const ov_rules::people::realm::PeopleRealm& view, std::uint32_t realm_index,
                                     std::uint32_t place) {
  const ov_realm::Realm& realm = view.realm();
  // A person has a home spot only in the place the realm gives it.
  if (realm_index >= realm.persons.size() || realm.persons[realm_index].place != place) return std::nullopt;
  if (place >= view.place_count()) return std::nullopt;
  const auto spot = ov_rules::people::realm::household_home(view, view.place(place), realm_index);
  if (!spot) return std::nullopt;
  return path::Point{spot->point.x, spot->point.z};
}

// Called for one person per tick. Returns the nearest player within the near distance, whether or
// not a pass ran; the index means something only when `near` is set.
Nearest heed_pass(PeopleTick& tick, People& people, Person& person) {
  Nearest nearest;
  double best = kNearSquared;
  for (std::size_t i = 0; i < tick.sightings.size(); ++i) {
    const double q = heed_squared(tick.sightings[i].x - person.x, tick.sightings[i].z - person.z);
    // Strictly nearer, so of two players equally far off the earlier sighting is kept.
    if (q < best) {
      best = q;
      nearest = {true, i};
    }
  }
  if (nearest.near) {
    // Each person has its turn every fifth tick, offset by its index to spread the work: index 3
    // comes up at ticks 2, 7 and 12. A swinging player is heeded on every tick, since a blow could
    // fall between two turns.
    const bool on_turn = (static_cast<std::uint64_t>(tick.now) + person.realm_index) % 5 == 0;
    if (on_turn || tick.sightings[nearest.index].swinging != 0) Pass(tick, people, person, nearest.index).run();
  }
  // Runs on every call, also with no player near, so that a look ends on time after the player has
  // gone.
  if (person.look_at != 0 && person.look_until < tick.now) {
    person.look_at = 0;
    ++person.revision;
  }
  return nearest;
}

}  // namespace ov_sim::systems::people::heed
