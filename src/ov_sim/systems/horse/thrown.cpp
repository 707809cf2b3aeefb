/*
 * Turns this tick's harm events into riders leaving horses and dead players leaving boats. Both
 * systems first copy the player ids out of the event channels into scratch lists, then look each
 * one up in the id map and skip those that no longer resolve. `throw_riders` filters the hits by
 * state, seat, speed and a random draw and leaves the actual fall to `dismount`, while
 * `remove_dead_from_boats` edits the boat, the seat record and the body itself.
 */
#include "ov_sim/systems/horse/thrown.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/records/fight_events.hpp"

#include <cmath>
#include <optional>

namespace ov_sim::systems::horse {

namespace {

// How far beyond the body's radius a dead rower is put from the boat's centre line.
constexpr double kOverboard = 0.6841 + 0.2;

}  // namespace

void throw_riders(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<events::Events> events,
                  ov_ecs::ResMut<SimRng> rng, StandingBodies standing, DismountRiders riders, DismountHorses horses,
                  ov_ecs::Local<ThrowScratch> scratch) {
  // The scratch outlives the run, so without clearing it last tick's hits would count again.
  // Copying also means no channel is being read while `dismount` is handed the same events.
  scratch->hits.clear();
  for (const combat::PlayerHurt& hurt : events::read<combat::PlayerHurt>(*events)) {
    scratch->hits.emplace_back(hurt.player, hurt.source);
  }
  scratch->falls.clear();
  for (const combat::PlayerDied& died : events::read<combat::PlayerDied>(*events)) scratch->falls.push_back(died.player);
  for (const combat::PlayerDowned& downed : events::read<combat::PlayerDowned>(*events)) scratch->falls.push_back(downed.player);

  // seat_offset is the back offset.
  const double back = tuning->seat_offset;
  const double stagger = tuning->thrown_stagger_time;
  for (const auto& [victim, attacker] : scratch->hits) {
    const auto v = ids->map.find(victim);
    if (v == ids->map.end()) continue;
    auto rider = riders.get(v->second);
    if (!rider) continue;
    auto [r_id, r_body, seat, combat] = *rider;
    // A rider without a `Combat` can still be thrown. The seat is read afresh for each hit, so a
    // second hit on a rider already thrown this tick stops here and draws nothing.
    if ((combat != nullptr && combat->state > fighting::kCombatKnockedDown) || seat.horse == 0) continue;
    const auto h = ids->map.find(seat.horse);
    if (h == ids->map.end()) continue;
    auto horse = horses.get(h->second);
    if (!horse) continue;
    // The absolute value makes backing up count as speed too; a horse exactly at the limit keeps
    // its rider.
    if (std::fabs(std::get<1>(*horse).speed) >= tuning->throw_speed_limit) continue;
    // Keep the draw behind all the checks above: an extra draw for a hit that cannot throw would
    // shift every later number from `rng`.
    const double u = rng->draw();
    if (!(tuning->throw_chance > u)) continue;
    std::optional<ThreatPoint> threat;
    if (attacker != 0) {
      const auto a = ids->map.find(attacker);
      if (a != ids->map.end()) {
        // `standing` leaves out whatever has a `Rider`, so such an attacker is looked for among
        // `riders`. If neither has it, `threat` stays empty.
        if (auto body = standing.get(a->second)) {
          threat = ThreatPoint{std::get<0>(*body).x, std::get<0>(*body).z};
        } else if (auto other = riders.get(a->second)) {
          threat = ThreatPoint{std::get<1>(*other).x, std::get<1>(*other).z};
        }
      }
    }
    dismount(back, stagger, *events, *ids, riders, horses, v->second, true, threat);
  }
  // The dead and the downed come off at any speed and without a draw. The seat is not checked
  // here, so `dismount` is also called for those on foot.
  for (const std::uint32_t id : scratch->falls) {
    const auto found = ids->map.find(id);
    if (found == ids->map.end()) continue;
    dismount(back, stagger, *events, *ids, riders, horses, found->second, false, std::nullopt);
  }
}

void remove_dead_from_boats(ov_ecs::Res<ids::Ids> ids, ov_ecs::Res<events::Events> events,
                            ov_ecs::ResMut<boating::Boats> boats, BoatedBodies bodies,
                            ov_ecs::Local<std::vector<std::uint32_t>> scratch) {
  scratch->clear();
  for (const combat::PlayerDied& died : events::read<combat::PlayerDied>(*events)) scratch->push_back(died.player);
  for (const std::uint32_t id : *scratch) {
    const auto found = ids->map.find(id);
    if (found == ids->map.end()) continue;
    auto item = bodies.get(found->second);
    if (!item) continue;
    auto [body, aboard] = *item;
    if (aboard.aboard == 0) continue;
    // An index past the list skips only the work on the boat; the player is still taken off below.
    if (aboard.boat < boats->list.size()) {
      boating::Boat& boat = boats->list[aboard.boat];
      for (std::uint32_t& seat : boat.seats) {
        if (seat == id) seat = 0;
      }
      // Seat 0 holds the oars. Without this the boat would keep the dead rower's last stroke and
      // steering.
      if (aboard.seat == 0) {
        boat.stroke = 0.0;
        boat.steer = 0.0;
      }
      // At heading 0 the body moves along -x only: with radius 0.3 it lands 0.3 + 0.8841 = 1.1841
      // from the centre line.
      const double out = body.radius + kOverboard;
      body.x = boat.x - out * ov_base::cos(boat.heading);
      body.z = boat.z + out * ov_base::sin(boat.heading);
      body.y = boat.y;
    }
    // Cleared last, since the steps above still need `boat` and `seat`. A second death event for
    // the same player then stops at the `aboard` check.
    aboard.aboard = 0;
    aboard.seat = 0;
    body.vx = body.vy = body.vz = 0.0;
    body.on_ground = 0;
  }
}

}  // namespace ov_sim::systems::horse
