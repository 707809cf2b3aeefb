#include "ov_host/serve/wt_test_server.hpp"

#include "ov_base/fatal.hpp"
#include "ov_net/frame.hpp"
#include "ov_platform/net/wt.hpp"
#include "ov_platform/net/wt/quic.hpp"
#include "ov_platform/net/wt/server.hpp"

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>

namespace ov_host::serve {

namespace quic = ::ov_platform::net::wt::quic;
namespace wt_server = ::ov_platform::net::wt::server;
using Bytes = std::vector<std::uint8_t>;
using ov_net::frame::Lane;

// What passes between a served session's thread and the server's: the messages in, the sends and the close out.
struct WtPeer::Impl {
  explicit Impl(std::shared_ptr<::ov_platform::net::wt::Wakeup> w) : wakeup(std::move(w)) {}
  const std::shared_ptr<::ov_platform::net::wt::Wakeup> wakeup;
  mutable std::mutex mutex;
  std::condition_variable arrived;
  std::deque<Message> inbox;       // guarded by mutex
  std::deque<Message> outbox;      // guarded by mutex
  std::optional<std::pair<std::uint64_t, std::string>> close;         // asked by the serving thread
  std::optional<std::pair<std::uint64_t, std::string>> client_close;  // guarded by mutex
  bool ended = false;              // guarded by mutex
  bool served = false;             // the serving function returned; guarded by mutex
  bool heard = false;              // a reliable message arrived; guarded by mutex
  bool idle_watched = false;       // guarded by mutex
  std::uint64_t last_heard_ns = 0;  // when the client's last message arrived (quic::now_ns); guarded by mutex
  std::optional<PeerEnds> ends;      // set before the serving thread starts
  PeerOwnerLookup peer_owner;        // set before the serving thread starts
  std::optional<std::optional<std::uint32_t>> user;  // the serving thread's alone, asked once

  // A client that sends faster than its session is served: its datagrams past this many are dropped, and a
  // reliable message past it ends the session.
  static constexpr std::size_t kInboxLimit = 4096;

  // On the server's thread: a message arrived; false when the session must end for it.
  bool deliver(Lane lane, Bytes bytes) {
    {
      std::lock_guard lock(mutex);
      if (ended) return true;
      last_heard_ns = quic::now_ns();
      if (lane == Lane::Reliable) heard = true;
      if (inbox.size() >= kInboxLimit) return lane == Lane::Latest;
      inbox.push_back({lane, std::move(bytes)});
    }
    arrived.notify_all();
    return true;
  }
  void end(std::optional<std::pair<std::uint64_t, std::string>> by_client) {
    {
      std::lock_guard lock(mutex);
      if (ended) return;
      ended = true;
      client_close = std::move(by_client);
    }
    arrived.notify_all();
  }
};

std::optional<WtPeer::Message> WtPeer::read() {
  std::unique_lock lock(impl_.mutex);
  impl_.arrived.wait(lock, [&] { return impl_.ended || !impl_.inbox.empty(); });
  if (impl_.inbox.empty()) return std::nullopt;
  Message message = std::move(impl_.inbox.front());
  impl_.inbox.pop_front();
  return message;
}

bool WtPeer::readable(std::chrono::milliseconds wait) {
  std::unique_lock lock(impl_.mutex);
  return impl_.arrived.wait_for(lock, wait, [&] { return impl_.ended || !impl_.inbox.empty(); });
}

void WtPeer::send(Lane lane, const std::vector<std::uint8_t>& bytes) {
  {
    std::lock_guard lock(impl_.mutex);
    if (impl_.ended || impl_.close) return;
    impl_.outbox.push_back({lane, bytes});
  }
  impl_.wakeup->wake();
}

void WtPeer::close(std::uint64_t code, const std::string& reason) {
  {
    std::lock_guard lock(impl_.mutex);
    if (impl_.ended || impl_.close) return;
    impl_.close = std::pair{code, reason};
  }
  impl_.wakeup->wake();
}

void WtPeer::watch_idle() {
  std::lock_guard lock(impl_.mutex);
  impl_.idle_watched = true;
  impl_.last_heard_ns = quic::now_ns();
}

std::optional<std::pair<std::uint64_t, std::string>> WtPeer::client_close() const {
  std::lock_guard lock(impl_.mutex);
  return impl_.client_close;
}

std::optional<std::uint32_t> WtPeer::peer_user() {
  if (!impl_.user) impl_.user = impl_.ends && impl_.peer_owner ? impl_.peer_owner(*impl_.ends) : std::nullopt;
  return *impl_.user;
}

struct WtTestServer::State {
  explicit State(Options o, quic::UdpSocket s, std::shared_ptr<::ov_platform::net::wt::Wakeup> w)
      : options(std::move(o)), socket(std::move(s)), wakeup(std::move(w)) {}
  const Options options;
  const quic::UdpSocket socket;
  const std::shared_ptr<::ov_platform::net::wt::Wakeup> wakeup;

