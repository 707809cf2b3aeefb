// This file defines the household call: a person calls the children of its household home by name, each
// name followed by "!", then a phrase ("Supper!"). A plan entry with act 28 makes the person call once as it
// takes the entry up; the idle step repeats the call later with a sharper phrase, silent when every child
// is already near. The call is a `PersonCall` of kind 4 without a player.
#pragma once

#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/people/day.hpp"

#include <cstdint>
#include <string_view>

namespace ov_sim::systems::people {

// The act of a plan entry at which the person calls its household's children home: once when it takes the
// entry up, once more later from its idle step. The rules call it the household duty.
inline constexpr auto kCallHomeAct = static_cast<std::uint8_t>(ov_rules::people::schedule::ActivityCode::Duty);

// The phrase that ends a first call (`repeat` false) or a repeat call of a caller with `seed`.
std::string_view household_phrase(std::uint32_t seed, bool repeat);

// Lets `caller` call its household's children home: names the three oldest, turns toward the oldest
// child about, and stays silent on a repeat when every child about stands within 6 m.
void call_household_home(PeopleTick& tick, People& people, Person& caller, bool repeat);

}  // namespace ov_sim::systems::people
