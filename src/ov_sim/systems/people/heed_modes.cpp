/*
 * Starts, advances and ends a person's reaction to a player. step_mode matches the nearest
 * sighting against the person's heed_target, measures the distance and branches on the mode,
 * handing a confrontation to Confront and calling flee again when the player catches up. Time
 * limits are in seconds since state_since, at 30 ticks a second. Confront lives for one step, so
 * the warnings count, idle_slot and act kept on the person carry the progress. go_calm is the
 * common way out and sends the person back to its plan.
 */
#include "ov_sim/systems/people/heed.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_sim/systems/people/internal/heed_steps.hpp"

#include <cmath>
#include <limits>

namespace ov_sim::systems::people::heed {

using namespace internal;

// Dropping the plan entry and setting the next check to now makes the plan due again at once; the
// raised revision marks the change.
void go_calm(const PeopleTick& tick, Person& person) {
  person.mode = static_cast<std::uint8_t>(HeedMode::Calm);
  person.heed_target = 0;
  person.plan_entry.reset();
  person.next_plan_check = tick.now;
  ++person.revision;
}

void flee(PeopleTick& tick, const std::vector<Person>& persons, Person& person, std::size_t sighting,
          std::optional<HeedLine> line) {
  const PlayerSighting& s = tick.sightings[sighting];
  enter(tick, person, HeedMode::Fleeing, s.body);
  look_at(tick, person, s.body, 300);
  if (line) say_line(tick, person.realm_index, *line, s.body, true);
  const auto home = person.place >= 0
                        ? home_spot(*tick.view, person.realm_index, static_cast<std::uint32_t>(person.place))
                        : std::nullopt;
  // The sum is a dot product, positive when home lies on the side away from the player. Person at
  // z = 40, home at 64 and player at 30 give 24 * 10 = 240 and a run home; a player at 50 gives 24
  // * -10 = -240 and rules home out.
  if (home && heed_squared(home->x - person.x, home->z - person.z) <= 70.0 * 70.0 &&
      (home->x - person.x) * (person.x - s.x) + (home->z - person.z) * (person.z - s.z) > 0.0) {
    walk_to(tick, persons, person, home->x, home->z, 3.8, 0, false, nullptr);
    // Remembered until the run ends, when step_mode reads it to put the person away at its spot.
    person.idle_slot = 1;
    return;
  }
  person.idle_slot = 0;
  double ux = person.x - s.x;
  double uz = person.z - s.z;
  double length = std::sqrt(heed_squared(ux, uz));
  // On the player's very spot there is no direction; this keeps 0 / 0 out of the coordinates.
  if (length == 0.0) length = 1.0;
  ux /= length;
  uz /= length;
  // Angles in radians off the straight line away, tried from the least turn to the greatest; the
  // first goal outside a blocked area is taken. With all five blocked no walk is ordered here.
  for (const double a : {0.0, 0.6, -0.6, 1.2, -1.2}) {
    const double c = ov_base::cos(a);
    const double n = ov_base::sin(a);
    const double tx = person.x + 22.0 * (ux * c - uz * n);
    const double tz = person.z + 22.0 * (uz * c + ux * n);
    if (in_blocked_area(tick, person.place, tx, tz)) continue;
    walk_to(tick, persons, person, tx, tz, 3.8, 0, false, nullptr);
    return;
  }
}

namespace {

// The mode step of a confronting or chasing-out person whose target stands within 30 m, m away.
class Confront {
 public:
  Confront(PeopleTick& tick, People& people, Person& person, const PlayerSighting& s, double m)
      : tick_(tick),
        people_(people),
        person_(person),
        s_(s),
        m_(m),
        t_(static_cast<double>(tick.now - person.state_since) / 30.0) {}

  void run() {
    // Goes first, since a walk it starts gives the person a path and so skips the turning below.
    approach();
    if (!person_.path) {
      const double dx = s_.x - person_.x;
      const double dz = s_.z - person_.z;
      const double heading = dx == 0.0 && dz == 0.0 ? 0.0 : ov_base::atan2(-dx, -dz);
      // A small turn is not worth showing: the person would twitch as the player shifts his feet.
      if (std::fabs(heading - person_.heading) > 0.15) {
        person_.heading = heading;
        ++person_.revision;
      }
      if (mode_is(person_, HeedMode::ChasingOut)) person_.act = kAngryAct;
    }
    look_at(tick_, person_, s_.body, 120);
    still_there();
  }

 private:
  void approach() {
    if (person_.path || !(m_ > 3.0)) return;
    if (mode_is(person_, HeedMode::ChasingOut) && person_.indoors == 0) return;
    // One try every 15 ticks, offset by realm_index so that persons do not all look for a way on
    // the same tick.
    if ((static_cast<std::uint64_t>(tick_.now) + person_.realm_index) % 15 != 0) return;
    const double ux = (s_.x - person_.x) / m_;
    const double uz = (s_.z - person_.z) / m_;
    const std::uint8_t act = person_.act == kAngryAct ? kAngryAct : 0;
    if (person_.indoors != 0) {
      ov_rules::people::schedule::PlanLocation spot;
      // Stops 1.6 m short: with the player 5 m away the goal lies 3.4 m along the line.
      spot.point = {person_.x + (m_ - 1.6) * ux, person_.z + (m_ - 1.6) * uz};
      spot.height = s_.y;
      spot.building = person_.room;
      walk_to(tick_, people_.persons, person_, spot.point.x, spot.point.z, kWalkSpeed, act, false, &spot);
      return;
    }
    const path::Point goal =
        free_spot_near(tick_, people_.persons, person_.realm_index, static_cast<std::uint32_t>(person_.place),
                       person_.x + (m_ - 2.0) * ux, person_.z + (m_ - 2.0) * uz, false, 0.0);
    walk_to(tick_, people_.persons, person_, goal.x, goal.z, kWalkSpeed, act, false, nullptr);
  }

