/*
 * Fills a simulation with a fixed cast of spawned entities, advances it by one tick and, on
 * request, overwrites three creature slots. The ids the spawns return stay in the host's members
 * for later use, and the naming function turns the same enum value into the key of the kept
 * snapshot.
 */
#include "ov_sim/testing/view_host.hpp"

#include "ov_sim/ground.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"

#include <numbers>

namespace ov_sim::testing {

// `sim` is already built when this body runs: `record` is declared before it, so it is initialised
// first.
ViewHost::ViewHost(Creatures creatures) {
  ground::insert_ground(sim.world, PlainWorld{});
  own = spawn_player(sim.world, 0.0, 3.0, 0.0, 0.0);
  other = spawn_player(sim.world, -6.0, 3.0, 2.0, 1.0);
  horse = spawn_horse(sim.world, 10.0, 4.0, 0.5);
  step(sim, resources::PlayerInput{.player = own});
  if (creatures != Creatures::WildAndBeasts) return;
  // Millimetres, 1/3000 s, hundredths and a quarter turn: the wire carries them exactly, so the replica's
  // lists can equal the host's.
  using systems::life::Beast;
  using systems::life::BeastState;
  using systems::life::WildAnimal;
  using systems::life::WildKind;
  using systems::life::WildState;
  // Assigning a whole record puts each field not named back to its default, so nothing the step
  // left in slot 21 survives.
  WildAnimal& deer = sim.world.resource_mut<Wildlife>().animals[21];
  deer = {.x = 1.5, .y = 2.25, .z = -3.125, .heading = std::numbers::pi / 2, .vel_x = 3.0, .vel_z = 4.0,
          .state_time = 0.5, .bleed_left = 1.0, .kind = WildKind::Deer, .state = WildState::Wandering};
  WildAnimal& crow = sim.world.resource_mut<Wildlife>().animals[22];
  crow = {.x = -7.0, .kind = WildKind::Crow, .state = WildState::Idle};
  // The seed is above the signed 32-bit range: read as signed it would become -2.
  Beast& ox = sim.world.resource_mut<Beasts>().beasts[30];
  ox = {.from_x = 1.5, .from_z = 2.0, .target_x = -4.0, .target_z = 8.25, .phase_start = 90, .speed = 1.25,
        .heading = std::numbers::pi / 2, .seed = 0xFFFFFFFEu, .state = BeastState{3}, .kind = 14, .looks = 6};
}

std::string view_host_name(ViewHost::Creatures creatures) {
  return creatures == ViewHost::Creatures::WildAndBeasts ? "client view/two knights, a horse, wild animals and beasts"
                                                          : "client view/two knights and a horse";
}

}  // namespace ov_sim::testing
