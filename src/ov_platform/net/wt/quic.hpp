// This file defines `quic::Connection`, one QUIC connection on ngtcp2 0.12 with GnuTLS, in either role, and
// `quic::UdpSocket`, the dual-stack socket it sends on. The connection does no waiting of its own: its owner
// runs the poll loop, feeds it the packets of its peer, calls `handle_expiry` at `expiry()` and `flush` after
// each of these. What arrives (stream data, datagrams, the handshake's end) goes to a `Handler`.
//
// Stream data handed to `send` is kept until the peer acknowledges it (ngtcp2 resends from our buffers), in
// chunks that never move. Datagrams wait in a queue of at most kDatagramSendBuffer bytes; a new one that
// would overflow it pushes the oldest out.
#pragma once

#include "ov_platform/net/wt/config.hpp"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct ngtcp2_conn;
struct ngtcp2_pkt_hd;
struct ngtcp2_connection_close_error;

namespace ov_platform::net::wt::quic {

// A socket address of either family.
struct Address {
  sockaddr_storage storage{};
  socklen_t length = 0;
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
  friend bool operator<(const Address& a, const Address& b);
};

// A non-blocking UDP socket, IPv6 with IPv6-only off so IPv4 peers arrive as mapped addresses; closed on
// destruction and never inherited by child processes.
class UdpSocket {
 public:
  // Binds to [::]:port (0: the system picks), or to `loopback` ([::1]) when asked.
  static std::expected<UdpSocket, std::string> bind(std::uint16_t port = 0, bool loopback = false);
  // Binds to ::ffff:127.0.0.1:port, IPv4's loopback on the same dual-stack socket (only IPv4 peers reach it).
  static std::expected<UdpSocket, std::string> bind_v4_loopback(std::uint16_t port = 0);
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  ~UdpSocket();
  int fd() const { return fd_; }
  const Address& local() const { return local_; }
  std::uint16_t port() const;
  // Sends one datagram; failures are left to QUIC's loss recovery.
  void send_to(const Address& to, std::span<const std::uint8_t> packet) const;
  // Receives one datagram into `buffer`: its length and sender, or nothing when none waits.
  std::optional<std::pair<std::size_t, Address>> receive(std::span<std::uint8_t> buffer) const;

 private:
  explicit UdpSocket(int fd) : fd_(fd) {}
  static std::expected<UdpSocket, std::string> bind_to(std::uint16_t port, const in6_addr& address);
  int fd_ = -1;
  Address local_;
};

// What a connection reports while packets are fed and written.
class Handler {
 public:
  virtual ~Handler() = default;
  virtual void on_handshake_done() {}
  // Bytes of a stream in order (ngtcp2 reorders); `fin` marks the peer's end of it.
  virtual void on_stream_data(std::int64_t stream, std::span<const std::uint8_t> data, bool fin) = 0;
  virtual void on_datagram(std::span<const std::uint8_t> data) = 0;
  // The peer reset its direction of a stream.
  virtual void on_stream_reset(std::int64_t /*stream*/, std::uint64_t /*code*/) {}
};
// Handlers are called from inside `read`, `flush` and `handle_expiry`: they may queue stream data and
// datagrams but must leave `close`, `flush` and `read` to the loop that owns the connection.

// How a connection ended.
struct Closure {
  enum class Kind : std::uint8_t {
    PeerApplication,  // the peer closed with an application code and reason
    Local,            // we closed it
    TimedOut,         // idle timeout
    Other,            // transport error of either side, TLS refusal
  };
  Kind kind = Kind::Other;
  std::uint64_t code = 0;
  std::string reason;       // the peer's raw reason bytes (application close)
  std::string description;  // one line for Other
};

class Connection {
 public:
  // A client connection towards `remote`, sending on `socket` (borrowed for the connection's life).
  static std::expected<std::unique_ptr<Connection>, std::string> client(const UdpSocket& socket, const Address& remote,
                                                                      ClientTls tls, Handler& handler);
  // A server connection for the first packet `packet` from `remote`; `cert_pem` and `key_pem` are its identity.
  static std::expected<std::unique_ptr<Connection>, std::string> server(const UdpSocket& socket, const Address& remote,
                                                                      std::span<const std::uint8_t> packet,
                                                                      const std::string& cert_pem,
                                                                      const std::string& key_pem, Handler& handler);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Feeds one packet from `from`. A failure ends the connection (see `closure`).
  void read(const Address& from, std::span<const std::uint8_t> packet);
  // Writes what waits: handshake, stream data, datagrams, acknowledgements.
  void flush();
  // The next instant (steady clock, ns) `handle_expiry` must run; UINT64_MAX for none.
  std::uint64_t expiry() const;
  void handle_expiry();