  struct Action {
    std::function<void(WtServerSession&)> run;
    bool done = false;
  };

  mutable std::mutex mutex;
  std::condition_variable changed;
  bool stop = false;                                // guarded by mutex
  std::deque<std::shared_ptr<Action>> actions;      // guarded by mutex
  std::size_t packets = 0;                          // guarded by mutex
  std::vector<Bytes> messages;                      // guarded by mutex
  std::vector<Bytes> datagrams;                     // guarded by mutex
  std::optional<std::pair<std::uint64_t, std::string>> client_close;  // guarded by mutex
  bool opened = false;                              // guarded by mutex
  // The serving threads and their sessions' exchanges, on the server's thread only.
  std::vector<std::pair<std::thread, std::shared_ptr<WtPeer::Impl>>> served;

  void run();
};

namespace {

// One client's connection: its session echoed and kept as the options say, or handed to a serving thread
// with a serving host's bound and deadlines.
class ServerConn final : public wt_server::SessionEvents {
 public:
  ServerConn(WtTestServer::State& state, std::uint64_t order)
      : state_(state),
        order_(order),
        started_ns_(quic::now_ns()),
        wt_(state.socket, state.options.grant_window, *this) {}

  bool start(const quic::Address& from, std::span<const std::uint8_t> packet) {
    if (!wt_.start(from, packet, state_.options.cert)) return false;
    from_ = socket_end(from.get(), from.length);
    return true;
  }
  // The connection's HTTP/3 and WebTransport state, which the server's loop reads, flushes and serves.
  wt_server::ServerConn& wt() { return wt_; }
  // The served session's exchange, once it opened (serving hosts only).
  const std::shared_ptr<WtPeer::Impl>& peer() const { return peer_; }

  // The order its first packet came in.
  std::uint64_t order() const { return order_; }
  // Whether the client has yet to send its first message (a serving host's connection, not closed).
  bool waiting() const {
    if (wt_.conn().closure()) return false;
    if (!peer_) return true;
    std::lock_guard lock(peer_->mutex);
    return !peer_->heard;
  }
  // Closes the connection at once, without waiting for the client to take what was sent.
  void cut(const std::string& reason) {
    if (wt_.conn().closure()) return;
    wt_.close(0, reason);
    if (peer_) peer_->end(std::nullopt);
  }
  // A serving host's deadlines: the first message's, from the first packet to the session's opening and from
  // there to the message, and the silence's once the host watches it.
  void check_deadlines(std::uint64_t now) {
    const auto past = [&](std::uint64_t since, const std::optional<std::chrono::milliseconds>& time) {
      return time && now > since + static_cast<std::uint64_t>(time->count()) * 1'000'000;
    };
    if (wt_.conn().closure() || !state_.options.serve) return;
    if (!peer_) {
      if (past(started_ns_, state_.options.first_message_time)) cut("no session");
      return;
    }
    bool heard = false;
    bool idle = false;
    {
      std::lock_guard lock(peer_->mutex);
      heard = peer_->heard;
      idle = peer_->idle_watched && past(peer_->last_heard_ns, state_.options.idle_time);
    }
    if ((!heard && past(opened_ns_, state_.options.first_message_time)) || idle) cut("silent");
  }

