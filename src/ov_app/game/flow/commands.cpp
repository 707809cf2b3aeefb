#include "ov_app/game/flow/commands.hpp"

#include "ov_app/game/flow/menu.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/online/inputs.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_sim/step.hpp"

#include <optional>
#include <string>

namespace ov_app::play {
namespace {

// The slot action of a record: its talk, of kind 1 with the topic asked, or of kind 0 without one; none
// without a talk.
SlotAction slot_action(const ov_sim::resources::PlayerInput& record) {
  if (!record.talk) return {};
  if (!record.talk->ask) return SlotAction{.kind = 0, .byte = 0};
  return SlotAction{.kind = 1, .byte = *record.talk->ask};
}

// Online the host applies the command: the replica, which the next snapshot overwrites, runs nothing of it.
// While the world is held, what would change it is refused here with the feed's line rather than sent.
void send_command(GameState& game, const ov_sim::resources::PlayerInput& record) {
  if (game.play.held_world && refused_while_held(record.command, slot_action(record))) {
    game.play.hud.feed.push(std::string(kWorldPausedLine), 0);
    return;
  }
  if (record.command != ov_sim::resources::kNoCommand) {
    // A command the host's reader would refuse would lose the whole message: it is not sent.
    const std::optional<ov_net::codec::Command> command = online::game::command_of(record);
    if (command) flow::send_online(game, ov_net::codec::client::Act{*command});
    return;
  }
  flow::send_online(game, ov_net::codec::client::Act{ov_net::codec::client::ActNumber{record.talk->person, record.talk->ask}});
}

}  // namespace

bool refused_while_held(std::uint8_t command, SlotAction slot) {
  if (command != ov_sim::resources::kNoCommand) return command != 21 && command != 12;
  return slot.kind == 1 && slot.byte != 7;
}

void issue_command(GameState& game, const ov_sim::resources::PlayerInput& record,
                   std::vector<ov_sim::events::Event>& events) {
  if (record.command == ov_sim::resources::kNoCommand && !record.talk) return;
  if (game.online.state) {
    send_command(game, record);
    return;
  }
  auto& host = game.play_world.resource_mut<sim_host::SimHost>();
  const ov_sim::StepOutput out = ov_sim::step_paused(host.sim, record);
  events.insert(events.end(), out.events.begin(), out.events.end());
}

}  // namespace ov_app::play
