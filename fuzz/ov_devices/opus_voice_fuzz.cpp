// Peer bytes through the voice playback's decode: the input is cut into requests (a form byte, a length
// byte, that many bytes) on one decoder, as a teammate's packets reach it. Every answer is 960 samples of
// finite values, whatever the bytes.
#include "ov_devices/voice/native.hpp"
#include "ov_devices/voice/opus.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ov_platform::voice::VoiceDecoder decoder;
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::uint8_t form = data[at];
    const std::size_t len = std::min<std::size_t>(data[at + 1], size - at - 2);
    const std::vector<std::uint8_t> bytes(data + at + 2, data + at + 2 + len);
    at += 2 + len;
    std::optional<std::vector<std::uint8_t>> packet;
    std::optional<std::vector<std::uint8_t>> next;
    if (form % 3 == 0) packet = bytes;
    if (form % 3 == 1) next = bytes;
    const std::vector<float> block = ov_platform::voice::native::decode_block(decoder, packet, next);
    if (block.size() != 960) std::abort();
    for (const float s : block) {
      if (!std::isfinite(s)) std::abort();
    }
  }
  return 0;
}
