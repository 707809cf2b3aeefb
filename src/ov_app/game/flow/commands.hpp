// This file defines `issue_command`, through which a choice made on a screen (using or cycling an item, an
// action picked in a panel, a talk's topic, a place picked on the map) reaches the simulation at once rather
// than with the next tick's input: offline it runs the simulation's paused schedule once with the command, so
// that it works while the game is paused too, and its events join the frame's. Online the command goes to the
// host as an `Act` on the reliable lane (a command as the tick's input carries it, a talk as the person and
// the topic) and nothing runs here; while the game is held, `refused_while_held` names the commands that are
// not sent.
#pragma once

#include "ov_sim/events.hpp"
#include "ov_sim/resources.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::play {

// The slot action a command record may carry instead of a command: its kind (0 or 1; 2 none) and byte.
struct SlotAction {
  std::uint8_t kind = 2;
  std::uint8_t byte = 0;
};

// Whether a held online game refuses the command: a command other than 21 and 12, or a slot action of kind 1
// whose byte is not 7. (A refused command shows "The world is paused" on the HUD feed.)
bool refused_while_held(std::uint8_t command, SlotAction slot);

// The HUD feed line of a refused command.
inline constexpr std::string_view kWorldPausedLine = "The world is paused";

// Applies `record` (its player the knight's id, a command or a talk in it) at once: offline it appends the
// events it raised to `events`; online it is sent, or refused with `kWorldPausedLine` on the feed while the
// game is held. A record with neither a command nor a talk does nothing.
void issue_command(GameState& game, const ov_sim::resources::PlayerInput& record,
                   std::vector<ov_sim::events::Event>& events);

}  // namespace ov_app::play
