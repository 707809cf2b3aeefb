#include "ov_host/serve/test_server.hpp"

#include "ov_platform/net/https_serve.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <deque>
#include <map>

namespace ov_host::serve {

namespace net = boost::asio;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;
using TlsSocket = boost::beast::ssl_stream<tcp::socket>;
using WsStream = websocket::stream<TlsSocket>;

struct TestServer::State {
  using Clock = std::chrono::steady_clock;

  explicit State(Options o) : options(std::move(o)) {}

  Options options;
  net::io_context io;
  net::ssl::context tls{net::ssl::context::tls_server};
  tcp::acceptor acceptor{io};

  // How far a connection has come, in the order in which the server cuts them for room: first those that
  // have done least.
  enum class Stage : std::uint8_t {
    Silent,     // accepted, not a byte received
    Handshake,  // its TLS handshake under way
    Request,    // handshake done, its first request not yet read
    Upgraded,   // an upgraded WebSocket its script has not seated
    Kept,       // a request of it answered in full, kept alive for the next
    Serving,    // a request read and being answered
  };

  // One connection being served.
  struct Open {
    std::uint64_t id = 0;                         // accepted in this order
    Clock::time_point accepted = Clock::now();
    Clock::time_point due = Clock::time_point::max();  // cut past this (max: no deadline)
    Stage stage = Stage::Silent;
    bool seated = false;    // an upgraded WebSocket its script seated (`WsPeer::watch_idle`): never cut for room
    bool cut = false;       // shut down by the server: its thread is ending
  };

  mutable std::mutex mutex;
  // Wakes the waits for the end, the keeper (a deadline set, a connection ended) and the scripts' waits of a
  // connection that is cut.
  std::condition_variable changed_cv;
  bool stopping = false;                 // guarded by mutex
  std::deque<HttpExchange> exchanges;    // guarded by mutex: the last kKeptExchanges
  std::size_t connections = 0;           // guarded by mutex
  // guarded by mutex: the connections being served, by descriptor; the server's end cuts them all.
  std::map<int, Open> open_fds;
  std::map<std::uint64_t, std::thread> workers;  // guarded by mutex: by connection number
  std::vector<std::uint64_t> ended;              // guarded by mutex: workers whose connection is over

  // Waits until the server ends, the connection on `fd` is cut, or `pause` has passed; true when the wait
  // ended for the server or the cut.
  bool wait_stop(int fd, std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex);
    return changed_cv.wait_for(lock, pause, [&] { return stopping || is_cut(fd); });
  }
  void wait_stop(int fd) {
    std::unique_lock lock(mutex);
    changed_cv.wait(lock, [&] { return stopping || is_cut(fd); });
  }
  bool is_cut(int fd) const {  // under mutex
    const auto found = open_fds.find(fd);
    return found == open_fds.end() || found->second.cut;
  }

  // Shuts the connection down (under mutex): its blocked handshake, read or write fails, and a script's wait
  // ends.
  void cut(int fd, Open& open) {
    ::shutdown(fd, SHUT_RDWR);
    open.cut = true;
    open.due = Clock::time_point::max();
  }

  // The connection on `fd` is cut unless the step it starts ends within `time`; none: no deadline.
  void deadline(int fd, std::optional<std::chrono::milliseconds> time) {
    {
      std::lock_guard lock(mutex);
      const auto found = open_fds.find(fd);
      if (found == open_fds.end()) return;
      found->second.due = time ? Clock::now() + *time : Clock::time_point::max();
    }
    changed_cv.notify_all();
  }

  // The connection on `fd` has come as far as `stage`.
  void reached(int fd, Stage stage) {
    std::lock_guard lock(mutex);
    const auto found = open_fds.find(fd);
    if (found != open_fds.end()) found->second.stage = stage;
  }

  // A WebSocket message arrived on `fd`: the first ends the first-message deadline (the script may take its
  // time over it), and once the link is seated every one restarts the idle deadline. A message alone seats
  // nothing: a peer whose first message the script refuses stays one that may be cut for room.
  void heard(int fd) {
    {
      std::lock_guard lock(mutex);
      const auto found = open_fds.find(fd);
      if (found == open_fds.end() || found->second.cut) return;
      Open& open = found->second;
      open.due = open.seated && options.ws_idle_time ? Clock::now() + *options.ws_idle_time : Clock::time_point::max();
    }
    changed_cv.notify_all();
  }

