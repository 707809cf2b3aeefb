// This file defines the crowd: how persons and players keep from walking through each other. After the
// per-person step the people system rebuilds the grid of persons by 2 m cell (`fill_person_cells`), then
// settles contact between each player and the persons round it (`player_contact`: standing persons and the
// player are pushed apart, the player mostly; a walker waits for a player in its way), lets walkers push
// standing persons aside and yield to oncoming walkers (`avoid_walkers`), and walks pending pushes off at
// walking pace (`walk_pushes`). `crowd_step` runs the four in that order.
//
// It also holds the crowd's shared pieces: parking a path (`park_path`, used by orders too), the fixed acts
// that never yield, the cell walk over a box (`persons_near`) and, for crowds standing round a centre, the
// ring spots (`ring_spot`, `footing_ok`).
#pragma once

#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/people/day.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::people {

// The walking limits the crowd hands to `walkable_step` (the tuning's `step_slope` and `step_allowance`).
struct StepLimits {
  double max_slope = 1.0;
  double allowance = 0.05;
};

// Whether a person showing `act` holds its place: a player or a walker never pushes it.
bool fixed_act(std::uint8_t act);

// Parks the person's path at tick `now`: it keeps how far it had got and what it showed; the person stands
// with act 0 unless it carries or serves (14, 16).
void park_path(Person& person, std::int64_t now);

// Appends the index of every person that is neither at its spot nor gone to the list of its 2 m cell, after
// emptying the lists by the reset rule.
void fill_person_cells(CellLists& cells, const std::vector<Person>& persons);

// Calls `visit(index)` for each person listed in the 2 m cells of `cells` that cover the box from (x0, z0) to
// (x1, z1): cells of the z range outer, of the x range inner, persons in cell order; gone persons are left out.
template <class Visit>
void persons_near(const CellLists& cells, const std::vector<Person>& persons, double x0, double z0, double x1,
                  double z1, Visit&& visit) {
  if (cells.empty()) return;
  const Cell lo = cell_of(x0, z0, 2.0);
  const Cell hi = cell_of(x1, z1, 2.0);
  // i64 counters: a box reaching the saturated edge of the i32 cells must still end.
  for (std::int64_t cz = lo.second; cz <= hi.second; ++cz) {
    for (std::int64_t cx = lo.first; cx <= hi.first; ++cx) {
      const CellLists::List* list = cells.find({static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)});
      if (list == nullptr) continue;
      for (const std::uint32_t i : *list) {
        if (i < persons.size() && persons[i].gone == 0) visit(i);
      }
    }
  }
}

// Player contact: each sighting, in order, against the persons in the 3 × 3 cells round it. Standing
// persons within the player's radius + 0.3 m share the overlap (a calm person that may yield takes 0.35 of it,
// the player half of the rest); walkers with the player less than 1.1 m ahead wait 20 ticks. Moved players
// are recorded in the tick's `player_pushes`.
void player_contact(PeopleTick& tick, People& people, const StepLimits& limits);

// Walker avoidance: walkers visited on this tick (every second tick when active, every fourth otherwise)
// push standing persons within 1 m ahead aside and, meeting an oncoming walker of lower realm index, park
// for 24 ticks and step 0.45 m aside.
void avoid_walkers(PeopleTick& tick, People& people);

// Walks every pending push on by at most 1/30 m, refusing moves into solids, unwalkable ground, away from
// the entry or onto a point another person claimed.
void walk_pushes(PeopleTick& tick, People& people, const StepLimits& limits);

// The crowd pass of a people tick: the grid after the step, player contact, walker avoidance, pushes.
void crowd_step(PeopleTick& tick, People& people, const StepLimits& limits);

// Whether a body standing at (x, z) facing `heading` has footing for a crowd's ring: level ground of
// allowed kinds (`loose` allows two more) under its footprint, no water, no way beside it, no solid next to it.
bool footing_ok(const PeopleTick& tick, double x, double z, double heading, bool loose);

// The person's place on the rings round the point of entry `entry_index` (an act-37 entry outdoors and not
// fixed), worked out once per entry and kept in the person's `ring_spot`; none when the entry has no ring
// or no slot is left. Other persons' ring points within 20 m of the centre are taken.
std::optional<RingSpot> ring_spot(const PeopleTick& tick, const std::vector<Person>& persons, Person& person,
                                  std::uint64_t entry_index);

}  // namespace ov_sim::systems::people
