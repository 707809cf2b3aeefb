/*
 * Runs a blocking HTTPS and WSS server with one accept thread and one thread per connection.
 * `accept_loop` hands a socket to `serve`, which does the TLS handshake, reads the first request
 * and passes it to `serve_ws` if it is an upgrade, otherwise to `serve_http`; the scripts in
 * `options` decide the answers. The threads share one `State`, whose mutex guards the stop flag,
 * the exchanges, the open descriptors and the workers. The destructor sets the flag, shuts the
 * sockets down, wakes the scripts that hold, and joins the accept thread before the workers.
 */
#include "ov_platform/testing/loopback_server.hpp"

#include "ov_platform/net/https_serve.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <sys/socket.h>

#include <condition_variable>
#include <mutex>
#include <set>

namespace ov_platform::testing {

namespace asio = boost::asio;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using TlsSocket = boost::beast::ssl_stream<tcp::socket>;
using WsStream = websocket::stream<TlsSocket>;

using net::HttpExchange;
using net::HttpReply;

struct LoopbackServer::State {
  explicit State(Options o) : options(std::move(o)) {}

  Options options;
  // Nothing runs this context: the calls here are blocking, and it is needed only to construct the
  // sockets. It stands before `acceptor`, which is built on it.
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{io};

  mutable std::mutex mutex;
  std::condition_variable stopped;       // the server's end, for the scripts that hold
  bool stopping = false;                 // guarded by mutex
  std::vector<HttpExchange> exchanges;   // guarded by mutex
  std::set<int> open_fds;                // guarded by mutex: the server's end shuts them down
  std::vector<std::thread> workers;      // guarded by mutex

  void wait_stop() {
    std::unique_lock lock(mutex);
    stopped.wait(lock, [&] { return stopping; });
  }
  // True when the server ended within `pause`.
  bool wait_stop(std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex);
    return stopped.wait_for(lock, pause, [&] { return stopping; });
  }
  void record(HttpExchange exchange) {
    std::lock_guard lock(mutex);
    exchanges.push_back(std::move(exchange));
  }

  void accept_loop();
  void serve(tcp::socket socket);
  void serve_http(TlsSocket& stream, boost::beast::flat_buffer& buffer, http::request<http::string_body> request);
  void serve_ws(WsStream& ws, const http::request<http::string_body>& request);
};

struct WsPeer::Impl {
  WsStream& ws;
  LoopbackServer::State& state;
  boost::beast::flat_buffer buffer;
  std::optional<std::pair<std::uint16_t, std::string>> client_close;
};

std::optional<std::vector<std::uint8_t>> WsPeer::read() {
  boost::system::error_code ec;
  // Beast appends to the buffer, so the previous message has to go first.
  impl_.buffer.clear();
  impl_.ws.read(impl_.buffer, ec);
  if (ec) {
    // Only a close frame from the client fills `client_close`. After a dropped connection it stays
    // empty, which lets a script tell the two ends apart.
    if (ec == websocket::error::closed) {
      const websocket::close_reason& reason = impl_.ws.reason();
      impl_.client_close.emplace(static_cast<std::uint16_t>(reason.code), std::string(reason.reason.c_str()));
    }
    return std::nullopt;
  }
  // A flat buffer is one contiguous block, so a single pointer and size cover the whole message.
  const auto data = impl_.buffer.cdata();
  const auto* bytes = static_cast<const std::uint8_t*>(data.data());
  return std::vector<std::uint8_t>(bytes, bytes + data.size());
}

void WsPeer::read_until_end() {
  while (read()) {
  }
}

std::optional<std::pair<std::uint16_t, std::string>> WsPeer::client_close() const { return impl_.client_close; }

void WsPeer::send(const std::vector<std::uint8_t>& message) {
  // Errors are dropped here and in the calls below, as the client may already be gone; a script
  // learns of the end from `read`.
  boost::system::error_code ec;
  impl_.ws.binary(true);
  impl_.ws.write(asio::buffer(message), ec);
}

void WsPeer::ping() {
  boost::system::error_code ec;
  impl_.ws.ping({}, ec);
}

void WsPeer::close(std::uint16_t code, const std::string& reason) {
  boost::system::error_code ec;
  impl_.ws.close(websocket::close_reason(static_cast<websocket::close_code>(code), reason), ec);
}

void WsPeer::close_without_code() {
  boost::system::error_code ec;
  impl_.ws.close(websocket::close_reason(), ec);
}

void WsPeer::send_raw(const std::vector<std::uint8_t>& bytes) {
  boost::system::error_code ec;
  asio::write(impl_.ws.next_layer(), asio::buffer(bytes), ec);
}

void WsPeer::hold() { impl_.state.wait_stop(); }

// Shuts the descriptor down but leaves it open: the stream still owns it, and `serve` must take it
// out of `open_fds` before it is closed.
void WsPeer::drop() { ::shutdown(boost::beast::get_lowest_layer(impl_.ws).native_handle(), SHUT_RDWR); }

