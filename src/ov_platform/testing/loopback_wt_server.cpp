/*
 * Runs a WebTransport server for tests on one background thread. The constructor binds the socket
 * and starts the loop, which polls, feeds each packet to its client's connection, services the
 * connections, runs queued test actions and flushes. Connections belong to the loop alone; a
 * test's thread meets it in `State`, whose changing fields share one mutex. `act` queues a
 * function, wakes the loop and waits on `changed` until the entry is marked done. The destructor
 * sets `stop`, wakes the loop and joins it.
 */
#include "ov_platform/testing/loopback_wt_server.hpp"

#include "ov_base/fatal.hpp"
#include "ov_platform/net/wt.hpp"
#include "ov_platform/net/wt/quic.hpp"
#include "ov_platform/net/wt/server.hpp"

#include <poll.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace ov_platform::testing {

namespace quic = ::ov_platform::net::wt::quic;
namespace wt_server = ::ov_platform::net::wt::server;

// Owned jointly by the server object and the thread's lambda. The const members are set before the
// thread starts, so they are read without the lock.
struct LoopbackWtServer::State {
  using Bytes = std::vector<std::uint8_t>;

  explicit State(Options o, quic::UdpSocket s, std::shared_ptr<::ov_platform::net::wt::Wakeup> w)
      : options(std::move(o)), socket(std::move(s)), wakeup(std::move(w)) {}
  const Options options;
  const quic::UdpSocket socket;
  const std::shared_ptr<::ov_platform::net::wt::Wakeup> wakeup;

  // Shared between the queue and the waiting `act`, so the entry outlives a caller whose wait
  // timed out. `done` is guarded by the mutex too.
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

  void run();
};

namespace {
// Named apart from the other servers' helpers, which may share this namespace in a unity build.
namespace loopback_wt {

using Bytes = std::vector<std::uint8_t>;

// One client's connection, its session's messages and datagrams kept and echoed as the options say.
class Conn final : public wt_server::SessionEvents {
 public:
  explicit Conn(LoopbackWtServer::State& state)
      : state_(state), wt_(state.socket, state.options.grant_window, *this) {}

  wt_server::ServerConn& wt() { return wt_; }

  void on_open() override {
    {
      std::lock_guard lock(state_.mutex);
      state_.opened = true;
    }
    state_.changed.notify_all();
  }
  // The callbacks take the mutex themselves, so the loop must not hold it while it calls into a
  // connection: a std::mutex can't be locked twice by one thread.
  void on_message(Bytes message) override {
    {
      std::lock_guard lock(state_.mutex);
      state_.messages.push_back(message);
    }
    // The record took a copy, so `message` is still whole here; sending happens outside the lock.
    if (state_.options.echo) wt_.send_message(message);
  }
  void on_datagram(Bytes payload) override {
    {
      std::lock_guard lock(state_.mutex);
      state_.datagrams.push_back(payload);
    }
    if (state_.options.echo) wt_.send_datagram(payload);
  }

 private:
  LoopbackWtServer::State& state_;
  // Built with *this as its event sink, so a Conn has to stay at one address; the loop keeps it
  // behind a unique_ptr.
  wt_server::ServerConn wt_;
};

}  // namespace loopback_wt
}  // namespace

