/*
 * Fills a simulation's world with a realm and then sets a knight into it, with the horse last
 * because `give_horse` needs the knight's id. The simulation is taken by value and moved into the
 * result only after the last use of its world.
 */
#include "ov_sim/local_game.hpp"

#include "ov_sim/install.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/realm_world.hpp"
#include "ov_sim/replica.hpp"
#include "ov_sim/spawn.hpp"

#include <utility>

namespace ov_sim::local_game {

void install_realm_parts(ov_ecs::World& world, const std::shared_ptr<const ov_realm::Realm>& realm) {
  install_interiors_world(world, realm);
  install_realm(world, realm);
  if (replica::get_replica(world) != nullptr) {
    net::replica::install_replica_trade_data(world);
    net::replica::install_replica_gates(world);
  }
}

LocalGame build_local_game(std::shared_ptr<const ov_realm::Realm> realm, Simulation sim, bool ground_kept,
                           const save::Wake* kept) {
  if (ground_kept) {
    install_realm(sim.world, realm);
  } else {
    install_realm_parts(sim.world, realm);
  }
  const ov_realm::StartPose& start = realm->header.player_start;
  const std::uint32_t knight =
      kept != nullptr ? spawn_sleeper(sim.world, *kept) : spawn_player(sim.world, start.x, 0.0, start.z, start.heading);
  // With horses on, a new knight and a kept one with an empty list both get one here; a kept
  // knight who lists one does not, or he would have two after waking.
  if (sim.world.resource<WorldOptions>().horses && (kept == nullptr || kept->horses.empty())) {
    const ov_realm::StartPose& at = realm->header.horse_start;
    give_horse(sim.world, spawn_horse(sim.world, at.x, at.z, at.heading), knight);
  }
  return LocalGame{.sim = std::move(sim), .knight = knight};
}

}  // namespace ov_sim::local_game
