/*
 * Encodes and decodes the HTTP/3 and WebTransport bytes. Varints are the base: frames and capsules
 * share one type-and-length reader, and SETTINGS, stream signals and datagram prefixes are varint
 * sequences. Readers take a position and move it only past a complete item, so a caller can retry
 * from the same place once more bytes arrive. UniStreams and ConnectStream build on that: they
 * collect stream bytes, consume whole items and keep the unfinished tail. Peer errors are returned
 * as text; values our own side must never pass are fatal.
 */
#include "ov_platform/net/wt/h3.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ov_platform::net::wt::h3 {
namespace {

// Reads a type-and-length item (a frame or a capsule) at `pos`; `what` names it in errors.
std::expected<std::optional<std::pair<std::uint64_t, View>>, std::string> read_type_length(View buffer,
                                                                                             std::size_t& pos,
                                                                                             std::uint64_t max,
                                                                                             const char* what) {
  // Work is done on a copy of pos, so an incomplete item leaves the caller's position alone. With
  // 04 02 AA, type 4 announces two bytes but one is there: the answer is nothing and pos stays at
  // the 04.
  std::size_t at = pos;
  const auto type = read_varint(buffer, at);
  if (!type) return std::nullopt;
  const auto length = read_varint(buffer, at);
  if (!length) return std::nullopt;
  // Checked before asking whether the payload has arrived, so an oversized item is refused from
  // its header instead of being buffered. A length equal to max passes.
  if (*length > max) return std::unexpected(fmt::format("a {} of {} bytes is over {}", what, *length, max));
  // 64-bit arithmetic: `at` is at most the buffer's length, so the subtraction cannot wrap.
  if (std::uint64_t{buffer.size() - at} < *length) return std::nullopt;
  pos = at + static_cast<std::size_t>(*length);
  // The view points into buffer and dies when the caller erases from it or appends to it.
  return std::pair{*type, buffer.subspan(at, static_cast<std::size_t>(*length))};
}

}  // namespace

void write_varint(std::uint64_t value, Bytes& out) {
  if (value > kMaxVarint) ov_base::fatal("{} does not fit a QUIC varint", value);
  if (value < 0x40) {
    out.push_back(static_cast<std::uint8_t>(value));
    return;
  }
  // The two top bits of the first byte give the length: 0b01 two bytes, 0b10 four, 0b11 eight.
  const int bytes = value < 0x4000 ? 2 : value < 0x4000'0000 ? 4 : 8;
  const std::uint8_t mark = bytes == 2 ? 0x40 : bytes == 4 ? 0x80 : 0xC0;
  // Bytes go out most significant first. The size chosen above leaves the two top bits free for
  // the mark: 300 is 0x012C, takes two bytes and becomes 41 2C.
  for (int i = bytes - 1; i >= 0; --i) {
    auto byte = static_cast<std::uint8_t>(value >> (8 * i));
    if (i == bytes - 1) byte |= mark;
    out.push_back(byte);
  }
}

std::optional<std::uint64_t> read_varint(View buffer, std::size_t& pos) {
  if (pos >= buffer.size()) return std::nullopt;
  // The top bits 0 to 3 give lengths 1, 2, 4 and 8. For 41 2C the length is 2 and the value 0x01
  // << 8 | 0x2C = 300. Longer forms than needed are accepted too: 40 05 reads as 5.
  const std::size_t length = std::size_t{1} << (buffer[pos] >> 6);
  if (buffer.size() - pos < length) return std::nullopt;
  std::uint64_t value = buffer[pos] & 0x3F;
  for (std::size_t i = 1; i < length; ++i) value = (value << 8) | buffer[pos + i];
  pos += length;
  return value;
}

std::expected<std::optional<Frame>, std::string> read_frame(View buffer, std::size_t& pos, std::uint64_t max_payload) {
  OV_TRY(const auto item, read_type_length(buffer, pos, max_payload, "frame"));
  if (!item) return std::nullopt;
  return Frame{item->first, item->second};
}

