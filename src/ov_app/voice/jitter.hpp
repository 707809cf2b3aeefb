// This file defines the voice chat's per-speaker jitter buffers: one queue per speaker slot, ordered by the
// speaker's frame numbers (u16, wrapping; a difference a - b is the 16-bit wrapped difference read as
// signed), with an estimate of how irregularly the speaker's frames arrive. The voice step (ov_app/voice/chat.hpp)
// calls `file_frame` for each received frame, then `play_out` for each slot in use, which releases frames to
// the playback thread as fast as the speaker's audio is played, holding back enough to ride out the
// irregularity, catching up when the queue grows too long, and asking for concealment or a rebuild from the
// next frame's redundancy where a frame never came. Main thread only; durations are seconds, a frame 0.02 s.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace ov_audio::voice_chat {
struct VoiceChatStream;
}

namespace ov_platform::voice {
class VoiceOut;
}

namespace ov_app::voice {

inline constexpr std::size_t kSlots = 16;
inline constexpr std::size_t kSpeakerSlots = 15;  // slot 15 carries the microphone test
inline constexpr std::size_t kMaxQueued = 32;
inline constexpr double kFrameSeconds = 0.02;

// One received frame waiting in a speaker's queue.
struct QueuedFrame {
  std::vector<std::uint8_t> bytes;  // at most 400
  double arrived = 0.0;
  std::uint16_t number = 0;
};

// One speaker's jitter buffer.
struct SpeakerSlot {
  bool in_use = false;
  std::uint32_t speaker = 0;      // the speaker's player id (beside `in_use`: the two a frame's filing looks up)
  std::optional<std::pair<std::uint16_t, double>> newest;  // furthest-ahead frame number seen, and its arrival
  std::deque<QueuedFrame> queue;  // frame-number order, no two alike, at most 32 between calls
  double jitter = 0.0;            // smoothed deviation of the arrival spacing from the frame spacing
  bool playing = false;           // the speaker's audio plays without a pause
  std::uint16_t next = 0;         // while playing: the number to release next
  std::optional<std::uint16_t> played;  // the number released last
  double last_heard = 0.0;        // arrival of the latest frame, dropped or not
};

// What filing and play-out reach beyond the slots: the playback handle (its pending counts are the frames in
// flight) and the mixer's voice chat streams (their queued samples).
struct JitterEnds {
  ov_platform::voice::VoiceOut* playback = nullptr;            // borrowed for the call
  ov_audio::voice_chat::VoiceChatStream* streams = nullptr;    // borrowed for the call; `stream_count` of them
  std::size_t stream_count = 0;
};

// The 16-bit wrapped difference a - b read as signed.
int frame_diff(std::uint16_t a, std::uint16_t b);

// Files one received frame (bytes, arrival time, speaker id, frame number). A new speaker takes the lowest
// free slot among 0..14 and its decoder is reset; with all 15 taken the frame is dropped.
void file_frame(std::vector<SpeakerSlot>& slots, const JitterEnds& ends, std::vector<std::uint8_t> bytes,
                double arrived, std::uint32_t speaker, std::uint16_t number);

// Frees slot `i` when idle for more than 10 s, else releases the frames its audio needs now. `base` is the
// step's floor of the target delay (ignored when not a number).
void play_out(std::vector<SpeakerSlot>& slots, const JitterEnds& ends, std::size_t i, double base, double now);

// Drops the queue and marks the slot free; its decoder is reset when the slot is next taken.
void free_slot(SpeakerSlot& slot);

}  // namespace ov_app::voice
