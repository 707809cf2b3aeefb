// This file defines how the settings screen's changes reach the running game: `apply_settings_changes` takes
// the pending changes of the player's controls (`controls::PendingChanges`), empties them and applies each:
// the play settings, the key map (written to `keys.txt` at once), the audio mix, the voice options, a world
// rule, and the graphics requests for the game step. It belongs to the play flow's frame, which calls it
// right after the menu's action. `take_screen_changes` queues what the settings screen handed back, and
// `fill_sound_view` shows the screen the mix in force.
#pragma once

#include "ov_app/play/flow.hpp"

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::ui::screens::settings {
struct SettingsChanges;
struct SettingsView;
}  // namespace ov_app::ui::screens::settings

namespace ov_app::play::flow {

// Applies and empties the pending changes; marks what the settings-file step saves next and fills the graphics
// fields of `outcome`. Without storage the changes apply for the run only.
// The audio mix is written to its file once it has stood this long (seconds of play clock) unchanged, not at
// every step of a slider.
constexpr double kAudioSaveDelay = 0.5;

void apply_settings_changes(GameState& game, FrameOutcome& outcome);

// Queues the screen's new key map and audio levels (with the further audio switches as they stand).
void take_screen_changes(GameState& game, const ui::screens::settings::SettingsChanges& changes);

// The levels and the mute in force, as the screen shows them.
void fill_sound_view(const GameState& game, ui::screens::settings::SettingsView& view);

}  // namespace ov_app::play::flow
