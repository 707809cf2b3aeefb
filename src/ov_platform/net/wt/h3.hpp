// This file defines the HTTP/3 and WebTransport wire pieces the session speaks over QUIC: QUIC varints, the
// frames of a request or control stream, SETTINGS, the signal that opens a WebTransport stream, the session
// prefix of a datagram, and the capsules of the CONNECT stream. Every reader takes peer bytes: it checks
// lengths against the bytes left before it reads, says "need more" (an empty optional) when a stream has not
// yet delivered a whole item, and fails with one line of text when the bytes can never make sense.
//
// nghttp3 0.8 speaks none of WebTransport (no HTTP/3 datagrams, no WebTransport settings or streams), so
// this layer is ours; only header blocks go through nghttp3's QPACK coder (qpack.hpp). The values below were
// checked by hand against RFC 9000, RFC 9114, RFC 9220, RFC 9297 and draft-ietf-webtrans-http3 (-02 to -07):
// no outside WebTransport peer runs in this tree's tests.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ov_platform::net::wt::h3 {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

// The largest value a QUIC varint holds, 2^62 - 1.
inline constexpr std::uint64_t kMaxVarint = (std::uint64_t{1} << 62) - 1;

// Appends `value` (at most kMaxVarint) as a QUIC varint in its shortest form.
void write_varint(std::uint64_t value, Bytes& out);
// Reads the varint at `pos` and moves past it; nothing, leaving `pos`, when the buffer ends inside it. Every
// byte string that is long enough is a varint, so this reader cannot fail.
std::optional<std::uint64_t> read_varint(View buffer, std::size_t& pos);

// HTTP/3 frame types this layer writes or acts on; others are skipped, as RFC 9114 asks.
enum class FrameType : std::uint64_t { Data = 0x00, Headers = 0x01, Settings = 0x04, GoAway = 0x07 };
// Unidirectional stream types (the first varint of the stream).
enum class UniType : std::uint64_t { Control = 0x00, Push = 0x01, QpackEncoder = 0x02, QpackDecoder = 0x03, WebTransport = 0x54 };
// The first varint of a WebTransport bidirectional stream; the session id follows it.
inline constexpr std::uint64_t kWtBidiSignal = 0x41;

// The most payload one frame or capsule of ours may announce: a header block, SETTINGS or a close capsule
// never comes near it, and a peer that announces more is refused before anything is buffered.
inline constexpr std::uint64_t kMaxFramePayload = 65536;

// One whole frame, its payload a view into the stream's buffer.
struct Frame {
  std::uint64_t type = 0;
  View payload;
};

// Reads the frame at `pos`: the frame and `pos` past it, nothing while it is incomplete, or an error when its
// length exceeds `max_payload`.
std::expected<std::optional<Frame>, std::string> read_frame(View buffer, std::size_t& pos,
                                                            std::uint64_t max_payload = kMaxFramePayload);
// Appends a frame of `type` around `payload`.
void write_frame(FrameType type, View payload, Bytes& out);

// Settings identifiers.
namespace setting {
inline constexpr std::uint64_t kQpackMaxTableCapacity = 0x01;  // RFC 9204; ours is 0: no dynamic table
inline constexpr std::uint64_t kQpackBlockedStreams = 0x07;    // RFC 9204; 0 follows from the table of 0
inline constexpr std::uint64_t kEnableConnectProtocol = 0x08;  // RFC 9220: extended CONNECT
inline constexpr std::uint64_t kH3Datagram = 0x33;             // RFC 9297
inline constexpr std::uint64_t kH3DatagramDraft04 = 0xffd277;  // the same, as draft-04 numbered it
inline constexpr std::uint64_t kEnableWebTransport = 0x2b603742;      // draft-ietf-webtrans-http3-02 to -06
inline constexpr std::uint64_t kWebTransportMaxSessions = 0xc671706a;  // draft-ietf-webtrans-http3-07
}  // namespace setting

