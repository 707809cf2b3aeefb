// This file defines the shelter rules of a day plan: for each stay a shelter class (the level of bad
// weather, 1 to 3, from which the person leaves the stay; 0 for never), and for each level the list of
// replacement stays (`ShelterStay`): where the person goes instead and what he does there. A person eating
// on a bench gives up at the first drops, a farmer in his field only in a downpour, a guard at his post
// never. The evening shelter spots of a place's day, which these rules read, are in
// "ov_rules/people/shelter.hpp".
#pragma once

#include "ov_rules/people/builder.hpp"
#include "ov_rules/people/schedule.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace ov_rules::people::shelter {

// One replacement: the index of the replaced stay in the plan and the stay that replaces it.
struct ShelterStay {
  std::uint16_t index = 0;
  schedule::PlanEntry stay;
};

// The level of bad weather (1 to 3) from which a person with role `role` and id `person_id` leaves
// `stay`; 0 when he never does.
std::uint8_t shelter_class(const schedule::PlanEntry& stay, realm::Role role, std::uint32_t person_id);

// The replacements of the stays of `plan` whose class (from `classes`, one per stay) is between 1 and
// `level`, in plan order. A journey stay without an inn at its destination gets none.
std::vector<ShelterStay> shelter_stays(const schedule::PlanContext& context, const schedule::PersonRef& person,
                                       const schedule::DayPlan& plan, std::span<const std::uint8_t> classes,
                                       std::uint8_t level);

}  // namespace ov_rules::people::shelter
