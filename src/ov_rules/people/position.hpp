// This file defines where a person is at a given hour by the day plan: at the place of the stay in
// progress, or on the way to it, walking a journey's way or straight from the stay before. The people
// systems use it when they set persons up for the day, so that a person who comes into being mid-journey
// stands where the plan says.
//
// The rule belongs to the people rules as a whole (namespace `ov_rules::people`); other callers may know
// it as `schedule::position_at`, the module of the plan records it reads.
#pragma once

#include "ov_rules/people/schedule.hpp"

#include <cstdint>
#include <optional>

namespace ov_rules::people {

// Where a person is on the plan at an hour.
struct PlanPosition {
  schedule::Point from;    // start of the current movement: the way's first point, or the stay before's point
  schedule::Point at;      // the person's position
  std::uint64_t stay = 0;  // index of the stay in progress
  double progress = 0.0;   // 0..1, how far the movement has gone
};

// The stay in progress (a pointer into the plan) with the position on it.
struct StayPosition {
  const schedule::PlanEntry* stay = nullptr;
  PlanPosition position;
};

// The stay in progress at hour x (the first stay that ends after x, else the last) and where the person
// is: along the stay's journey way at walking speed (2 km an hour, twice that for trip kind 5, at least
// 0.05 h for the whole way), or on the straight line from the stay before at 2 km an hour over 1.3 times
// the distance. An empty plan has no position: the person has nowhere to be, and the caller leaves them
// where they are. A journey way without points is walked as if the stay had no way.
std::optional<StayPosition> position_at(const schedule::DayPlan& plan, double x);

}  // namespace ov_rules::people
