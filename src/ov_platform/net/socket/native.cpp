#include "ov_platform/net/socket/native.hpp"

#include "ov_net/frame.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <openssl/crypto.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <fmt/format.h>

#include <atomic>
#include <charconv>
#include <deque>
#include <functional>

namespace ov_platform::net::socket::native {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Poller::Impl {
  asio::io_context io{1};
  // Set while a wake is posted and not yet run: a burst of sends then costs one wakeup, since the drain it
  // runs takes every command queued before it.
  std::atomic<bool> wake_posted{false};
  // Set by the thread before its loop runs and read only inside the loop, on that thread.
  std::function<void()> drain;
  // Bytes of `Received` events sent and not yet taken by the link. Sequentially consistent, so that a drain
  // run by the wake of `take_unread` sees the count that wake was for.
  std::atomic<std::uint64_t> unread{0};
};

Poller::Poller(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Poller::~Poller() = default;

std::expected<std::shared_ptr<Poller>, std::string> Poller::create() {
  try {
    return std::shared_ptr<Poller>(new Poller(std::make_unique<Impl>()));
  } catch (const boost::system::system_error& error) {
    return std::unexpected(error.code().message());
  }
}

void Poller::wake() {
  // The handler runs only inside the thread's loop, where the thread's own reference keeps the poller alive.
  Impl* impl = impl_.get();
  if (impl->wake_posted.exchange(true)) return;
  asio::post(impl->io, [impl] {
    // Cleared before the drain, so that a command queued during it posts a wake of its own.
    impl->wake_posted.store(false);
    if (impl->drain) impl->drain();
  });
}

void Poller::take_unread(std::uint64_t bytes) {
  const std::uint64_t before = impl_->unread.fetch_sub(bytes);
  if (before > kMaxUnreadReliable && before - bytes <= kMaxUnreadReliable) wake();
}

std::uint64_t Poller::unread() const { return impl_->unread.load(); }

std::expected<WsAddress, LinkError> parse_ws_address(std::string_view address) {
  const auto bad = [&](std::string_view why) {
    return std::unexpected(LinkError{LinkError::Kind::BadUrl, fmt::format("{}: {}", address, why)});
  };
  const std::size_t scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return bad("no scheme");
  std::string scheme(address.substr(0, scheme_end));
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (scheme == "ws") return bad("not wss://");
  if (scheme != "wss") return bad("not ws:// or wss://");
  const std::string_view rest = address.substr(scheme_end + 3);
  const std::size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view target = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  if (const std::size_t fragment = target.find('#'); fragment != std::string_view::npos) target = target.substr(0, fragment);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  WsAddress out;
  out.authority = std::string(authority);
  out.target = target.empty() ? "/" : (target.front() == '?' ? "/" + std::string(target) : std::string(target));
  std::string_view host = authority;
  std::string_view port;
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return bad("unclosed [");
    port = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!port.empty() && !port.starts_with(':')) return bad("invalid port");
    if (!port.empty()) port.remove_prefix(1);
  } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  if (host.empty()) return bad("no host");
  out.host = std::string(host);
  if (!port.empty()) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (error != std::errc() || end != port.data() + port.size() || value > 65535) return bad("invalid port");
    out.port = static_cast<std::uint16_t>(value);
  }
  return out;
}

namespace {

// The TLS layer under the WebSocket. Beast ends every close handshake, and every connection it fails itself
// (a masked server frame, a protocol error), with a TLS shutdown that waits for the server's close_notify;
// its own time-out does not cover that wait, and the read that reports the end completes only after it. So
// the teardown here gives the server the link's close time, then closes the socket.
class TlsLayer : public beast::ssl_stream<tcp::socket> {
 public:
  TlsLayer(asio::io_context& io, asio::ssl::context& tls, std::chrono::milliseconds teardown_time)
      : beast::ssl_stream<tcp::socket>(io, tls), teardown_time_(teardown_time) {}
  std::chrono::milliseconds teardown_time() const { return teardown_time_; }

