// This file defines `InnNight`, the event of a night paid for and slept at an inn, and `inn_stays_system`, the
// rest recorder: it writes every player's latest inn into the save carry (`save::SaveCarry::rests`, save.hpp)
// with `record_rest`. It runs last in `WorldState` and also in the paused schedule, so that a night bought while
// the game is paused still reaches the save.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/save.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_sim::systems::life {

// A player paid for a night at an inn and the night has passed. Its channel is opened under the name "rested".
struct InnNight {
  static constexpr std::uint8_t kKind = 0x66;
  static constexpr std::string_view kName = "rested";
  std::vector<std::uint32_t> sleepers{};  // every id the night was paid for
  std::uint32_t player = 0;               // the paying player
  std::uint32_t count = 0;
  std::uint32_t inn_place = 0;  // the inn's place number
  std::uint32_t inn_spot = 0;   // the inn's second number; 0 when it has none
  friend bool operator==(const InnNight&, const InnNight&) = default;
};

// The rest recorder: for each `InnNight` of the tick, in the order sent, the paying player's rest becomes
// (inn_place, inn_spot); a later night of the same player in one tick wins. Nothing is ever removed.
void inn_stays_system(ov_ecs::Res<events::Events> events, ov_ecs::ResMut<save::SaveCarry> carry);

}  // namespace ov_sim::systems::life