  // The script seated the link on `fd`: never cut for room, and cut past the idle deadline.
  void seat(int fd) {
    {
      std::lock_guard lock(mutex);
      const auto found = open_fds.find(fd);
      if (found == open_fds.end() || found->second.cut) return;
      found->second.seated = true;
      found->second.due = options.ws_idle_time ? Clock::now() + *options.ws_idle_time : Clock::time_point::max();
    }
    changed_cv.notify_all();
  }

  // The script closes the link on `fd`: the peer's close frame and the TLS shutdown get `ws_close_time`, then
  // the connection is dropped.
  void closing(int fd) {
    {
      std::lock_guard lock(mutex);
      const auto found = open_fds.find(fd);
      if (found == open_fds.end() || found->second.cut) return;
      found->second.due = std::min(found->second.due, Clock::now() + options.ws_close_time);
    }
    changed_cv.notify_all();
  }

  // Connections not cut (under mutex).
  std::size_t live() const {
    return static_cast<std::size_t>(std::ranges::count_if(open_fds, [](const auto& entry) { return !entry.second.cut; }));
  }

  // When the connection past its deadline is cut (under mutex): while the server is at its bound, a handshake
  // not yet finished gets `busy_handshake_time` from its accept at most.
  Clock::time_point due_of(const Open& open, bool at_bound) const {
    if (!at_bound || (open.stage != Stage::Silent && open.stage != Stage::Handshake)) return open.due;
    const auto busy = std::chrono::duration_cast<Clock::duration>(options.busy_handshake_time);
    return std::min(open.due, open.accepted + busy);
  }

  // Makes room for one more connection (under mutex): cuts the one that has done least (the oldest of those),
  // never a seated link; false when every connection is one.
  bool make_room() {
    if (live() < options.max_connections) return true;
    std::pair<int, Open*> victim{-1, nullptr};
    for (auto& [fd, open] : open_fds) {
      if (open.cut || open.seated) continue;
      const bool less = victim.second == nullptr || open.stage < victim.second->stage ||
                        (open.stage == victim.second->stage && open.id < victim.second->id);
      if (less) victim = {fd, &open};
    }
    if (victim.second == nullptr) return false;
    cut(victim.first, *victim.second);
    return true;
  }

  void record(HttpExchange exchange) {
    if (!options.keep_exchanges) return;
    std::lock_guard lock(mutex);
    if (exchanges.size() >= kKeptExchanges) exchanges.pop_front();
    exchanges.push_back(std::move(exchange));
  }

  // The local user behind the connection on `fd`, none without a lookup.
  std::optional<std::uint32_t> peer_user(int fd) const {
    const std::optional<PeerEnds> ends = tcp_ends(fd);
    return ends && options.peer_owner ? options.peer_owner(*ends) : std::nullopt;
  }

  static void accept_loop(const std::shared_ptr<State>& state);
  void keep();
  void serve(std::uint64_t id, tcp::socket socket);
  void serve_http(TlsSocket& stream, boost::beast::flat_buffer& buffer, http::request<http::string_body> request,
                  std::optional<std::uint32_t> user);
  void serve_ws(WsStream& ws, const http::request<http::string_body>& request, std::optional<std::uint32_t> user);
};

struct WsPeer::Impl {
  WsStream& ws;
  TestServer::State& state;
  int fd;
  boost::beast::flat_buffer buffer;
  std::optional<std::pair<std::uint16_t, std::string>> client_close;
  std::optional<std::uint32_t> user;  // asked as the connection was accepted
};

