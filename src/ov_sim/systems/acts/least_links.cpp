/*
 * Lands players' blows on foes with little bookkeeping: `apply_blow` takes the health, records the
 * attacker's share and passes a foe brought to 0 to `loot_on_kill`, which marks it killed and
 * announces it. Damage goes through unscaled, since the level factor is always 1, and the rank
 * award does nothing.
 */
#include "ov_sim/systems/acts/least_links.hpp"

#include <algorithm>

namespace ov_sim::systems::combat {

// Empty for id 0, for an unknown id, and for an id whose entity is not a player, such as a foe's.
std::optional<ov_ecs::Entity> entity_of_id(const FightParam& fight, std::uint32_t id) {
  if (id == 0) return std::nullopt;
  const auto found = fight.ids->map.find(id);
  if (found == fight.ids->map.end() || !fight.players.get(found->second)) return std::nullopt;
  return found->second;
}

bool apply_blow(FightParam& fight, ov_ecs::Entity attacker, ov_ecs::Entity target, double damage, double,
                const BlowDescription& blow) {
  auto foe = fight.foes.get(target);
  auto player = fight.players.get(attacker);
  if (!foe || !player) return false;
  auto [id, kind, body, health, state, effects, dummy] = *foe;
  if (state.state == fighting::kFoeKilled || health.current <= 0.0) return false;
  health.current -= damage * level_gap_factor(fight, attacker, target);
  // Source 255 earns no credit. A blow of 30 against a maximum of 100 adds 0.3, and one of 150
  // adds 1.0; repeated blows from one source add up in one entry, whose sum may pass 1.
  if (blow.source != 255 && effects.no_credit == 0) {
    const std::uint32_t by = std::get<0>(*player).value;
    auto& list = effects.hurt_by;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const fighting::Credit& c) { return c.id == by && c.source == blow.source; });
    const double share = std::min(damage / std::max(health.maximum, 1.0), 1.0);
    if (it != list.end()) {
      it->share += share;
    } else {
      list.push_back({.id = by, .source = blow.source, .share = share});
    }
  }
  // A dummy at 0 health is not slain, though the check above refuses further blows.
  if (health.current <= 0.0 && !dummy) loot_on_kill(fight, target, 0.0, 0.0, std::get<0>(*player).value);
  return true;
}

void loot_on_kill(FightParam& fight, ov_ecs::Entity foe, double, double, std::uint32_t killer) {
  auto row = fight.foes.get(foe);
  if (!row) return;
  auto [id, kind, body, health, state, effects, dummy] = *row;
  // Keeps `FoeSlain` to one per foe when a kill is reported twice.
  if (state.state == fighting::kFoeKilled) return;
  state.state = fighting::kFoeKilled;
  events::send(*fight.events, FoeSlain{.attacker = killer, .foe = id.value});
}

void award_by_rank_gap(FightParam&, ov_ecs::Entity, std::uint8_t, std::uint32_t, double) {}

double level_gap_factor(const FightParam&, ov_ecs::Entity, ov_ecs::Entity) { return 1.0; }

}  // namespace ov_sim::systems::combat
