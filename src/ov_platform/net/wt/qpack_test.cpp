/*
 * Tests the coders and the CONNECT helpers together, without a network. Valid lists are encoded,
 * decoded and then checked, while bad lists go straight to the check and bad blocks straight to
 * the decoder.
 */
#include "ov_platform/net/wt/qpack.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace ov_platform::net::wt::qpack {
namespace {

// An IPv6 authority with brackets and port has to survive unchanged. The same encoder and decoder
// then handle the response, so a second block must not depend on the first.
TEST(QpackBlocks, TheConnectRequestAndResponseRoundTrip) {
  Encoder encoder;
  Decoder decoder;
  const auto request = connect_request("[::1]:4433");
  const auto decoded = decoder.decode(0, encoder.encode(0, request));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, request);
  EXPECT_TRUE(check_connect_request(*decoded));
  const auto response = decoder.decode(0, encoder.encode(0, connect_response()));
  ASSERT_TRUE(response);
  EXPECT_TRUE(check_connect_response(*response));
}

TEST(QpackBlocks, RequestsOtherThanAWebTransportConnectAreRefused) {
  // Starts from a valid request and changes one field, so that each row can fail only on the check
  // it names. A name that is not in the request changes nothing.
  const auto with = [](std::string name, std::string value) {
    auto headers = connect_request("h:1");
    for (Header& h : headers) {
      if (h.name == name) h.value = value;
    }
    return headers;
  };
  const struct {
    std::vector<Header> headers;
    std::string error;
  } cases[] = {
      {with(":method", "GET"), "not a CONNECT"},
      {with(":protocol", "websocket"), "not a WebTransport CONNECT"},
      {with(":scheme", "http"), "not https"},
      {with(":path", "/engine/ws"), "not the WebTransport path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(check_connect_request(c.headers).error(), c.error);
  }
}

TEST(QpackBlocks, OnlyA2xxStatusOpensTheSession) {
  const struct {
    std::vector<Header> headers;
    // Empty when the status must be accepted. `2000` is there because it starts with a 2 but is
    // not three characters long.
    std::optional<std::string> error;
  } cases[] = {
      {{{":status", "200"}}, {}},
      {{{":status", "204"}}, {}},
      {{{":status", "404"}}, "the session was refused with status 404"},
      {{{":status", "2000"}}, "the session was refused with status 2000"},
      {{{"server", "x"}}, "a response without :status"},
  };
  for (const auto& c : cases) {
    const auto checked = check_connect_response(c.headers);
    if (c.error) {
      EXPECT_EQ(checked.error(), *c.error);
    } else {
      EXPECT_TRUE(checked);
    }
  }
}

TEST(QpackBlocks, MalformedBlocksAreRefused) {
  // One decoder takes all the rows, so a refused block must not keep it from handling the next.
  Decoder decoder;
  const struct {
    const char* name;
    std::vector<std::uint8_t> block;
  } cases[] = {
      {"empty", {}},
      {"prefix only, cut", {0x00}},
      {"names the dynamic table", {0x02, 0x00, 0x80}},
      {"static index out of range", {0x00, 0x00, 0xFF, 0x7F}},
      {"literal cut short", {0x00, 0x00, 0x27, 0x05, 'a'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decoder.decode(0, c.block));
  }
  // One byte over the limit, 16384 + 1, is refused for its size alone; the exact text shows that
  // the size check answered and not the parser.
  EXPECT_EQ(decoder.decode(0, std::vector<std::uint8_t>(kMaxBlockBytes + 1, 0)).error(), "a header block of 16385 bytes");
}

}  // namespace
}  // namespace ov_platform::net::wt::qpack
