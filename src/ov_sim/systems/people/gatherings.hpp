// This file defines gatherings: persons brought together by a plan entry at one spot stand in a ring, in
// two rows of facing pairs, mill about, or chase each other (the one caught becomes the chaser). The idle
// step calls `arrange_gathering` whenever a gathering person's `next_act_at` has passed. Its short walks
// are first made safe by `clear_target` and `clear_target_around`, which test clear runs against solids
// with `free_run`.
//
// Choices change with time through stateless hashes of the person's realm index and the tick
// (`gathering_draw`), one salt per use.
#pragma once

#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/people/day.hpp"

#include <cstdint>
#include <optional>

namespace ov_sim::systems::people {

// Formations of a gathering, the entry's arrangement byte (`PlanEntry::spot`).
inline constexpr std::uint8_t kFormationChase = 0;
inline constexpr std::uint8_t kFormationRing = 1;
inline constexpr std::uint8_t kFormationRows = 2;
inline constexpr std::uint8_t kFormationMilling = 4;

// The draw in [0, 1) of person `realm_index` at `tick` for the use of `salt`.
double gathering_draw(std::uint32_t realm_index, std::int64_t tick, std::uint32_t salt);

// Moves the person to its place in the formation of `entry` (or lets it chase, flee or wander), turns it
// and sets when to look again. May catch another person of the gathering (its path dropped).
void arrange_gathering(PeopleTick& tick, People& people, Person& person, const PlanEntry& entry);

// A point on the straight way from the person to `target` that it can reach, none when blocked.
std::optional<path::Point> clear_target(PeopleTick& tick, const Person& person, path::Point target);

// A reachable point `distance` metres from the person roughly along the unit direction (ux, uz), kept
// within 6.5 m of `centre`, none when every turn tried is blocked.
std::optional<path::Point> clear_target_around(PeopleTick& tick, const Person& person, double ux, double uz,
                                               double distance, path::Point centre);

// The clear fraction (0..1) of the straight walk from `a` to `b` at height `y`; for a = b, 0 when a solid
// stands on the point and 1 when none does.
double free_run(PeopleTick& tick, path::Point a, path::Point b, double y);

}  // namespace ov_sim::systems::people
