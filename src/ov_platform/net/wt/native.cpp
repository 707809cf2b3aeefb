#include "ov_platform/net/wt/native.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/random.hpp"
#include "ov_base/utf8.hpp"
#include "ov_net/frame.hpp"
#include "ov_platform/net/wt/h3.hpp"
#include "ov_platform/net/wt/qpack.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <deque>
#include <limits>
#include <netdb.h>
#include <poll.h>
#include <random>

namespace ov_platform::net::wt::native {
namespace {

using Clock = std::chrono::steady_clock;
using Ended = TransportEvent::Ended;
using Bytes = std::vector<std::uint8_t>;

// RFC 9114's H3_GENERAL_PROTOCOL_ERROR: what a server that breaks HTTP/3 is told.
constexpr std::uint64_t kH3ProtocolError = 0x101;
// While more than this waits in the transport for the server's room, later frames wait in the session (in
// order) and commands are still taken, so that a close or the handle's end is seen while the server stalls.
constexpr std::uint64_t kMaxUnsent = 1 << 20;
// Frames that may wait in the session behind a stalled stream; a server that takes none of 8 MiB is treated
// as a failed write.
constexpr std::uint64_t kMaxHeld = 8 << 20;
// Packets read per pass before the other sources get their turn.
constexpr int kPacketsPerPass = 64;
constexpr int kCommandsPerPass = 64;

Ended other(std::string text) { return Ended{LinkError{LinkError::Kind::Other, std::move(text)}, {}, 1006}; }
Ended connect_failure(std::string text) { return Ended{LinkError{LinkError::Kind::Connect, std::move(text)}, {}, 1006}; }

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The address to send to, IPv4 as an IPv4-mapped IPv6 address so that the dual-stack socket reaches it.
std::expected<quic::Address, std::string> resolve(const Target& target) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(target.port);
  const int rc = ::getaddrinfo(target.host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) return std::unexpected(fmt::format("{}: {}", target.host, ::gai_strerror(rc)));
  if (found == nullptr) return std::unexpected(fmt::format("{}: no address", target.host));
  quic::Address address;
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
  v6->sin6_family = AF_INET6;
  v6->sin6_port = htons(target.port);
  if (found->ai_family == AF_INET6) {
    v6->sin6_addr = reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr;
  } else {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    v6->sin6_addr.s6_addr[10] = 0xFF;
    v6->sin6_addr.s6_addr[11] = 0xFF;
    std::memcpy(&v6->sin6_addr.s6_addr[12], &v4->sin_addr, 4);
  }
  address.length = sizeof(sockaddr_in6);
  ::freeaddrinfo(found);
  return address;
}

// One WebTransport session of the client, from the first packet to its `Ended`.
class Session final : public quic::Handler {
 public:
  Session(internal::Receiver<WtCommand>& commands, internal::Sender<TransportEvent>& events, const Wakeup& wakeup,
          const WtSettings& settings, Target target)
      : commands_(commands), events_(events), wakeup_(wakeup), settings_(settings), target_(std::move(target)),
        draw_(std::random_device{}()) {}

  Ended run(ClientTls tls, const quic::UdpSocket& socket, const quic::Address& remote, Clock::time_point deadline);

  void on_stream_data(std::int64_t stream, std::span<const std::uint8_t> data, bool fin) override;
  void on_datagram(std::span<const std::uint8_t> data) override;
  void on_stream_reset(std::int64_t stream, std::uint64_t code) override;

 private:
  // What the game side asked for while the task waited.
  struct Asked {
    std::optional<WtCommand::Close> close;  // also the end of the channel, as 1000 and ""
  };

  void pass(Clock::time_point deadline, bool take_commands);
  void take_commands();
  void take_command(WtCommand command);
  void feed_held(std::uint64_t up_to);
  void advance_connect();
  bool up() const { return wt_stream_.has_value(); }
  std::optional<Ended> check_running();
  Ended close_gracefully(std::uint16_t code, const std::string& reason);
  void linger();
  Ended await_connection_close(LinkError error);

  internal::Receiver<WtCommand>& commands_;
  internal::Sender<TransportEvent>& events_;
  const Wakeup& wakeup_;
  const WtSettings& settings_;
  Target target_;
  ov_base::Mulberry32 draw_;  // which source a pass serves first; its sequence is of no importance
  const quic::UdpSocket* socket_ = nullptr;
  std::unique_ptr<quic::Connection> conn_;
  std::array<std::uint8_t, 65536> packet_{};

