// The client's encoder: every client message the game service could read (built here by the test decoder
// from arbitrary bytes) is written by `encode_message` in a form that reads back to the same message, and
// every input record that decodes re-encodes to a record that decodes the same. Values are compared through
// their bytes once they have been through the coding, so NaN values count as themselves (a signalling NaN
// travels on as a quiet one).
#include "ov_net/codec/input.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_host/messages/server_encoder.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace ov_net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto message = ov_host::messages::decode_client_message(bytes)) {
    codec::Bytes out;
    codec::encode_message(*message, out);
    const auto back = ov_host::messages::decode_client_message(out);
    if (!back) std::abort();
    codec::Bytes again;
    codec::encode_message(*back, again);
    if (again != out) std::abort();
  }
  codec::Cursor cursor(bytes);
  if (const auto record = codec::decode_input(cursor)) {
    codec::Bytes out;
    codec::encode_input(*record, out);
    codec::Cursor again(out);
    const auto back = codec::decode_input(again);
    if (!back || !again.empty()) std::abort();
    codec::Bytes twice;
    codec::encode_input(*back, twice);
    if (twice != out) std::abort();
  }
  return 0;
}