  // A serving host's work of one round: the session's thread started once it opened, its sends and close
  // passed on, and its end told.
  void serve() {
    if (!state_.options.serve) return;
    if (peer_ && !started_) {
      started_ = true;
      std::thread thread([peer = peer_, serve = state_.options.serve] {
        WtPeer handle(*peer);
        // The owner is asked as the session opens, before its first message is read: a session whose owner
        // cannot be told (its client's socket already gone) is closed unserved rather than served under one
        // budget shared by every such session.
        if (!peer->peer_owner || handle.peer_user()) serve(handle);
        handle.close(0, "");
        std::lock_guard lock(peer->mutex);
        peer->served = true;
      });
      state_.served.emplace_back(std::move(thread), peer_);
    }
    if (!peer_) return;
    if (wt_.conn().closure()) {
      const auto& closure = *wt_.conn().closure();
      peer_->end(closure.kind == quic::Closure::Kind::PeerApplication
                     ? std::optional(std::pair{closure.code, closure.reason})
                     : std::nullopt);
      return;
    }
    std::deque<WtPeer::Message> out;
    std::optional<std::pair<std::uint64_t, std::string>> close;
    {
      std::lock_guard lock(peer_->mutex);
      out.swap(peer_->outbox);
      close = peer_->close;
    }
    for (WtPeer::Message& m : out) {
      if (m.lane == Lane::Latest) {
        wt_.send_datagram(m.bytes);
      } else {
        wt_.send_message(m.bytes);
      }
    }
    if (!close) return;
    // As a client closes: what was sent, our end of the stream, and the close once the client has all of it
    // (or a second has passed), so a refusal sent just before its close is read.
    if (!closing_by_) {
      wt_.finish();
      closing_by_ = quic::now_ns() + 1'000'000'000;
    }
    if (wt_.sent_all() || quic::now_ns() >= *closing_by_) {
      wt_.close(close->first, close->second);
      peer_->end(std::nullopt);
    }
  }
  // Whether a serving host may forget this connection: it ended, and its thread is done with it.
  bool finished() const {
    if (!wt_.conn().closure()) return false;
    if (!peer_) return true;
    std::lock_guard lock(peer_->mutex);
    return peer_->served;
  }

  void on_open() override {
    if (state_.options.serve) {
      peer_ = std::make_shared<WtPeer::Impl>(state_.wakeup);
      const std::optional<SocketEnd> local = socket_end(state_.socket.local().get(), state_.socket.local().length);
      if (from_ && local) peer_->ends = PeerEnds{.datagram = true, .local = *local, .peer = *from_};
      peer_->peer_owner = state_.options.peer_owner;
    }
    opened_ns_ = quic::now_ns();
    {
      std::lock_guard lock(state_.mutex);
      state_.opened = true;
    }
    state_.changed.notify_all();
  }

  void on_message(Bytes message) override {
    if (state_.options.serve) {
      if (!peer_ || !peer_->deliver(Lane::Reliable, std::move(message))) wt_.fail(0x10c);
      return;
    }
    {
      std::lock_guard lock(state_.mutex);
      state_.messages.push_back(message);
    }
    if (state_.options.echo) wt_.send_message(message);
  }

  void on_datagram(Bytes payload) override {
    if (state_.options.serve) {
      if (peer_) peer_->deliver(Lane::Latest, std::move(payload));
      return;
    }
    {
      std::lock_guard lock(state_.mutex);
      state_.datagrams.push_back(payload);
    }
    if (state_.options.echo) wt_.send_datagram(payload);
  }

