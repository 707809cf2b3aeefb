/*
 * Runs one pass over the callers, and for each one a scan of all horses that picks a single
 * candidate before asking whether it is free. Callers are handled one after another on the same
 * horses, so a later caller can take over a horse that an earlier one has just called.
 */
#include "ov_sim/systems/horse/call.hpp"

#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/rules/ride_inputs.hpp"

#include <cmath>
#include <limits>

namespace ov_sim::systems::horse {

void call_all(const Tuning& tuning, const resources::Inputs& inputs, const ids::Ids& ids, events::Events& events,
              const CalledHorses& horses, const CallingPlayers& players) {
  // 0.3 m more than the horse reach is the call's fixed margin.
  const double margin = tuning.horse_reach + 0.3;
  for (const auto& [id, entity] : ids.map) {
    auto player = players.get(entity);
    if (!player) continue;
    auto [player_id, body, combat, seat] = *player;
    const resources::PlayerInput* input = internal::input_of(inputs, player_id.value);
    // A rider already has a horse, and states above `kCombatDodge`, such as being knocked down,
    // cannot call.
    if (input == nullptr || !input->call_horse || seat.horse != 0 || combat.state > fighting::kCombatDodge) continue;
    std::optional<ov_ecs::Entity> chosen;
    double nearest = std::numeric_limits<double>::infinity();
    for (const auto& [horse_id, horse_entity] : ids.map) {
      auto horse = horses.get(horse_entity);
      if (!horse) continue;
      auto [h_id, h_body, h] = *horse;
      const double d = std::hypot(h_body.x - body.x, h_body.z - body.z);
      const bool candidate = h.stall.has_value() || d <= h_body.radius + margin;
      // The strict comparison keeps the first of two equally distant horses in map order.
      if (candidate && d < nearest) {
        nearest = d;
        chosen = horse_entity;
      }
    }
    if (!chosen) continue;
    auto [h_id, h_body, h] = *horses.get(*chosen);
    // Checked only after the choice: a held horse that is nearest makes the call fail instead of
    // passing it to the next one.
    if (h.rider != 0) continue;
    h.owner = player_id.value;
    h.mode = ::ov_sim::riding::kModeCome;
    h.mode_time = 0.0;
    events::send(events, HorseCalled{.player = player_id.value, .horse = h_id.value});
  }
}

void horse_call_system(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ids::Ids> ids,
                       ov_ecs::ResMut<events::Events> events, CalledHorses horses, CallingPlayers players) {
  call_all(*tuning, *inputs, *ids, *events, horses, players);
}

}  // namespace ov_sim::systems::horse
