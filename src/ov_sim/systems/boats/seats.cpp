/*
 * Carries players along with their boat in two passes over the id map. `steer_boats` writes the
 * oar inputs into the boat, and `keep_aboard` sets each body at the point that `seat_position`
 * works out. Both go by the player's `Aboard`, but only `keep_aboard` checks it against the boat's
 * `seats` and ends a ride that no longer matches.
 */
#include "ov_sim/systems/boats/seats.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/rules/ride_inputs.hpp"

namespace ov_sim::systems::boats {

namespace {

constexpr double kPitchLimit = 1.45;

void stop_oars(boating::Boat& boat) {
  boat.stroke = 0.0;
  boat.steer = 0.0;
}

// Whether the rower's hands are off the oars: rowing needs the weapons put away, and while they are being
// changed the oars follow the state they are changing to.
bool oars_idle(const fighting::Combat& combat) {
  // A weapon still out stops the rowing even while it is being put away. One still away stops it
  // as soon as it is being drawn.
  if (!combat.sheathed) return true;
  return combat.state == fighting::code(fighting::ActState::Switch) && !combat.next_sheathed;
}

}  // namespace

std::array<double, 3> seat_position(const boating::Boat& boat, std::uint8_t seat) {
  const auto [a, u, b] = kSeats[seat];
  const auto [sr, cr] = ov_base::sin_cos(boat.roll);
  const auto [sp, cp] = ov_base::sin_cos(boat.pitch);
  const double a1 = a * cr - u * sr;
  const double u1 = a * sr + u * cr;
  const double b1 = b;
  const double u2 = u1 * cp + b1 * sp;
  const double b2 = b1 * cp - u1 * sp;
  const double a2 = a1;
  const auto [sh, ch] = ov_base::sin_cos(boat.heading);
  return {boat.x - a2 * ch - b2 * sh, boat.y + u2, boat.z + a2 * sh - b2 * ch};
}

void steer_boats(ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ids::Ids> ids,
                 ov_ecs::ResMut<boating::Boats> boats, SteeringPlayers players) {
  for (const auto& [id, entity] : ids->map) {
    auto item = players.get(entity);
    if (!item) continue;
    auto [player_id, aboard, body, player, combat] = *item;
    if (aboard.aboard == 0 || aboard.boat >= boats->list.size()) continue;
    boating::Boat& boat = boats->list[aboard.boat];
    combat.sprinting = false;
    combat.blocking = false;
    const resources::PlayerInput* input = horse::internal::input_of(*inputs, player_id.value);
    if (input != nullptr && combat.state <= fighting::kCombatKnockedDown) {
      body.heading = input->yaw;
      player.pitch = ov_base::clamp(input->pitch, -kPitchLimit, kPitchLimit);
      // The view is already set at this point, so a passenger can look around but does not reach
      // the oars.
      if (aboard.seat != 0) continue;
      boat.oars_idle = oars_idle(combat);
      if (boat.oars_idle) {
        stop_oars(boat);
      } else {
        boat.stroke = ov_base::clamp(input->move_y, -1.0, 1.0);
        boat.steer = ov_base::clamp(input->move_x, -1.0, 1.0);
      }
      continue;
    }
    if (aboard.seat != 0) continue;
    // Without usable input the oars stop, but the idle flag still follows the weapons.
    boat.oars_idle = oars_idle(combat);
    stop_oars(boat);
  }
}

void keep_aboard(ov_ecs::Res<ids::Ids> ids, ov_ecs::Res<boating::Boats> boats, SeatedBodies bodies) {
  for (const auto& [id, entity] : ids->map) {
    auto item = bodies.get(entity);
    if (!item) continue;
    auto [body_id, body, aboard, footing] = *item;
    if (aboard.aboard == 0) continue;
    // The ranges are checked before the seat is read. An empty seat holds 0, so 0 is ruled out
    // before the ids are compared.
    const bool seated = aboard.boat < boats->list.size() && aboard.seat < 2 &&
                        boats->list[aboard.boat].seats[aboard.seat] != 0 &&
                        boats->list[aboard.boat].seats[aboard.seat] == body_id.value;
    if (!seated) {
      aboard.aboard = 0;
      aboard.seat = 0;
      continue;
    }
    const boating::Boat& boat = boats->list[aboard.boat];
    const auto [x, y, z] = seat_position(boat, aboard.seat);
    body.x = x;
    body.y = y;
    body.z = z;
    body.vx = boat.vx;
    body.vy = boat.vy;
    body.vz = boat.vz;
    body.on_ground = 1;
    footing.fall.reset();
    footing.water_depth = 0.0;
    footing.swimming = false;
    footing.in_mud = false;
    footing.slipping = false;
  }
}

}  // namespace ov_sim::systems::boats