 private:
  WtTestServer::State& state_;
  const std::uint64_t order_;
  const std::uint64_t started_ns_;
  std::uint64_t opened_ns_ = 0;  // the session's opening
  std::optional<SocketEnd> from_;  // the client's address
  wt_server::ServerConn wt_;
  std::shared_ptr<WtPeer::Impl> peer_;
  bool started_ = false;                     // the serving thread runs
  std::optional<std::uint64_t> closing_by_;  // a served close waits for the client's acknowledgements until then
};

// Closes the oldest connection still waiting for its first message when there are more than the bound.
void make_room(std::map<quic::Address, std::unique_ptr<ServerConn>>& conns, std::size_t bound) {
  std::size_t waiting = 0;
  ServerConn* oldest = nullptr;
  for (auto& [from, c] : conns) {
    if (!c->waiting()) continue;
    ++waiting;
    if (oldest == nullptr || c->order() < oldest->order()) oldest = c.get();
  }
  if (waiting > bound && oldest != nullptr) oldest->cut("too many waiting");
}

}  // namespace

void WtTestServer::State::run() {
  std::map<quic::Address, std::unique_ptr<ServerConn>> conns;
  std::uint64_t next_order = 0;
  std::array<std::uint8_t, 65536> packet{};
  for (;;) {
    std::uint64_t expiry = UINT64_MAX;
    for (auto& [from, c] : conns) expiry = std::min(expiry, c->wt().conn().expiry());
    const std::uint64_t now = quic::now_ns();
    const int timeout = expiry == UINT64_MAX ? 100 : expiry <= now ? 0 : static_cast<int>(std::min<std::uint64_t>((expiry - now + 999'999) / 1'000'000, 100));
    std::array<pollfd, 2> fds{pollfd{socket.fd(), POLLIN, 0}, pollfd{wakeup->fd(), POLLIN, 0}};
    (void)::poll(fds.data(), fds.size(), timeout);
    wakeup->drain();
    std::deque<std::shared_ptr<Action>> todo;
    {
      std::lock_guard lock(mutex);
      if (stop) {
        for (auto& [from, c] : conns) {
          if (c->peer()) c->peer()->end(std::nullopt);
        }
        return;
      }
    }
    while (const auto got = socket.receive(packet)) {
      {
        std::lock_guard lock(mutex);
        ++packets;
      }
      if (options.silent || (options.lose && options.lose())) continue;
      const std::span<const std::uint8_t> bytes(packet.data(), got->first);
      auto it = conns.find(got->second);
      if (it == conns.end()) {
        auto c = std::make_unique<ServerConn>(*this, next_order++);
        if (!c->start(got->second, bytes)) continue;
        it = conns.emplace(got->second, std::move(c)).first;
        if (options.serve && options.max_waiting) make_room(conns, *options.max_waiting);
      }
      it->second->wt().conn().read(got->second, bytes);
    }
    WtServerSession* session = nullptr;
    for (auto& [from, c] : conns) {
      if (c->wt().conn().expiry() <= quic::now_ns()) c->wt().conn().handle_expiry();
      c->check_deadlines(quic::now_ns());
      c->wt().service();
      c->serve();
      if (c->wt().open()) session = &c->wt();
    }
    if (session != nullptr) {
      {
        std::lock_guard lock(mutex);
        todo.swap(actions);
      }
      for (const auto& action : todo) {
        action->run(*session);
        {
          std::lock_guard lock(mutex);
          action->done = true;
        }
        changed.notify_all();
      }
    }
    for (auto& [from, c] : conns) {
      c->wt().conn().flush();
      const auto& closure = c->wt().conn().closure();
      if (closure && closure->kind == quic::Closure::Kind::PeerApplication) {
        std::lock_guard lock(mutex);
        if (!client_close) client_close = std::pair{closure->code, closure->reason};
      }
      if (closure) c->serve();  // tells a served session's thread at once
    }
    // A serving host keeps no ended connections (a client's next link comes from a new port).
    if (options.serve) {
      std::erase_if(conns, [](const auto& entry) { return entry.second->finished(); });
      std::erase_if(served, [](auto& entry) {
        {
          std::lock_guard lock(entry.second->mutex);
          if (!entry.second->served) return false;
        }
        entry.first.join();
        return true;
      });
    }
  }
}

WtTestServer::WtTestServer(Options options) {
  address_ = options.address;
  auto socket = address_ == Loopback::V6 ? quic::UdpSocket::bind(0, true) : quic::UdpSocket::bind_v4_loopback();
  if (!socket) ov_base::fatal("WebTransport test server: {}", socket.error());
  auto wakeup = ::ov_platform::net::wt::Wakeup::make();
  if (!wakeup) ov_base::fatal("WebTransport test server: {}", wakeup.error().message());
  port_ = socket->port();
  state_ = std::make_shared<State>(std::move(options), *std::move(socket), *std::move(wakeup));
  thread_ = std::thread([state = state_] { state->run(); });
}

WtTestServer::~WtTestServer() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
  }
  state_->wakeup->wake();
  thread_.join();
  for (auto& [served, peer] : state_->served) served.join();
}

std::string WtTestServer::url() const { return ov_platform::net::loopback_url("https", address_, port_, "/engine/wt"); }

bool WtTestServer::act(std::function<void(WtServerSession&)> action) {
  auto entry = std::make_shared<State::Action>();
  entry->run = std::move(action);
  std::unique_lock lock(state_->mutex);
  state_->actions.push_back(entry);
  lock.unlock();
  state_->wakeup->wake();
  lock.lock();
  return state_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return entry->done; });
}

std::size_t WtTestServer::packets() const {
  std::lock_guard lock(state_->mutex);
  return state_->packets;
}

std::vector<Bytes> WtTestServer::messages() const {
  std::lock_guard lock(state_->mutex);
  return state_->messages;
}

std::vector<Bytes> WtTestServer::datagrams() const {
  std::lock_guard lock(state_->mutex);
  return state_->datagrams;
}

std::optional<std::pair<std::uint64_t, std::string>> WtTestServer::client_close() const {
  std::lock_guard lock(state_->mutex);
  return state_->client_close;
}

bool WtTestServer::session_opened() const {
  std::lock_guard lock(state_->mutex);
  return state_->opened;
}

}  // namespace ov_host::serve
