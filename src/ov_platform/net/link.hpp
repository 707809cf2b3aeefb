// This file defines `Link`, the one connection of an online game to the game service, and the records its
// transports report with. A link tries WebTransport first (through the `WtLink` seam) and falls back once to
// a WebSocket over TLS run on the thread `net-socket` (socket/native.hpp); the online session sees one stream
// of `LinkEvent`s whichever carries it. Every operation is called on the game's main thread and never waits.
//
// The lane a message travels on is `ov_net::frame::Lane`; this module calls it `Delivery`, the link's name
// for the same type (the frames own it, so both names mean one type).
#pragma once

#include "ov_net/frame.hpp"
#include "ov_platform/internal/channel.hpp"
#include "ov_platform/internal/thread.hpp"
#include "ov_platform/net/tls.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ov_platform::net {

using Delivery = ov_net::frame::Lane;

// The largest message of each lane, message bytes only.
inline constexpr std::size_t kMaxReliableLen = ov_net::frame::kMaxFrameLen;
inline constexpr std::size_t kMaxLatestLen = ov_net::frame::kMaxLatestLen;

// The most bytes of received reliable messages that wait on a transport's event channel for the game side
// before the transport takes no more from the server: WebTransport then gives the server no more room on its
// stream (wt.hpp), the WebSocket reads no further (socket/native.hpp). What a server can make the client
// hold then stays bounded however long the game does not poll; each transport says how far past this.
inline constexpr std::uint64_t kMaxUnreadReliable = 1'250'000;

// Which transport carries a link.
enum class Transport : std::uint8_t { WebTransport = 0, WebSocket = 1 };

// "WebTransport" or "WebSocket".
std::string_view name(Transport transport);

// Why a transport thread ended without an orderly close.
struct LinkError {
  enum class Kind : std::uint8_t { BadUrl = 0, Connect = 1, TimedOut = 2, Other = 3 };
  Kind kind;
  std::string text;  // empty for TimedOut

  friend bool operator==(const LinkError&, const LinkError&) = default;
};

// "net: bad URL: {}", "net: could not connect: {}", "net: timed out" or "net: {}".
std::string to_string(const LinkError& error);

// What a transport thread reports to the link; `Ended` is always its last record.
struct TransportEvent {
  struct Opened {
    std::size_t datagram_limit = 0;  // WebTransport's; the WebSocket sends 0
  };
  struct Received {
    std::vector<std::uint8_t> bytes;  // WebSocket: the whole message, lane byte still in front
    Delivery lane = Delivery::Reliable;
  };
  struct Ended {
    std::optional<LinkError> error;  // none for an orderly close
    std::string reason;
    std::uint16_t code = 1006;
  };
  std::variant<Opened, Received, Ended> value;
};

// What the link asks of the WebSocket thread.
struct SocketCommand {
  struct Send {
    std::vector<std::uint8_t> bytes;  // the lane byte, then the message
  };
  struct Close {
    std::uint16_t code;
    std::string reason;
  };
  std::variant<Send, Close> value;
};

// What `Link::poll` hands to the online session.
struct LinkEvent {
  struct Opened {
    Transport transport;
    friend bool operator==(const Opened&, const Opened&) = default;
  };
  struct Message {
    Delivery lane;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const Message&, const Message&) = default;
  };
  struct Closed {
    std::uint16_t code;
    std::string reason;
    friend bool operator==(const Closed&, const Closed&) = default;
  };
  std::variant<Opened, Message, Closed> value;
  friend bool operator==(const LinkEvent&, const LinkEvent&) = default;
};

// The WebTransport attempt as the link drives it. Its implementation runs the session on the thread
// `net-wt`; tests script it.
class WtLink {
 public:
  virtual ~WtLink() = default;  // dropping it ends the attempt
  // Hands one message to the session, which applies its own limits.
  virtual void send(Delivery lane, std::vector<std::uint8_t> bytes) = 0;
  // One event without waiting, or nothing.
  virtual std::optional<TransportEvent> poll() = 0;
  // Asks for an orderly close; only the first call counts.
  virtual void close(std::uint16_t code, std::string reason) = 0;
};

// A SHA-256 digest the WebTransport attempt accepts for the server certificate.
using CertHash = std::array<std::uint8_t, 32>;

// Starts the WebTransport attempt for an address and its accepted certificate digests.
using WtStarter = std::function<std::unique_ptr<WtLink>(const std::string& address, const std::vector<CertHash>& hashes)>;

// A starter whose attempt ends at once, so that the first poll falls back to the WebSocket.
WtStarter no_webtransport();

// The game's starter: real WebTransport attempts on the `net-wt` thread, with the default settings.
WtStarter default_webtransport();

namespace socket::native {
class Poller;  // the WebSocket thread's event loop, which the link wakes when it queued commands
}

// The link's times and seams. The defaults are the game's; tests shorten the times and script the seams.
struct LinkSettings {
  std::chrono::seconds wt_answer_time{3};              // no WebTransport event for this long: fall back
  std::chrono::milliseconds connect_time{10'000};      // the WebSocket's resolve, connect, TLS and upgrade
  std::chrono::milliseconds close_time{3'000};         // a close handshake's most time
  TlsSettings tls;                                     // the WebSocket's roots
  WtStarter start_wt = default_webtransport();
  internal::ThreadStarter start_thread = internal::start_thread;
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// The one connection of an online game: open, send, poll, close, transport, drop.
class Link {
 public:
  // Starts the WebTransport attempt; never fails (a failure shows as a fallback at the first poll).
  static Link open(std::string wt_address, std::vector<CertHash> hashes, std::string ws_address,
                   LinkSettings settings = {});
  Link(Link&&) noexcept;
  Link& operator=(Link&&) noexcept;
  ~Link();

  // Hands one message to the link; what cannot be sent is dropped.
  void send(Delivery lane, std::span<const std::uint8_t> bytes);
  // At most one event; nothing when nothing waits now.
  std::optional<LinkEvent> poll();
  // Asks for an orderly close, once: codes outside 3000..=4999 become 1000, the reason is cut to 123 bytes.
  void close(std::uint16_t code, std::string_view reason);
  // The transport of the last `Opened` handed out.
  std::optional<Transport> transport() const { return transport_; }

 private:
  enum class CloseState : std::uint8_t { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };
  struct Trying {
    std::unique_ptr<WtLink> wt;
    std::deque<std::vector<std::uint8_t>> replay;  // every Reliable message so far, in order
    std::chrono::steady_clock::time_point start;
  };
  struct OverWebTransport {
    std::unique_ptr<WtLink> wt;
  };
  struct SocketLink {
    internal::Sender<SocketCommand> commands;
    internal::Receiver<TransportEvent> events;
    std::shared_ptr<socket::native::Poller> poller;  // none when the socket thread did not start
    CloseState close_state = CloseState::Connecting;
    void command(SocketCommand command);
  };
  struct Ended {};
  using State = std::variant<Trying, OverWebTransport, SocketLink, Ended>;

  Link(State state, std::string ws_address, LinkSettings settings);
  void fall_back(std::string_view reason);
  void drop_state();
  std::optional<LinkEvent> poll_trying(Trying& trying, bool& again);
  std::optional<LinkEvent> poll_socket(SocketLink& socket, bool& again);

  State state_;
  std::string ws_address_;
  LinkSettings settings_;
  bool closed_ = false;
  std::optional<Transport> transport_;
};

}  // namespace ov_platform::net