std::optional<std::vector<std::uint8_t>> WsPeer::read() {
  boost::system::error_code ec;
  impl_.buffer.clear();
  impl_.ws.read(impl_.buffer, ec);
  if (!ec) impl_.state.heard(impl_.fd);
  if (ec) {
    if (ec == websocket::error::closed) {
      const websocket::close_reason& reason = impl_.ws.reason();
      impl_.client_close.emplace(static_cast<std::uint16_t>(reason.code), std::string(reason.reason.c_str()));
    }
    return std::nullopt;
  }
  const auto data = impl_.buffer.cdata();
  const auto* bytes = static_cast<const std::uint8_t*>(data.data());
  return std::vector<std::uint8_t>(bytes, bytes + data.size());
}

bool WsPeer::readable(std::chrono::milliseconds wait) {
  auto& tls = impl_.ws.next_layer();
  if (SSL_pending(tls.native_handle()) > 0) return true;
  pollfd poll_fd{.fd = tls.next_layer().native_handle(), .events = POLLIN, .revents = 0};
  return ::poll(&poll_fd, 1, static_cast<int>(wait.count())) > 0;
}

void WsPeer::read_until_end() {
  while (read()) {
  }
}

std::optional<std::pair<std::uint16_t, std::string>> WsPeer::client_close() const { return impl_.client_close; }

void WsPeer::send(const std::vector<std::uint8_t>& message) {
  boost::system::error_code ec;
  impl_.ws.binary(true);
  impl_.ws.write(net::buffer(message), ec);
}

void WsPeer::ping() {
  boost::system::error_code ec;
  impl_.ws.ping({}, ec);
}

void WsPeer::close(std::uint16_t code, const std::string& reason) {
  boost::system::error_code ec;
  impl_.state.closing(impl_.fd);
  impl_.ws.close(websocket::close_reason(static_cast<websocket::close_code>(code), reason), ec);
}

void WsPeer::close_without_code() {
  boost::system::error_code ec;
  impl_.state.closing(impl_.fd);
  impl_.ws.close(websocket::close_reason(), ec);
}

void WsPeer::send_raw(const std::vector<std::uint8_t>& bytes) {
  boost::system::error_code ec;
  net::write(impl_.ws.next_layer(), net::buffer(bytes), ec);
}

void WsPeer::watch_idle() { impl_.state.seat(impl_.fd); }

std::optional<std::uint32_t> WsPeer::peer_user() { return impl_.user; }

void WsPeer::hold() { impl_.state.wait_stop(impl_.fd); }

void WsPeer::drop() { ::shutdown(boost::beast::get_lowest_layer(impl_.ws).native_handle(), SHUT_RDWR); }

void TestServer::State::serve(std::uint64_t id, tcp::socket socket) {
  const int fd = socket.native_handle();
  boost::system::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);  // replies leave at once, as a game server's would
  {
    WsStream ws(std::move(socket), tls);
    boost::system::error_code ec;
    deadline(fd, options.handshake_time);
    // The first bytes tell a client starting its handshake from a connection that has sent nothing (a cut
    // wakes the wait, and the handshake then fails).
    pollfd first_bytes{.fd = fd, .events = POLLIN, .revents = 0};
    ::poll(&first_bytes, 1, -1);
    reached(fd, Stage::Handshake);
    // The owner is asked before the handshake: every request and message of the connection comes after it,
    // over the same socket, so a client cannot make the lookup miss by resetting its connection once its
    // request is sent. A connection whose owner cannot be told is refused unserved, rather than served under
    // one budget shared by every such client. One that ends before its first byte costs no lookup.
    char first = 0;
    const bool said = ::recv(fd, &first, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
    const std::optional<std::uint32_t> user = said ? peer_user(fd) : std::nullopt;
    if (!said || (options.peer_owner && !user)) {
      ec = net::error::access_denied;
    } else {
      ws.next_layer().handshake(net::ssl::stream_base::server, ec);
    }
    if (!ec) {
      boost::beast::flat_buffer buffer;
      http::request<http::string_body> request;
      reached(fd, Stage::Request);
      deadline(fd, options.read_time);
      http::read(ws.next_layer(), buffer, request, ec);
      deadline(fd, std::nullopt);
      if (!ec) {
        const bool upgrade = options.upgrades && websocket::is_upgrade(request);
        reached(fd, upgrade ? Stage::Upgraded : Stage::Serving);
        if (upgrade) {
          // An upgrade is recorded without its owner or body, neither of which a WebSocket script reads.
          HttpExchange exchange = ov_platform::net::exchange_of(request, std::nullopt);
          exchange.body.clear();
          record(std::move(exchange));
          serve_ws(ws, request, user);
        } else {
          serve_http(ws.next_layer(), buffer, std::move(request), user);
        }
      }
    }
    // Forget the descriptor before the socket closes it, so that neither the keeper nor the server's end ever
    // cuts a reused one.
    std::lock_guard lock(mutex);
    open_fds.erase(fd);
    ended.push_back(id);
  }
  changed_cv.notify_all();
}

