// This file defines the voice chat's two uses of libopus: `VoiceEncoder`, the microphone thread's encoder
// with its fixed settings (48 000 Hz mono, VoIP, 32 kbit/s, complexity 8, 10 % expected loss, in-band forward
// error correction, voice signal, no discontinuous transmission) and its 400-byte packet buffer, and
// `VoiceDecoder`, one speaker slot's decoder on the playback thread, which decodes into exactly 960 samples:
// a packet of more than 20 ms cannot fit and is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct OpusEncoder;
struct OpusDecoder;

namespace ov_platform::voice {

// The largest packet this side produces.
inline constexpr std::size_t kMaxPacket = 400;

class VoiceEncoder {
 public:
  // Creating the encoder cannot fail with its constant arguments; should it, the program stops with
  // "an Opus encoder" and the codec's error.
  VoiceEncoder();
  ~VoiceEncoder();
  VoiceEncoder(const VoiceEncoder&) = delete;
  VoiceEncoder& operator=(const VoiceEncoder&) = delete;

  // Encodes one frame of 960 samples: the packet (a view of the reused buffer, 0 to 400 bytes), or none on a
  // codec error.
  std::optional<std::span<const std::uint8_t>> encode(std::span<const float> frame);

 private:
  OpusEncoder* encoder_;
  std::uint8_t packet_[kMaxPacket];
};

class VoiceDecoder {
 public:
  VoiceDecoder();  // 48 000 Hz, 1 channel; cannot fail
  ~VoiceDecoder();
  VoiceDecoder(const VoiceDecoder&) = delete;
  VoiceDecoder& operator=(const VoiceDecoder&) = delete;

  // Each fills `out` (960 samples); false on a codec error (a packet of more than 20 ms is one).
  bool decode(std::span<const std::uint8_t> packet, std::span<float> out);
  // The frame before `next`, rebuilt from the redundancy `next` carries (concealed when it carries none).
  bool decode_fec(std::span<const std::uint8_t> next, std::span<float> out);
  // One frame of packet loss concealment.
  bool conceal(std::span<float> out);

 private:
  OpusDecoder* decoder_;
};

}  // namespace ov_platform::voice