 private:
  std::chrono::milliseconds teardown_time_;
};

// Found by Beast through argument-dependent lookup; it is a closer match than Beast's own for `ssl_stream`.
template <class Handler>
void async_teardown(beast::role_type, TlsLayer& stream, Handler&& handler) {
  auto timer = std::make_shared<asio::steady_timer>(stream.get_executor(), stream.teardown_time());
  timer->async_wait([&stream](beast::error_code ec) {
    if (ec) return;  // the shutdown finished first
    beast::error_code ignored;
    beast::get_lowest_layer(stream).close(ignored);  // cuts the shutdown short
  });
  stream.async_shutdown([timer, handler = std::forward<Handler>(handler)](beast::error_code ec) mutable {
    timer->cancel();
    std::move(handler)(ec);
  });
}

using WsStream = websocket::stream<TlsLayer>;

// A close frame's code and reason.
struct CloseFrame {
  std::uint16_t code;
  std::string reason;
};

// One connection from resolve to its end; every handler runs on the thread's loop.
class SocketRun {
 public:
  SocketRun(internal::Receiver<SocketCommand>& commands, internal::Sender<TransportEvent>& events, Poller::Impl& poller,
            const SocketSettings& settings)
      : commands_(commands),
        events_(events),
        poller_(poller),
        io_(poller.io),
        tls_(asio::ssl::context::tls_client),
        resolver_(io_),
        connect_timer_(io_),
        close_timer_(io_),
        settings_(settings) {
    poller.drain = [this] { drain(); };
  }

  TransportEvent::Ended run(std::string_view address) {
    auto parsed = parse_ws_address(address);
    if (!parsed) return failed(std::move(parsed.error()));
    target_ = std::move(*parsed);
    if (auto made = make_tls(); !made) return failed(LinkError{LinkError::Kind::Other, made.error()});
    ws_.emplace(io_, tls_, settings_.close_time);
    connect_timer_.expires_after(settings_.connect_time);
    connect_timer_.async_wait([this](beast::error_code ec) {
      if (!ec && !opened_) finish(LinkError{LinkError::Kind::TimedOut, {}});
    });
    resolver_.async_resolve(target_.host, std::to_string(target_.port),
                            [this](beast::error_code ec, tcp::resolver::results_type results) {
                              on_resolved(ec, std::move(results));
                            });
    // While reading waits for the link, nothing may be pending on the loop; it runs until the end all the same.
    running_.emplace(io_.get_executor());
    io_.run();
    if (!result_) return failed(LinkError{LinkError::Kind::Other, "the loop ended"});
    return std::move(*result_);
  }

 private:
  static TransportEvent::Ended failed(LinkError error) { return {std::move(error), {}, 1006}; }

  std::expected<void, std::string> make_tls() {
    auto roots = trusted_roots_pem(settings_.tls);
    if (!roots) return std::unexpected(roots.error());
    beast::error_code ec;
    tls_.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                     asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    tls_.add_certificate_authority(asio::buffer(*roots), ec);
    if (ec) return std::unexpected(ec.message());
    SSL_CTX_set_cipher_list(tls_.native_handle(), settings_.tls.tls12_ciphers.c_str());
    SSL_CTX_set_ciphersuites(tls_.native_handle(), settings_.tls.tls13_ciphers.c_str());
    SSL_CTX_set1_groups_list(tls_.native_handle(), settings_.tls.groups.c_str());
    tls_.set_verify_mode(asio::ssl::verify_peer);
    return {};
  }

  void on_resolved(beast::error_code ec, tcp::resolver::results_type results) {
    if (done()) return;
    if (ec) return finish(LinkError{LinkError::Kind::Connect, fmt::format("{}: {}", target_.host, ec.message())});
    endpoints_.assign(results.begin(), results.end());
    if (endpoints_.empty()) return finish(LinkError{LinkError::Kind::Connect, fmt::format("{}: no address", target_.host)});
    try_endpoint(0);
  }

  void try_endpoint(std::size_t index) {
    tcp::socket& socket = beast::get_lowest_layer(*ws_);
    beast::error_code ignored;
    socket.close(ignored);
    const tcp::endpoint endpoint = endpoints_[index].endpoint();
    socket.async_connect(endpoint, [this, index, endpoint](beast::error_code ec) {
      if (done()) return;
      if (ec) {
        if (index + 1 < endpoints_.size()) return try_endpoint(index + 1);
        return finish(LinkError{LinkError::Kind::Connect, fmt::format("{}: {}", format_endpoint(endpoint), ec.message())});
      }
      on_connected();
    });
  }

  static std::string format_endpoint(const tcp::endpoint& endpoint) {
    if (endpoint.address().is_v6()) return fmt::format("[{}]:{}", endpoint.address().to_string(), endpoint.port());
    return fmt::format("{}:{}", endpoint.address().to_string(), endpoint.port());
  }

