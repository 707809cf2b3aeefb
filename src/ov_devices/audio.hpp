// This file defines `AudioOut`, the game's handle on the audio output thread (`ov-audio-out`): `start` runs
// the thread, which opens the chosen (or the system's default) output device through SDL's audio and feeds
// it from the render function; the handle sends the thread its commands, keeps the output device the player
// chose, and sends that choice again while the thread plays on the system default because the chosen device
// was missing. The thread, its streams and their callbacks are in audio/native.hpp; the device lists in
// audio/devices.hpp. Also here: the `RenderHandle` the mixer is reached through, the conversion of the
// mixer's floats into each device sample format, and the echo reference the voice echo canceller reads.
//
// Names: the "device name" of the device choice is the audio layer's device id (a text, "sdl:" and SDL's
// device name), and its "fallback flag" is the layer's `device_missing`.
#pragma once

#include "ov_platform/channel.hpp"
#include "ov_platform/threads.hpp"

#include "ov_base/numeric.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ov_platform::audio {

// A command to the output thread, in the audio layer's order.
struct AudioCommand {
  enum class Kind : std::uint8_t {
    SetDevice = 0,  // use `device` from now on (none: the system default) and reopen
    Reopen = 1,     // close the stream and open again with the current device
    Stop = 2,       // close the stream and end the thread
  };
  Kind kind;
  std::optional<std::string> device;  // SetDevice only

  friend bool operator==(const AudioCommand&, const AudioCommand&) = default;
};

// State the output thread shares with the handle.
struct AudioOutShared {
  // True when the last open was asked for a device it did not find and opened the default instead.
  // Written by the output thread whenever it opens, read here without a lock (relaxed).
  std::atomic<bool> device_missing{false};
};

// A failure of the audio output, shown as "audio output: {text}".
struct AudioOutError {
  std::string text;
};
std::string to_string(const AudioOutError& error);

// Fills an interleaved stereo float buffer (left, right, ...) at the given rate with the next frames of the
// game's sound. It owns the mixer.
using RenderFn = std::move_only_function<void(std::span<float> stereo, std::uint32_t rate)>;

// The render function behind its lock, shared by the output thread and each stream's callback. A render that
// threw marks the slot poisoned: it plays silence from then on.
struct RenderSlot {
  std::mutex mutex;
  RenderFn render;        // guarded by mutex
  bool poisoned = false;  // guarded by mutex
};
using RenderHandle = std::shared_ptr<RenderSlot>;
RenderHandle make_render_handle(RenderFn render);

namespace native {
class Backend;
}

// The handle on a running output thread. Dropping it tells the thread to stop.
class AudioOut {
 public:
  // Starts `ov-audio-out` on `device` (none: the system default) and waits for its first open: the handle,
  // or the open's error. `backend` is the audio library (SDL's, unless a test scripts one); `starter` starts
  // the thread.
  static std::expected<AudioOut, AudioOutError> start(std::optional<std::string> device, RenderFn render,
                                                       std::shared_ptr<native::Backend> backend = nullptr,
                                                       ThreadStarter starter = &start_thread);

  AudioOut(Sender<AudioCommand> commands, std::optional<std::string> device,
           std::shared_ptr<AudioOutShared> shared);
  ~AudioOut();
  AudioOut(AudioOut&&) noexcept = default;
  AudioOut& operator=(AudioOut&&) noexcept = default;

  // Chooses the output device (none: the system default). An unchanged choice is sent again only while
  // the thread plays on the fallback device; a send to an ended thread is dropped without a word.
  void set_device(const std::optional<std::string>& device);

  const std::optional<std::string>& chosen_device() const { return device_; }
  // True when the last open did not find the chosen device and plays on the default.
  bool device_missing() const { return shared_->device_missing.load(std::memory_order_relaxed); }

 private:
  Sender<AudioCommand> commands_;
  std::optional<std::string> device_;
  std::shared_ptr<AudioOutShared> shared_;
};

// The names of the audio output devices the window library lists now (with SDL's dummy driver, its one
// stand-in device), in its order.
std::vector<std::string> output_devices();

// The sample formats a device may ask for, with their short names ("i8", ..., "f64").
enum class SampleFormat : std::uint8_t { I8, I16, I24, I32, I64, U8, U16, U24, U32, U64, F32, F64 };
std::string_view format_name(SampleFormat format);

