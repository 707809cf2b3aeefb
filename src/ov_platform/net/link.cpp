/*
 * Runs one connection as a state machine held in `state_`: it starts as `Trying` and moves on to
 * `OverWebTransport` or, after a failed attempt, to `SocketLink`; both finish in `Ended`. `poll`
 * drives these steps, so a fallback or an end takes effect when the owner polls, not when it
 * happens. `send` and `close` act on whichever state holds at the time. The WebSocket runs on its
 * own thread and shares two channels and a poller with the link, one channel for commands and one
 * for events. `closed_` outlives the change of state: once set, sends are dropped and no fallback
 * starts.
 */
#include "ov_platform/net/link.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"
#include "ov_platform/internal/os_error.hpp"
#include "ov_platform/net/socket/native.hpp"

#include <fmt/format.h>

namespace ov_platform::net {
namespace {

constexpr std::string_view kLinkTarget = "ov_platform::net::link";
// A WebSocket close frame carries at most 125 bytes, and the code takes two of them.
constexpr std::size_t kMaxReasonLen = 123;

// The longest prefix of at most kMaxReasonLen bytes that ends on a character boundary.
std::string cut_reason(std::string_view reason) {
  if (reason.size() <= kMaxReasonLen) return std::string(reason);
  // `reason[end]` is the first byte left out; while it continues a UTF-8 character, the cut moves
  // back. For 100 two-byte characters, byte 123 is a continuation and byte 122 starts a character,
  // so 122 bytes stay.
  std::size_t end = kMaxReasonLen;
  while (end > 0 && (static_cast<unsigned char>(reason[end]) & 0xC0) == 0x80) --end;
  return std::string(reason.substr(0, end));
}

// The attempt of `no_webtransport`: its only event is its end.
class EndedWtLink final : public WtLink {
 public:
  // Discarding loses nothing here: the link keeps its own copy of a Reliable message until the
  // fallback sends it.
  void send(Delivery, std::vector<std::uint8_t>) override {}
  std::optional<TransportEvent> poll() override {
    if (reported_) return std::nullopt;
    reported_ = true;
    // A link closed before its first poll reports this as `Closed` with 1006 instead of falling
    // back.
    return TransportEvent{TransportEvent::Ended{LinkError{LinkError::Kind::Other, "WebTransport is not available"}, {}, 1006}};
  }
  void close(std::uint16_t, std::string) override {}

