/*
 * Turns simulation ids into entities and works out the factors that scale a blow. The level-gap
 * factor takes the foe's level and the player's top skill level and passes both to the shared
 * power rule. Nothing here changes the world.
 */
#include "ov_sim/systems/combat/fight_param.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/progress.hpp"

namespace ov_sim::systems::combat {

std::optional<ov_ecs::Entity> entity_of(const FightParam& fight, std::uint32_t id) {
  if (id == 0) return std::nullopt;
  const auto found = fight.ids->map.find(id);
  if (found == fight.ids->map.end()) return std::nullopt;
  return found->second;
}

std::optional<ov_ecs::Entity> entity_of_id(const FightParam& fight, std::uint32_t id) {
  const std::optional<ov_ecs::Entity> entity = entity_of(fight, id);
  // The map holds foes and other things too, so an id that is found must still match the player
  // query.
  if (!entity || !fight.players.get(*entity)) return std::nullopt;
  return entity;
}

std::uint32_t top_level(const LevelCurve& curve, const ov_sim::fighting::Gear& gear) {
  return ov_rules::progress::overall_level(curve.thresholds, gear.experience);
}

double gear_factor(const ov_sim::fighting::Gear& gear, ov_rules::items::EffectKind effect) {
  return ov_rules::items::gear_bonuses(gear.worn)[effect];
}

double level_gap_power(const Tuning& tuning, double attacker_level, double foe_level) {
  const double cap = tune::level_gap_cap(tuning);
  // With a cap of 10, level 0 against level 30 gives −10 and not −30.
  const double gap = ov_base::clamp(attacker_level - foe_level, -cap, cap);
  return ov_base::pow(tune::level_gap_base(tuning), gap);
}

double level_gap_factor(const FightParam& fight, ov_ecs::Entity attacker, ov_ecs::Entity target) {
  const auto foe = fight.foes.get(target);
  if (!foe) return 1.0;
  // The index is the place of `Foe` in `FoesQuery`, as 5 below is that of `Gear` in
  // `PlayersQuery`; reordering either query means changing these.
  const std::optional<std::uint32_t> level = std::get<4>(*foe).level();
  if (!level || !tune::level_scaling(*fight.options)) return 1.0;
  double attacker_level = 0.0;
  if (const auto player = fight.players.get(attacker)) {
    attacker_level = static_cast<double>(top_level(*fight.curve, std::get<5>(*player)));
  }
  return level_gap_power(*fight.tuning, attacker_level, static_cast<double>(*level));
}

}  // namespace ov_sim::systems::combat
