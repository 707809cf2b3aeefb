// This file defines the indoor pass of a day plan (`plan_indoor`): the last step of every build, which ties
// a person's indoor stays to furnishing spots. At home a member of a household sleeps in a bed, eats on a
// seat, cooks at the hearth before meals, does a chore and idles by the fire or on a seat; at work the
// smith stands at the forge, the baker kneads and bakes, a craftsman works at his townhouse bench, the
// innkeeper keeps the counter while his household serves the seats, and the priest preaches and prays. On
// the church day some persons go to church for the morning. The result depends only on the realm, the
// place's spots, the person and the day number.
#pragma once

#include "ov_rules/people/builder.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/schedule.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_rules::people::indoor {

using schedule::ActivityCode;
using schedule::PlanLocation;

// The person's places in the household's dwelling: absent as a whole when the household has no usable
// dwelling or when the person has neither a bed, a seat nor a cook place.
struct HouseholdSlots {
  std::optional<PlanLocation> sleeping;  // a `Bed` spot, else a `Hearth` one
  std::optional<PlanLocation> seat;      // a `Seat` spot
  std::optional<PlanLocation> cook;      // a `Hearth` spot
  std::optional<PlanLocation> fire;      // a `Hearth` spot
  std::optional<PlanLocation> chore;     // a `Work` spot
  ActivityCode chore_code = ActivityCode::Mend;
};

// One stretch of a reworked stay.
struct Piece {
  PlanLocation place;
  std::optional<PlanLocation> second_place;
  double start = 0.0;
  double end = 0.0;
  std::uint8_t flag = 0;
  std::uint8_t mode = 0;
  ActivityCode activity = ActivityCode::Stay;
};

// The person's household slots; `stream` is the person stream, of which the chore pick takes one draw.
std::optional<HouseholdSlots> household_slots(const realm::PeopleRealm& view, const realm::PlaceSpots& spots,
                                              const schedule::PersonRef& person, std::uint32_t& stream);

// Appends at most one idle piece over [a, b] at home: a chore, the fire or the seat, by the flags and draws
// from `stream`.
void fill_at_home(const HouseholdSlots& slots, bool cook, bool child, bool old, std::vector<Piece>& pieces, double a,
                  double b, std::uint32_t& stream);

// The plan with its indoor stays tied to furnishing spots, and the church morning on the church day.
schedule::DayPlan plan_indoor(const realm::PeopleRealm& view, const realm::PlaceSpots& spots,
                              const schedule::PersonRef& person, std::uint32_t day, schedule::DayPlan plan);

}  // namespace ov_rules::people::indoor
