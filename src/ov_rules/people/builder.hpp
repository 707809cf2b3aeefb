// This file defines the day-plan builder (`build_day_plan`): one person's plan for one day, from rising to
// bedtime, with the journey of a travel day, the work place, the day of the person's role (the ordinary
// working day; the days of the inn, church, market and yard; the watch and patrol days; the children's
// day), the evening and the closing passes. Building is a pure function of the realm, the day's travel
// plan, the place's day record and the person: the same inputs always give the same plan, on any thread.
// The plan records are in "ov_rules/people/schedule.hpp"; the person profile (plan and shelter lists)
// calls this builder.
#pragma once

#include "ov_rules/people/children.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/schedule.hpp"
#include "ov_rules/people/travel.hpp"

#include <cstdint>
#include <optional>

namespace ov_rules::people::schedule {

// What a build reads besides the person: all shared read-only.
struct PlanContext {
  const realm::PeopleRealm& view;       // the people view
  const travel::TravelDay& travel;      // the day's travel plan
  const children::PlacePeople& people;  // the home place's record of the day
  const realm::PlaceSpots& spots;       // the home place's spots, already built
  std::uint32_t day = 0;                // the day number (the `PlacePeople` day)
};

// The person a plan is built for.
struct PersonRef {
  const ov_realm::RealmPerson& person;  // the realm person record
  std::uint32_t index = 0;              // the person index
  realm::Role role = realm::Role::Other;              // role of the people view
  realm::Standing house_role = realm::Standing::Other;  // household standing of the people view
};

// The `PersonRef` of person `index` of the view.
PersonRef person_ref(const realm::PeopleRealm& view, std::uint32_t index);

// The finished plan of `person` for the context's day: covering 4.0 to 28.0, sorted, indoor places
// assigned. A person kept at a serving counter gets the single counter stay.
DayPlan build_day_plan(const PlanContext& context, const PersonRef& person);

// One of the household slot variants of dwelling `dwelling`, slot `slot`: a uniform draw from the home
// spot list under dwelling × 4 + slot when it holds places (one draw from `state`), else the home location
// of the dwelling and slot (no draw).
PlanLocation slot_pick(const realm::PeopleRealm& view, const realm::PlaceSpots& spots, std::uint32_t dwelling,
                       std::uint32_t slot, std::uint32_t& state);

// The work place of `person` (none for a person without one), drawing from the person's day stream.
std::optional<PlanLocation> choose_work_place(const PlanContext& context, const PersonRef& person,
                                              const ov_realm::Household& household, std::uint32_t& stream,
                                              const PlanLocation& home);

}  // namespace ov_rules::people::schedule