// The payload must not be a view into out, since appending can move out's storage.
void write_frame(FrameType type, View payload, Bytes& out) {
  write_varint(static_cast<std::uint64_t>(type), out);
  write_varint(payload.size(), out);
  out.insert(out.end(), payload.begin(), payload.end());
}

const Settings& our_settings() {
  // Built once on first use, so the returned reference stays valid between calls. A peer running
  // check_peer_settings on this list accepts it in either role.
  static const Settings settings = {
      {setting::kQpackMaxTableCapacity, 0}, {setting::kQpackBlockedStreams, 0},
      {setting::kEnableConnectProtocol, 1}, {setting::kH3Datagram, 1},
      {setting::kH3DatagramDraft04, 1},     {setting::kEnableWebTransport, 1},
      {setting::kWebTransportMaxSessions, 1},
  };
  return settings;
}

Bytes encode_settings(const Settings& settings) {
  Bytes out;
  for (const auto& [id, value] : settings) {
    write_varint(id, out);
    write_varint(value, out);
  }
  return out;
}

std::expected<Settings, std::string> decode_settings(View payload) {
  Settings settings;
  std::size_t pos = 0;
  while (pos < payload.size()) {
    const auto id = read_varint(payload, pos);
    // A missing id also leaves value empty, so the one test below covers both halves of the pair.
    // The payload is already whole here, which makes a cut varint an error and not a wait for
    // more.
    const auto value = id ? read_varint(payload, pos) : std::nullopt;
    if (!value) return std::unexpected("SETTINGS: a setting is cut short");
    if (*id >= 0x02 && *id <= 0x05) return std::unexpected(fmt::format("SETTINGS: HTTP/2 setting {:#x}", *id));
    if (find(settings, *id)) return std::unexpected(fmt::format("SETTINGS: {:#x} given twice", *id));
    settings.emplace_back(*id, *value);
  }
  return settings;
}

std::optional<std::uint64_t> find(const Settings& settings, std::uint64_t id) {
  const auto it = std::find_if(settings.begin(), settings.end(), [&](const auto& pair) { return pair.first == id; });
  if (it == settings.end()) return std::nullopt;
  return it->second;
}

std::expected<void, std::string> check_peer_settings(const Settings& settings, bool peer_is_server) {
  // An absent setting compares unequal to 1, so a missing value and a wrong one are treated alike;
  // one of the two numberings at 1 is enough.
  if (find(settings, setting::kH3Datagram) != 1 && find(settings, setting::kH3DatagramDraft04) != 1) {
    return std::unexpected("the peer does not take HTTP/3 datagrams");
  }
  // Absence counts as 0 here, and a nonzero value under either draft is enough. A client is not
  // asked for this setting.
  if (peer_is_server && find(settings, setting::kEnableWebTransport).value_or(0) == 0 &&
      find(settings, setting::kWebTransportMaxSessions).value_or(0) == 0) {
    return std::unexpected("the server does not take WebTransport");
  }
  return {};
}

std::expected<std::optional<std::uint64_t>, std::string> read_bidi_signal(View buffer, std::size_t& pos) {
  std::size_t at = pos;
  const auto signal = read_varint(buffer, at);
  if (!signal) return std::nullopt;
  // The signal 0x41 does not fit a one-byte varint and travels as 40 41. A lone 40 is therefore
  // still incomplete, and a wrong signal is refused without waiting for the session id.
  if (*signal != kWtBidiSignal) return std::unexpected(fmt::format("a stream opens with {:#x}, not WebTransport's", *signal));
  const auto session = read_varint(buffer, at);
  if (!session) return std::nullopt;
  pos = at;
  return *session;
}

void write_bidi_signal(std::uint64_t session_id, Bytes& out) {
  write_varint(kWtBidiSignal, out);
  write_varint(session_id, out);
}

