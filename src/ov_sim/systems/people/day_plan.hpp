// This file defines the day plan of one person (`day_plan_for`): the person's profile for the day (filed by
// the people-plans lane, or composed on the spot), with the replacements of its shelter level, a grave
// visit and a household's stay-home mark worked in, cached per person, day and level in `plans::Days`. It
// also defines `shelter_level`, how strongly a person shelters from the rain at the moment.
#pragma once

#include "ov_sim/plans.hpp"
#include "ov_sim/records/people.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace ov_sim::systems::people {

// A person's plan for a day: the entries (null: no plan) and the box of every point they visit.
struct DayPlan {
  Entries entries;
  std::uint64_t count = 0;
  double min_x = std::numeric_limits<double>::infinity();
  double min_z = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_z = -std::numeric_limits<double>::infinity();
};

// A grave visit the graves system appoints for days [from_day, to_day).
struct GraveVisit {
  PlanEntry entry;
  std::uint32_t from_day = 0;
  std::uint32_t to_day = 0;
};

namespace plans {

// The plan each person was last asked for, pointing into a `Days::plans`: an array lookup by realm index
// in place of a walk down the ordered map for the thousands of asks of every tick. A copy starts empty,
// since the copied pointers would lead into the other map; a move keeps them, as the map's nodes move along.
struct PlanLookups {
  struct Last {
    const DayPlan* plan = nullptr;  // null: none remembered
    std::uint32_t day = 0;
    std::uint8_t level = 0;
  };
  std::vector<Last> by_person;

  PlanLookups() = default;
  PlanLookups(const PlanLookups&) {}
  PlanLookups(PlanLookups&&) = default;
  PlanLookups& operator=(const PlanLookups& other) {
    if (this != &other) forget();
    return *this;
  }
  PlanLookups& operator=(PlanLookups&&) = default;
  ~PlanLookups() = default;

  // Forgets every pointer, keeping the storage.
  void forget() { std::fill(by_person.begin(), by_person.end(), Last{}); }
};

// The composed plans by (person, day, shelter level) and the appointed grave visits.
struct Days {
  std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint8_t>, DayPlan> plans;
  std::map<std::uint32_t, GraveVisit> visits;
  // Points into `plans`: whoever erases from `plans` calls `forget_plans` or `drop_days_before`, which
  // forget them.
  PlanLookups looked_up;

  // Empties `plans` and the lookups into it.
  void forget_plans() {
    plans.clear();
    looked_up.forget();
  }
};

// Drops the plans of days before `day` and the visits whose `to_day` is `day` or earlier.
void drop_days_before(Days& days, std::uint32_t day);

}  // namespace plans

// The weather a shelter level is judged by.
struct RainNow {
  double rain = 0.0;                                             // 0..1
  double rain_peak = 0.0;                                        // the last peak while the rain eases, else 0
  double since_eased = std::numeric_limits<double>::infinity();  // seconds since it began to ease
  double hour_seconds = 60.0;                                    // seconds of play per game hour
};

// The shelter level (0..3) of the person with seed `seed`: 0 dry; each person keeps reacting to the last
// peak for 0.2 to 1.5 game hours after the rain eased, and has thresholds of its own.
std::uint8_t shelter_level(std::uint32_t seed, const RainNow& rain);

// What `day_plan_for` reads besides the caches.
struct PlanAsk {
  std::uint32_t person = 0;  // realm index
  std::uint32_t day = 0;
  std::uint8_t level = 0;                                             // shelter level
  const std::map<std::uint32_t, std::int32_t>* order_days = nullptr;  // household stay-home marks
};

// The person's plan for the day at its shelter level: composed once and cached in `days`; a profile the
// lane has not delivered yet is composed at once and filed in `plans`. No plan (null entries) without a
// realm, for a person past the realm or an empty day.
DayPlan day_plan_for(ov_sim::plans::Plans& plans, plans::Days& days, const PlanAsk& ask);

// The cached plan `day_plan_for` starts from, composed and filed as it would: null for no plan. It leaves
// out only the household's stay-home mark, which changes the entries but not the box.
const DayPlan* cached_day_plan(ov_sim::plans::Plans& plans, plans::Days& days, const PlanAsk& ask);

}  // namespace ov_sim::systems::people
