// This file defines the WebTransport side of the link: `WtHandle`, the small handle the game's main thread
// holds while the link tries or runs WebTransport, the commands it sends to the session on the thread
// `net-wt` (wt/native.hpp), and `webtransport`, the starter `Link::open` uses to make both.
//
// The seam in link.hpp already holds the name `WtLink` for what the link needs of any WebTransport attempt;
// `WtHandle` is the real one (it plugs into the link's `WtLink` seam), scripted attempts in the link's tests are the others.
#pragma once

#include "ov_platform/internal/channel.hpp"
#include "ov_platform/internal/thread.hpp"
#include "ov_platform/net/link.hpp"
#include "ov_platform/net/tls.hpp"
#include "ov_platform/net/wt/config.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ov_platform::net::wt {

// One command of the handle to the session task.
struct WtCommand {
  struct Datagram {
    std::vector<std::uint8_t> bytes;  // one Latest message, exactly
  };
  struct Reliable {
    std::vector<std::uint8_t> frame;  // one whole frame: length and message
  };
  struct Close {
    std::string reason;  // at most 123 bytes
    std::uint16_t code;
  };
  std::variant<Datagram, Reliable, Close> value;
};

// The most bytes of received messages, per lane, that wait on the event channel for the game side. Past
// kMaxUnreadReliable (link.hpp, shared with the WebSocket) the session gives the server no more room on the
// reliable stream, so at most that and one stream window more can pile up; Latest datagrams past
// kMaxUnreadLatest are dropped, as that lane allows. Both are the receive buffers of the client's QUIC
// configuration.
static_assert(kMaxUnreadReliable == kStreamWindow, "the reliable backlog is one stream window");
inline constexpr std::uint64_t kMaxUnreadLatest = kDatagramReceiveBuffer;

// What the handle and the session thread share: the eventfd that ends the session's wait (the handle
// signals it per command and when it goes), and the count of received bytes the handle has not yet polled.
class Wakeup {
 public:
  static std::expected<std::shared_ptr<Wakeup>, std::error_code> make();
  ~Wakeup();
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;
  void wake() const;
  // Clears the signal before the waiter reads its channel.
  void drain() const;
  int fd() const { return fd_; }

  // The session put a message of `bytes` on the event channel.
  void add_unread(Delivery lane, std::uint64_t bytes) const;
  // The handle took it off; wakes the session when the reliable backlog falls back to its limit, since the
  // session may be waiting with the server's room held.
  void take_unread(Delivery lane, std::uint64_t bytes) const;
  std::uint64_t unread(Delivery lane) const;

 private:
  explicit Wakeup(int fd) : fd_(fd) {}
  int fd_;
  mutable std::atomic<std::uint64_t> unread_reliable_{0};
  mutable std::atomic<std::uint64_t> unread_latest_{0};
};

// The session thread's times and trust; tests shorten the times and add their root.
struct WtSettings {
  std::chrono::milliseconds connect_time{10'000};  // resolve, handshake, CONNECT and the stream, together
  std::chrono::milliseconds close_wait{50};        // for the peer's own close after a stream failure
  std::chrono::milliseconds close_time{3'000};     // for the server to take the stream's end after our close
  std::chrono::milliseconds linger_time{1'000};    // at most, for the closed connection's closing exchange
  TlsSettings tls;                                 // the roots used when no certificate hashes are given
  internal::ThreadStarter start_thread = internal::start_thread;
};

// The handle of one WebTransport attempt, used on the main thread only.
class WtHandle final : public WtLink {
 public:
  WtHandle(internal::Receiver<TransportEvent> events, internal::Sender<WtCommand> commands,
           std::shared_ptr<Wakeup> wakeup);
  ~WtHandle() override;

  void send(Delivery lane, std::vector<std::uint8_t> bytes) override;
  std::optional<TransportEvent> poll() override;
  void close(std::uint16_t code, std::string reason) override;

  // The datagram limit the session reported; 1150 until then.
  std::uint64_t datagram_limit() const { return datagram_limit_; }

 private:
  void command(WtCommand command);

  internal::Receiver<TransportEvent> events_;
  internal::Sender<WtCommand> commands_;
  std::shared_ptr<Wakeup> wakeup_;
  std::vector<std::uint8_t> scratch_;  // the frame writer's, reused
  std::uint64_t datagram_limit_ = ov_net::frame::kMaxLatestLen;
  bool limit_known_ = false;
  bool closed_ = false;
};

// The longest prefix of `reason` of at most 123 bytes that ends on a character boundary.
std::string cut_reason(std::string reason);

// The starter that opens real WebTransport attempts: a handle and the thread `net-wt` running the session.
WtStarter webtransport(WtSettings settings = {});

}  // namespace ov_platform::net::wt
