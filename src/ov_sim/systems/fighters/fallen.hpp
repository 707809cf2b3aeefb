// This file defines the two slow passes with which the main fighter system tends to the dead. A fighter that
// dies leaves its body lying (its being stays, in action state 7) and a fallen record in `Fights`. The body
// pass, every 15 ticks, lets a passer-by find a body, tells the law and the household, calls the kin to the
// body, and removes bodies that have lain twelve game hours. The mourning pass, when the tick leaves 7 divided
// by 30, makes the kin mourn at the body and lets them go when their time is up.
#pragma once

#include "ov_sim/systems/fighters/fighter.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::systems::fighters {

// Ticks a mourner called to a body stays on it.
inline constexpr std::int64_t kMourningTicks = 2100;
// The activity of a person mourning.
inline constexpr std::uint8_t kActMourning = 26;

// Ticks a body lies before it is removed: twelve game hours of a day of `day_length`.
std::int64_t lying_ticks(ov_rules::options::DayLength day_length);

// The body pass at tick `now`; `keys` is scratch for the person ids of the fallen.
void body_pass(FightersParam& fp, combat::FightParam& fight, const ground::OpenDoors& doors,
               const law::BuildingIndex& index, std::vector<std::uint32_t>& keys, std::int64_t now, bool dark);

// The mourning pass at tick `now`; `keys` is scratch for the mourners' ids.
void mourning_pass(FightersParam& fp, combat::FightParam& fight, std::vector<std::uint32_t>& keys, std::int64_t now);

}  // namespace ov_sim::systems::fighters
