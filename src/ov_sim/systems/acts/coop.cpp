/*
 * Decides on each run who is revived, who bleeds out and whether the party is defeated. The system
 * gathers the players, works out whether anyone stands or lies downed, and then passes through
 * reviving, bleeding and defeat in that order. Progress lives in `Mortal::revive`, the time spent
 * downed in `Combat::state_time`, and `Coop::all_down` remembers that a defeat was already
 * announced. The order matters: bleeding reads the list of helped players that reviving has just
 * filled.
 */
#include "ov_sim/systems/acts/coop.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/acts/internal/tick.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>

namespace ov_sim::systems::acts {

namespace {


// A player without an input record counts as not holding the button.
bool holds_interact(const resources::Inputs& inputs, std::uint32_t player) {
  const resources::PlayerInput* input = internal::input_of(inputs, player);
  return input != nullptr && input->interact;
}

// The health a revived player gets back: the share of his maximum, whole, never below 1.
double revived_health(double maximum, double share) {
  // A maximum of 100 with a share of 0.4 gives 40. A maximum of 1 with the same share rounds to 0
  // and is lifted to 1, so nobody gets up with no health.
  return ov_base::max_num(ov_base::round_half_up(maximum * share), 1.0);
}

// Frees the seat he held too: boarding takes only empty seats, and the dead stay aboard no longer.
void take_off_boat(boating::Boats& boats, std::uint32_t id, components::Body& body, boating::Aboard& aboard) {
  // A boat index beyond the list skips the seat and the placing beside the hull, but the player
  // still ends up marked as not aboard.
  if (aboard.boat < boats.list.size()) {
    boating::Boat& boat = boats.list[aboard.boat];
    for (std::uint32_t& seat : boat.seats) {
      if (seat == id) seat = 0;
    }
    // A dead rower leaves the boat drifting, not rowing on with his last stroke.
    if (aboard.seat == 0) {
      boat.stroke = 0.0;
      boat.steer = 0.0;
    }
    // At heading 0 the side is -x: a radius of 0.4 gives d = 1.2841, so from a boat at x = 10 the
    // body lands at 8.7159 with z unchanged.
    const double d = body.radius + kHullHalfWidth + kBesideHull;
    body.x = boat.x - ov_base::cos(boat.heading) * d;
    body.y = boat.y;
    body.z = boat.z + ov_base::sin(boat.heading) * d;
  }
  aboard.aboard = 0;
  aboard.seat = 0;
  body.vx = body.vy = body.vz = 0.0;
  body.on_ground = 0;
}

// A lone player can be defeated only in a wave run, and a wave run counts even with no players.
// Exploration with `Respawn::Yes` has no defeat whatever the party's size.
bool party_can_be_defeated(const WorldOptions& options, std::size_t players, bool wave_run) {
  if (players < 2 && !wave_run) return false;
  return !(options.type == GameType::Exploration && options.respawn == ov_rules::options::Respawn::Yes);
}

}  // namespace

void coop_system(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<WorldOptions> options, ov_ecs::Res<resources::Inputs> inputs,
                 ov_ecs::Res<ids::Ids> ids, ov_ecs::Option<ov_ecs::Res<WaveState>> waves,
                 ov_ecs::ResMut<coop::Coop> coop, ov_ecs::ResMut<boating::Boats> boats,
                 ov_ecs::ResMut<events::Events> events, CoopPlayers players, ov_ecs::Local<CoopScratch> scratch) {
  auto& list = scratch->players;
  list.clear();
  for (const auto& [id, entity] : ids->map) {
    if (players.get(entity)) list.emplace_back(id, entity);
  }
  bool any_up = false;
  bool any_downed = false;
  for (const auto& [id, entity] : list) {
    // States order the players: below `kCombatDown` is up, equal is downed, and anything above,
    // such as fallen, is neither.
    const std::uint8_t state = std::get<3>(*players.get(entity)).state;
    any_up = any_up || state < fighting::kCombatDown;
    any_downed = any_downed || state == fighting::kCombatDown;
  }
  scratch->revived.clear();
  // Clearing the flag once somebody stands is what lets a later defeat be announced again.
  if (any_up && coop.read().all_down) coop->all_down = false;

  if (any_downed) {
    // The snapshots are taken before anyone is revived, so a player raised in this run cannot
    // revive another in the same run.
    auto& snapshots = scratch->snapshots;
    snapshots.clear();
    for (const auto& [id, entity] : list) {
      auto [player_id, body, health, combat, mortal, rider, aboard] = *players.get(entity);
      snapshots.push_back({.x = body.x, .y = body.y, .z = body.z, .radius = body.radius, .id = id,
                           .state = combat.state, .on_horse = rider != nullptr && rider->horse != 0});
    }
    // Reviving.
    for (const CoopSnapshot& reviver : snapshots) {
      if (!options->revives || reviver.on_horse || reviver.state >= fighting::kCombatDown) continue;
      if (!holds_interact(*inputs, reviver.id)) continue;
      const std::uint32_t target = nearest_downed(tuning->revive_reach, reviver, snapshots);
      if (target == 0) continue;
      const auto found = ids->map.find(target);
      auto row = found != ids->map.end() ? players.get(found->second) : std::nullopt;
      // The snapshots may be out of date here: if an earlier reviver has just finished, the target
      // already stands, and without this check he would gain new progress after getting up.
      if (!row || std::get<3>(*row).state != fighting::kCombatDown) continue;
      auto [player_id, body, health, combat, mortal, rider, aboard] = *row;
      // Noted even when the revival is not finished, because the bleeding pass wipes the progress
      // of everyone not on this list.
      scratch->revived.push_back(target);
      // Each reviver adds his own share, so helpers add up. With a `revive_time` of 2 s one tick
      // is worth 1/60: 60 ticks for one reviver, 30 for two.
      mortal.revive += kTickSeconds / tuning->revive_time;
      if (mortal.revive < 1.0) continue;
      health.current = revived_health(health.maximum, tuning->revive_health);
      mortal.revive = 0.0;
      combat.state = 0;
      combat.state_time = 0.0;
      combat.state_duration = 0.0;
      events::send(*events, Revived{.player = target, .reviver = reviver.id, .scroll = 0});
    }
    // Bleeding.
    for (const auto& [id, entity] : list) {
      auto [player_id, body, health, combat, mortal, rider, aboard] = *players.get(entity);
      if (combat.state != fighting::kCombatDown) continue;
      const auto& revived = scratch->revived;
      if (std::find(revived.begin(), revived.end(), id) == revived.end()) mortal.revive = 0.0;
      // The check looks at the time alone, so a player whose revival is under way but unfinished
      // still dies when the time is up.
      if (combat.state_time < tuning->bleed_out) continue;
      mortal.revive = 0.0;
      combat.state = fighting::kCombatFallen;
      combat.state_time = 0.0;
      combat.state_duration = 0.0;
      if (aboard != nullptr && aboard->aboard != 0) take_off_boat(*boats, id, body, *aboard);
      events::send(*events, BledOut{.player = id});
      events::send(*events, combat::PlayerDied{.player = id});
    }
    // `any_up` from the start still holds: without a standing player there was no reviver, and
    // bleeding out turns downed into fallen, neither of which is up.
    if (any_up) return;
  } else if (any_up) {
    return;
  }
  // Defeat.
  if (coop.read().all_down || !party_can_be_defeated(*options, list.size(), static_cast<bool>(waves))) return;
  coop->all_down = true;
  events::send(*events, PartyDefeated{.wave = waves ? waves->wave : 0});
}

}  // namespace ov_sim::systems::acts