  // Connecting.
  std::deque<Bytes> queued_frames_;
  bool control_sent_ = false;
  std::optional<std::int64_t> connect_stream_;
  bool accepted_ = false;
  std::optional<std::int64_t> wt_stream_;
  h3::UniStreams uni_{true};
  h3::ConnectStream connect_reader_;
  qpack::Encoder encoder_;
  qpack::Decoder decoder_;

  // Running.
  bool running_ = false;
  ov_net::frame::FrameReader reader_;
  bool reading_ = true;
  Asked asked_;
  std::optional<std::string> protocol_error_;  // the server broke HTTP/3 or WebTransport
  std::optional<std::string> bad_frame_;       // the error's name
  std::optional<std::string> stream_failure_;  // a failed read or write of the reliable stream
  std::optional<Ended> session_closed_;        // the server's close capsule
  std::deque<Bytes> held_frames_;              // behind a stalled stream, in send order
  std::uint64_t held_bytes_ = 0;
};

void Session::pass(Clock::time_point deadline, bool with_commands) {
  conn_->flush();
  const std::uint64_t now = quic::now_ns();
  const std::uint64_t expiry = conn_->expiry();
  const auto until_deadline =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  std::int64_t timeout = std::max<std::int64_t>(0, until_deadline);
  if (expiry != UINT64_MAX) {
    const std::int64_t until_expiry = expiry <= now ? 0 : static_cast<std::int64_t>((expiry - now + 999'999) / 1'000'000);
    timeout = std::min(timeout, until_expiry);
  }
  std::array<pollfd, 2> fds{pollfd{socket_->fd(), POLLIN, 0}, pollfd{wakeup_.fd(), POLLIN, 0}};
  const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<std::int64_t>(timeout, 1'000'000)));
  if (ready < 0 && errno != EINTR) {
    protocol_error_ = fmt::format("waiting failed: {}", std::strerror(errno));
    return;
  }
  // Each pass starts at a random source and tries the others in turn, so none starves the rest.
  const std::uint32_t first = draw_.index(3);
  for (std::uint32_t k = 0; k < 3; ++k) {
    switch ((first + k) % 3) {
      case 0:
        if ((fds[0].revents & POLLIN) != 0) {
          for (int i = 0; i < kPacketsPerPass; ++i) {
            const auto got = socket_->receive(packet_);
            if (!got) break;
            conn_->read(got->second, {packet_.data(), got->first});
          }
        }
        break;
      case 1:
        if (with_commands) {
          take_commands();
        } else if ((fds[1].revents & POLLIN) != 0) {
          wakeup_.drain();  // a closing session takes no more commands; a pending signal must not spin the loop
        }
        break;
      case 2:
        if (conn_->expiry() <= quic::now_ns()) conn_->handle_expiry();
        break;
    }
  }
  // The server gets its room back only while the game side keeps up with what arrived.
  if (wt_stream_ && wakeup_.unread(Delivery::Reliable) <= kMaxUnreadReliable) conn_->grant_window(*wt_stream_);
  conn_->flush();
}

void Session::take_commands() {
  if (asked_.close) return;
  wakeup_.drain();
  // Every pass comes here, so held frames move on once acknowledgements drain the stream.
  if (running_) feed_held(kMaxUnsent);
  for (int i = 0; i < kCommandsPerPass; ++i) {
    std::optional<WtCommand> command = commands_.try_recv();
    if (!command) {
      if (commands_.senders_gone()) asked_.close = WtCommand::Close{{}, 1000};
      return;
    }
    take_command(std::move(*command));
    if (asked_.close) return;
  }
  wakeup_.wake();  // more may wait: the next pass takes them
}

void Session::take_command(WtCommand command) {
  if (auto* close = std::get_if<WtCommand::Close>(&command.value)) {
    asked_.close = std::move(*close);
  } else if (auto* reliable = std::get_if<WtCommand::Reliable>(&command.value)) {
    if (running_ && (!held_frames_.empty() || conn_->unsent(*wt_stream_) > kMaxUnsent)) {
      held_bytes_ += reliable->frame.size();
      held_frames_.push_back(std::move(reliable->frame));
      if (held_bytes_ > kMaxHeld && !stream_failure_) {
        stream_failure_ = fmt::format("the server took none of {} B of the reliable stream", held_bytes_);
      }
    } else if (running_) {
      conn_->send(*wt_stream_, std::move(reliable->frame));
    } else {
      queued_frames_.push_back(std::move(reliable->frame));
    }
  } else if (auto* datagram = std::get_if<WtCommand::Datagram>(&command.value)) {
    if (!running_) return;  // while connecting a Latest message is simply lost
    Bytes out;
    out.reserve(datagram->bytes.size() + 8);
    h3::write_datagram_prefix(static_cast<std::uint64_t>(*connect_stream_), out);
    out.insert(out.end(), datagram->bytes.begin(), datagram->bytes.end());
    conn_->send_datagram(std::move(out));
  }
}

// Hands held frames to the stream while no more than `up_to` bytes wait there.
void Session::feed_held(std::uint64_t up_to) {
  while (!held_frames_.empty() && conn_->unsent(*wt_stream_) <= up_to) {
    held_bytes_ -= held_frames_.front().size();
    conn_->send(*wt_stream_, std::move(held_frames_.front()));
    held_frames_.pop_front();
  }
}

void Session::advance_connect() {
  if (!conn_->handshake_done() || protocol_error_) return;
  if (!control_sent_) {
    const auto control = conn_->open_stream(false);
    if (!control) {
      protocol_error_ = "the server allows no control stream";
      return;
    }
    conn_->send(*control, h3::control_stream_prelude());
    control_sent_ = true;
  }
  // Extended CONNECT may only be sent once the server's SETTINGS said it takes it (RFC 9220).
  if (!connect_stream_ && uni_.peer_settings()) {
    connect_stream_ = conn_->open_stream(true);
    if (!connect_stream_) {
      protocol_error_ = "the server allows no request stream";
      return;
    }
    const Bytes block = encoder_.encode(*connect_stream_, qpack::connect_request(target_.authority));
    Bytes frame;
    h3::write_frame(h3::FrameType::Headers, block, frame);
    conn_->send(*connect_stream_, std::move(frame));
  }
  if (accepted_ && !wt_stream_) {
    wt_stream_ = conn_->open_stream(true);
    if (!wt_stream_) {
      protocol_error_ = "the server allows no WebTransport stream";
      return;
    }
    // The server's room on this stream follows what the game side has polled (see `pass`).
    conn_->hold_window(*wt_stream_);
    Bytes signal;
    h3::write_bidi_signal(static_cast<std::uint64_t>(*connect_stream_), signal);
    conn_->send(*wt_stream_, std::move(signal));
  }
}

void Session::on_stream_data(std::int64_t stream, std::span<const std::uint8_t> data, bool fin) {
  if (protocol_error_ || bad_frame_) return;
  if (wt_stream_ && stream == *wt_stream_) {
    if (!reading_) return;
    reader_.append(data);
    for (;;) {
      const auto frame = reader_.next();
      if (!frame) {
        bad_frame_ = std::string(ov_net::codec::name(frame.error()));
        reading_ = false;
        return;
      }
      if (!*frame) break;
      // A game side that has gone away drops what arrives; the session goes on until told.
      wakeup_.add_unread(Delivery::Reliable, (*frame)->size());
      events_.send(TransportEvent{TransportEvent::Received{Bytes((*frame)->begin(), (*frame)->end()), Delivery::Reliable}});
    }
    // The server finished its half: a partial frame left in the reader stays unread.
    if (fin) reading_ = false;
    return;
  }
  if (connect_stream_ && stream == *connect_stream_) {
    auto got = connect_reader_.on_data(data);
    if (!got) {
      protocol_error_ = got.error();
      return;
    }
    for (h3::ConnectStream::Event& event : *got) {
      switch (event.kind) {
        case h3::ConnectStream::Event::Kind::Headers: {
          const auto headers = decoder_.decode(*connect_stream_, event.headers);
          const auto accepted = headers ? qpack::check_connect_response(*headers)
                                        : std::expected<void, std::string>(std::unexpected(headers.error()));
          if (!accepted) {
            protocol_error_ = accepted.error();
            return;
          }
          accepted_ = true;
          break;
        }
        case h3::ConnectStream::Event::Kind::Close:
          session_closed_ = Ended{std::nullopt, ov_base::from_utf8_lossy(event.reason),
                                  static_cast<std::uint16_t>(event.code < 65536 ? event.code : 1000)};
          break;
        case h3::ConnectStream::Event::Kind::Drain:
          break;  // the server wants us gone soon; it closes when it must
      }
    }
    return;
  }
  // Bit 1 of a stream id marks a unidirectional stream (RFC 9000).
  if ((stream & 0x2) != 0) {
    if (auto ok = uni_.on_data(static_cast<std::uint64_t>(stream), data); !ok) protocol_error_ = ok.error();
  }
  // Streams the server opens itself carry nothing this session reads.
}

void Session::on_datagram(std::span<const std::uint8_t> data) {
  if (!running_) return;
  const auto datagram = h3::read_datagram(data);
  if (!datagram || datagram->session_id != static_cast<std::uint64_t>(*connect_stream_)) return;
  if (datagram->payload.size() > ov_net::frame::kMaxLatestLen) return;  // dropped without a trace
  // A game side that polls less than the server sends loses the surplus, as the Latest lane allows.
  if (wakeup_.unread(Delivery::Latest) + datagram->payload.size() > kMaxUnreadLatest) return;
  wakeup_.add_unread(Delivery::Latest, datagram->payload.size());
  events_.send(TransportEvent{TransportEvent::Received{Bytes(datagram->payload.begin(), datagram->payload.end()), Delivery::Latest}});
}

void Session::on_stream_reset(std::int64_t stream, std::uint64_t code) {
  if (wt_stream_ && stream == *wt_stream_ && reading_) {
    stream_failure_ = fmt::format("the server reset the reliable stream ({})", code);
    reading_ = false;
  }
}

Ended Session::run(ClientTls tls, const quic::UdpSocket& socket, const quic::Address& remote, Clock::time_point deadline) {
  socket_ = &socket;
  auto conn = quic::Connection::client(socket, remote, std::move(tls), *this);
  if (!conn) return connect_failure(conn.error());
  conn_ = std::move(*conn);

  // Connecting: commands are filtered, the attempt runs under its deadline.
  while (!up()) {
    pass(deadline, true);
    if (asked_.close) {
      // Abandoned: nothing more goes to the server, not even a close of our own.
      return Ended{std::nullopt, asked_.close->reason, asked_.close->code};
    }
    if (const auto& closure = conn_->closure()) {
      if (closure->kind == quic::Closure::Kind::TimedOut) return Ended{LinkError{LinkError::Kind::TimedOut, {}}, {}, 1006};
      if (closure->kind == quic::Closure::Kind::PeerApplication) {
        return connect_failure(fmt::format("the server closed the connection ({})", closure->code));
      }
      return connect_failure(closure->description);
    }
    if (protocol_error_) {
      conn_->close(kH3ProtocolError, {});
      return connect_failure(*protocol_error_);
    }
    if (session_closed_) {
      conn_->close(session_closed_->code, {});
      return connect_failure("the server closed the session");
    }
    advance_connect();
    if (!up() && Clock::now() >= deadline) return Ended{LinkError{LinkError::Kind::TimedOut, {}}, {}, 1006};
  }

  // Up: the limit, then the frames that waited, in the order they were sent.
  const std::size_t path_limit = conn_->max_datagram_payload();
  Bytes prefix;
  h3::write_datagram_prefix(static_cast<std::uint64_t>(*connect_stream_), prefix);
  const std::size_t limit = path_limit == 0 ? ov_net::frame::kMaxLatestLen
                                            : std::min<std::size_t>(path_limit - std::min(path_limit, prefix.size()),
                                                                    ov_net::frame::kMaxLatestLen);
  events_.send(TransportEvent{TransportEvent::Opened{limit}});
  running_ = true;
  while (!queued_frames_.empty()) {
    conn_->send(*wt_stream_, std::move(queued_frames_.front()));
    queued_frames_.pop_front();
  }

  for (;;) {
    pass(Clock::now() + std::chrono::hours(1), true);
    if (auto ended = check_running()) {
      linger();
      return *std::move(ended);
    }
  }
}

// The closed connection's closing exchange, for at most the linger time: the socket stays, and what the server
// still sends is read, so that a server that missed our close gets it again (and the draining period after
// its own close passes quietly). The early ends of a connection that never opened do not wait.
void Session::linger() {
  const std::uint64_t most = quic::now_ns() + static_cast<std::uint64_t>(
                                                  std::chrono::nanoseconds(settings_.linger_time).count());
  const std::uint64_t until = std::min(conn_->closing_until(), most);
  for (std::uint64_t now = quic::now_ns(); now < until; now = quic::now_ns()) {
    pollfd fd{socket_->fd(), POLLIN, 0};
    const auto wait = static_cast<int>(std::min<std::uint64_t>((until - now + 999'999) / 1'000'000, 1'000));
    if (::poll(&fd, 1, wait) < 0 && errno != EINTR) return;
    while (const auto got = socket_->receive(packet_)) conn_->read(got->second, {packet_.data(), got->first});
  }
}

std::optional<Ended> Session::check_running() {
  if (const auto& closure = conn_->closure()) return session_closed_ ? *session_closed_ : ended_from_error(*closure);
  if (bad_frame_) {
    conn_->close(1002, bytes_of("bad frame"));
    return other("reliable lane: " + *bad_frame_);
  }
  if (protocol_error_) {
    conn_->close(kH3ProtocolError, {});
    return other(*protocol_error_);
  }
  if (session_closed_) {
    conn_->close(session_closed_->code, {});
    return *session_closed_;
  }
  if (stream_failure_) return await_connection_close(LinkError{LinkError::Kind::Other, *stream_failure_});
  if (asked_.close) return close_gracefully(asked_.close->code, asked_.close->reason);
  return std::nullopt;
}

Ended Session::close_gracefully(std::uint16_t code, const std::string& reason) {
  // What the game side sent before the close, our end of the stream, then its outcome: acknowledged, stopped
  // by the server, or the connection lost. The idle timeout cannot be relied on to end the wait, since the
  // keep-alives of a server that withholds its room keep the connection alive: as the WebSocket does, the
  // server has the close time, then the connection is closed anyway.
  feed_held(std::numeric_limits<std::uint64_t>::max());
  conn_->send(*wt_stream_, {}, true);
  const auto deadline = Clock::now() + settings_.close_time;
  while (!conn_->closure() && !conn_->send_done(*wt_stream_) && Clock::now() < deadline) pass(deadline, false);
  conn_->close(code, bytes_of(reason));
  return Ended{std::nullopt, reason, code};
}

Ended Session::await_connection_close(LinkError error) {
  const auto deadline = Clock::now() + settings_.close_wait;
  while (!conn_->closure() && Clock::now() < deadline) pass(deadline, false);
  if (const auto& closure = conn_->closure()) return ended_from_error(*closure);
  conn_->close(1006, {});
  return Ended{std::move(error), {}, 1006};
}

}  // namespace

std::expected<Target, std::string> parse_address(const std::string& address) {
  constexpr std::string_view kScheme = "https://";
  if (!address.starts_with(kScheme)) return std::unexpected(fmt::format("{}: not https://", address));
  const std::string_view rest = std::string_view(address).substr(kScheme.size());
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  Target target;
  target.authority = std::string(authority);
  std::string_view host = authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
  std::string_view port;
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return std::unexpected(fmt::format("{}: no host", address));
    port = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!port.empty() && !port.starts_with(':')) return std::unexpected(fmt::format("{}: bad port", address));
    if (!port.empty()) port.remove_prefix(1);
  } else if (const auto colon = host.find(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  if (host.empty()) return std::unexpected(fmt::format("{}: no host", address));
  if (!port.empty()) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) {
      return std::unexpected(fmt::format("{}: bad port", address));
    }
    target.port = static_cast<std::uint16_t>(value);
  }
  target.host = std::string(host);
  return target;
}

