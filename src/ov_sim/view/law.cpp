/*
 * Answers questions about one player's standing with the law from one of two sources. Both
 * functions first ask the world for a replica; when there is one, they read its newest snapshot
 * through `own_law_of` and do not go on to the world's own resources. Without a replica they read
 * those resources, and a missing one gives none or 0.
 */
#include "ov_sim/view/law.hpp"

#include "ov_sim/ground.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/replica.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/systems/law/view.hpp"
#include "ov_sim/view/people_views.hpp"

#include <algorithm>

namespace ov_sim::view {

namespace {

// The law section of the replica's newest state when `player` is its own; null otherwise.
const net::replica::OwnLaw* own_law_of(const net::replica::Replica& replica, std::uint32_t player) {
  const net::replica::SnapshotState* state = newest_state(replica);
  // `newest_state` is null while the replica's last tick is 0 or the ring slot holds another tick,
  // so both callers handle null.
  if (state == nullptr || player != replica.own_id) return nullptr;
  return &state->law;
}

}  // namespace

std::optional<systems::law::view::LawView> player_law(const ov_ecs::World& world, std::uint32_t player) {
  if (const net::replica::Replica* replica = ov_sim::replica::get_replica(world)) {
    const net::replica::OwnLaw* law = own_law_of(*replica, player);
    // The snapshot's view is itself optional, so even the replica's own player can get none.
    return law != nullptr ? law->view : std::nullopt;
  }
  if (world.get_resource<systems::law::Law>() == nullptr || world.get_resource<ground::OpenDoors>() == nullptr ||
      world.get_resource<systems::fighters::Fights>() == nullptr) {
    return std::nullopt;
  }
  return systems::law::view::law_view(world, player);
}

std::size_t reports_waiting(const ov_ecs::World& world, std::uint32_t player) {
  if (const net::replica::Replica* replica = ov_sim::replica::get_replica(world)) {
    const net::replica::OwnLaw* law = own_law_of(*replica, player);
    return law != nullptr ? law->reports : 0;
  }
  const auto* law = world.get_resource<systems::law::Law>();
  if (law == nullptr) return 0;
  // `count_if` returns a signed difference, hence the cast; a count is never negative.
  return static_cast<std::size_t>(std::ranges::count_if(
      law->reports, [player](const systems::law::CrimeReport& report) { return report.player == player; }));
}

}  // namespace ov_sim::view
