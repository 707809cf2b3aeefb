// This file defines `SoundState`, the application's sound state in the game state: the audio mixer until
// the output thread takes it over, the game-side ends of the mixer's shared objects (command ring, shared
// record, bank table, voice-chat streams) and the loading of the sound banks. `start_sound` is the play
// world builder's set-up of the mixer and the sound banks.
#pragma once

#include "ov_app/sound_files/banks.hpp"
#include "ov_audio/mixer.hpp"
#include "ov_platform/assets.hpp"

#include <memory>

namespace ov_app::sound_files {

// The rate the mixer is set up at; the output thread retunes it to the device's.
inline constexpr float kStartRate = 48000.0f;

struct SoundState {
  std::unique_ptr<ov_audio::mixer::Mixer> mixer;  // none once the output thread has taken it
  ov_audio::mixer::MixerEnds ends;
  BankLoader banks;  // loading the 22 banks into `ends.banks`
};

// A mixer at 48000 Hz building its voices with the game's cue synthesiser, and the 22 bank files asked of
// `assets` in bank order.
SoundState start_sound(ov_platform::assets::Assets assets);

}  // namespace ov_app::sound_files