// One float of the mixer (nominally -1..1) as a device sample: the signed integers scale by a power of two,
// clamp (i8, i16) or saturate (i32) and truncate toward zero, NaN giving 0; the unsigned ones are the signed
// value plus the midpoint; floats pass unchanged.
template <class T>
T convert_sample(float v) {
  if constexpr (std::is_same_v<T, std::int8_t>) {
    return static_cast<std::int8_t>(ov_base::clamp(ov_base::saturating_cast<std::int32_t>(v * 128.0f), -128, 127));
  } else if constexpr (std::is_same_v<T, std::int16_t>) {
    return static_cast<std::int16_t>(ov_base::clamp(ov_base::saturating_cast<std::int32_t>(v * 32768.0f), -32768, 32767));
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return ov_base::saturating_cast<std::int32_t>(static_cast<double>(v) * 2147483648.0);
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    return static_cast<std::uint8_t>(convert_sample<std::int8_t>(v) + 128);
  } else if constexpr (std::is_same_v<T, std::uint16_t>) {
    return static_cast<std::uint16_t>(convert_sample<std::int16_t>(v) + 32768);
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(convert_sample<std::int32_t>(v)) + 2147483648LL);
  } else if constexpr (std::is_same_v<T, float>) {
    return v;
  } else {
    static_assert(std::is_same_v<T, double>, "a device sample is i8, i16, i32, u8, u16, u32, f32 or f64");
    return static_cast<double>(v);
  }
}

// The value a device sample of type T is silent at: 0, or the midpoint of the unsigned formats.
template <class T>
constexpr T silent_sample() {
  if constexpr (std::is_same_v<T, std::uint8_t>) return 128;
  else if constexpr (std::is_same_v<T, std::uint16_t>) return 32768;
  else if constexpr (std::is_same_v<T, std::uint32_t>) return 2147483648u;
  else return T{0};
}

// Writes the frames of `stereo` (interleaved left, right) into the interleaved device buffer `device` of
// `channels` channels: a mono device gets (L + R) / 2, others L and R in their first two channels and silence
// in the rest. `device` holds `stereo.size() / 2 * channels` samples.
template <class T>
void write_frames(std::span<T> device, std::span<const float> stereo, std::size_t channels) {
  const std::size_t frames = stereo.size() / 2;
  for (std::size_t f = 0; f < frames; ++f) {
    const float l = stereo[2 * f];
    const float r = stereo[2 * f + 1];
    T* frame = device.data() + f * channels;
    if (channels == 1) {
      frame[0] = convert_sample<T>((l + r) * 0.5f);
      continue;
    }
    frame[0] = convert_sample<T>(l);
    frame[1] = convert_sample<T>(r);
    for (std::size_t c = 2; c < channels; ++c) frame[c] = silent_sample<T>();
  }
}

// Up to 256 mono samples: a message of the echo reference.
struct SampleBlock {
  std::uint16_t len = 0;              // valid samples, 1..256
  std::array<float, 256> samples{};   // entries past len carry no meaning
};

// The mono copy of what the output plays, for the voice echo canceller: one per process, made by the first
// microphone start and never freed. Senders never wait: a block that finds the queue full (256 blocks) or
// its lock taken is dropped.
class EchoReference {
 public:
  static constexpr std::size_t kCapacity = 256;

  // The reference, made on first use (the microphone's start).
  static EchoReference& get_or_create();

  // Queues a copy of `block`; false when it was dropped.
  bool try_send(const SampleBlock& block);
  // The oldest queued block, or none.
  std::optional<SampleBlock> try_recv();

  // The reading end, held by one microphone thread at a time: true when it was free and is now taken.
  bool take_reader();
  // Gives the reading end back for the next microphone.
  void return_reader();

  std::atomic<std::uint32_t> sample_rate{48000};  // Hz of the blocks; written by every tapping callback
  std::atomic<bool> active{false};                // true while a microphone reads the reference

 private:
  EchoReference() = default;

  std::mutex mutex_;
  std::array<SampleBlock, kCapacity> queue_{};  // guarded by mutex_
  std::size_t head_ = 0;                        // guarded by mutex_
  std::size_t count_ = 0;                       // guarded by mutex_
  bool reader_taken_ = false;                   // guarded by mutex_
};

// The process's echo reference when a microphone has made it, else none.
EchoReference* echo_reference();

}  // namespace ov_platform::audio
