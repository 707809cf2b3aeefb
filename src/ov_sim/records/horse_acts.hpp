// This file defines the codes of what a player's press does to a horse (`HorseAct`) and at a boat
// (`BoatAct`): the horse acts choose them, the use target carries them.
#pragma once

#include <cstdint>

namespace ov_sim::systems::horse {

// What a press does to a horse. The values are the ones the use target carries.
enum class HorseAct : std::uint8_t { TakeReins = 0, RideAlong = 1, Release = 2, NoHorseAct = 3 };

// What a press does in or at a boat.
enum class BoatAct : std::uint8_t { Embark = 0, Disembark = 1, Stranded = 2 };

}  // namespace ov_sim::systems::horse
