// This file defines the pieces of the microphone capture that need no device and no thread of their own:
//
//   CaptureControl  the control block the voice step, the microphone thread and the stream's error callback
//                   share (each field one atomic value, no lock)
//   VoiceFrame      one coded 20 ms frame with its sequence number, queued for the voice step
//   Parker          how the data callbacks and the owner wake the microphone thread (at most 100 ms sleeps)
//   BlockQueue      the capture queue: 256 mono blocks from the data callback to the thread, never waited on
//   MicCallback     the data callback: device samples of any supported format to mono float blocks
//   EchoBuffer      the echo reference at 48 000 Hz waiting for the canceller, capped at 3 840 samples
//   FrameGate       the frame decision: level, Always / Gated / Mute, pre-roll and hang-over
//
// Names: the voice step's "level", "speaking", `Silent` / `All` and `Capturing` are this control block's
// `level_db`, `transmitting`, `Mute` / `Always` and `Running`.
#pragma once

#include "ov_devices/audio.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <semaphore>
#include <span>
#include <type_traits>
#include <vector>

namespace ov_platform::voice {

// Samples of one 10 ms processing block and of one 20 ms frame at 48 000 Hz.
inline constexpr std::size_t kBlock = 480;
inline constexpr std::size_t kFrame = 960;

// What the microphone thread sends.
enum class CaptureMode : std::uint8_t {
  Mute = 0,    // nothing is sent (any unknown value acts so)
  Always = 1,  // every frame is sent
  Gated = 2,   // frames at or above the threshold are sent, with pre-roll and hang-over
};

// How the capture stands; readers take values above 4 as `Failed`.
enum class CaptureStatus : std::uint8_t {
  Starting = 0,
  Running = 1,
  Refused = 2,  // never written on this platform
  Failed = 3,
  Unsupported = 4,  // never written on this platform
};

// The control block of one capture, shared by the voice step, `ov-voice-in` and the stream's error callback.
struct CaptureControl {
  std::atomic<float> threshold_db{0.0f};  // dB; the Gated threshold, written by the voice step
  std::atomic<float> level_db{-90.0f};    // dB, -90..0; the last completed frame's level
  std::atomic<std::uint8_t> mode{0};      // CaptureMode, written by the voice step
  std::atomic<std::uint8_t> transmitting{0};  // 1 while the last completed frame was sent
  std::atomic<std::uint8_t> status{0};        // CaptureStatus
  std::atomic<std::uint8_t> stop{0};          // set by the owner to end the thread
  std::atomic<std::uint8_t> device_lost{0};   // set by the error callback, swapped back by the thread
};

// One coded frame: the Opus packet (1..400 bytes) and the frame's sequence number.
struct VoiceFrame {
  std::vector<std::uint8_t> packet;
  std::uint16_t seq = 0;
};

// The microphone thread's wake-up: `unpark` from any thread, never waiting; `park` sleeps until woken or
// `limit` passed, and returns at once when a wake-up came while the thread was not sleeping.
class Parker {
 public:
  void unpark() {
    wakes_.fetch_add(1, std::memory_order_relaxed);
    if (!pending_.exchange(true, std::memory_order_acq_rel)) signal_.release();
  }
  void park(std::chrono::milliseconds limit) {
    if (signal_.try_acquire_for(limit)) pending_.store(false, std::memory_order_release);
  }
  // How many times `unpark` was called.
  std::uint64_t wakes() const { return wakes_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> pending_{false};
  std::atomic<std::uint64_t> wakes_{0};
  std::binary_semaphore signal_{0};
};

// The capture queue: a single-producer, single-consumer ring of 256 blocks. `offer` never waits and drops
// the block when the ring is full; `take` never waits.
class BlockQueue {
 public:
  static constexpr std::size_t kCapacity = 256;
  bool offer(const audio::SampleBlock& block);
  bool take(audio::SampleBlock& block);

