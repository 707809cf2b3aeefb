// This file defines the 16 voice-chat streams: mono 48000 Hz sample rings the voice playback side writes and
// the mixer reads, resamples to the output rate and places, as a proximity voice in the world or as a plain
// stereo voice on the interface pair. Each ring has one producer and one consumer; positions, gains and
// flags are relaxed atomics the playback side may change at any time.
#pragma once

#include "ov_audio/atomic.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace ov_audio::voice_chat {

inline constexpr std::size_t kStreams = 16;
inline constexpr std::uint64_t kRingSize = 16384;

// One speaker's stream.
struct VoiceChatStream {
  std::array<float, kRingSize> ring{};  // index = counter & (kRingSize - 1)
  std::atomic<std::uint64_t> write{0};  // samples written (playback side)
  std::atomic<std::uint64_t> read{0};   // samples consumed (mixer)
  std::array<atomic::AtomicDouble, 3> position{};
  atomic::AtomicFloat gain{1.0f};
  std::atomic<std::uint8_t> positional{1};  // 1: proximity voice in the world; 0: plain stereo
  std::atomic<std::uint8_t> world{0};       // the proximity voice passes the muffle filter

  // Playback side: copies as many samples as the ring has room for and publishes them; the count copied.
  std::size_t write_samples(std::span<const float> samples);
};

using Streams = std::array<VoiceChatStream, kStreams>;

// The mixer's own state of one stream.
struct StreamState {
  double f = 1.0;   // resampling position in source samples; starts ready to take a sample
  float a = 0.0f;   // older source sample
  float b = 0.0f;   // newer source sample
  bool ringing = false;
  float left = 0.0f;
  float right = 0.0f;
  float send = 0.0f;
};

// The proximity level at distance `d` metres: 1 up to 15 m, falling linearly to 0 at 40 m.
float proximity(double d);

}  // namespace ov_audio::voice_chat
