// This file defines how a trip of the day's travel plan becomes a person's stays (`day_journey`): the
// morning at home, setting off, the journey along its way, the stay at a fitting spot of the destination
// and the way home, or the evening and night away; and the morning after a night away. It also makes the
// ways between places (`way_between`, `way_between_any`): the walk out of the starting place, the route
// over the way network and the walk into the destination, cleaned, thinned and shared as a `TravelWay`.
// The day's trips themselves are planned in "ov_rules/people/travel.hpp".
#pragma once

#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/schedule.hpp"
#include "ov_rules/people/travel.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ov_rules::people::travel {

using schedule::PlanEntry;
using schedule::PlanLocation;

// A person's stays of a travel day.
struct JourneyPlan {
  std::vector<PlanEntry> entries;  // in time order
  double start = 4.0;              // always 4.0: the plan begins with the morning
  double end = 4.0;                // end of the last stay; 28.0 when the person stays away for the night
};

// The way between two places for a trip of kind `kind`: from `start` (a location of place `from`) to `end`
// (a location of place `to`, or a point of open country when `to` is negative), over the flagged edges
// only with `flagged_only`. Nothing when no way node lies within 600 m of either end or the network has no
// route.
std::shared_ptr<const TravelWay> way_between(const realm::PeopleRealm& view, std::uint32_t from,
                                             const PlanLocation& start, std::int32_t to, const PlanLocation& end,
                                             std::uint8_t kind, bool flagged_only);

// `way_between` for a trip of kind `kind`: market and mill runs first try the flagged ways and fall back on
// any way; other kinds ask once over any way.
std::shared_ptr<const TravelWay> way_between_any(const realm::PeopleRealm& view, std::uint32_t from,
                                                 const PlanLocation& start, std::int32_t to, const PlanLocation& end,
                                                 std::uint8_t kind);

// Hours to walk `way`: its length / 2000, half of that for a courier.
double walking_hours(const TravelWay& way);

// The stays of person `person` (realm record `record`) on the day of `today` (its trips so far, its
// `prev_overnight`, `prev_ends_away` and day are read): `home` is the household's home location with its
// flag set to 1, `slot` the household's slot variant, `rising` the rising hour. Nothing when the person
// has no trip and no night away, or when the trip cannot be made.
std::optional<JourneyPlan> day_journey(const realm::PeopleRealm& view, const TravelDay& today,
                                       const ov_realm::RealmPerson& record, std::uint32_t person,
                                       const PlanLocation& home, const PlanLocation& slot, double rising);

}  // namespace ov_rules::people::travel
