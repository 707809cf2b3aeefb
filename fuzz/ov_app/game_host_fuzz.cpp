// Arbitrary client messages through the scripted game host's handling after the Hello, with no socket: it
// never fails, keeps at most kHostMaxHeard messages, answers at most kHostMaxPongs pings, and each answer is a
// Pong on the latest lane. The input is a run of messages, each a length byte and that many bytes (the lane
// byte, then the coded message).
#include "ov_app/testing/game_host.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  std::vector<ov_net::codec::ClientMessage> heard;
  std::size_t pongs = 0;
  std::size_t at = 0;
  while (at < input.size()) {
    const std::size_t length = std::min<std::size_t>(input[at], input.size() - at - 1);
    const std::size_t before = pongs;
    const std::optional<std::vector<std::uint8_t>> reply =
        ov_app::testing::answer_client_message(input.subspan(at + 1, length), pongs, heard);
    at += 1 + length;
    if (heard.size() > ov_app::testing::kHostMaxHeard || pongs > ov_app::testing::kHostMaxPongs) std::abort();
    if (reply.has_value() != (pongs == before + 1)) std::abort();
    if (reply && (reply->empty() || reply->front() != static_cast<std::uint8_t>(ov_net::frame::Lane::Latest))) {
      std::abort();
    }
  }
  return 0;
}