  void calm_after(double seconds) {
    // Counts from the start of the mode, not from the end of the trespass: a player who backs off
    // after 7 s is let go on that very step.
    if (t_ > seconds) go_calm(tick_, person_);
  }

  // Whether the player still stands where he must not, and what follows from it.
  void still_there() {
    const bool indoors = person_.indoors != 0;
    const bool player_inside = s_.inside != 0;
    const bool watch = watch_of(tick_, person_.realm_index);
    if (indoors && !player_inside) return calm_after(3.0);
    bool trespass = false;
    if (indoors) {
      // An idle_slot of -1 accepts any floor; otherwise the player must be on that one.
      trespass = s_.room == room_key(person_.place, person_.room) &&
                 (person_.idle_slot == -1 || static_cast<std::int64_t>(s_.floor) == person_.idle_slot);
    } else {
      const auto home = person_.place >= 0
                            ? home_spot(*tick_.view, person_.realm_index, static_cast<std::uint32_t>(person_.place))
                            : std::nullopt;
      // 16.0 is 4 m squared. This close to the home spot a watchman holds on while the player is
      // armed, and others warn without asking about the yard.
      if (home && heed_squared(s_.x - home->x, s_.z - home->z) <= 16.0) {
        if (watch) {
          if (s_.armed == 0) calm_after(3.0);
          return;
        }
        return warn();
      }
      const ov_realm::Realm& realm = tick_.realm();
      const std::uint32_t household = realm_person(tick_, person_.realm_index).household;
      const bool has_yard = household < realm.households.size() && fields::plot(realm.households[household]) >= 0;
      trespass = has_yard ? in_yard(realm, person_.realm_index, static_cast<std::uint32_t>(person_.place), s_.x, s_.z)
                          : m_ < 4.0;
    }
    if (!indoors && watch) {
      if (s_.armed == 0) calm_after(3.0);
      return;
    }
    if (!trespass) return calm_after(3.0);
    warn();
  }

  void warn() {
    const bool indoors = person_.indoors != 0;
    HeedMemory& memory = memory_entry(people_, person_.realm_index, s_.body, tick_.now);
    // A person whose warnings already stand at 1 skips this and speaks first after 16 s. The
    // comparison is strict: tick 210 gives exactly 7 s and no warning, tick 211 gives one.
    if (t_ > 7.0 && person_.warnings == 0) {
      person_.warnings = 1;
      say_line(tick_, person_.realm_index, indoors ? HeedLine::WarnIndoors : HeedLine::WarnOff, s_.body, false);
      report(tick_, people_, person_.place, s_.body, 0, 1.0);
      memory.offence += 1.0;
    } else if (t_ > 16.0 && person_.warnings == 1) {
      person_.warnings = 2;
      say_line(tick_, person_.realm_index, indoors ? HeedLine::OrderOutIndoors : HeedLine::OrderOut, s_.body, true);
      report(tick_, people_, person_.place, s_.body, 0, 2.0);
      memory.offence += 2.0;
      if (mode_is(person_, HeedMode::Confronting)) person_.act = kAngryAct;
    }
  }

  PeopleTick& tick_;
  People& people_;
  Person& person_;
  const PlayerSighting& s_;
  double m_;
  double t_;
};

}  // namespace

void step_mode(PeopleTick& tick, People& people, Person& person, Nearest nearest) {
  const PlayerSighting* target = nullptr;
  double m = std::numeric_limits<double>::infinity();
  // Another player being nearest counts as the target being gone: target stays null and m
  // infinite, so the tests for closeness fail and m > 20 holds.
  if (nearest.near && person.heed_target != 0 && tick.sightings[nearest.index].body == person.heed_target) {
    target = &tick.sightings[nearest.index];
    m = std::sqrt(heed_squared(target->x - person.x, target->z - person.z));
  }
  const double t = static_cast<double>(tick.now - person.state_since) / 30.0;
  const bool walking = person.path.has_value();
  const auto face_unless_walking = [&] {
    if (!walking) face(person, target->x, target->z);
  };
  switch (static_cast<HeedMode>(person.mode)) {
    case HeedMode::Calm:
    case HeedMode::Held:
      return;
    case HeedMode::Uneasy:
      if (target != nullptr && m <= 11.0 && target->armed != 0) return face_unless_walking();
      if (t > 2.0) go_calm(tick, person);
      return;
    case HeedMode::Alarmed:
      if (target != nullptr && m <= 12.0 && (is_night(tick.day_phase) || person.at_spot != 0)) {
        return face_unless_walking();
      }
      if (t > 3.0) go_calm(tick, person);
      return;
    case HeedMode::Fleeing:
      if (walking) return;
      if (person.idle_slot == 1) {
        person.at_spot = 1;
        ++person.revision;
      } else if (person.act != kFrightAct) {
        person.act = kFrightAct;
        ++person.revision;
      }
      // A renewed flight passes no line, so the person does not speak again.
      if (target != nullptr && m < 9.0) return flee(tick, people.persons, person, nearest.index, std::nullopt);
      if (t > 14.0 && m > 20.0) go_calm(tick, person);
      return;
    case HeedMode::Confronting:
    case HeedMode::ChasingOut:
      if (target != nullptr && m <= 30.0) return Confront(tick, people, person, *target, m).run();
      if (t > 4.0) go_calm(tick, person);
      return;
  }
  // Each case above returns, so only a mode value without a case gets here.
  ov_base::fatal("heed mode {} unknown", person.mode);
}

}  // namespace ov_sim::systems::people::heed