std::expected<Datagram, std::string> read_datagram(View datagram) {
  std::size_t pos = 0;
  const auto quarter = read_varint(datagram, pos);
  if (!quarter) return std::unexpected("a datagram too short for its session prefix");
  // The prefix is a client bidirectional stream id divided by 4; a stream id is itself a varint.
  if (*quarter > kMaxVarint / 4) return std::unexpected("a datagram names no stream");
  return Datagram{*quarter * 4, datagram.subspan(pos)};
}

void write_datagram_prefix(std::uint64_t session_id, Bytes& out) {
  // Division would silently drop a remainder: 5 / 4 is 1, which the receiver would read as session
  // 4.
  if (session_id % 4 != 0) ov_base::fatal("session {} is no client bidirectional stream", session_id);
  write_varint(session_id / 4, out);
}

std::expected<std::optional<Capsule>, std::string> read_capsule(View buffer, std::size_t& pos) {
  OV_TRY(const auto item, read_type_length(buffer, pos, kMaxFramePayload, "capsule"));
  if (!item) return std::nullopt;
  return Capsule{item->first, item->second};
}

std::expected<CloseSession, std::string> decode_close_session(View value) {
  // The size test must come first, as the unsigned subtraction on the next line would wrap for
  // fewer than 4 bytes.
  if (value.size() < 4) return std::unexpected("a close capsule too short for its code");
  if (value.size() - 4 > kMaxCloseReason) return std::unexpected("a close capsule's reason is over 1024 bytes");
  // The code is big-endian: 00 00 01 02 is 258. Widening to 32 bits before the shift keeps a high
  // first byte out of a signed int's sign bit.
  const std::uint32_t code = (std::uint32_t{value[0]} << 24) | (std::uint32_t{value[1]} << 16) |
                             (std::uint32_t{value[2]} << 8) | std::uint32_t{value[3]};
  return CloseSession{code, value.subspan(4)};
}

// Writes the bare capsule; ConnectStream looks for capsules inside DATA frames, so the caller has
// to wrap it in one. The reason must stay within kMaxCloseReason or decode_close_session refuses
// it. A 3-byte reason gives a length of 7.
void write_close_session(std::uint32_t code, View reason, Bytes& out) {
  write_varint(kCloseSessionCapsule, out);
  write_varint(4 + reason.size(), out);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(code >> shift));
  out.insert(out.end(), reason.begin(), reason.end());
}

Bytes control_stream_prelude() {
  Bytes out;
  write_varint(static_cast<std::uint64_t>(UniType::Control), out);
  // SETTINGS directly follows the stream type because read_control rejects a control stream that
  // opens with another frame.
  write_frame(FrameType::Settings, encode_settings(our_settings()), out);
  return out;
}

std::expected<void, std::string> UniStreams::on_data(std::uint64_t id, View data) {
  auto it = std::find_if(streams_.begin(), streams_.end(), [&](const auto& s) { return s.first == id; });
  if (it == streams_.end()) {
    // A peer opens few streams (control, two QPACK, perhaps a push); many more is not an HTTP/3 peer.
    if (streams_.size() >= 16) return std::unexpected("too many unidirectional streams");
    streams_.emplace_back(id, Stream{});
    it = std::prev(streams_.end());
  }
  // Taken only after the insertion above, which may move the elements.
  Stream& stream = it->second;
  if (stream.type && *stream.type != static_cast<std::uint64_t>(UniType::Control)) return {};
  stream.buffer.insert(stream.buffer.end(), data.begin(), data.end());
  if (!stream.type) {
    std::size_t pos = 0;
    // The type itself can be split across calls: 0x54 is sent as 40 54. Until it is whole, the few
    // bytes wait in the buffer.
    stream.type = read_varint(stream.buffer, pos);
    if (!stream.type) return {};
    // Removing the type leaves the buffer starting at a frame, which read_control relies on.
    stream.buffer.erase(stream.buffer.begin(), stream.buffer.begin() + static_cast<std::ptrdiff_t>(pos));
    if (*stream.type != static_cast<std::uint64_t>(UniType::Control)) {
      stream.buffer.clear();
      return {};
    }
    if (control_seen_) return std::unexpected("a second control stream");
    control_seen_ = true;
  }
  return read_control(stream);
}

