// This file defines `jump_or_climb`, what a knight on foot does on a jump press: it tries, in a fixed order,
// to step onto a ladder, vault a low obstacle, climb up onto a ledge or start climbing a high wall, and
// jumps only when none of them applies. The knight's acts call it; the climb starts themselves are the
// climbing's (`climb/climbing.hpp`).
//
// Names: the knight's acts call a climb-up (`start_mantle` here) what the climbing calls a mantle, and their
// "mantle" is the climbing's wall-climb start (event kind 3).
#pragma once

#include "ov_sim/resources.hpp"
#include "ov_sim/systems/climb/climbing.hpp"

#include <cstdint>
#include <string_view>

namespace ov_sim::systems::player {

// A knight jumped.
struct Jumped {
  static constexpr std::uint8_t kKind = 0x1a;
  static constexpr std::string_view kName = "jumped";
  std::uint32_t player = 0;
  friend bool operator==(const Jumped&, const Jumped&) = default;
};

// The jump press of one knight: nothing without an input, while `busy` (mounted), without `jump` or off the
// ground; else a climb start when one applies, else a jump weakened by wading.
void jump_or_climb(const climb::ClimbContext& context, climb::PlayerRefs& player, const resources::PlayerInput* input,
                   bool busy);

// The wall-climb start of a jump press at a ledge too high to climb up: finds the wall (on the solid ahead,
// or the terrain edge) at 0.35 m above the feet and starts climbing it. Returns whether it started.
bool start_wall_from_jump(const climb::ClimbContext& context, climb::PlayerRefs& player,
                          const climb::ClimbTarget& ledge, double dx, double dz, bool crouch);

}  // namespace ov_sim::systems::player
