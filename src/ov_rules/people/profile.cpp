/*
 * Makes a person's day plan, adds shop hours, and derives the shelter replacements for the three
 * weather levels from the result.
 */
#include "ov_rules/people/profile.hpp"

#include "ov_rules/people/builder.hpp"
#include "ov_rules/people/day_schedule.hpp"

namespace ov_rules::people::profile {

PersonProfile person_profile(const realm::PeopleRealm& view, const travel::TravelDay& travel,
                             const children::PlacePeople& people, std::uint32_t person) {
  const schedule::PersonRef who = schedule::person_ref(view, person);
  const realm::PlaceSpots& spots = view.place(who.person.place);
  const schedule::PlanContext context{view, travel, people, spots, people.day};
  PersonProfile out;
  // The plan has to be complete before the steps below: a replacement names its stay by index in
  // `entries`, and `classes` runs parallel to that list, so a later insertion would shift both.
  out.plan = schedule::add_work_hours(spots.shop_hands, person, schedule::build_day_plan(context, who));
  std::vector<std::uint8_t> classes;
  classes.reserve(out.plan.entries.size());
  for (const schedule::PlanEntry& stay : out.plan.entries) {
    classes.push_back(shelter::shelter_class(stay, who.role, who.person.id));
  }
  out.shelter_1 = shelter::shelter_stays(context, who, out.plan, classes, 1);
  out.shelter_2 = shelter::shelter_stays(context, who, out.plan, classes, 2);
  out.shelter_3 = shelter::shelter_stays(context, who, out.plan, classes, 3);
  return out;
}

}  // namespace ov_rules::people::profile