// One SETTINGS frame's pairs, in the order sent.
using Settings = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// The settings this layer sends, in either role: no QPACK dynamic table, HTTP/3 datagrams, extended CONNECT
// and WebTransport under both draft numberings, one session.
const Settings& our_settings();
// The payload of a SETTINGS frame holding `settings`.
Bytes encode_settings(const Settings& settings);
// Reads a SETTINGS payload. Refused: a pair cut short, an identifier given twice, and the HTTP/2 identifiers
// 0x02 to 0x05, which RFC 9114 forbids. Unknown identifiers are kept.
std::expected<Settings, std::string> decode_settings(View payload);
// The value of `id`, if the peer sent it.
std::optional<std::uint64_t> find(const Settings& settings, std::uint64_t id);
// Whether a peer's settings allow a WebTransport session over HTTP/3 datagrams: the datagram setting 1 (in
// either numbering) and, from a server, the WebTransport setting (either draft's) above 0.
std::expected<void, std::string> check_peer_settings(const Settings& settings, bool peer_is_server);

// Reads the signal and session id that open a WebTransport bidirectional stream, moving `pos` past them;
// nothing while incomplete; an error when the stream opens with anything else.
std::expected<std::optional<std::uint64_t>, std::string> read_bidi_signal(View buffer, std::size_t& pos);
// Appends the signal and `session_id`.
void write_bidi_signal(std::uint64_t session_id, Bytes& out);

// A received HTTP/3 datagram: the session it belongs to and its payload (a view into the datagram).
struct Datagram {
  std::uint64_t session_id = 0;
  View payload;
};
// Splits an HTTP/3 datagram into its quarter-stream-id prefix and payload. A datagram too short for its
// prefix, or whose prefix names no client bidirectional stream, is refused.
std::expected<Datagram, std::string> read_datagram(View datagram);
// Appends the prefix of `session_id` (a client bidirectional stream id, so a multiple of 4).
void write_datagram_prefix(std::uint64_t session_id, Bytes& out);

// Capsule types of the CONNECT stream's content (RFC 9297); others are skipped.
inline constexpr std::uint64_t kCloseSessionCapsule = 0x2843;
inline constexpr std::uint64_t kDrainSessionCapsule = 0x78ae;
// The longest reason a close capsule may carry (draft-ietf-webtrans-http3).
inline constexpr std::size_t kMaxCloseReason = 1024;

struct Capsule {
  std::uint64_t type = 0;
  View value;
};
// Reads the capsule at `pos`, like `read_frame`.
std::expected<std::optional<Capsule>, std::string> read_capsule(View buffer, std::size_t& pos);

// The value of a CLOSE_WEBTRANSPORT_SESSION capsule: a 32-bit code and the reason's bytes.
struct CloseSession {
  std::uint32_t code = 0;
  View reason;
};
std::expected<CloseSession, std::string> decode_close_session(View value);
// Appends a whole close capsule.
void write_close_session(std::uint32_t code, View reason, Bytes& out);

// The first bytes of our control stream: its type and our SETTINGS frame.
Bytes control_stream_prelude();

// Reads the peer's unidirectional streams: its control stream (whose first frame must be SETTINGS; later
// frames are skipped), QPACK streams and unknown kinds (their bytes are dropped, as RFC 9114 asks). Errors
// are connection errors.
class UniStreams {
 public:
  explicit UniStreams(bool peer_is_server) : peer_is_server_(peer_is_server) {}
  std::expected<void, std::string> on_data(std::uint64_t stream, View data);
  // The peer's settings, once its SETTINGS frame has arrived and passed `check_peer_settings`.
  const std::optional<Settings>& peer_settings() const { return settings_; }

 private:
  struct Stream {
    Bytes buffer;
    std::optional<std::uint64_t> type;
  };
  std::expected<void, std::string> read_control(Stream& stream);

  bool peer_is_server_;
  std::vector<std::pair<std::uint64_t, Stream>> streams_;  // a handful at most
  std::optional<Settings> settings_;
  bool control_seen_ = false;
};

// Reads the CONNECT stream of a session from either end: first one HEADERS frame (the request or the
// response), then DATA frames whose payload is the capsule stream. Unknown frames and capsules are skipped.
class ConnectStream {
 public:
  struct Event {
    enum class Kind : std::uint8_t { Headers, Close, Drain };
    Kind kind = Kind::Headers;
    Bytes headers;                 // the field section of Headers
    std::uint32_t code = 0;        // of Close
    Bytes reason;                  // of Close
  };
  // Appends bytes and gives what became whole, or the error that ends the session.
  std::expected<std::vector<Event>, std::string> on_data(View data);

 private:
  Bytes frames_;
  std::size_t frames_pos_ = 0;
  Bytes capsules_;
  std::size_t capsules_pos_ = 0;
  bool headers_seen_ = false;
};

}  // namespace ov_platform::net::wt::h3
