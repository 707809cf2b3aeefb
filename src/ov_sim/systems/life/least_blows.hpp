// This file holds the least forms of what the wildlife takes from the fighting code (`systems/fighting/`),
// which is built beside it: the `Contribution` record, the fight parameter as far as the wildlife reads it,
// and the lookups and awards under their owners' names and signatures. The fighting code's own versions
// replace this file when both are in one tree; nothing else here is meant to stay.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::life {

// Who hurt a foe or wild animal, with which skill, and what share of its health.
struct Contribution {
  std::uint32_t attacker = 0;
  std::uint8_t skill = 0;
  double share = 0.0;
  friend bool operator==(const Contribution&, const Contribution&) = default;
};

// The players as the fighting code finds them.
using FightPlayers = ov_ecs::Query<const components::Id&, const components::Body&, const fighting::Combat&,
                                   const fighting::Gear&, ov_ecs::With<components::Player>>;

// The shared parameter of the fighting systems, as far as the wildlife uses it.
struct FightParam {
  ids::Ids& ids;
  events::Events& events;
  belongings::Loot& loot;
  const ground::WorldAccess& ground;
  const Tuning& tuning;
  const FightPlayers& players;
};

// The entity of simulation id `id`, when it is mapped.
std::optional<ov_ecs::Entity> entity_of_id(const FightParam& fight, std::uint32_t id);

// Experience for a player's share of a foe's health, by the gap between their ranks. Least form: nothing.
void award_by_rank_gap(FightParam& fight, ov_ecs::Entity player, std::uint8_t skill, std::uint32_t foe_level,
                       double amount);

// Pays out a dead foe's contributions; true when the kill was worthy. Least form: nothing, false.
bool award_shares(FightParam& fight, std::vector<Contribution> shares, std::uint32_t foe_level, std::uint32_t killer);

}  // namespace ov_sim::systems::life