void LoopbackWtServer::State::run() {
  std::map<quic::Address, std::unique_ptr<loopback_wt::Conn>> conns;
  // Larger than the longest UDP payload, so no datagram is cut short.
  std::array<std::uint8_t, 65536> packet{};
  for (;;) {
    // The earliest deadline of the connections; UINT64_MAX stands for none.
    std::uint64_t expiry = UINT64_MAX;
    for (auto& [from, c] : conns) expiry = std::min(expiry, c->wt().conn().expiry());
    const std::uint64_t now = quic::now_ns();
    // Rounded up to whole milliseconds and capped at 100: 2.3 ms left gives 3, a deadline already
    // past gives 0. Rounding down would turn the last fraction of a millisecond into a busy loop
    // of zero timeouts.
    const int timeout = expiry == UINT64_MAX ? 100
                        : expiry <= now      ? 0
                                             : static_cast<int>(std::min<std::uint64_t>((expiry - now + 999'999) / 1'000'000, 100));
    std::array<pollfd, 2> fds{pollfd{socket.fd(), POLLIN, 0}, pollfd{wakeup->fd(), POLLIN, 0}};
    (void)::poll(fds.data(), fds.size(), timeout);
    // Drained before `stop` and `actions` are read: a request posted after this point leaves the
    // wakeup signalled, and the next poll returns at once.
    wakeup->drain();
    {
      std::lock_guard lock(mutex);
      if (stop) return;
    }
    while (const auto got = socket.receive(packet)) {
      {
        std::lock_guard lock(mutex);
        ++packets;
      }
      // Dropped packets are already counted above. `lose` runs on this thread, without the lock,
      // and isn't asked when the server is silent.
      if (options.silent || (options.lose && options.lose())) continue;
      const std::span<const std::uint8_t> bytes(packet.data(), got->first);
      // A client is known by its source address. A first packet that can't start a connection
      // leaves no entry behind; one that does is also read below.
      auto it = conns.find(got->second);
      if (it == conns.end()) {
        auto c = std::make_unique<loopback_wt::Conn>(*this);
        if (!c->wt().start(got->second, bytes, options.cert)) continue;
        it = conns.emplace(got->second, std::move(c)).first;
      }
      it->second->wt().conn().read(got->second, bytes);
    }
    // With several sessions open, the last one in the map's order gets the actions.
    WtServerSession* session = nullptr;
    for (auto& [from, c] : conns) {
      if (c->wt().conn().expiry() <= quic::now_ns()) c->wt().conn().handle_expiry();
      c->wt().service();
      if (c->wt().open()) session = &c->wt();
    }
    // Without an open session the actions stay queued for a later pass.
    if (session != nullptr) {
      std::deque<std::shared_ptr<Action>> todo;
      {
        std::lock_guard lock(mutex);
        // Taken out in one swap so that the actions run unlocked: an action may itself call
        // `messages()` or another getter that takes the mutex.
        todo.swap(actions);
      }
      for (const auto& action : todo) {
        action->run(*session);
        {
          // Set under the lock, so that `act` can't check `done`, miss the notification and then
          // sleep.
          std::lock_guard lock(mutex);
          action->done = true;
        }
        changed.notify_all();
      }
    }
    for (auto& [from, c] : conns) {
      // Flushed after the actions, so what they and the callbacks queued leaves in this same pass.
      c->wt().conn().flush();
      const auto& closure = c->wt().conn().closure();
      // Only an application close from the client counts, and the first one seen is kept.
      if (closure && closure->kind == quic::Closure::Kind::PeerApplication) {
        std::lock_guard lock(mutex);
        if (!client_close) client_close = std::pair{closure->code, closure->reason};
      }
    }
  }
}

LoopbackWtServer::LoopbackWtServer(Options options) {
  address_ = options.address;
  auto socket = address_ == net::Loopback::V6 ? quic::UdpSocket::bind(0, true) : quic::UdpSocket::bind_v4_loopback();
  if (!socket) ov_base::fatal("loopback WebTransport server: {}", socket.error());
  auto wakeup = ::ov_platform::net::wt::Wakeup::make();
  if (!wakeup) ov_base::fatal("loopback WebTransport server: {}", wakeup.error().message());
  port_ = socket->port();
  state_ = std::make_shared<State>(std::move(options), *std::move(socket), *std::move(wakeup));
  // Started last, once the state it reads is complete.
  thread_ = std::thread([state = state_] { state->run(); });
}

LoopbackWtServer::~LoopbackWtServer() {
  {
    std::lock_guard lock(state_->mutex);
    // An action already running finishes first, since the loop looks at `stop` once a pass;
    // entries still queued are dropped.
    state_->stop = true;
  }
  state_->wakeup->wake();
  thread_.join();
}

std::string LoopbackWtServer::url() const {
  return net::loopback_url("https", address_, port_, "/engine/wt");
}

// Must not be called from inside an action: it would block the very thread that has to run the new
// entry.
bool LoopbackWtServer::act(std::function<void(WtServerSession&)> action) {
  auto entry = std::make_shared<State::Action>();
  entry->run = std::move(action);
  std::unique_lock lock(state_->mutex);
  state_->actions.push_back(entry);
  lock.unlock();
  state_->wakeup->wake();
  lock.lock();
  // The predicate is checked before sleeping, so an action that ran while the lock was released is
  // seen at once.
  return state_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return entry->done; });
}

std::size_t LoopbackWtServer::packets() const {
  std::lock_guard lock(state_->mutex);
  return state_->packets;
}

std::vector<std::vector<std::uint8_t>> LoopbackWtServer::messages() const {
  std::lock_guard lock(state_->mutex);
  return state_->messages;
}

std::vector<std::vector<std::uint8_t>> LoopbackWtServer::datagrams() const {
  std::lock_guard lock(state_->mutex);
  return state_->datagrams;
}

std::optional<std::pair<std::uint64_t, std::string>> LoopbackWtServer::client_close() const {
  std::lock_guard lock(state_->mutex);
  return state_->client_close;
}

bool LoopbackWtServer::session_opened() const {
  std::lock_guard lock(state_->mutex);
  return state_->opened;
}

}  // namespace ov_platform::testing