 private:
  bool reported_ = false;
};

}  // namespace

std::string_view name(Transport transport) {
  switch (transport) {
    case Transport::WebTransport: return "WebTransport";
    case Transport::WebSocket: return "WebSocket";
  }
  ov_base::fatal("Transport {} has no name", static_cast<int>(transport));
}

std::string to_string(const LinkError& error) {
  switch (error.kind) {
    case LinkError::Kind::BadUrl: return fmt::format("net: bad URL: {}", error.text);
    case LinkError::Kind::Connect: return fmt::format("net: could not connect: {}", error.text);
    case LinkError::Kind::TimedOut: return "net: timed out";
    case LinkError::Kind::Other: return fmt::format("net: {}", error.text);
  }
  ov_base::fatal("LinkError kind {} has no text", static_cast<int>(error.kind));
}

WtStarter no_webtransport() {
  return [](const std::string&, const std::vector<CertHash>&) -> std::unique_ptr<WtLink> {
    return std::make_unique<EndedWtLink>();
  };
}

Link::Link(State state, std::string ws_address, LinkSettings settings)
    : state_(std::move(state)), ws_address_(std::move(ws_address)), settings_(std::move(settings)) {}

Link::Link(Link&&) noexcept = default;

Link& Link::operator=(Link&& other) noexcept {
  if (this != &other) {
    // The connection held so far must get its close before its channel ends are overwritten.
    drop_state();
    state_ = std::move(other.state_);
    // Leaves the source with nothing to command, so its destructor sends no close and its `poll`
    // and `send` do nothing.
    other.state_ = Ended{};
    ws_address_ = std::move(other.ws_address_);
    settings_ = std::move(other.settings_);
    closed_ = other.closed_;
    transport_ = other.transport_;
  }
  return *this;
}

Link::~Link() { drop_state(); }

void Link::drop_state() {
  // A socket thread still running closes its connection as for a close with 1000 (ignored once a close is
  // under way); releasing the channel ends and the waker follows with the state.
  if (auto* socket = std::get_if<SocketLink>(&state_)) socket->command(SocketCommand{SocketCommand::Close{1000, {}}});
  state_ = Ended{};
}

Link Link::open(std::string wt_address, std::vector<CertHash> hashes, std::string ws_address, LinkSettings settings) {
  // The starter and the clock are called before the return statement because `settings` is moved
  // from there, and the order in which arguments are evaluated is not fixed.
  std::unique_ptr<WtLink> wt = settings.start_wt(wt_address, hashes);
  const auto start = settings.now();
  return Link(Trying{std::move(wt), {}, start}, std::move(ws_address), std::move(settings));
}

void Link::SocketLink::command(SocketCommand command) {
  // Queue first, then wake: a thread woken earlier could find no command and go back to waiting.
  if (!commands.send(std::move(command))) return;
  if (poller) poller->wake();
}

void Link::send(Delivery lane, std::span<const std::uint8_t> bytes) {
  if (closed_) return;
  if (auto* trying = std::get_if<Trying>(&state_)) {
    // Accepts just what a fallback could send again. Latest messages go stale, so none are kept,
    // and one over the limit is dropped without a warning in this state.
    if (lane != Delivery::Reliable || bytes.size() > kMaxReliableLen) return;
    trying->replay.emplace_back(bytes.begin(), bytes.end());
    trying->wt->send(lane, {bytes.begin(), bytes.end()});
  } else if (auto* over_wt = std::get_if<OverWebTransport>(&state_)) {
    over_wt->wt->send(lane, {bytes.begin(), bytes.end()});
  } else if (auto* socket = std::get_if<SocketLink>(&state_)) {
    // The limit counts message bytes without the lane byte, so a framed message may be one byte
    // longer. With a Latest limit of 1150, a message of 1151 bytes is dropped.
    const std::size_t limit = lane == Delivery::Reliable ? kMaxReliableLen : kMaxLatestLen;
    if (bytes.size() > limit) {
      ov_base::log(ov_base::LogLevel::Warn, kLinkTarget, "net: a {} B message dropped ({})", bytes.size(),
                   ov_net::frame::name(lane));
      return;
    }
    // `transport_` is set when `poll` takes the socket's `Opened`, so Latest messages are dropped
    // until then even if the thread has already connected. Reliable ones are queued behind the
    // replay.
    if (lane == Delivery::Latest && !transport_) return;  // the socket has not opened: fresh ones follow
    if (socket->close_state == CloseState::Closing || socket->close_state == CloseState::Closed) return;
    std::vector<std::uint8_t> framed;
    framed.reserve(bytes.size() + 1);
    // A Latest message holding 'z' goes out as the bytes 0, 'z'; a Reliable one starts with 1.
    framed.push_back(static_cast<std::uint8_t>(lane));
    framed.insert(framed.end(), bytes.begin(), bytes.end());
    socket->command(SocketCommand{SocketCommand::Send{std::move(framed)}});
  }
}

void Link::close(std::uint16_t code, std::string_view reason) {
  if (closed_) return;
  // The state stays as it is: the owner keeps polling until the transport reports its end as
  // `Closed`.
  closed_ = true;
  // 2999 and 5000 both become 1000, while 3000 and 4999 pass unchanged.
  const std::uint16_t sent_code = code >= 3000 && code <= 4999 ? code : 1000;
  std::string cut = cut_reason(reason);
  if (auto* trying = std::get_if<Trying>(&state_)) {
    trying->wt->close(sent_code, std::move(cut));
  } else if (auto* over_wt = std::get_if<OverWebTransport>(&state_)) {
    over_wt->wt->close(sent_code, std::move(cut));
  } else if (auto* socket = std::get_if<SocketLink>(&state_)) {
    if (socket->close_state == CloseState::Closing || socket->close_state == CloseState::Closed) return;
    socket->command(SocketCommand{SocketCommand::Close{sent_code, std::move(cut)}});
    socket->close_state = CloseState::Closing;
  }
}

std::optional<LinkEvent> Link::poll() {
  while (true) {
    bool again = false;
    std::optional<LinkEvent> event;
    if (auto* trying = std::get_if<Trying>(&state_)) {
      event = poll_trying(*trying, again);
    } else if (auto* over_wt = std::get_if<OverWebTransport>(&state_)) {
      auto got = over_wt->wt->poll();
      if (!got) return std::nullopt;
      if (auto* received = std::get_if<TransportEvent::Received>(&got->value)) {
        return LinkEvent{LinkEvent::Message{received->lane, std::move(received->bytes)}};
      }
      if (auto* ended = std::get_if<TransportEvent::Ended>(&got->value)) {
        LinkEvent closed{LinkEvent::Closed{ended->code, std::move(ended->reason)}};
        // This destroys what `over_wt` points to, so it must not be used afterwards. Later polls
        // find `Ended` and return nothing, which makes `Closed` the last event.
        state_ = Ended{};
        return closed;
      }
      return std::nullopt;  // a second Opened says nothing new
    } else if (auto* socket = std::get_if<SocketLink>(&state_)) {
      event = poll_socket(*socket, again);
    } else {
      return std::nullopt;
    }
    // Another round runs after a fallback or a refused frame, which produce no event themselves.
    // If the socket thread cannot start, the same call therefore goes on to return `Closed` with
    // 1006.
    if (event || !again) return event;
  }
}

std::optional<LinkEvent> Link::poll_trying(Trying& trying, bool& again) {
  // Events come before the clock: an answer already waiting counts even when the game polls late.
  auto got = trying.wt->poll();
  if (!got) {
    if (closed_) return std::nullopt;
    // Rounded down to whole seconds: with a limit of 3, 2900 ms counts as 2 and waits on, 3000 ms
    // falls back.
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(settings_.now() - trying.start);
    if (waited >= settings_.wt_answer_time) {
      fall_back("no answer in time");
      again = true;
    }
    return std::nullopt;
  }
  if (std::holds_alternative<TransportEvent::Opened>(got->value)) {
    std::unique_ptr<WtLink> wt = std::move(trying.wt);
    // Destroys the `Trying` that `trying` refers to, replay included; the attempt was already
    // given those messages.
    state_ = OverWebTransport{std::move(wt)};
    transport_ = Transport::WebTransport;
    ov_base::log(ov_base::LogLevel::Info, kLinkTarget, "net: connected over {}", name(Transport::WebTransport));
    return LinkEvent{LinkEvent::Opened{Transport::WebTransport}};
  }
  if (auto* received = std::get_if<TransportEvent::Received>(&got->value)) {
    return LinkEvent{LinkEvent::Message{received->lane, std::move(received->bytes)}};
  }
  auto& ended = std::get<TransportEvent::Ended>(got->value);
  if (closed_) {
    LinkEvent closed{LinkEvent::Closed{ended.code, std::move(ended.reason)}};
    state_ = Ended{};
    return closed;
  }
  // Before `Opened`, even an orderly end leads to the fallback, with a reason such as "closed
  // 1000".
  fall_back(ended.error ? to_string(*ended.error) : fmt::format("closed {}", ended.code));
  again = true;
  return std::nullopt;
}

std::optional<LinkEvent> Link::poll_socket(SocketLink& socket, bool& again) {
  auto got = socket.events.try_recv();
  if (!got) return std::nullopt;
  if (std::holds_alternative<TransportEvent::Opened>(got->value)) {
    // An `Opened` that arrives after `close` must not undo `Closing`, or a bad frame could queue a
    // second close.
    if (socket.close_state == CloseState::Connecting) socket.close_state = CloseState::Open;
    ov_base::log(ov_base::LogLevel::Info, kLinkTarget, "net: connected over {}", name(Transport::WebSocket));
    transport_ = Transport::WebSocket;
    return LinkEvent{LinkEvent::Opened{Transport::WebSocket}};
  }
  if (auto* received = std::get_if<TransportEvent::Received>(&got->value)) {
    std::vector<std::uint8_t>& bytes = received->bytes;
    // The thread stops reading while too much waits here; taking a message may let it read on.
    if (socket.poller) socket.poller->take_unread(bytes.size());
    const auto split = ov_net::frame::read_ws_message(bytes);
    if (split) {
      const Delivery lane = split->lane;
      // The message keeps the buffer it arrived in, the lane byte moved out in place.
      bytes.erase(bytes.begin());
      return LinkEvent{LinkEvent::Message{lane, std::move(bytes)}};
    }
    if (socket.close_state == CloseState::Connecting || socket.close_state == CloseState::Open) {
      socket.command(SocketCommand{SocketCommand::Close{1000, "bad frame"}});
      socket.close_state = CloseState::Closing;
    }
    // Stops further sends, while messages already queued behind the bad one are still delivered
    // until the thread reports its end.
    closed_ = true;
    ov_base::log(ov_base::LogLevel::Warn, kLinkTarget, "net: a bad WebSocket frame ({}): closing", split.error());
    again = true;
    return std::nullopt;
  }
  auto& ended = std::get<TransportEvent::Ended>(got->value);
  socket.close_state = CloseState::Closed;
  LinkEvent closed{LinkEvent::Closed{ended.code, std::move(ended.reason)}};
  // `socket` is dangling from here on; `closed` already owns the reason.
  state_ = Ended{};
  return closed;
}

// `state_` must hold `Trying`, and a caller's reference to it is dead on return. Failures to start
// the socket are queued as an `Ended` event, so they reach the game through `poll_socket` like any
// other end.
void Link::fall_back(std::string_view reason) {
  // The reason may hold the server's own words.
  ov_base::log(ov_base::LogLevel::Info, kLinkTarget, "net: WebTransport failed ({}); falling back to the WebSocket",
               ov_base::escape_controls(reason));
  auto replay = std::move(std::get<Trying>(state_).replay);
  auto [commands, command_rx] = internal::make_channel<SocketCommand>();
  auto [event_tx, events] = internal::make_channel<TransportEvent>();
  SocketLink socket{std::move(commands), std::move(events), nullptr, CloseState::Connecting};
  auto poller = socket::native::Poller::create();
  if (!poller) {
    event_tx.send(TransportEvent{TransportEvent::Ended{
        LinkError{LinkError::Kind::Other, fmt::format("no socket thread: {}", poller.error())}, {}, 1006}});
  } else {
    socket::native::SocketSettings socket_settings{settings_.connect_time, settings_.close_time, settings_.tls};
    // The thread gets its own sender; the original stays here to report a failed start.
    internal::Sender<TransportEvent> thread_events = event_tx;
    // The closure owns all it uses, the address as a copy, because the link does not join the
    // thread and may be gone first.
    auto started = settings_.start_thread(
        "net-socket", [command_rx = std::move(command_rx), thread_events = std::move(thread_events),
                       address = ws_address_, poller = *poller, socket_settings = std::move(socket_settings)]() mutable {
          socket::native::socket_thread(std::move(command_rx), std::move(thread_events), std::move(address),
                                        std::move(poller), std::move(socket_settings));
        });
    if (started) {
      socket.poller = std::move(*poller);
    } else {
      event_tx.send(TransportEvent{TransportEvent::Ended{
          LinkError{LinkError::Kind::Other, fmt::format("no socket thread: {}", internal::os_error_text(started.error()))},
          {},
          1006}});
    }
  }
  // Queued before `send` can see the new state, so order holds: 'a' and 'b' sent while trying go
  // ahead of a 'c' sent after the fallback.
  for (auto& message : replay) {
    std::vector<std::uint8_t> framed;
    framed.reserve(message.size() + 1);
    framed.push_back(static_cast<std::uint8_t>(Delivery::Reliable));
    framed.insert(framed.end(), message.begin(), message.end());
    socket.command(SocketCommand{SocketCommand::Send{std::move(framed)}});
  }
  // Replacing the state drops the WebTransport handle, which ends that attempt.
  state_ = std::move(socket);
}

}  // namespace ov_platform::net
