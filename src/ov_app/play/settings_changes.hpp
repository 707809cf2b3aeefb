// This file defines how the settings screen's changes reach the running game: `apply_settings_changes` takes
// the pending changes of the player's controls (`controls::PendingChanges`), empties them and applies each:
// the play settings, the key map (written to `keys.txt` at once), the audio mix, the voice options, a world
// rule, and the graphics requests for the game step. It belongs to the play flow's frame, which calls it
// right after the menu's action.
#pragma once

#include "ov_app/play/flow.hpp"

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::play::flow {

// Applies and empties the pending changes; marks what the settings-file step saves next and fills the graphics
// fields of `outcome`. Without storage the changes apply for the run only.
void apply_settings_changes(GameState& game, FrameOutcome& outcome);

}  // namespace ov_app::play::flow
