// This file defines `household_hours`, the waking window of one household on one people's day, served from
// the plans' household-hours cache (`Plans::household_hours`) and worked out on the spot when the cache
// lacks it. The people-plans jobs fill the same cache for whole places; this is the path for a single
// household that a system needs now (the fixtures system asks it when a player knocks on a house at night).
//
// Three answers are told apart: no answer at all (the plans hold no realm, the household is past the
// realm's households, or its place has no day record), a day on which no member counts (an answer whose
// window is none), and the window itself (first rising, last bedtime, on the 4-to-28 hour scale).
#pragma once

#include "ov_sim/plans.hpp"

#include <cstdint>
#include <optional>
#include <utility>

namespace ov_sim::plans {

// A household's waking window (from, to) in hours on the 4-to-28 scale; none when no member counts that day.
using HoursWindow = std::optional<std::pair<double, double>>;

// The waking window of `household` on `day`: from the cache, or computed with the people rules' `hours_of`
// from the place's day record and the day's travel plans, and then cached under (household, day), replacing
// any entry there. Nothing (an empty outer optional) when the plans hold no realm, when the household is
// not below the realm's household count, or when its place has no day record.
std::optional<HoursWindow> household_hours(Plans& plans, std::uint32_t household, std::uint32_t day);

}  // namespace ov_sim::plans
