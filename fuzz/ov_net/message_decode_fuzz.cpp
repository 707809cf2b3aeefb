// Server messages from outside: decoding never crashes or reads out of bounds, and whatever decodes comes back
// the same after being encoded again (decode(encode(x)) == x, compared through its bytes so that a NaN
// position counts as itself). The first byte picks the lane.
#include "ov_net/codec/messages.hpp"
#include "ov_host/messages/server_encoder.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace ov_net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const frame::Lane lane = (data[0] & 1) != 0 ? frame::Lane::Reliable : frame::Lane::Latest;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const auto message = codec::decode_message(bytes, lane);
  if (!message) {
    if (static_cast<std::uint8_t>(message.error()) > static_cast<std::uint8_t>(codec::DecodeError::WrongLane)) {
      std::abort();  // frames are not read here
    }
    return 0;
  }
  if (codec::server_lane(static_cast<std::uint8_t>(message->index())) != lane) std::abort();
  const codec::Bytes again = ov_host::messages::server_bytes(*message);
  // The encoder writes the shortest varints, so it never writes more than it read.
  if (again.size() > bytes.size()) std::abort();
  const auto back = codec::decode_message(again, lane);
  if (!back || ov_host::messages::server_bytes(*back) != again) std::abort();
  return 0;
}