 private:
  std::array<audio::SampleBlock, kCapacity> ring_{};
  std::atomic<std::size_t> head_{0};  // blocks taken (consumer)
  std::atomic<std::size_t> tail_{0};  // blocks offered (producer)
};

// One device sample as a 32-bit float: the integers' full range onto -1 to just below 1, unclamped.
template <class T>
float to_float(T s) {
  if constexpr (std::is_same_v<T, std::int8_t>) return static_cast<float>(s) / 128.0f;
  else if constexpr (std::is_same_v<T, std::int16_t>) return static_cast<float>(s) / 32768.0f;
  else if constexpr (std::is_same_v<T, std::int32_t>) return static_cast<float>(static_cast<double>(s) / 2147483648.0);
  else if constexpr (std::is_same_v<T, std::uint8_t>) return static_cast<float>(static_cast<int>(s) - 128) / 128.0f;
  else if constexpr (std::is_same_v<T, std::uint16_t>) return static_cast<float>(static_cast<int>(s) - 32768) / 32768.0f;
  else if constexpr (std::is_same_v<T, float>) return s;
  else {
    static_assert(std::is_same_v<T, double>, "a microphone sample is i8, i16, i32, u8, u16, f32 or f64");
    return static_cast<float>(s);
  }
}

// The data callback of one microphone stream: whole frames of `channels` interleaved samples, averaged to
// mono, go to the queue in blocks of up to 256 that never span two calls; then the thread is woken, once a
// call. Allocates nothing, takes no lock.
class MicCallback {
 public:
  MicCallback(BlockQueue* queue, Parker* wake, std::size_t channels)
      : queue_(queue), wake_(wake), channels_(channels == 0 ? 1 : channels) {}

  template <class T>
  void on_data(std::span<const T> buffer) {
    const std::size_t frames = buffer.size() / channels_;
    audio::SampleBlock block;
    for (std::size_t f = 0; f < frames; ++f) {
      float sum = 0.0f;
      for (std::size_t c = 0; c < channels_; ++c) sum += to_float(buffer[f * channels_ + c]);
      block.samples[block.len++] = sum / static_cast<float>(channels_);
      if (block.len == block.samples.size()) {
        queue_->offer(block);
        block.len = 0;
      }
    }
    if (block.len > 0) queue_->offer(block);
    wake_->unpark();
  }

 private:
  BlockQueue* queue_;  // borrowed from the microphone thread, which outlives the stream
  Parker* wake_;       // likewise
  std::size_t channels_;
};

// The echo reference at 48 000 Hz that the canceller has not had yet, owned by the microphone thread. The
// thread gives the canceller one block of 480 beside each microphone block while the buffer holds that many,
// and caps it after each iteration: past 3 840 samples (80 ms) only the newest 1 920 (40 ms) stay. So a
// reference that runs ahead of the microphone (a stalled microphone, an output clock faster than the input's)
// neither grows without bound nor lags far behind what the microphone hears now.
class EchoBuffer {
 public:
  static constexpr std::size_t kMax = 3840;   // samples at most after an iteration
  static constexpr std::size_t kKept = 1920;  // samples kept of a buffer that held more

  EchoBuffer() { samples_.reserve(4096); }

  // Where the echo resampler appends the reference's new samples.
  std::vector<float>& input() { return samples_; }
  // Moves the oldest 480 samples into `out`; false, and nothing moved, while fewer are held.
  bool take_block(std::span<float, kBlock> out);
  // The end of an iteration: a buffer of more than `kMax` samples keeps its newest `kKept`.
  void cap();

  std::span<const float> samples() const { return samples_; }

 private:
  std::vector<float> samples_;  // oldest first
};

// The level of a frame: 10 log10 of its mean square (summed in floats), -90 when that is at most 1e-9.
float frame_level_db(std::span<const float> frame);

// The frame decision of the microphone thread, frame by frame: numbering, level, what is sent and the
// pre-roll of up to three kept-back frames. `encode` gets each frame sent, oldest first.
class FrameGate {
 public:
  using Encode = std::function<void(std::uint16_t seq, std::span<const float> frame)>;

  // Decides on one completed frame of 960 samples and numbers it.
  void decide(std::span<const float> frame, CaptureControl& control, const Encode& encode);

  std::uint32_t seq() const { return seq_; }
  std::uint32_t hangover() const { return hangover_; }
  std::size_t preroll() const { return preroll_.size(); }

 private:
  struct Held {
    std::uint16_t seq = 0;
    std::vector<float> samples;
  };
  std::uint32_t seq_ = 0;       // frames completed; its low 16 bits number the current frame
  std::uint32_t hangover_ = 0;  // frames still to send after the voice fell below the threshold
  std::deque<Held> preroll_;    // at most 3, oldest first
  std::vector<std::vector<float>> spare_;  // pre-roll vectors kept for reuse
};

}  // namespace ov_platform::voice
