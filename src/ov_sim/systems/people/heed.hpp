// This file defines heed, how a person notices the players around it and reacts: the heed pass of the
// per-person step (`heed_pass`: look, greet, nod, remark, answer a stare, warn a drawn weapon, raise the
// alarm at night, challenge as a watchman, confront or chase an intruder, flee from violence), the mode
// step that carries a lasting reaction on (`step_mode`), the flight (`flee`), and the pieces they share:
// spoken lines (`say_line`), the memory of each pair of person and player (`memory_entry`), reports that
// lower a player's standing (`report`), daylight and the clock hour, the household's yard and home spot.
//
// A person sees a player in its house by the guards' sight (`law::sight::can_see`). `report` is the standing
// drop whole: the place's standing and the `StandingLowered` event; the law's own offences (`law::lower_regard`)
// send `events::Offence` instead and are not heed's. The records are in
// "records/heed.hpp"; remarks, acknowledgements and the say cool-down in "remarks.hpp".
#pragma once

#include "ov_rules/people/realm.hpp"
#include "ov_sim/records/heed.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/people/day.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::people::heed {

// The daylight (0..1) of day phase `clock`: 1 by day, 0 by night, smooth over 4 % of the day at dusk and
// dawn. It is night below 0.3.
double daylight(double clock);
bool is_night(double clock);

// The hour of the day (0 <= h < 24) of day phase `clock`; opening hours use it.
double clock_hour(double clock);

// Picks one line of `line` for person `realm_index` and sends it to `body` as a `PersonCall` (kind 3, or
// 4 when `loud`). The same person repeats the same line for 32 ticks.
void say_line(PeopleTick& tick, std::uint32_t realm_index, HeedLine line, std::uint32_t body, bool loud);

// The index into `heed_lines(line)` that a person with `seed` says at `tick`.
std::size_t line_index(std::uint32_t seed, std::int64_t tick, HeedLine line);

// The memory of person `realm_index` of player `body`, created (stamped with `tick`) when absent.
HeedMemory& memory_entry(People& people, std::uint32_t realm_index, std::uint32_t body, std::int64_t tick);

// Lowers `body`'s standing at `place` by `amount` (an absent entry counts from 0) and sends `StandingLowered`.
void report(PeopleTick& tick, People& people, std::int32_t place, std::uint32_t body, std::uint8_t kind, double amount);

// Whether (x, z) lies in the yard of person `realm_index`'s household at `place`.
bool in_yard(const ov_realm::Realm& realm, std::uint32_t realm_index, std::uint32_t place, double x, double z);

// The household whose yard at `place` holds (x, z), none when no yard does.
std::optional<std::uint32_t> yard_household_at(const ov_realm::Realm& realm, std::uint32_t place, double x, double z);

// The door spot of person `realm_index`'s household house at `place`; none away from its home place or
// when the house has none.
std::optional<path::Point> home_spot(const ov_rules::people::realm::PeopleRealm& view, std::uint32_t realm_index,
                                     std::uint32_t place);

// What the heed pass found: whether a player is within 32 m and which sighting is the nearest.
struct Nearest {
  bool near = false;
  std::size_t index = 0;
};

// The heed pass of one person that is not held, ending with the look-away.
Nearest heed_pass(PeopleTick& tick, People& people, Person& person);

// One tick of the person's heed mode.
void step_mode(PeopleTick& tick, People& people, Person& person, Nearest nearest);

// Makes the person flee from sighting `sighting`, calling a line of `line` loudly when given.
void flee(PeopleTick& tick, const std::vector<Person>& persons, Person& person, std::size_t sighting,
          std::optional<HeedLine> line);

// Puts the person back to `Calm`; its plan is checked at once.
void go_calm(const PeopleTick& tick, Person& person);

}  // namespace ov_sim::systems::people::heed
