/*
 * Looks a window up by household and day, and on a miss goes from the household to its place, the
 * people there and the day's trips to compute and cache it.
 */
#include "ov_sim/household_hours.hpp"

#include "ov_rules/people/hours.hpp"

namespace ov_sim::plans {

std::optional<HoursWindow> household_hours(Plans& plans, std::uint32_t household, std::uint32_t day) {
  const Key key{household, day};
  if (const auto found = plans.household_hours.find(key); found != plans.household_hours.end()) {
    return found->second;
  }
  const PlanContext* context = plans.plan_context();
  if (context == nullptr || household >= context->view->realm().households.size()) return std::nullopt;
  const std::uint32_t place = context->view->household(household).place;
  const auto people = place_people_for(plans, place, day);
  // Returns before the cache is written, so a later call tries again; a computed window of none is
  // cached.
  if (people == nullptr) return std::nullopt;
  const auto trips = context->days.get(context->view, day);
  const HoursWindow window = ov_rules::people::hours::hours_of(*context->view, *trips, *people, household);
  plans.household_hours.insert_or_assign(key, window);
  return window;
}

}  // namespace ov_sim::plans
