// This file defines the evening of a day plan (`plan_evening`), from the end of the day's work to bedtime.
// Most persons go home, some first sit at their evening seat or go on an evening outing; the fiddlers of a
// settlement play at its gathering places in sets with rests in between. The day-plan builder calls it
// once per plan; it appends stays to the plan under construction and never reorders it.
#pragma once

#include "ov_rules/people/builder.hpp"
#include "ov_rules/people/schedule.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_rules::people::fiddler {

// Appends the evening of person `index` (realm record `person`) over [b, e] to `entries`: a fiddler's
// playing evening when he plays tonight, else the evening seat, an outing or home. `stream` is the
// person's day stream (the seat takes two draws from it); `seat` the evening seat; `home` the home
// location (flag 1).
void plan_evening(const schedule::PlanContext& context, const ov_realm::RealmPerson& person, std::uint32_t index,
                  std::vector<schedule::PlanEntry>& entries, std::uint32_t& stream,
                  const std::optional<schedule::PlanLocation>& seat, const std::optional<schedule::PlanLocation>& home,
                  double b, double e);

// True when fiddler `person` plays on day `day` (the draw of the fiddler's evening, before the venues are
// looked at).
bool plays_tonight(const ov_realm::RealmPerson& person, std::uint32_t day);

}  // namespace ov_rules::people::fiddler