void LoopbackServer::State::serve(tcp::socket socket) {
  // Taken now, because the socket is moved into `ws` below.
  const int fd = socket.native_handle();
  boost::system::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);  // replies leave at once, as a game server's would
  {
    WsStream ws(std::move(socket), tls);
    boost::system::error_code ec;
    ws.next_layer().handshake(asio::ssl::stream_base::server, ec);
    // A failed handshake, such as that of a client that rejects the certificate, ends the
    // connection with nothing recorded.
    if (!ec) {
      boost::beast::flat_buffer buffer;
      http::request<http::string_body> request;
      http::read(ws.next_layer(), buffer, request, ec);
      if (!ec) {
        if (websocket::is_upgrade(request)) {
          record(net::exchange_of(request, std::nullopt));
          serve_ws(ws, request);
        } else {
          serve_http(ws.next_layer(), buffer, std::move(request));
        }
      }
    }
    // Forget the descriptor before the socket closes it, so that the server's end never shuts a reused one.
    std::lock_guard lock(mutex);
    // The lock is declared after `ws`, so it is released first and the socket closes right after,
    // with its number already out of the set.
    open_fds.erase(fd);
  }
}

void LoopbackServer::State::serve_http(TlsSocket& stream, boost::beast::flat_buffer& buffer,
                                       http::request<http::string_body> request) {
  while (true) {
    const HttpExchange exchange = net::exchange_of(request, std::nullopt);
    record(exchange);
    const HttpReply reply = options.http ? options.http(exchange) : HttpReply{};
    // The request is recorded by now, so a test can see that it arrived although no answer is
    // sent.
    if (reply.silent) return wait_stop();
    // `wait_stop` with a pause returns true when the server ended during it, and then there is
    // nobody left to answer.
    if (reply.before_head.count() > 0 && wait_stop(reply.before_head)) return;
    http::response<http::string_body> response = net::response_of(reply, request.keep_alive());
    http::response_serializer<http::string_body> serializer{response};
    boost::system::error_code ec;
    // The head goes out alone so that `body_pause` falls between it and the body. The serializer
    // remembers what was sent, so the `write` below adds only the rest.
    http::write_header(stream, serializer, ec);
    if (ec) return;
    if (reply.body_pause.count() > 0 && wait_stop(reply.body_pause)) return;
    http::write(stream, serializer, ec);
    if (ec || !request.keep_alive()) return;
    // The next request starts from an empty message, but `buffer` is kept, since it may already
    // hold that request's first bytes.
    request = {};
    http::read(stream, buffer, request, ec);
    if (ec) return;
  }
}

void LoopbackServer::State::serve_ws(WsStream& ws, const http::request<http::string_body>& request) {
  if (options.silent_upgrade) return wait_stop();
  boost::system::error_code ec;
  // A longer message makes Beast's read fail, which `WsPeer::read` reports as the end of the
  // connection.
  ws.read_message_max(ov_net::frame::kMaxWsMessageLen);
  // `serve` has already read the upgrade request, so it is passed in; without it Beast would wait
  // for another.
  ws.accept(request, ec);
  if (ec) return;
  ws.binary(true);
  // Lives on this stack frame, so a script must not keep its `WsPeer` after it returns.
  WsPeer::Impl impl{ws, *this, {}, {}};
  WsPeer peer(impl);
  if (options.ws) {
    options.ws(peer);
  } else {
    peer.read_until_end();
  }
}

void LoopbackServer::State::accept_loop() {
  while (true) {
    tcp::socket socket(io);
    boost::system::error_code ec;
    acceptor.accept(socket, ec);
    // The flag is checked and the descriptor stored under one lock. So either the destructor finds
    // the new connection in `open_fds`, or this loop sees `stopping` and drops the socket.
    std::lock_guard lock(mutex);
    if (stopping) return;
    if (ec) continue;
    open_fds.insert(socket.native_handle());
    workers.emplace_back([this, socket = std::move(socket)]() mutable { serve(std::move(socket)); });
  }
}

LoopbackServer::LoopbackServer(const net::TestCert& cert, Options options)
    : state_(std::make_shared<State>(std::move(options))) {
  State& s = *state_;
  port_ = net::listen_on_loopback(cert, s.options.address, s.tls, s.acceptor);
  // Started last, because the thread uses the TLS context and the acceptor without a lock.
  acceptor_ = std::thread([state = state_] { state->accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard lock(state_->mutex);
    // Set before the shutdowns and under the same lock, so that the woken accept loop finds it
    // true and does not try again.
    state_->stopping = true;
    // shutdown() wakes the blocked accept and every blocked handshake, read and write of the connections.
    ::shutdown(state_->acceptor.native_handle(), SHUT_RDWR);
    for (const int fd : state_->open_fds) ::shutdown(fd, SHUT_RDWR);
  }
  state_->stopped.notify_all();
  // Joined first: once the accept loop has ended, no worker can be added after the swap below.
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(state_->mutex);
    // Moved out so that the joins run without the mutex. A worker needs it to erase its
    // descriptor, and joining while holding it would deadlock.
    workers.swap(state_->workers);
  }
  for (std::thread& worker : workers) worker.join();
}

std::string LoopbackServer::url(std::string_view path) const {
  return net::loopback_url("https", state_->options.address, port_, path);
}

std::string LoopbackServer::wss_url(std::string_view path) const {
  return net::loopback_url("wss", state_->options.address, port_, path);
}

std::vector<HttpExchange> LoopbackServer::exchanges() const {
  std::lock_guard lock(state_->mutex);
  return state_->exchanges;
}

}  // namespace ov_platform::testing
