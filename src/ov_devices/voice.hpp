// This file defines the voice chat's two handles on its platform threads:
//
//   VoiceIn   the microphone capture `ov-voice-in` (voice/native.hpp): `start` with a device id, the control
//             block the voice step steers it through, the queue of coded frames; dropping it stops the thread
//             and waits for it
//   VoiceOut  the voice playback `ov-voice-out`: one `push` per 20 ms frame due for a speaker slot (its
//             packet, else the next packet's redundancy, else concealment), a `reset` when a slot changes
//             speaker, `poll` for the decoded blocks and `pending` for the requests still in flight
//
// The playback thread has 16 speaker slots; a command for a slot of 16 or more is dropped here, before
// anything is copied.
#pragma once

#include "ov_devices/voice/capture.hpp"
#include "ov_devices/voice/native.hpp"
#include "ov_platform/channel.hpp"
#include "ov_platform/threads.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ov_platform::voice {

// How many speaker slots the playback thread has.
inline constexpr std::size_t kVoiceSlots = 16;

// A command to the voice playback thread.
struct VoiceOutRequest {
  enum class Kind : std::uint8_t {
    Reset = 0,   // forget the decoder state of the speaker in `slot`
    Decode = 1,  // produce the speaker's next frame from `packet`, else from `next`'s redundancy, else conceal
  };
  Kind kind;
  std::size_t slot;
  std::optional<std::vector<std::uint8_t>> packet;  // Decode: the coded packet due now (owned copy)
  std::optional<std::vector<std::uint8_t>> next;    // Decode: the packet after it, when the one due is missing

  friend bool operator==(const VoiceOutRequest&, const VoiceOutRequest&) = default;
};

// The capture handle, owned by the voice step.
class VoiceIn {
 public:
  // Makes the control block (threshold 0, level -90, every byte 0) and the frame queue and starts
  // `ov-voice-in` on `device` (none: the system default). When the thread cannot be made: the warning
  // "voice: {}", status `Failed`, and a handle whose queue never delivers.
  static VoiceIn start(std::optional<std::string> device, ThreadStarter starter = &start_thread);

  VoiceIn(VoiceIn&&) noexcept = default;
  VoiceIn& operator=(VoiceIn&&) noexcept;
  ~VoiceIn();

  CaptureControl& control() { return *control_; }
  const std::shared_ptr<CaptureControl>& shared_control() const { return control_; }
  // The next coded frame, without waiting.
  std::optional<VoiceFrame> next_frame() { return frames_ ? frames_->try_recv() : std::nullopt; }
  // True when the capture thread was started (it may since have ended on a failure; its queue then closes).
  bool has_thread() const { return end_ != nullptr; }

 private:
  VoiceIn() = default;
  void stop();

  std::optional<Receiver<VoiceFrame>> frames_;
  std::shared_ptr<CaptureControl> control_;
  std::shared_ptr<Parker> wake_;
  std::shared_ptr<ThreadEnd> end_;  // none without a thread
};

// The playback handle, owned by the voice step.
class VoiceOut {
 public:
  // Starts `ov-voice-out`. When the thread cannot be made: the warning "voice: {}" and a handle whose
  // requests are dropped and that never answers.
  static VoiceOut start(ThreadStarter starter = &start_thread);

  VoiceOut() = default;
  // A handle that only sends (tests read the commands themselves).
  explicit VoiceOut(Sender<VoiceOutRequest> commands) : commands_(std::move(commands)) {}
  // A handle on a playback the caller runs itself (tests answer the commands in step with a simulation).
  VoiceOut(Sender<VoiceOutRequest> commands, Receiver<DecodedVoice> answers)
      : commands_(std::move(commands)), answers_(std::move(answers)) {}
  VoiceOut(VoiceOut&&) noexcept = default;
  VoiceOut& operator=(VoiceOut&&) noexcept;
  ~VoiceOut();

  void reset(std::size_t slot);
  // Queues one decode for `slot` and counts it pending.
  void push(std::size_t slot, std::optional<std::span<const std::uint8_t>> packet,
            std::optional<std::span<const std::uint8_t>> next);
  // The next decoded block, without waiting; its slot's pending count drops by one (never below 0).
  std::optional<DecodedVoice> poll();
  // Decode requests of `slot` queued and not yet answered.
  std::uint32_t pending(std::size_t slot) const { return slot < kVoiceSlots ? pending_[slot] : 0; }

 private:
  void stop();

  std::optional<Sender<VoiceOutRequest>> commands_;
  std::optional<Receiver<DecodedVoice>> answers_;
  std::shared_ptr<ThreadEnd> end_;  // none without a thread
  std::array<std::uint32_t, kVoiceSlots> pending_{};
};

}  // namespace ov_platform::voice
