/*
 * Wraps libopus for mono 48 kHz voice: the encoder turns 960-sample frames into packets, and the
 * decoder fills a block from a packet, from the following packet's redundancy or from nothing.
 * Both codecs carry state from call to call, so each stream needs its own object and its calls in
 * order. A failed creation is fatal, while a failed call is only reported.
 */
#include "ov_devices/voice/opus.hpp"

#include "ov_devices/voice/capture.hpp"

#include "ov_base/fatal.hpp"

#include <opus.h>

#include <fmt/format.h>

#include <climits>

namespace ov_platform::voice {
namespace {

constexpr int kRate = 48000;

int clamp_len(std::size_t n) { return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

}  // namespace

VoiceEncoder::VoiceEncoder() : packet_{} {
  int error = OPUS_OK;
  encoder_ = opus_encoder_create(kRate, 1, OPUS_APPLICATION_VOIP, &error);
  if (encoder_ == nullptr || error != OPUS_OK) {
    ov_base::fatal(fmt::format("an Opus encoder: error {}: {}", error, opus_strerror(error)));
  }
  // 32000 bits per second over 20 ms frames averages 80 bytes a packet.
  opus_encoder_ctl(encoder_, OPUS_SET_BITRATE(32000));
  opus_encoder_ctl(encoder_, OPUS_SET_COMPLEXITY(8));
  // Goes with the FEC switch below: at an expected loss of 0, Opus adds no redundancy for
  // `decode_fec` to use.
  opus_encoder_ctl(encoder_, OPUS_SET_PACKET_LOSS_PERC(10));
  opus_encoder_ctl(encoder_, OPUS_SET_INBAND_FEC(1));
  opus_encoder_ctl(encoder_, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
  opus_encoder_ctl(encoder_, OPUS_SET_DTX(0));
}

VoiceEncoder::~VoiceEncoder() { opus_encoder_destroy(encoder_); }

std::optional<std::span<const std::uint8_t>> VoiceEncoder::encode(std::span<const float> frame) {
  if (frame.size() != kFrame) return std::nullopt;
  const opus_int32 n = opus_encode_float(encoder_, frame.data(), static_cast<int>(kFrame), packet_, kMaxPacket);
  if (n < 0) return std::nullopt;
  // Valid only until the next `encode`, which reuses `packet_`.
  return std::span<const std::uint8_t>(packet_, static_cast<std::size_t>(n));
}

VoiceDecoder::VoiceDecoder() {
  int error = OPUS_OK;
  decoder_ = opus_decoder_create(kRate, 1, &error);
  if (decoder_ == nullptr || error != OPUS_OK) {
    ov_base::fatal(fmt::format("an Opus decoder: error {}: {}", error, opus_strerror(error)));
  }
}

VoiceDecoder::~VoiceDecoder() { opus_decoder_destroy(decoder_); }

bool VoiceDecoder::decode(std::span<const std::uint8_t> packet, std::span<float> out) {
  // An empty packet would ask the codec to conceal; a packet the caller has is decoded or refused.
  if (packet.empty()) return false;
  // Only failure is reported: a packet shorter than `out` leaves the tail untouched, which is why
  // `decode_block` passes zeroed samples.
  return opus_decode_float(decoder_, packet.data(), clamp_len(packet.size()), out.data(), clamp_len(out.size()), 0) >= 0;
}

bool VoiceDecoder::decode_fec(std::span<const std::uint8_t> next, std::span<float> out) {
  if (next.empty()) return false;
  // The final 1 asks for the frame before `next`, so `next` must still be decoded itself
  // afterwards.
  return opus_decode_float(decoder_, next.data(), clamp_len(next.size()), out.data(), clamp_len(out.size()), 1) >= 0;
}

bool VoiceDecoder::conceal(std::span<float> out) {
  // With no data, the length of `out` sets how much is concealed; Opus needs a multiple of 2.5 ms,
  // or 120 samples.
  return opus_decode_float(decoder_, nullptr, 0, out.data(), clamp_len(out.size()), 0) >= 0;
}

}  // namespace ov_platform::voice
