/*
 * Starts a WebTransport attempt and passes its traffic between the handle on the main thread and
 * the session on a thread of its own. Two channels join them, one for commands and one for events,
 * and both share a `Wakeup`, whose eventfd ends the session's wait and whose counters hold the
 * received bytes not yet polled. A command is put on its channel first and signalled after, so the
 * woken session finds it there. A start that fails is reported as an `Ended` event, so the caller
 * gets a handle either way.
 */
#include "ov_platform/net/wt.hpp"

#include "ov_base/log.hpp"
#include "ov_platform/net/wt/native.hpp"

#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

namespace ov_platform::net::wt {
namespace {

constexpr std::string_view kWtTarget = "ov_platform::net::wt";
constexpr std::size_t kMaxCloseReason = 123;

TransportEvent ended_other(std::string text) {
  return TransportEvent{TransportEvent::Ended{LinkError{LinkError::Kind::Other, std::move(text)}, {}, 1006}};
}

}  // namespace

// The descriptor is non-blocking, so draining it with no signal pending returns at once.
std::expected<std::shared_ptr<Wakeup>, std::error_code> Wakeup::make() {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  return std::shared_ptr<Wakeup>(new Wakeup(fd));
}

Wakeup::~Wakeup() { ::close(fd_); }

void Wakeup::wake() const {
  const std::uint64_t one = 1;
  // The counter only saturates after 2^64 - 2 signals; a failed write leaves it signalled anyway.
  (void)::write(fd_, &one, sizeof one);
}

// One read takes the whole count and sets it to zero, so three wakes before it end a single wait.
// The waiter must therefore empty its channel and not take one command per signal.
void Wakeup::drain() const {
  std::uint64_t count = 0;
  (void)::read(fd_, &count, sizeof count);
}

void Wakeup::add_unread(Delivery lane, std::uint64_t bytes) const {
  (lane == Delivery::Reliable ? unread_reliable_ : unread_latest_).fetch_add(bytes, std::memory_order_relaxed);
}

// Wakes only when the reliable count crosses the limit downwards: from 100 over, taking 300 wakes
// the session, while taking 50 does not. The bytes must have been added before, as the unsigned
// count would wrap below zero.
void Wakeup::take_unread(Delivery lane, std::uint64_t bytes) const {
  if (lane == Delivery::Latest) {
    unread_latest_.fetch_sub(bytes, std::memory_order_relaxed);
    return;
  }
  const std::uint64_t before = unread_reliable_.fetch_sub(bytes, std::memory_order_relaxed);
  if (before > kMaxUnreadReliable && before - bytes <= kMaxUnreadReliable) wake();
}

std::uint64_t Wakeup::unread(Delivery lane) const {
  return (lane == Delivery::Reliable ? unread_reliable_ : unread_latest_).load(std::memory_order_relaxed);
}

WtHandle::WtHandle(internal::Receiver<TransportEvent> events, internal::Sender<WtCommand> commands,
                   std::shared_ptr<Wakeup> wakeup)
    : events_(std::move(events)), commands_(std::move(commands)), wakeup_(std::move(wakeup)) {}

WtHandle::~WtHandle() {
  // The session sees the command channel end only once the last sender is gone, so let go before waking.
  commands_ = internal::Sender<WtCommand>();
  if (wakeup_) wakeup_->wake();
}

void WtHandle::command(WtCommand command) {
  // After the session's end the channel refuses; the command is dropped without a word.
  if (commands_.send(std::move(command)) && wakeup_) wakeup_->wake();
}

// Before `Opened` has been polled, a reliable message is already queued but a datagram is dropped,
// since the path's limit is not known yet.
void WtHandle::send(Delivery lane, std::vector<std::uint8_t> bytes) {
  if (closed_) return;
  if (lane == Delivery::Reliable) {
    if (bytes.size() > kMaxReliableLen) {
      ov_base::log(ov_base::LogLevel::Warn, kWtTarget, "net: a {} B reliable message dropped", bytes.size());
      return;
    }
    scratch_.clear();
    ov_net::frame::write_frame(bytes, scratch_);
    command(WtCommand{WtCommand::Reliable{std::vector<std::uint8_t>(scratch_.begin(), scratch_.end())}});
    return;
  }
  if (!limit_known_) return;
  if (bytes.size() > datagram_limit_) {
    ov_base::log(ov_base::LogLevel::Warn, kWtTarget, "net: a {} B datagram over the path's {} B dropped", bytes.size(),
                 datagram_limit_);
    return;
  }
  command(WtCommand{WtCommand::Datagram{std::move(bytes)}});
}

// Not a plain read: `Opened` is what lets `send` pass datagrams, and each `Received` gives its
// bytes back to the unread count.
std::optional<TransportEvent> WtHandle::poll() {
  std::optional<TransportEvent> event = events_.try_recv();
  if (event) {
    if (const auto* opened = std::get_if<TransportEvent::Opened>(&event->value)) {
      datagram_limit_ = opened->datagram_limit;
      limit_known_ = true;
    } else if (const auto* received = std::get_if<TransportEvent::Received>(&event->value); received && wakeup_) {
      wakeup_->take_unread(received->lane, received->bytes.size());
    }
  }
  return event;
}

void WtHandle::close(std::uint16_t code, std::string reason) {
  if (closed_) return;
  // Set first, so later sends and a second close do nothing; `command` does not look at it, so
  // this close still goes out.
  closed_ = true;
  command(WtCommand{WtCommand::Close{cut_reason(std::move(reason)), code}});
}

// If a two-byte character fills bytes 122 and 123 of a longer text, byte 123 is a continuation
// byte, so the cut moves back to 122 and the whole character goes.
std::string cut_reason(std::string reason) {
  if (reason.size() <= kMaxCloseReason) return reason;
  std::size_t length = kMaxCloseReason;
  // Step back over continuation bytes so that no character is cut in two.
  while (length > 0 && (static_cast<std::uint8_t>(reason[length]) & 0xC0) == 0x80) --length;
  reason.resize(length);
  return reason;
}

WtStarter webtransport(WtSettings settings) {
  return [settings](const std::string& address, const std::vector<CertHash>& hashes) -> std::unique_ptr<WtLink> {
    auto [event_tx, event_rx] = internal::make_channel<TransportEvent>();
    auto [command_tx, command_rx] = internal::make_channel<WtCommand>();
    auto wakeup = Wakeup::make();
    if (!wakeup) {
      event_tx.send(ended_other("no runtime: " + wakeup.error().message()));
      return std::make_unique<WtHandle>(std::move(event_rx), std::move(command_tx), nullptr);
    }
    // Kept to report a thread that did not start; the thread's own copy sends everything else.
    internal::Sender<TransportEvent> reporter = event_tx;
    // The thread owns or copies all it uses, so it does not depend on this call's locals.
    auto started = settings.start_thread(
        "net-wt", [address, hashes, commands = std::move(command_rx), events = std::move(event_tx), wake = *wakeup,
                   settings]() mutable {
          native::wt_thread(address, hashes, std::move(commands), std::move(events), std::move(wake), settings);
        });
    if (!started) reporter.send(ended_other("no WebTransport thread: " + started.error().message()));
    return std::make_unique<WtHandle>(std::move(event_rx), std::move(command_tx), *std::move(wakeup));
  };
}

}  // namespace ov_platform::net::wt

namespace ov_platform::net {

WtStarter default_webtransport() { return wt::webtransport(); }

}  // namespace ov_platform::net
