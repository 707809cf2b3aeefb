// This file defines the person profile (`person_profile`): the one call that gives everything the
// simulation needs to know about one person's day, the finished day plan and, for each of the three
// levels of bad weather, the shelter replacements of its stays. The people-plans job of the simulation
// calls it for every resident of a place for one day; the people systems call it for a single person when
// they need that day at once. It is pure: the same realm, travel plan, place day and person give the same
// profile on any thread. (The people rules reach it as `realm::person_profile` too.)
#pragma once

#include "ov_rules/people/children.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/schedule.hpp"
#include "ov_rules/people/shelter_stays.hpp"
#include "ov_rules/people/travel.hpp"

#include <cstdint>
#include <vector>

namespace ov_rules::people::profile {

// A person's day plan with the shelter replacements at bad-weather levels 1, 2 and 3.
struct PersonProfile {
  schedule::DayPlan plan;                       // the person's day, 4.0 to 28.0
  std::vector<shelter::ShelterStay> shelter_1;  // replacements at level 1
  std::vector<shelter::ShelterStay> shelter_2;  // replacements at level 2
  std::vector<shelter::ShelterStay> shelter_3;  // replacements at level 3
};

// The profile of person `person` on the day of `people` (the record of the person's home place), with the
// day's travel plan `travel`. A person or home place index outside the view stops the program.
PersonProfile person_profile(const realm::PeopleRealm& view, const travel::TravelDay& travel,
                             const children::PlacePeople& people, std::uint32_t person);

}  // namespace ov_rules::people::profile

namespace ov_rules::people::realm {
using profile::person_profile;
using profile::PersonProfile;
}  // namespace ov_rules::people::realm
