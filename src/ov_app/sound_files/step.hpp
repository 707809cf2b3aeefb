// This file defines the sound files step, the per-frame housekeeping of the sound state: it takes in the
// audio settings file (and once migrates the older "audio.settings"), loads the sound banks, picks up device
// lists, publishes the listener to the mixer and tells the cue steps whether an output exists, then plays
// one click for the interface controls the player activated this frame, the occasional rattle of a skeleton
// close to the listener, and a pulse while the player's health is low. Main thread only; nothing waits.
#pragma once

#include "ov_app/sound_files/banks.hpp"
#include "ov_app/sound_files/sound_state.hpp"

#include <array>
#include <string_view>

namespace ov_app::sound_files {

inline constexpr std::string_view kSettingsFile = "audio.txt";
inline constexpr std::string_view kOldSettingsFile = "audio.settings";

// Copies the levels and mute held into the engine's shared mix (each volume limited to 0 to 1), when the
// mixer's ends exist.
void share_levels(SoundState& state);

// Applies a settings text: the settings from the defaults, the levels and mute into the mixer, the output
// id to the output handle.
void apply_text(SoundState& state, std::string_view text);

// The reading and migration of the settings files, then the device lists' pick-up.
void read_settings_files(SoundState& state);

// Writes "audio.txt" with the settings held, when no read is pending and a storage handle exists.
void write_settings(SoundState& state);

// The listener and the player's health as the play flow hands them over.
struct StepInput {
  double dt = 0.0;
  std::array<double, 3> listener{};
  double yaw = 0.0;
  bool muffled = false;
  bool pulse = false;     // the player's view has a maximum health above 0
  double health = 1.0;    // the player's health over that maximum
};

// One frame of the step (see the file comment).
void step(SoundState& state, const StepInput& input);

}  // namespace ov_app::sound_files
