/*
 * Runs the server end of one WebTransport session over HTTP/3 on a QUIC connection and reports its
 * opening, messages and datagrams to an events object. The QUIC layer calls back with stream data
 * and datagrams; an accepted request sets the session id, which the message stream and later
 * datagrams must then match. Callbacks queue answers or record a failure, and the connection's
 * owner has to call `service` afterwards for that failure to become a close.
 */
#include "ov_platform/net/wt/server.hpp"

namespace ov_platform::net::wt::server {

using Bytes = std::vector<std::uint8_t>;

bool ServerConn::start(const quic::Address& from, std::span<const std::uint8_t> packet, const TestCert& cert) {
  auto conn = quic::Connection::server(socket_, from, packet, cert.cert_pem, cert.key_pem, *this);
  if (!conn) return false;
  conn_ = std::move(*conn);
  return true;
}

void ServerConn::service() {
  if (conn_->closure()) return;
  if (conn_->handshake_done() && !control_sent_) {
    if (const auto control = conn_->open_stream(false)) conn_->send(*control, h3::control_stream_prelude());
    control_sent_ = true;
  }
  // Closing waits until here because handlers run inside the connection's own `read` or `flush`,
  // where `close` is not allowed.
  if (failure_) {
    const std::string& reason = failure_->second;
    conn_->close(failure_->first, {reinterpret_cast<const std::uint8_t*>(reason.data()), reason.size()});
  }
}

void ServerConn::on_stream_data(std::int64_t stream, std::span<const std::uint8_t> data, bool) {
  // Bit 0x2 of a QUIC stream id marks a unidirectional stream: 2 and 3 have it, 0 and 4 do not.
  if ((stream & 0x2) != 0) {
    if (auto ok = uni_.on_data(static_cast<std::uint64_t>(stream), data); !ok) fail(0x101);
    return;
  }
  Bidi& bidi = bidi_[stream];
  if (bidi.kind == Bidi::Kind::Unknown) {
    bidi.buffer.insert(bidi.buffer.end(), data.begin(), data.end());
    std::size_t pos = 0;
    const auto first = h3::read_varint(bidi.buffer, pos);
    if (!first) return;
    if (*first != h3::kWtBidiSignal) {
      bidi.kind = Bidi::Kind::Request;
      on_request(stream, bidi, bidi.buffer);
      return;
    }
    // Parsing restarts at the signal, since `first` was only a peek. If the session id is still
    // incomplete, the kind stays Unknown and the next call retries with the longer buffer.
    pos = 0;
    const auto session = h3::read_bidi_signal(bidi.buffer, pos);
    if (!session) return fail(0x101);
    if (!*session) return;
    if (!session_id_ || **session != *session_id_) return fail(0x101);
    bidi.kind = Bidi::Kind::Wt;
    wt_stream_ = stream;
    if (!grant_window_) conn_->hold_window(stream);
    events_.on_open();
    // Bytes that arrived behind the signal already belong to the first message, so they are passed
    // on after `on_open`.
    on_frames(std::span(bidi.buffer).subspan(pos));
    return;
  }
  if (bidi.kind == Bidi::Kind::Request) return on_request(stream, bidi, data);
  on_frames(data);
}

void ServerConn::on_datagram(std::span<const std::uint8_t> data) {
  const auto datagram = h3::read_datagram(data);
  // A datagram of another session, or one before acceptance, is dropped without failing the
  // connection.
  if (!datagram || !session_id_ || datagram->session_id != *session_id_) return;
  events_.on_datagram(Bytes(datagram->payload.begin(), datagram->payload.end()));
}

void ServerConn::send_message(const Bytes& message) {
  Bytes frame;
  ov_net::frame::write_frame(message, frame);
  send_raw(frame);
}

// Needs an accepted session, as the prefix is built from its id.
void ServerConn::send_datagram(const Bytes& payload) {
  Bytes out;
  h3::write_datagram_prefix(*session_id_, out);
  out.insert(out.end(), payload.begin(), payload.end());
  conn_->send_datagram(std::move(out));
}

void ServerConn::close(std::uint64_t code, const std::string& reason) {
  conn_->close(code, {reinterpret_cast<const std::uint8_t*>(reason.data()), reason.size()});
}

void ServerConn::on_request(std::int64_t stream, Bidi& bidi, std::span<const std::uint8_t> data) {
  auto events = bidi.request.on_data(data);
  if (!events) return fail(0x101);
  for (const auto& event : *events) {
    if (event.kind != h3::ConnectStream::Event::Kind::Headers) continue;
    const auto headers = decoder_.decode(stream, event.headers);
    const bool accepted = headers && qpack::check_connect_request(*headers) && uni_.peer_settings();
    const std::vector<qpack::Header> answer =
        accepted ? qpack::connect_response() : std::vector<qpack::Header>{{":status", "400"}};
    Bytes frame;
    h3::write_frame(h3::FrameType::Headers, encoder_.encode(stream, answer), frame);
    conn_->send(stream, std::move(frame));
    // The session takes the id of its request stream; 0 is a valid id, so an empty optional means
    // no session.
    if (accepted) session_id_ = static_cast<std::uint64_t>(stream);
  }
}

void ServerConn::on_frames(std::span<const std::uint8_t> data) {
  reader_.append(data);
  // One chunk can complete several messages or none.
  for (;;) {
    const auto frame = reader_.next();
    if (!frame || !*frame) return;
    events_.on_message(Bytes((*frame)->begin(), (*frame)->end()));
  }
}

}  // namespace ov_platform::net::wt::server
