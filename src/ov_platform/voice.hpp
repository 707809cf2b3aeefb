// This file defines `VoiceOut`, the voice chat's handle on the voice playback thread: one `Play` per 20 ms
// voice frame due for a speaker, a `Reset` when a speaker slot changes hands. The playback thread has 16
// speaker slots; a command for a slot of 16 or more is dropped here, before anything is copied.
#pragma once

#include "ov_platform/internal/channel.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_platform::voice {

// How many speaker slots the playback thread has.
inline constexpr std::size_t kVoiceSlots = 16;

// A command to the voice playback thread.
struct VoiceCommand {
  enum class Kind : std::uint8_t {
    Reset = 0,  // forget the decoder state of the speaker in `slot`
    Play = 1,   // produce the speaker's next frame from `packet`, else from `next`'s redundancy, else conceal
  };
  Kind kind;
  std::size_t slot;
  std::optional<std::vector<std::uint8_t>> packet;  // Play: the coded packet due now (owned copy)
  std::optional<std::vector<std::uint8_t>> next;    // Play: the packet after it, when the one due is missing

  friend bool operator==(const VoiceCommand&, const VoiceCommand&) = default;
};

// The handle; without a sender (playback not started) every command does nothing.
class VoiceOut {
 public:
  VoiceOut() = default;
  explicit VoiceOut(internal::Sender<VoiceCommand> commands) : commands_(std::move(commands)) {}

  void reset(std::size_t slot);
  void play(std::size_t slot, std::optional<std::span<const std::uint8_t>> packet,
            std::optional<std::span<const std::uint8_t>> next);

 private:
  std::optional<internal::Sender<VoiceCommand>> commands_;
};

}  // namespace ov_platform::voice
