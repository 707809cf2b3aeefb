// This file defines `LevelGapFactors`, the level-gap factor of many blows of one run, remembering the powers
// it has worked out.
#pragma once

#include "ov_sim/fighting.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"

#include <array>
#include <cstdint>

namespace ov_sim::systems::combat {

// `level_gap_factor` of a player's blows on many foes in one run: the caller gives the player's top level and
// the foe's record; the powers worked out are remembered by (attacker level, foe level), as most blows of a
// run share both. Same values as `level_gap_factor`. Holds nothing across runs: make one per run.
class LevelGapFactors {
 public:
  double of(const FightParam& fight, std::uint32_t attacker_level, const ov_sim::fighting::Foe& foe);

 private:
  struct Known {
    std::uint32_t attacker = 0;
    std::uint32_t foe = 0;
    double factor = 0.0;
    bool set = false;
  };
  std::array<Known, 8> known_{};
};

}  // namespace ov_sim::systems::combat
