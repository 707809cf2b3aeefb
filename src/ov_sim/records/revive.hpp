// This file defines the revive-target search the co-op system, the use system and the HUD share:
// `nearest_downed` over `CoopSnapshot`s, the players as the co-op system saw them before any change of the
// tick. The co-op system itself is systems/acts/coop.hpp.
#pragma once

#include <cstdint>
#include <span>

namespace ov_sim::systems::acts {

// A reviver and a downed player may differ this much in height, metres.
inline constexpr double kReviveHeight = 1.5;

// A player as the co-op system saw him before any change of the tick.
struct CoopSnapshot {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double radius = 0.0;
  std::uint32_t id = 0;
  std::uint8_t state = 0;
  bool on_horse = false;
};

// The id of the downed player (state 11, not `searcher` himself) nearest to `searcher` on the ground plane,
// within `reach` plus the searcher's radius and 1.5 m of height; of equally near ones the later in `players`.
// 0 when there is none.
std::uint32_t nearest_downed(double reach, const CoopSnapshot& searcher, std::span<const CoopSnapshot> players);

}  // namespace ov_sim::systems::acts
