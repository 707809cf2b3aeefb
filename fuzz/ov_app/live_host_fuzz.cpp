// A member's messages through the stand-in game host's handling of a link and into its game, with no socket:
// its Hello (which opens a game on a plain ground of 2 × 2 chunks), then its input records and Acts, each
// followed by a tick of the game. It never fails. The input is a run of messages, each a length byte and that
// many bytes (the lane byte, then the coded message); at most kMessages are played.
#include "ov_app/testing/live_host.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMessages = 16;

// Any pass is taken: "waves" opens a Waves game, anything else a world.
std::optional<ov_app::testing::AccountService::IssuedPass> take_any(std::string_view pass) {
  ov_app::testing::AccountService::IssuedPass issued;
  issued.account = "fuzz";
  issued.knight = "Knight";
  issued.kind = pass == "waves" ? "waves" : "world";
  return issued;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  std::vector<std::vector<std::uint8_t>> messages;
  for (std::size_t at = 0; at < input.size() && messages.size() < kMessages;) {
    const std::size_t length = std::min<std::size_t>(input[at], input.size() - at - 1);
    const std::span<const std::uint8_t> message = input.subspan(at + 1, length);
    messages.emplace_back(message.begin(), message.end());
    at += 1 + length;
  }
  if (messages.empty()) return 0;
  ov_app::testing::LiveHost::Options options;
  options.take_pass = take_any;
  options.plain_reach = 1;  // 2 × 2 chunks: a game's ground is most of a run's time
  ov_app::testing::play_member_messages(std::move(options), messages, 1);
  return 0;
}
