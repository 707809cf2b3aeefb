#include "ov_platform/voice.hpp"

namespace ov_platform::voice {
namespace {

std::optional<std::vector<std::uint8_t>> owned(std::optional<std::span<const std::uint8_t>> bytes) {
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace

void VoiceOut::reset(std::size_t slot) {
  if (!commands_ || slot >= kVoiceSlots) return;
  commands_->send(VoiceCommand{VoiceCommand::Kind::Reset, slot, std::nullopt, std::nullopt});
}

void VoiceOut::play(std::size_t slot, std::optional<std::span<const std::uint8_t>> packet,
                    std::optional<std::span<const std::uint8_t>> next) {
  if (!commands_ || slot >= kVoiceSlots) return;
  // A send to an ended thread drops the command with its buffers, silently.
  commands_->send(VoiceCommand{VoiceCommand::Kind::Play, slot, owned(packet), owned(next)});
}

}  // namespace ov_platform::voice