void TestServer::State::serve_http(TlsSocket& stream, boost::beast::flat_buffer& buffer,
                                   http::request<http::string_body> request, std::optional<std::uint32_t> user) {
  const int fd = boost::beast::get_lowest_layer(stream).native_handle();
  while (true) {
    const HttpExchange exchange = ov_platform::net::exchange_of(request, user);
    record(exchange);
    const HttpReply reply = options.http ? options.http(exchange) : HttpReply{};
    if (reply.silent) return wait_stop(fd);
    if (reply.before_head.count() > 0 && wait_stop(fd, reply.before_head)) return;
    http::response<http::string_body> response = ov_platform::net::response_of(reply, request.keep_alive());
    http::response_serializer<http::string_body> serializer{response};
    boost::system::error_code ec;
    // A peer that never reads its answer holds a connection as long as one that never sends its request.
    deadline(fd, options.read_time);
    http::write_header(stream, serializer, ec);
    deadline(fd, std::nullopt);
    if (ec) return;
    if (reply.body_pause.count() > 0 && wait_stop(fd, reply.body_pause)) return;
    deadline(fd, options.read_time);
    http::write(stream, serializer, ec);
    deadline(fd, std::nullopt);
    if (ec) return;
    reached(fd, Stage::Kept);
    if (!request.keep_alive()) return;
    request = {};
    deadline(fd, options.read_time);
    http::read(stream, buffer, request, ec);
    deadline(fd, std::nullopt);
    if (ec) return;
    reached(fd, Stage::Serving);
  }
}

void TestServer::State::serve_ws(WsStream& ws, const http::request<http::string_body>& request,
                                 std::optional<std::uint32_t> user) {
  const int fd = boost::beast::get_lowest_layer(ws).native_handle();
  if (options.silent_upgrade) return wait_stop(fd);
  boost::system::error_code ec;
  if (options.ws_path && std::string_view(request.target()).substr(0, request.target().find('?')) != *options.ws_path) {
    http::response<http::string_body> refused{http::status::not_found, 11};
    refused.keep_alive(false);
    refused.prepare_payload();
    deadline(fd, options.read_time);
    http::write(ws.next_layer(), refused, ec);
    return;
  }
  ws.read_message_max(options.ws_message_max);
  deadline(fd, options.read_time);
  ws.accept(request, ec);
  deadline(fd, options.ws_first_message_time);
  if (ec) return;
  ws.binary(true);
  WsPeer::Impl impl{ws, *this, fd, {}, {}, user};
  WsPeer peer(impl);
  if (options.ws) {
    options.ws(peer);
  } else {
    peer.read_until_end();
  }
}

void TestServer::State::accept_loop(const std::shared_ptr<State>& state) {
  State& s = *state;
  for (std::uint64_t next_id = 0;;) {
    tcp::socket socket(s.io);
    boost::system::error_code ec;
    s.acceptor.accept(socket, ec);
    if (ec) {
      // Out of descriptors, say: try again a little later rather than spin.
      std::unique_lock lock(s.mutex);
      if (s.changed_cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return s.stopping; })) return;
      continue;
    }
    std::lock_guard lock(s.mutex);
    if (s.stopping) return;
    ++s.connections;
    // Past the bound a new peer is taken at once, and an older one that holds a slot without having shown what
    // it came for makes room: a queue in the kernel would make every later client wait behind idle sockets.
    if (!s.make_room()) continue;  // the socket closes: every slot is a seated member's link
    s.changed_cv.notify_all();      // a connection cut for room ends its script's wait
    const int fd = socket.native_handle();
    const std::uint64_t id = next_id++;
    s.open_fds.emplace(fd, Open{.id = id});
    s.workers.emplace(id, std::thread([state, id, socket = std::move(socket)]() mutable {
                        state->serve(id, std::move(socket));
                      }));
  }
}

