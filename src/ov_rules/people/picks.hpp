// This file defines the small choices of the day builders: a place near a point (`pick_near`), a spot
// somewhere in town (`pick_town_spot`), the circuit a watchman walks at night (`night_round`), the post or
// round of one of several patrollers (`patrol_leg`), the guards who share a watch (`fellow_guards`) and the
// woodworking crafts (`is_woodworker`). They belong to the schedule module; apart from the caller's random
// state, which every draw advances, they are pure functions of their inputs.
#pragma once

#include "ov_rules/people/day_schedule.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/schedule.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_rules::people::schedule {

// One of the `k` nearest of `places` whose squared distance to (x, z) is below r², all equally likely,
// with one draw from `state`; nothing, and no draw, when none is in reach.
std::optional<PlanLocation> pick_near(std::span<const PlanLocation> places, double x, double z, std::uint32_t& state,
                                      std::uint32_t k, double r);

// A spot of the town near (x, z): among about half of `spots_c` (at least the 6 nearest), else among the 6
// nearest of `spots_d` or, when that is empty, of `spots_e`.
std::optional<PlanLocation> pick_town_spot(const realm::PlaceSpots& spots, std::uint32_t& state, double x, double z);

// The circuit of a night round: 4 to 6 different places of the town spots and of the homes of its inns,
// church and gates, ordered by the angle around the place's centre.
std::vector<PlanLocation> night_round(const realm::PeopleRealm& view, const realm::PlaceSpots& spots,
                                      std::uint32_t& state);

// The slot of patroller `n` of `m`: one of the first posts, else the ring from its (2n)-th place, else a
// post again. `m` = 0, an empty ring or no posts where one is needed stop the program.
PatrolSlot patrol_leg(std::uint32_t m, std::span<const PlanLocation> posts,
                      const std::shared_ptr<const std::vector<PlanLocation>>& ring, std::uint32_t n);

// The guards among `persons` (in their order) who work in the same building as household `household` and
// whose index has the parity of `parity`.
std::vector<std::uint32_t> fellow_guards(const realm::PeopleRealm& view, std::span<const std::uint32_t> persons,
                                         std::uint32_t household, std::uint8_t parity);

// True for the crafts "carpenter", "cooper", "joiner", "turner" and "quarry".
bool is_woodworker(std::string_view word);

}  // namespace ov_rules::people::schedule
