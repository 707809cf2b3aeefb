// This file defines the two voice threads and the microphone stream they use:
//
//   open_input    opens the chosen microphone (an "sdl:" device id, else the system default) as an SDL capture
//                 stream in the device's own format, feeding `MicCallback`; a removed device sets
//                 `device_lost` of the capture's control block
//   run_capture   the body of `ov-voice-in`: capture blocks to 48 000 Hz, the echo reference beside them,
//                 the voice processor in 10 ms blocks, the frame decision in 20 ms frames, Opus packets out
//   run_playback  the body of `ov-voice-out`: one Opus decoder per speaker slot, one 960-sample block answered
//                 per decode request
//   ThreadEnd     how the owners of those threads wait for them to end (the platform's threads are detached)
//
// The handles that start them, `VoiceIn` and `VoiceOut`, are in ov_devices/voice.hpp.
#pragma once

#include "ov_devices/voice/capture.hpp"
#include "ov_platform/channel.hpp"

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ov_platform::voice {

// A request to the playback thread (the landed `VoiceOutRequest` of ov_devices/voice.hpp).
struct VoiceOutRequest;
class VoiceDecoder;

// One decoded 20 ms block of a speaker slot: exactly 960 mono samples at 48 000 Hz.
struct DecodedVoice {
  std::size_t slot = 0;
  std::vector<float> samples;
  friend bool operator==(const DecodedVoice&, const DecodedVoice&) = default;
};

// Set once by a thread's body as its very last act; its owner waits for it.
class ThreadEnd {
 public:
  void finish() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [&] { return done_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;  // guarded by mutex_
};

namespace native {

// An open SDL capture device; dropping it stops the capture and frees its callbacks.
class MicDevice;
struct MicDeviceClose {
  void operator()(MicDevice* device) const;
};

// A running microphone stream and the rate it delivers at.
struct MicStream {
  std::unique_ptr<MicDevice, MicDeviceClose> stream;
  std::uint32_t rate = 0;
};

// Hands SDL's removal of capture device `which` to its stream's error callback (audio/native.hpp's
// `device_removed` calls it through its hook).
void capture_removed(std::uint32_t which);

// Opens the microphone; must be called on the microphone thread (the callbacks wake `wake`). A device id
// that does not read as one or names no present device opens the default. Errors: "no microphone",
// "Device does not support input", "sample format {} not supported", else SDL's text.
std::expected<MicStream, std::string> open_input(const std::optional<std::string>& device, BlockQueue& queue,
                                                 Parker& wake, std::shared_ptr<CaptureControl> control);

// The capture format used for a device that states none of its own (SDL's disk driver).
inline constexpr std::uint32_t kFallbackMicRate = 44100;
inline constexpr std::uint16_t kFallbackMicChannels = 1;

// The body of `ov-voice-in`. `wake` is how the owner wakes it after setting `stop`.
void run_capture(std::optional<std::string> device, std::shared_ptr<CaptureControl> control,
                 Sender<VoiceFrame> frames, std::shared_ptr<Parker> wake);

// One decode request's block on `decoder`: the packet, else the next packet's redundancy, else concealment;
// a failed call is replaced by one concealment, and a failed concealment by silence. Always 960 samples.
std::vector<float> decode_block(VoiceDecoder& decoder, const std::optional<std::vector<std::uint8_t>>& packet,
                                const std::optional<std::vector<std::uint8_t>>& next);

// The body of `ov-voice-out`: until the request queue is closed and drained, or the answers' receiver is gone.
void run_playback(Receiver<VoiceOutRequest> requests, Sender<DecodedVoice> answers);

}  // namespace native
}  // namespace ov_platform::voice
