// WebSocket messages from outside: splitting one into lane and message never reads past it, and every
// message is either split as its lane byte says or refused for the one reason its length and first byte give.
#include "ov_net/frame.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace ov_net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact copy, so that ASan sees a read one past the message.
  const std::vector<std::uint8_t> message(data, data + size);
  const auto split = frame::read_ws_message(message);
  std::optional<codec::DecodeError> expected;
  if (size == 0) {
    expected = codec::DecodeError::Truncated;
  } else if (size > frame::kMaxWsMessageLen) {
    expected = codec::DecodeError::FrameTooLong;
  } else if (data[0] > 1) {
    expected = codec::DecodeError::BadTag;
  }
  if (expected) {
    if (split || split.error() != *expected) std::abort();
    return 0;
  }
  if (!split) std::abort();
  if (static_cast<std::uint8_t>(split->lane) != data[0]) std::abort();
  if (split->bytes.data() != message.data() + 1 || split->bytes.size() != size - 1) std::abort();
  return 0;
}
