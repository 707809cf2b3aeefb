// This file defines how the settings screen's changes reach the running game: `apply_settings_changes` takes
// the pending changes of the player's controls (`controls::PendingChanges`), empties them and applies each:
// the play settings, the key map (written to `keys.txt` at once), the audio mix, the voice options, a world
// rule, and the graphics requests for the game step. It belongs to the play flow's frame, which calls it
// right after the menu's action. `take_screen_changes` queues what the settings screen handed back, and
// `fill_sound_view` shows the screen the mix in force.
#pragma once

#include "ov_app/game/flow/flow.hpp"

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::ui::screens::settings {
struct SettingsChanges;
struct SettingsView;
}  // namespace ov_app::ui::screens::settings

namespace ov_app::play::flow {

// A change made on the settings screen without the pointer is saved once it has stood this long (seconds of
// play clock), so that a slider moved by keys writes once, not at every step.
constexpr double kAudioSaveDelay = 0.5;

// Applies and empties the pending changes; marks what the settings-file step saves next and fills the graphics
// fields of `outcome`. Without storage the changes apply for the run only.
void apply_settings_changes(GameState& game, FrameOutcome& outcome);

// Queues what the screen handed back: the play settings, the key map, the audio levels (with the further
// audio switches as they stand), the devices, the voice mode, the graphics requests, the world's health rule
// and the host's pause rule; the microphone test runs while the screen asks for it.
void take_screen_changes(GameState& game, const ui::screens::settings::SettingsChanges& changes);

// The levels and the mute in force, as the screen shows them.
void fill_sound_view(const GameState& game, ui::screens::settings::SettingsView& view);

// Everything the screen shows: the play settings, the key map, the graphics state, the sound and voice with the
// microphone test's level and status, the devices, the world's health rule (none outside a world) and the
// pause rule (only for the host of an online game).
void fill_settings_view(const GameState& game, ui::screens::settings::SettingsView& view);

// The settings files: once something is marked for saving, `settings.txt` and `audio.txt` are written (each
// through the storage, a temporary file renamed over the old one) and the graphics mark goes to the game step
// through `outcome`, which writes `graphics.txt`. On the settings page nothing is written while the pointer
// holds a control: the files are written in the frame the press ends, or once the last change has stood
// `kAudioSaveDelay`; on any other page at once. `pressed` says the interface holds a press, `released` that one
// ended this frame.
void settings_files(GameState& game, FrameOutcome& outcome, bool on_settings, bool pressed, bool released);

}  // namespace ov_app::play::flow
