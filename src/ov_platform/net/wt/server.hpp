// This file defines `server::ServerConn`, one client's connection to a loopback WebTransport server with its
// HTTP/3 and WebTransport state, on the server's thread: the control stream, the client's SETTINGS, the
// extended CONNECT answered, the session's stream and datagrams, the framed messages on it. The host's server
// (ov_host/serve/wt_test_server.hpp) and the transport's test server (ov_platform/testing/
// loopback_wt_server.hpp) each run their own poll loop over these and take what the session carries through
// `SessionEvents`: they echo it, keep it, or hand it to a serving thread.
//
//   struct Conn final : server::SessionEvents {
//     server::ServerConn wt{socket, /*grant_window=*/true, *this};
//     void on_message(Bytes message) override { wt.send_message(message); }  // an echo
//     ...
//   };
//   conn.wt.start(from, packet, cert);  // then conn.wt.conn().read(...), service(), flush() in the loop
#pragma once

#include "ov_net/frame.hpp"
#include "ov_platform/net/test_ca.hpp"
#include "ov_platform/net/wt/h3.hpp"
#include "ov_platform/net/wt/qpack.hpp"
#include "ov_platform/net/wt/quic.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ov_platform::net::wt::server {

// The open session, for an action a server's script runs on the server's thread.
class WtServerSession {
 public:
  virtual ~WtServerSession() = default;
  // Sends one message in a frame on the reliable stream.
  virtual void send_message(const std::vector<std::uint8_t>& message) = 0;
  // Appends bytes as they are to the reliable stream (for frames a peer may not send).
  virtual void send_raw(const std::vector<std::uint8_t>& bytes) = 0;
  // Sends one datagram of the session with this payload.
  virtual void send_datagram(const std::vector<std::uint8_t>& payload) = 0;
  // Finishes the server's half of the reliable stream.
  virtual void finish() = 0;
  // Resets the server's half of the reliable stream.
  virtual void reset(std::uint64_t code) = 0;
  // Closes the connection with an application code and reason.
  virtual void close(std::uint64_t code, const std::string& reason) = 0;
  // The bytes queued on the reliable stream that the client's room has not yet let out.
  virtual std::uint64_t unsent() const = 0;
};

// What the server does with what a session carries; called from inside the connection's `read`, so a
// handler may send but leaves closing and flushing to its loop.
class SessionEvents {
 public:
  virtual ~SessionEvents() = default;
  // The client opened the session's stream on the CONNECT the server accepted.
  virtual void on_open() = 0;
  // One message framed on the session's stream, in order.
  virtual void on_message(std::vector<std::uint8_t> message) = 0;
  // The payload of one of the session's datagrams.
  virtual void on_datagram(std::vector<std::uint8_t> payload) = 0;
};

class ServerConn final : public quic::Handler, public WtServerSession {
 public:
  // A connection on `socket` whose events go to `events`; both outlive it. Without `grant_window` the client
  // may send one window's worth on the session's stream and no more.
  ServerConn(const quic::UdpSocket& socket, bool grant_window, SessionEvents& events)
      : socket_(socket), grant_window_(grant_window), events_(events) {}

  // Takes the client's first packet from `from`, presenting `cert`; false when it starts no connection.
  bool start(const quic::Address& from, std::span<const std::uint8_t> packet, const TestCert& cert);
  quic::Connection& conn() { return *conn_; }
  const quic::Connection& conn() const { return *conn_; }
  // Whether the session's stream is open and the connection not closed.
  bool open() const { return wt_stream_.has_value() && !conn_->closure(); }
  // Whether the client has acknowledged everything sent on the session's stream.
  bool sent_all() const { return conn_->send_done(*wt_stream_); }
  // Work that may not run inside ngtcp2's callbacks: the control stream once the handshake is done, and the
  // close of a connection that broke the protocol.
  void service();
  // Closes the connection with `code` at the next `service` (the first failure's code holds).
  void fail(std::uint64_t code) {
    if (!failure_) failure_ = std::pair{code, std::string()};
  }

  void on_stream_data(std::int64_t stream, std::span<const std::uint8_t> data, bool fin) override;
  void on_datagram(std::span<const std::uint8_t> data) override;

  void send_message(const std::vector<std::uint8_t>& message) override;
  void send_raw(const std::vector<std::uint8_t>& bytes) override { conn_->send(*wt_stream_, bytes); }
  void send_datagram(const std::vector<std::uint8_t>& payload) override;
  void finish() override { conn_->send(*wt_stream_, {}, true); }
  void reset(std::uint64_t code) override { conn_->reset(*wt_stream_, code); }
  void close(std::uint64_t code, const std::string& reason) override;
  std::uint64_t unsent() const override { return conn_->unsent(*wt_stream_); }

 private:
  struct Bidi {
    enum class Kind : std::uint8_t { Unknown, Request, Wt };
    Kind kind = Kind::Unknown;
    std::vector<std::uint8_t> buffer;
    h3::ConnectStream request;
  };

  void on_request(std::int64_t stream, Bidi& bidi, std::span<const std::uint8_t> data);
  void on_frames(std::span<const std::uint8_t> data);

  const quic::UdpSocket& socket_;
  const bool grant_window_;
  SessionEvents& events_;
  std::unique_ptr<quic::Connection> conn_;
  h3::UniStreams uni_{false};
  bool control_sent_ = false;
  std::map<std::int64_t, Bidi> bidi_;
  std::optional<std::uint64_t> session_id_;
  std::optional<std::int64_t> wt_stream_;
  ov_net::frame::FrameReader reader_;
  qpack::Encoder encoder_;
  qpack::Decoder decoder_;
  std::optional<std::pair<std::uint64_t, std::string>> failure_;
};

}  // namespace ov_platform::net::wt::server
