// This file defines the game step's side of the voice chat (`voice_frame`): what it does around the voice step
// `tick_voice` (voice.hpp) every frame of an online game, after the online session step and the play flow:
//
//   1. the session's received voice frames are moved, in order, into the voice state's inbox;
//   2. the voice mode is announced to the host (`SetVoiceMode` on the reliable lane) when it differs from the
//      one last announced on this connection (a Welcome forgets it, so a new connection hears it again);
//   3. the voice step runs with the audio settings (microphone, mode, threshold), the push-to-talk key, the
//      party (others present, each speaker's volume), the speakers' knights in the view snapshot, the online
//      clock and the mixer's voice chat streams;
//   4. a refused or unsupported microphone becomes a notice of the HUD feed;
//   5. the party's speaking marks: the local player while being transmitted, another member while a speaker
//      slot holds its id and it was heard less than 0.25 s ago; the HUD's microphone mark while the player's
//      voice is being transmitted (to others or to the microphone test).
//
// Without an online game the voice step runs only for the settings' microphone test; the first frame without
// one after an online game stops the voice (every slot freed, the inbox emptied, the capture stopped) once.
// The first frame without the test after it stops the test's capture likewise.
// So an offline game starts no voice thread at all. Main thread only.
#pragma once

#include "ov_app/voice/chat.hpp"

#include <cstdint>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::voice {

// How long after a speaker's last received frame the party still shows them speaking.
inline constexpr double kSpeakingFor = 0.25;

// The game's voice state, kept in the online slot.
struct VoiceState {
  VoiceChat chat;
  double clock = 0.0;     // the voice state's own clock, advanced by every frame
  bool online = false;    // the voice step last ran for an online game
  bool mic_test = false;  // the settings' microphone test runs (the settings screen sets it)
  std::uint8_t status = kNoReport;  // the capture status last reported (0..4), for the settings screen
};

// The per-frame voice hand-over and step; nothing offline unless the microphone test runs.
void voice_frame(GameState& game, double dt);

}  // namespace ov_app::voice
