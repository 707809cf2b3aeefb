/*
 * Finds an entity by its simulation id, giving nothing for an unknown one; the awards pay nothing,
 * and `award_shares` reports each kill as unworthy.
 */
#include "ov_sim/systems/life/least_blows.hpp"

#include <utility>

namespace ov_sim::systems::life {

std::optional<ov_ecs::Entity> entity_of_id(const FightParam& fight, std::uint32_t id) {
  const auto found = fight.ids.map.find(id);
  if (found == fight.ids.map.end()) return std::nullopt;
  return found->second;
}

void award_by_rank_gap(FightParam&, ov_ecs::Entity, std::uint8_t, std::uint32_t, double) {}

bool award_shares(FightParam&, std::vector<Contribution> shares, std::uint32_t, std::uint32_t) {
  shares.clear();
  return false;
}

}  // namespace ov_sim::systems::life
