#include "ov_sim/systems/life/inns.hpp"

namespace ov_sim::systems::life {

void inn_stays_system(ov_ecs::Res<events::Events> events, ov_ecs::ResMut<save::SaveCarry> carry) {
  const std::span<const InnNight> nights = events::read<InnNight>(*events);
  // Most ticks nobody sleeps: leave the carry unmarked.
  if (nights.empty()) return;
  save::SaveCarry& into = *carry;
  for (const InnNight& night : nights) save::record_rest(into, night.player, {night.inn_place, night.inn_spot});
}

}  // namespace ov_sim::systems::life