  void on_connected() {
    beast::error_code ignored;
    beast::get_lowest_layer(*ws_).set_option(tcp::no_delay(true), ignored);  // small game messages leave at once
    auto& tls_stream = ws_->next_layer();
    beast::error_code ec;
    if (asio::ip::make_address(target_.host, ec), ec) {
      SSL_set_tlsext_host_name(tls_stream.native_handle(), target_.host.c_str());
    }
    tls_stream.set_verify_callback(asio::ssl::host_name_verification(target_.host));
    tls_stream.async_handshake(asio::ssl::stream_base::client, [this](beast::error_code ec) {
      if (done()) return;
      if (ec) return finish(LinkError{LinkError::Kind::Connect, ec.message()});
      upgrade();
    });
  }

  void upgrade() {
    WsStream& ws = *ws_;
    // Beast's own limit would fail an over-long message with its close 1009 as soon as a frame announces it;
    // `read_next` applies the link's limit instead, which the link answers with its own close.
    ws.read_message_max(0);
    ws.auto_fragment(false);
    ws.write_buffer_bytes(128u << 10);
    ws.binary(true);
    // Beast answers a server's close frame and tears the connection down before the read reports it; the
    // close is recorded as it arrives, so that an end cut short by the teardown's time still carries it.
    ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::close) record_peer_close();
    });
    // No agent, origin, cookie or token: the online session names itself in its first message.
    ws.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& request) { request.erase(boost::beast::http::field::user_agent); }));
    ws.set_option(websocket::stream_base::timeout{settings_.connect_time, websocket::stream_base::none(), false});
    ws.async_handshake(target_.authority, target_.target, [this](beast::error_code ec) {
      if (done()) return;
      if (ec) return finish(LinkError{LinkError::Kind::Connect, ec.message()});
      // Beast's own close handshakes (after a protocol error it fails the connection itself) get the close
      // time too; an idle open connection has no limit.
      ws_->set_option(websocket::stream_base::timeout{settings_.close_time, websocket::stream_base::none(), false});
      opened_ = true;
      connect_timer_.cancel();
      events_.send(TransportEvent{TransportEvent::Opened{0}});
      read_next();
      drain();
    });
  }

  // Takes every queued command, and reads on once the link has taken enough; runs on each wake and once
  // after the upgrade.
  void drain() {
    if (done() || !opened_) return;
    // Once the close frame is out, Beast's close reads to the server's answer itself.
    if (reading_ == Reading::Backlog && !close_sent_ && poller_.unread.load() <= kMaxUnreadReliable) {
      reading_ = Reading::On;
      read_next();
    }
    while (auto command = commands_.try_recv()) {
      if (auto* send = std::get_if<SocketCommand::Send>(&command->value)) {
        if (!own_close_ && !peer_close_) outgoing_.push_back(std::move(send->bytes));
      } else {
        auto& close = std::get<SocketCommand::Close>(command->value);
        start_close(close.code, std::move(close.reason));
      }
    }
    // The link is gone without a close: close as it would have, once.
    if (commands_.senders_gone()) start_close(1000, {});
    write_next();
  }

  void start_close(std::uint16_t code, std::string reason) {
    if (own_close_ || peer_close_) return;
    own_close_ = CloseFrame{code, std::move(reason)};
    arm_close_timer();
    write_next();
  }

  void arm_close_timer() {
    if (close_armed_) return;
    close_armed_ = true;
    close_timer_.expires_after(settings_.close_time);
    close_timer_.async_wait([this](beast::error_code ec) {
      if (!ec) finish_orderly();
    });
  }

  // Writes one queued message, or the close frame once every message before it is out.
  void write_next() {
    if (done() || writing_) return;
    if (!outgoing_.empty()) {
      writing_ = true;
      current_ = std::move(outgoing_.front());
      outgoing_.pop_front();
      ws_->async_write(asio::buffer(current_), [this](beast::error_code ec, std::size_t) {
        writing_ = false;
        if (done()) return;
        if (ec) return on_write_error(ec);
        write_next();
      });
      return;
    }
    if (own_close_ && !close_sent_) {
      close_sent_ = true;
      writing_ = true;
      ws_->async_close(websocket::close_reason(static_cast<websocket::close_code>(own_close_->code), own_close_->reason),
                       [this](beast::error_code ec) {
                         writing_ = false;
                         if (done()) return;
                         if (!ec) record_peer_close();
                         finish_orderly();
                       });
    }
  }

  void on_write_error(beast::error_code ec) {
    if (ec == websocket::error::closed || ec == asio::error::operation_aborted || own_close_ || peer_close_) {
      return finish_orderly();
    }
    finish(LinkError{LinkError::Kind::Other, ec.message()});
  }

  // Reads the next message piece by piece, never more than one byte past the link's largest message.
  void read_next() {
    const std::size_t room = ov_net::frame::kMaxWsMessageLen + 1 - buffer_.size();
    ws_->async_read_some(buffer_, room, [this](beast::error_code ec, std::size_t) {
      if (done()) return;
      if (ec) return on_read_error(ec);
      const bool too_long = buffer_.size() > ov_net::frame::kMaxWsMessageLen;
      if (!too_long && !ws_->is_message_done()) return read_next();
      deliver();
      if (too_long) {
        // The part read is enough for the link to refuse the message as a frame too long and close; the rest
        // is left to that close, which reads past it to the server's answer.
        reading_ = Reading::Stopped;
        return;
      }
      if (poller_.unread.load() > kMaxUnreadReliable) {
        reading_ = Reading::Backlog;  // the link's `take_unread` wakes the drain that reads on
        return;
      }
      read_next();
    });
  }

  // Hands the message read to the link, counted until the link takes it.
  void deliver() {
    const auto data = buffer_.cdata();
    const auto* bytes = static_cast<const std::uint8_t*>(data.data());
    // Counted before it is sent, so that the link never takes more than was counted.
    poller_.unread += data.size();
    // A vanished link is no reason to stop reading: the close still has to finish.
    if (!events_.send(TransportEvent{TransportEvent::Received{{bytes, bytes + data.size()}, Delivery::Reliable}})) {
      poller_.unread -= data.size();
    }
    buffer_.clear();
  }

  void on_read_error(beast::error_code ec) {
    if (ec == websocket::error::closed) {
      record_peer_close();
      return finish_orderly();
    }
    if (own_close_ || peer_close_) return finish_orderly();
    finish(LinkError{LinkError::Kind::Other, ec.message()});
  }

  void record_peer_close() {
    const websocket::close_reason& reason = ws_->reason();
    if (reason.code == websocket::close_code::none) {
      peer_close_ = CloseFrame{1005, {}};
    } else {
      peer_close_ = CloseFrame{static_cast<std::uint16_t>(reason.code), std::string(reason.reason.c_str())};
    }
  }

  void finish_orderly() {
    const CloseFrame end = peer_close_ ? *peer_close_ : own_close_ ? *own_close_ : CloseFrame{1005, {}};
    finish(TransportEvent::Ended{std::nullopt, end.reason, end.code});
  }
  void finish(LinkError error) { finish(failed(std::move(error))); }
  void finish(TransportEvent::Ended end) {
    if (done()) return;
    result_ = std::move(end);
    beast::error_code ignored;
    connect_timer_.cancel();
    close_timer_.cancel();
    resolver_.cancel();
    // Closing the socket cuts every pending operation short; their handlers see `done` and return, and the
    // loop ends once none is left.
    if (ws_) beast::get_lowest_layer(*ws_).close(ignored);
    running_.reset();
  }
  bool done() const { return result_.has_value(); }

  // How the connection is read: on, waiting for the link to take its backlog, or stopped for good after a
  // message past the link's limit.
  enum class Reading : std::uint8_t { On, Backlog, Stopped };

  internal::Receiver<SocketCommand>& commands_;
  internal::Sender<TransportEvent>& events_;
  Poller::Impl& poller_;
  asio::io_context& io_;
  asio::ssl::context tls_;
  tcp::resolver resolver_;
  asio::steady_timer connect_timer_;
  asio::steady_timer close_timer_;
  const SocketSettings& settings_;
  WsAddress target_;
  std::optional<WsStream> ws_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> running_;
  std::vector<tcp::resolver::results_type::value_type> endpoints_;
  beast::flat_buffer buffer_;
  std::deque<std::vector<std::uint8_t>> outgoing_;
  std::vector<std::uint8_t> current_;  // the message being written; Beast holds a view of it
  std::optional<CloseFrame> own_close_;
  std::optional<CloseFrame> peer_close_;
  std::optional<TransportEvent::Ended> result_;
  Reading reading_ = Reading::On;
  bool opened_ = false;
  bool writing_ = false;
  bool close_sent_ = false;
  bool close_armed_ = false;
};

}  // namespace

void socket_thread(internal::Receiver<SocketCommand> commands, internal::Sender<TransportEvent> events,
                   std::string address, std::shared_ptr<Poller> poller, SocketSettings settings) {
  TransportEvent::Ended end;
  {
    SocketRun run(commands, events, poller->impl(), settings);
    end = run.run(address);
    poller->impl().drain = nullptr;
  }
  // OpenSSL's state of this thread goes now rather than at thread exit, which may come after the program's
  // own end once the link has its last event.
  OPENSSL_thread_stop();
  events.send(TransportEvent{std::move(end)});  // a vanished link is no failure
}

}  // namespace ov_platform::net::socket::native
