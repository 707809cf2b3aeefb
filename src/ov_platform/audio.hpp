// This file defines `AudioOut`, the game's handle on the audio output thread (`ov-audio-out`): it sends the
// thread its commands and keeps the output device the player chose, and sends that choice again while the
// thread plays on the system default because the chosen device was missing. The thread itself, its stream
// and its device watch belong to the audio device layer; here it is reached only through its command
// channel and the state it shares.
//
// Names: the "device name" of the device choice is the audio layer's device id (a text), and its
// "fallback flag" is the layer's `device_missing`.
#pragma once

#include "ov_platform/internal/channel.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

// The handle on a running output thread. Dropping it tells the thread to stop.
class AudioOut {
 public:
  AudioOut(internal::Sender<AudioCommand> commands, std::optional<std::string> device,
           std::shared_ptr<AudioOutShared> shared);
  ~AudioOut();
  AudioOut(AudioOut&&) noexcept = default;
  AudioOut& operator=(AudioOut&&) noexcept = default;

  // Chooses the output device (none: the system default). An unchanged choice is sent again only while
  // the thread plays on the fallback device; a send to an ended thread is dropped without a word.
  void set_device(const std::optional<std::string>& device);

  const std::optional<std::string>& chosen_device() const { return device_; }

 private:
  internal::Sender<AudioCommand> commands_;
  std::optional<std::string> device_;
  std::shared_ptr<AudioOutShared> shared_;
};

// The names of the audio output devices the window library lists now (with SDL's dummy driver, its one
// stand-in device), in its order.
std::vector<std::string> output_devices();

}  // namespace ov_platform::audio
