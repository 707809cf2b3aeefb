// This file defines the music stage of the soundscape: two sustained pads (emitters 4 and 5, night and day)
// and three kinds of notes sent with exact start times: night chimes every 6 to 13 s, day phrases of one to
// three notes every 2.5 to 6 s, and a 16-step danger pulse at 152 beats a minute while foes are near. All of
// it follows one master level the sound cues can fade (`MusicState::master_target`, `master_time`).
#pragma once

#include "ov_audio/mixer_client.hpp"
#include "ov_audio/scape/state.hpp"

namespace ov_audio::scape::music {

// The pitch tables, Hz.
inline constexpr std::array<float, 7> kChimes{293.66f, 349.23f, 392.0f, 440.0f, 523.25f, 587.33f, 220.0f};
inline constexpr std::array<float, 9> kPhrase{587.33f,  659.25f, 739.99f, 880.0f, 987.77f,
                                              1174.66f, 739.99f, 880.0f,  830.61f};
inline constexpr double kStep = 60.0 / 152.0;  // seconds between pattern steps

// One frame of music at clock `now` (seconds) after a step of `dt`, with the listener's daylight and the
// scene's threat (0..1). Nothing happens until the client is first enabled.
void update_music(MusicState& state, double now, double dt, float daylight, float threat,
                  mixer_client::MixerClient& client);

}  // namespace ov_audio::scape::music
