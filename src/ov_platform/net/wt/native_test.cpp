/*
 * Checks the session's two pure helpers, `parse_address` and `ended_from_error`, against tables of
 * literal cases, with no socket or thread involved. Results are compared field by field, refusals
 * by their exact text. Where a row's values alone would not identify it, `SCOPED_TRACE` adds its
 * address or name to the failure message.
 */
#include "ov_platform/net/wt/native.hpp"

#include <gtest/gtest.h>

namespace ov_platform::net::wt::native {
namespace {

// The port falls back to 443 when none is written, while `authority` keeps the text as given:
// `[::1]:4433` loses its brackets in `host` only. The last row has no path and is still accepted.
TEST(WebTransportAddress, HttpsAddressesAreCutIntoHostAndPort) {
  const struct {
    std::string address;
    std::string host;
    std::uint16_t port;
    std::string authority;
  } cases[] = {
      {"https://game.example/engine/wt", "game.example", 443, "game.example"},
      {"https://game.example:4433/engine/wt", "game.example", 4433, "game.example:4433"},
      {"https://[::1]:4433/engine/wt", "::1", 4433, "[::1]:4433"},
      {"https://127.0.0.1:9", "127.0.0.1", 9, "127.0.0.1:9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const auto target = parse_address(c.address);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->host, c.host);
    EXPECT_EQ(target->port, c.port);
    EXPECT_EQ(target->authority, c.authority);
  }
}

// The scheme is matched by case, and a port must lie in 1 to 65535, so both 0 and 65536 fail.
TEST(WebTransportAddress, OtherAddressesAreBadUrls) {
  const struct {
    std::string address;
    std::string error;
  } cases[] = {
      {"http://game.example/engine/wt", "http://game.example/engine/wt: not https://"},
      {"HTTPS://game.example/", "HTTPS://game.example/: not https://"},
      {"https:///engine/wt", "https:///engine/wt: no host"},
      {"https://[::1/engine/wt", "https://[::1/engine/wt: no host"},
      {"https://h:0/", "https://h:0/: bad port"},
      {"https://h:65536/", "https://h:65536/: bad port"},
      {"https://h:x/", "https://h:x/: bad port"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_address(c.address).error(), c.error);
  }
}

TEST(WebTransportEnd, AConnectionsEndBecomesTheEndedRecord) {
  using Kind = quic::Closure::Kind;
  // A peer's 65535 is kept and its 70000 becomes 1000, which pins the limit from both sides. The
  // lone byte C3 starts a UTF-8 sequence that never ends, so U+FFFD takes its place. Our own close
  // reports 1000 although its code was 4001.
  const struct {
    const char* name;
    quic::Closure closure;
    TransportEvent::Ended ended;
  } cases[] = {
      {"peer close", {Kind::PeerApplication, 4001, "x", {}}, {std::nullopt, "x", 4001}},
      {"peer close above u16", {Kind::PeerApplication, 70000, "x", {}}, {std::nullopt, "x", 1000}},
      {"peer close at 65535", {Kind::PeerApplication, 65535, "", {}}, {std::nullopt, "", 65535}},
      {"lossy reason", {Kind::PeerApplication, 4000, "a\xC3", {}}, {std::nullopt, "a\xEF\xBF\xBD", 4000}},
      {"our close", {Kind::Local, 4001, {}, {}}, {std::nullopt, "", 1000}},
      {"idle", {Kind::TimedOut, 0, {}, {}}, {LinkError{LinkError::Kind::TimedOut, {}}, "", 1006}},
      {"other", {Kind::Other, 0, {}, "QUIC: boom"}, {LinkError{LinkError::Kind::Other, "QUIC: boom"}, "", 1006}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TransportEvent::Ended got = ended_from_error(c.closure);
    EXPECT_EQ(got.error, c.ended.error);
    EXPECT_EQ(got.reason, c.ended.reason);
    EXPECT_EQ(got.code, c.ended.code);
  }
}

}  // namespace
}  // namespace ov_platform::net::wt::native
