/*
 * Turns a foe's own damage factor and, outside the waves game, its level lead over the player into
 * one multiplier, with 1.0 where no factor applies.
 */
#include "ov_sim/systems/foes/blow_strength.hpp"

#include "ov_sim/options.hpp"

#include <cstdint>
#include <tuple>

namespace ov_sim::systems::foes {

double blow_strength(const combat::FightParam& fight, ov_ecs::Entity attacker, ov_ecs::Entity target) {
  const auto foe = combat::foe_of(fight, attacker);
  if (!foe) return 1.0;
  const ov_sim::fighting::Foe& record = std::get<4>(*foe);
  if (!record.damage_factor) return 1.0;
  const double factor = *record.damage_factor;
  if (fight.options->type == GameType::Waves) return factor;
  // Stays 0 when the target is no player, so a level 4 foe then counts as four levels above it.
  std::uint32_t player_level = 0;
  if (const auto player = combat::player_of(fight, target)) {
    player_level = combat::top_level(*fight.curve, std::get<5>(*player));
  }
  // The foe is the one above: the gap counts the foe's level over the player's.
  return combat::level_gap_power(*fight.tuning, static_cast<double>(record.foe_level),
                                 static_cast<double>(player_level)) *
         factor;
}

}  // namespace ov_sim::systems::foes