void TestServer::State::keep() {
  std::unique_lock lock(mutex);
  while (true) {
    if (!ended.empty()) {
      std::vector<std::thread> done;
      for (const std::uint64_t id : ended) {
        auto node = workers.extract(id);
        if (!node.empty()) done.push_back(std::move(node.mapped()));
      }
      ended.clear();
      lock.unlock();
      for (std::thread& worker : done) worker.join();
      lock.lock();
      continue;
    }
    if (stopping) return;
    const Clock::time_point now = Clock::now();
    Clock::time_point next = Clock::time_point::max();
    bool any_cut = false;
    const bool at_bound = live() >= options.max_connections;
    for (auto& [fd, open] : open_fds) {
      if (open.cut) continue;
      const Clock::time_point due = due_of(open, at_bound);
      if (due <= now) {
        // Wakes the blocked handshake, read or write, which then fails and ends the connection.
        cut(fd, open);
        any_cut = true;
      } else {
        next = std::min(next, due);
      }
    }
    if (any_cut) changed_cv.notify_all();  // wakes a script waiting on a cut connection
    if (next == Clock::time_point::max()) {
      changed_cv.wait(lock);
    } else {
      changed_cv.wait_until(lock, next);
    }
  }
}

TestServer::TestServer(const TestCert& cert, Options options) : state_(std::make_shared<State>(std::move(options))) {
  State& s = *state_;
  port_ = ov_platform::net::listen_on_loopback(cert, s.options.address, s.tls, s.acceptor);
  acceptor_ = std::thread([state = state_] { State::accept_loop(state); });
  keeper_ = std::thread([state = state_] { state->keep(); });
}

TestServer::~TestServer() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    // shutdown() wakes the blocked accept and every blocked handshake, read and write of the connections.
    ::shutdown(state_->acceptor.native_handle(), SHUT_RDWR);
    for (const auto& [fd, open] : state_->open_fds) ::shutdown(fd, SHUT_RDWR);
  }
  state_->changed_cv.notify_all();
  acceptor_.join();
  keeper_.join();
  std::map<std::uint64_t, std::thread> workers;
  {
    std::lock_guard lock(state_->mutex);
    workers.swap(state_->workers);
  }
  for (auto& [id, worker] : workers) worker.join();
}

std::string TestServer::url(std::string_view path) const {
  return ov_platform::net::loopback_url("https", state_->options.address, port_, path);
}

std::string TestServer::wss_url(std::string_view path) const {
  return ov_platform::net::loopback_url("wss", state_->options.address, port_, path);
}

std::vector<HttpExchange> TestServer::exchanges() const {
  std::lock_guard lock(state_->mutex);
  return {state_->exchanges.begin(), state_->exchanges.end()};
}

std::size_t TestServer::connections() const {
  std::lock_guard lock(state_->mutex);
  return state_->connections;
}

std::size_t TestServer::serving() const {
  std::lock_guard lock(state_->mutex);
  return state_->open_fds.size();
}

std::string send_raw(std::uint16_t port, std::string_view bytes) {
  net::io_context io;
  net::ssl::context tls{net::ssl::context::tls_client};
  tls.set_verify_mode(net::ssl::verify_none);
  TlsSocket stream(io, tls);
  boost::system::error_code ec;
  boost::beast::get_lowest_layer(stream).connect(tcp::endpoint(net::ip::address_v4::loopback(), port), ec);
  if (ec) return {};
  stream.handshake(net::ssl::stream_base::client, ec);
  if (ec) return {};
  net::write(stream, net::buffer(bytes.data(), bytes.size()), ec);
  if (ec) return {};
  std::string answer;
  std::array<char, 4096> chunk{};
  while (true) {
    const std::size_t got = stream.read_some(net::buffer(chunk), ec);
    answer.append(chunk.data(), got);
    if (ec) return answer;
  }
}

}  // namespace ov_host::serve