  bool handshake_done() const { return handshake_done_; }
  // Opens a bidirectional (or unidirectional) stream; nothing when the peer's limit is reached.
  std::optional<std::int64_t> open_stream(bool bidi);
  // Queues bytes on a stream; `fin` ends our direction after them.
  void send(std::int64_t stream, std::vector<std::uint8_t> bytes, bool fin = false);
  // Resets our direction of `stream` with an application code; what is still queued is dropped.
  void reset(std::int64_t stream, std::uint64_t code);
  // Stops reopening the peer's room on `stream` as its data arrives: the owner hands the room back with
  // `grant_window` once it has passed the data on, so that a reader slower than the peer bounds what waits.
  void hold_window(std::int64_t stream);
  // Gives the peer back the room of every byte of `stream` received since the last grant.
  void grant_window(std::int64_t stream);
  // Bytes queued on `stream` that ngtcp2 has not yet taken (flow control or congestion holds them).
  std::uint64_t unsent(std::int64_t stream) const;
  // Whether every byte and the end of our direction of `stream` were acknowledged (or the stream is gone).
  bool send_done(std::int64_t stream) const;
  // Queues one datagram (dropping the oldest past the buffer).
  void send_datagram(std::vector<std::uint8_t> bytes);
  // The largest datagram frame payload the peer takes, as it told in its transport parameters (0: none yet).
  std::size_t max_datagram_payload() const;
  // Closes with an application code and reason and writes the close packet; the connection is then over,
  // but stays in its closing period: a packet of the peer that arrives then gets the close packet again, so
  // that a peer whose copy was lost still learns the end (see `closing_until`).
  void close(std::uint64_t code, std::span<const std::uint8_t> reason);
  // How it ended, once it has.
  const std::optional<Closure>& closure() const { return closure_; }
  // The end (steady clock, ns) of the closing or draining period that follows the connection's end: three
  // probe timeouts after it, as QUIC asks; 0 when it ended without one (an idle time-out). Until then its
  // owner keeps the socket and feeds it what arrives.
  std::uint64_t closing_until() const { return closing_until_; }

  struct Callbacks;

 private:
  struct Chunk {
    std::vector<std::uint8_t> bytes;
    std::uint64_t offset = 0;  // of the first byte in the stream
  };
  struct SendStream {
    std::deque<Chunk> chunks;   // unacknowledged and unsent bytes
    std::uint64_t sent = 0;     // stream offset handed to ngtcp2
    std::uint64_t queued = 0;   // stream offset after the last queued byte
    std::uint64_t acked = 0;    // stream offset acknowledged
    bool fin = false;           // our end is queued
    bool fin_sent = false;
    bool closed = false;
    bool blocked = false;       // flow control held it in this flush
  };

  Connection(const UdpSocket& socket, const Address& remote, Handler& handler);
  void fail(int liberr, std::string description);
  void end_with_peer_close();
  // Writes and sends the close packet of `error`, keeping it for the closing period.
  void write_close(const ngtcp2_connection_close_error& error);
  bool write_datagram(std::uint64_t now);
  bool write_streams(std::uint64_t now);
  void send_packet(std::span<const std::uint8_t> packet);

  const UdpSocket& socket_;
  Address remote_;
  Handler& handler_;
  struct Tls;
  std::unique_ptr<Tls> tls_;
  ngtcp2_conn* conn_ = nullptr;
  std::map<std::int64_t, SendStream> streams_;
  std::map<std::int64_t, std::uint64_t> withheld_;  // held streams: bytes received and not yet granted
  std::deque<std::vector<std::uint8_t>> datagrams_;
  std::size_t datagram_bytes_ = 0;
  bool handshake_done_ = false;
  std::optional<Closure> closure_;
  std::vector<std::uint8_t> packet_;
  std::vector<std::uint8_t> close_packet_;  // our close, sent again to a peer heard in the closing period
  std::uint64_t closing_until_ = 0;
  std::uint32_t close_resends_ = 0;
};

// The steady clock in ngtcp2's nanoseconds.
std::uint64_t now_ns();

}  // namespace ov_platform::net::wt::quic
