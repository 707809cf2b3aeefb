// This file defines the WebSocket link's thread: it connects to the game service's "wss" address over TCP and
// TLS, upgrades to a WebSocket, carries link messages both ways as binary WebSocket messages and ends with one
// `Ended` event. Its loop is an Asio `io_context`; the link wakes it through `Poller::wake` after queueing
// commands. Beast provides the WebSocket protocol (RFC 6455: server frames arrive unmasked, and a masked
// one fails the connection).
//
// A hostile server cannot make the client hold more than `kMaxUnreadReliable` and one message: a message is
// read no further than one byte past `ov_net::frame::kMaxWsMessageLen` (the link then refuses it as a frame
// too long), and reading waits while more than the backlog waits for the link.
#pragma once

#include "ov_platform/internal/channel.hpp"
#include "ov_platform/net/link.hpp"
#include "ov_platform/net/tls.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace ov_platform::net::socket::native {

// The times and roots of one WebSocket link.
struct SocketSettings {
  std::chrono::milliseconds connect_time{10'000};  // resolve, TCP, TLS and upgrade together
  std::chrono::milliseconds close_time{3'000};     // after a close is sent or received
  TlsSettings tls;
};

// A WebSocket address taken apart.
struct WsAddress {
  std::string host;       // without brackets for an IPv6 literal
  std::uint16_t port = 443;
  std::string authority;  // the "Host" header: the authority without user information
  std::string target;     // path and query, "/" when empty

  friend bool operator==(const WsAddress&, const WsAddress&) = default;
};

// Parses a "wss" address; "ws" is refused too, since tokens travel on the link (`BadUrl` "{}: not wss://").
std::expected<WsAddress, LinkError> parse_ws_address(std::string_view address);

// The thread's event loop, shared by the thread and the link's waker.
class Poller {
 public:
  // Fails with the system's text when the loop cannot be made.
  static std::expected<std::shared_ptr<Poller>, std::string> create();
  ~Poller();
  // Makes the thread drain its command channel at once; harmless after the thread ended.
  void wake();
  // The link took a received message of `bytes` off the event channel. The thread reads no further while
  // more than `kMaxUnreadReliable` bytes wait there, so this wakes it when the backlog falls back to that.
  void take_unread(std::uint64_t bytes);
  // Bytes of received messages on the event channel that the link has not taken yet.
  std::uint64_t unread() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  explicit Poller(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The body of the thread `net-socket`: connects, reports `Opened` and one `Received` per message, and always
// ends with exactly one `Ended` (code 1006 and the error after a failure).
void socket_thread(internal::Receiver<SocketCommand> commands, internal::Sender<TransportEvent> events,
                   std::string address, std::shared_ptr<Poller> poller, SocketSettings settings);

}  // namespace ov_platform::net::socket::native
