// This file defines the voice chat step, `tick_voice`, which the game step calls once every frame, online or
// not (the microphone test works offline), after the online session step has filed the frames that came:
//
//   1. whether the microphone capture must run: start, restart on a new device, stop; its capture mode
//   2. a change of the capture's status, returned once
//   3. the coded frames of the capture: to the host as `client::Speak` messages, to slot 15 (the microphone test),
//      or dropped
//   4. received frames into the speakers' jitter buffers (voice/jitter.hpp)
//   5. released frames to the playback thread; each speaker's mixer stream placed at its knight
//   6. the decoded audio into the mixer's voice chat streams
//
// The threads are the devices' `VoiceIn` and `VoiceOut` (ov_devices/voice.hpp). Names: the voice step's
// `CaptureHandle` and `PlaybackHandle` are those two, its "level", "speaking", `Silent`, `All` and
// `Capturing` the capture control's `level_db`, `transmitting`, `Mute`, `Always` and `Running`; its
// `VoiceChannel`s are the mixer's `VoiceChatStream`s; its `in_flight` counts are the playback handle's
// `pending` counts. Main thread only.
#pragma once

#include "ov_app/online/session.hpp"
#include "ov_app/voice/jitter.hpp"
#include "ov_audio/voice_chat.hpp"
#include "ov_devices/voice.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::voice {

// The voice setting `proximity` of audio.txt.
enum class VoiceMode : std::uint8_t { Push = 0, Open = 1, Off = 2 };

// What `tick_voice` returns when the capture status did not change.
inline constexpr std::uint8_t kNoReport = 255;

// The voice state: one per application.
struct VoiceChat {
  std::vector<SpeakerSlot> slots = std::vector<SpeakerSlot>(kSlots);
  std::optional<ov_platform::voice::VoiceIn> capture;
  std::optional<std::string> capture_device;  // the device id the running capture was started with
  std::optional<ov_platform::voice::VoiceOut> playback;  // made by the first call, kept until exit
  std::vector<online::session::VoiceFrame> inbox;        // moved here by the game step from `voice_in`
  std::vector<ov_platform::voice::VoiceFrame> outbox;    // this call's coded frames
  // Frames handed to the session as `client::Speak`, and frames of others filed into the jitter buffers, since
  // the application started: what the play probe tells of the voice.
  std::uint64_t frames_sent = 0;
  std::uint64_t frames_heard = 0;
  bool wanted = false;   // capture is wanted for the online game
  bool talking = false;  // the local player is being transmitted now
  std::uint8_t reported = kNoReport;
  // How threads are started (tests make the starts fail).
  ov_platform::internal::ThreadStarter starter = &ov_platform::internal::start_thread;
};

// Where a speaker's knight is: world position and the bus flag of its footing.
struct SpeakerPlace {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  bool bus = false;
};

// What the game step passes each frame.
struct VoiceInputs {
  std::optional<std::string> input_device;  // the chosen microphone (none: the system default)
  std::function<std::optional<SpeakerPlace>(std::uint32_t)> position_of;  // none while not in the snapshot
  std::function<float(std::uint32_t)> volume_of;                          // 0 muted, 1 by default
  double now = 0.0;         // the online clock in a session, else the voice state's own
  double frame_step = 0.0;  // this frame's time step
  std::shared_ptr<ov_audio::voice_chat::Streams> channels;  // the mixer's; none before the mixer exists
  float threshold = -42.0f;  // dB
  VoiceMode mode = VoiceMode::Push;
  bool push_held = false;
  bool others_present = false;
  bool in_game = false;   // a session exists and is Live
  bool mic_test = false;  // the microphone test of the settings runs
};

// The per-frame voice step: the capture status (0..4) when it differs from the one last returned, else 255.
std::uint8_t tick_voice(VoiceChat& chat, const VoiceInputs& in, online::session::Session* session);

// Frees every slot, empties the inbox and stops the capture: the game step's tear-down when the online
// session is gone.
void stop_voice(VoiceChat& chat);

}  // namespace ov_app::voice