TransportEvent::Ended ended_from_error(const quic::Closure& closure) {
  switch (closure.kind) {
    case quic::Closure::Kind::PeerApplication:
      return Ended{std::nullopt, ov_base::from_utf8_lossy(closure.reason),
                   static_cast<std::uint16_t>(closure.code < 65536 ? closure.code : 1000)};
    case quic::Closure::Kind::Local:
      return Ended{std::nullopt, {}, 1000};
    case quic::Closure::Kind::TimedOut:
      return Ended{LinkError{LinkError::Kind::TimedOut, {}}, {}, 1006};
    case quic::Closure::Kind::Other:
      return other(closure.description);
  }
  ov_base::fatal("closure kind {} has no Ended", static_cast<int>(closure.kind));
}

TransportEvent::Ended run_session(const std::string& address, std::vector<CertHash> hashes,
                                  internal::Receiver<WtCommand>& commands, internal::Sender<TransportEvent>& events,
                                  const Wakeup& wakeup, const WtSettings& settings) {
  auto target = parse_address(address);
  if (!target) return Ended{LinkError{LinkError::Kind::BadUrl, target.error()}, {}, 1006};
  auto tls = client_config(std::move(hashes), settings.tls, target->host);
  if (!tls) return other(tls.error());
  auto socket = quic::UdpSocket::bind();
  if (!socket) return other(socket.error());
  const auto deadline = Clock::now() + settings.connect_time;
  const auto remote = resolve(*target);
  if (!remote) return connect_failure(remote.error());
  Session session(commands, events, wakeup, settings, *std::move(target));
  return session.run(*std::move(tls), *socket, *remote, deadline);
}

void wt_thread(std::string address, std::vector<CertHash> hashes, internal::Receiver<WtCommand> commands,
               internal::Sender<TransportEvent> events, std::shared_ptr<Wakeup> wakeup, WtSettings settings) {
  TransportEvent::Ended ended = run_session(address, std::move(hashes), commands, events, *wakeup, settings);
  // A game side that is gone no longer wants it.
  events.send(TransportEvent{std::move(ended)});
}

}  // namespace ov_platform::net::wt::native
