// This file defines the header blocks of the extended CONNECT (RFC 9220) that opens a WebTransport session,
// coded by nghttp3's QPACK encoder and decoder with a dynamic table of 0: no encoder or decoder stream is
// needed, and a block never waits for one. `Encoder` and `Decoder` own the nghttp3 objects; the request and
// response helpers build and check the blocks this layer exchanges.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct nghttp3_qpack_encoder;
struct nghttp3_qpack_decoder;

namespace ov_platform::net::wt::qpack {

// One header field; names are lower case on the wire.
struct Header {
  std::string name;
  std::string value;
  friend bool operator==(const Header&, const Header&) = default;
};

// The path of the game's WebTransport endpoint.
inline constexpr std::string_view kPath = "/engine/wt";

// Most fields and most bytes a decoded block may hold: a CONNECT response has a handful of short fields.
inline constexpr std::size_t kMaxFields = 64;
inline constexpr std::size_t kMaxBlockBytes = 16384;

// Codes header lists into field sections (prefix and representations), static table only.
class Encoder {
 public:
  Encoder();
  // The field section of `headers`, as a HEADERS frame carries it.
  std::vector<std::uint8_t> encode(std::int64_t stream_id, std::span<const Header> headers);

 private:
  struct Free {
    void operator()(nghttp3_qpack_encoder* encoder) const;
  };
  std::unique_ptr<nghttp3_qpack_encoder, Free> encoder_;
};

// Reads field sections from the peer.
class Decoder {
 public:
  Decoder();
  // The fields of one whole block; refused when it is malformed, names the dynamic table, or is over the
  // limits above.
  std::expected<std::vector<Header>, std::string> decode(std::int64_t stream_id, std::span<const std::uint8_t> block);

 private:
  struct Free {
    void operator()(nghttp3_qpack_decoder* decoder) const;
  };
  std::unique_ptr<nghttp3_qpack_decoder, Free> decoder_;
};

// The client's CONNECT request for `authority` (host and port).
std::vector<Header> connect_request(std::string_view authority);
// Checks a request as the test server reads it: CONNECT, :protocol webtransport, https, the path.
std::expected<void, std::string> check_connect_request(std::span<const Header> headers);
// The server's answer: :status 200 and the draft's version field.
std::vector<Header> connect_response();
// Checks the server's answer: a 2xx :status accepts the session.
std::expected<void, std::string> check_connect_response(std::span<const Header> headers);

}  // namespace ov_platform::net::wt::qpack
