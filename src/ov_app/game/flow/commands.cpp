#include "ov_app/game/flow/commands.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_sim/step.hpp"

namespace ov_app::play {

bool refused_while_held(std::uint8_t command, SlotAction slot) {
  if (command != ov_sim::resources::kNoCommand) return command != 21 && command != 12;
  return slot.kind == 1 && slot.byte != 7;
}

void issue_command(GameState& game, const ov_sim::resources::PlayerInput& record,
                   std::vector<ov_sim::events::Event>& events) {
  if (record.command == ov_sim::resources::kNoCommand) return;
  // Online the command is sent to the host instead; that comes with the online session.
  auto& host = game.play_world.resource_mut<sim_host::SimHost>();
  const ov_sim::StepOutput out = ov_sim::step_paused(host.sim, record);
  events.insert(events.end(), out.events.begin(), out.events.end());
}

}  // namespace ov_app::play
