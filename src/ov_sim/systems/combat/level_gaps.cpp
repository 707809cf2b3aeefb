/*
 * Keeps eight remembered powers in a direct-mapped table and works one out again only when its
 * slot holds another pair of levels.
 */
#include "ov_sim/systems/combat/level_gaps.hpp"

#include <optional>

namespace ov_sim::systems::combat {

double LevelGapFactors::of(const FightParam& fight, std::uint32_t attacker_level, const ov_sim::fighting::Foe& foe) {
  const std::optional<std::uint32_t> level = foe.level();
  if (!level || !tune::level_scaling(*fight.options)) return 1.0;
  // Attacker 10 and foe 12 share slot 2 with attacker 10 and foe 20, so both levels are compared.
  Known& slot = known_[(attacker_level * 3u + *level) % known_.size()];
  if (!slot.set || slot.attacker != attacker_level || slot.foe != *level) {
    slot = Known{.attacker = attacker_level,
                 .foe = *level,
                 .factor = level_gap_power(*fight.tuning, static_cast<double>(attacker_level),
                                           static_cast<double>(*level)),
                 .set = true};
  }
  return slot.factor;
}

}  // namespace ov_sim::systems::combat