// Consumes the whole frames in the buffer. An error returns before the erase at the end, so frames
// already handled would be read again; the connection has to end there.
std::expected<void, std::string> UniStreams::read_control(Stream& stream) {
  std::size_t pos = 0;
  for (;;) {
    OV_TRY(const auto frame, read_frame(stream.buffer, pos));
    if (!frame) break;
    if (!settings_) {
      if (frame->type != static_cast<std::uint64_t>(FrameType::Settings)) {
        return std::unexpected("the control stream does not open with SETTINGS");
      }
      OV_TRY(auto settings, decode_settings(frame->payload));
      OV_CHECK(check_peer_settings(settings, peer_is_server_));
      // Stored only after the check passes, so peer_settings() never shows refused settings.
      settings_ = std::move(settings);
    } else if (frame->type == static_cast<std::uint64_t>(FrameType::Settings)) {
      return std::unexpected("a second SETTINGS frame");
    }
  }
  // Erased once after the loop, because the frame payloads are views into this buffer. A partial
  // frame stays for the next call.
  stream.buffer.erase(stream.buffer.begin(), stream.buffer.begin() + static_cast<std::ptrdiff_t>(pos));
  return {};
}

// Works in two stages, since capsules need not line up with frames: DATA payloads are joined in
// capsules_, and a capsule split over two DATA frames is read once its second half arrives. On an
// error, events gathered in the same call are lost.
std::expected<std::vector<ConnectStream::Event>, std::string> ConnectStream::on_data(View data) {
  std::vector<Event> events;
  // Drops what the previous call consumed before appending, so the position restarts at the first
  // unread frame.
  frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(frames_pos_));
  frames_pos_ = 0;
  frames_.insert(frames_.end(), data.begin(), data.end());
  for (;;) {
    OV_TRY(const auto frame, read_frame(frames_, frames_pos_));
    if (!frame) break;
    if (frame->type == static_cast<std::uint64_t>(FrameType::Headers)) {
      // Trailers would be a second HEADERS; the session has none to give.
      if (headers_seen_) return std::unexpected("a second HEADERS frame on the CONNECT stream");
      headers_seen_ = true;
      // The payload is copied because the event outlives the view into frames_.
      events.push_back(Event{Event::Kind::Headers, Bytes(frame->payload.begin(), frame->payload.end()), 0, {}});
    } else if (frame->type == static_cast<std::uint64_t>(FrameType::Data)) {
      if (!headers_seen_) return std::unexpected("DATA before HEADERS on the CONNECT stream");
      capsules_.insert(capsules_.end(), frame->payload.begin(), frame->payload.end());
    }
  }
  // Running after the frame loop keeps stream order: the single HEADERS frame must precede DATA,
  // so its event comes before those of capsules.
  for (;;) {
    OV_TRY(const auto capsule, read_capsule(capsules_, capsules_pos_));
    if (!capsule) break;
    // Other types need no branch, as read_capsule has already moved past them.
    if (capsule->type == kCloseSessionCapsule) {
      OV_TRY(const auto close, decode_close_session(capsule->value));
      events.push_back(Event{Event::Kind::Close, {}, close.code, Bytes(close.reason.begin(), close.reason.end())});
    } else if (capsule->type == kDrainSessionCapsule) {
      events.push_back(Event{Event::Kind::Drain, {}, 0, {}});
    }
  }
  capsules_.erase(capsules_.begin(), capsules_.begin() + static_cast<std::ptrdiff_t>(capsules_pos_));
  capsules_pos_ = 0;
  return events;
}

}  // namespace ov_platform::net::wt::h3
