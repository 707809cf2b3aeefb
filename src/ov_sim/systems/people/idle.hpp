// This file defines how a person standing at its plan entry passes the time (`idle_step`): it stays and
// chats, shuttles between two spots, paces a line, wanders or strolls round its spot (or stands in its
// gathering), goes from station to station (`IdleKind`), repeats a household call, and how a
// standing person turns to a companion beside it (`face_companion`). The per-person step calls the idle step
// on a plan check that kept the entry, while the person neither walks nor has a parked path.
//
// Draws are stateless hashes of the tick and the realm index with a salt per draw (`idle_draw`), so that
// nothing random is kept and two persons at one entry draw apart.
#pragma once

#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/people/day.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::systems::people {

// How a person passes the time at an entry: the byte `PlanEntry::mode` holds.
enum class IdleKind : std::uint8_t { Stay, Shuttle, Pace, Wander, Round, Stroll };

// A number in [0, 1) from the tick and the person: ((tick × 0x85EBCA6B + salt) XOR ((realm index + 1) ×
// 0x9E3779B1)) / 2^32 on wrapping 32-bit words.
double idle_draw(std::int64_t tick, std::uint32_t realm_index, std::uint32_t salt);

// The seconds the person's whole path takes at its speed; 0 without a path.
double path_duration(const Person& person);

// Turns a standing person at a social entry to the nearest companion within 2.8 m of its place and shows it
// chatting (act 5), or gives it back the entry's act when nobody stands by.
void face_companion(PeopleTick& tick, const std::vector<Person>& persons, Person& person, const PlanEntry& entry);

// One idle step of a standing person at its current entry `entry`. Takes the whole resource: a stroll may
// arrange a gathering and a caller may call its household home again.
void idle_step(PeopleTick& tick, People& people, Person& person, const PlanEntry& entry);

}  // namespace ov_sim::systems::people
