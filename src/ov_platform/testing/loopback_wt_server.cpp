#include "ov_platform/testing/loopback_wt_server.hpp"

#include "ov_base/fatal.hpp"
#include "ov_net/frame.hpp"
#include "ov_platform/net/wt.hpp"
#include "ov_platform/net/wt/h3.hpp"
#include "ov_platform/net/wt/qpack.hpp"
#include "ov_platform/net/wt/quic.hpp"


#include <poll.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace ov_platform::testing {

namespace quic = ::ov_platform::net::wt::quic;
namespace h3 = ::ov_platform::net::wt::h3;
namespace qpack = ::ov_platform::net::wt::qpack;

struct LoopbackWtServer::State {
  using Bytes = std::vector<std::uint8_t>;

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

  void run();
};

namespace {
// Named apart from the other servers' helpers, which may share this namespace in a unity build.
namespace loopback_wt {

using Bytes = std::vector<std::uint8_t>;

// One client's connection with its HTTP/3 and WebTransport state, on the server's thread.
class ServerConn final : public quic::Handler, public WtServerSession {
 public:
  explicit ServerConn(LoopbackWtServer::State& state) : state_(state) {}

  bool start(const quic::Address& from, std::span<const std::uint8_t> packet) {
    auto conn = quic::Connection::server(state_.socket, from, packet, state_.options.cert.cert_pem,
                                         state_.options.cert.key_pem, *this);
    if (!conn) return false;
    conn_ = std::move(*conn);
    return true;
  }
  quic::Connection& conn() { return *conn_; }
  bool open() const { return wt_stream_.has_value() && !conn_->closure(); }

  // Work that may not run inside ngtcp2's callbacks.
  void service() {
    if (conn_->closure()) return;
    if (conn_->handshake_done() && !control_sent_) {
      if (const auto control = conn_->open_stream(false)) conn_->send(*control, h3::control_stream_prelude());
      control_sent_ = true;
    }
    if (failure_) {
      conn_->close(failure_->first, {reinterpret_cast<const std::uint8_t*>(failure_->second.data()), failure_->second.size()});
    }
  }

  void on_stream_data(std::int64_t stream, std::span<const std::uint8_t> data, bool) override {
    if ((stream & 0x2) != 0) {
      if (auto ok = uni_.on_data(static_cast<std::uint64_t>(stream), data); !ok) fail(0x101);
      return;
    }
    Bidi& bidi = bidi_[stream];
    if (bidi.kind == Bidi::Kind::Unknown) {
      bidi.buffer.insert(bidi.buffer.end(), data.begin(), data.end());
      std::size_t pos = 0;
      const auto first = h3::read_varint(bidi.buffer, pos);
      if (!first) return;
      if (*first != h3::kWtBidiSignal) {
        bidi.kind = Bidi::Kind::Request;
        on_request(stream, bidi, bidi.buffer);
        return;
      }
      pos = 0;
      const auto session = h3::read_bidi_signal(bidi.buffer, pos);
      if (!session) return fail(0x101);
      if (!*session) return;
      if (!session_id_ || **session != *session_id_) return fail(0x101);
      bidi.kind = Bidi::Kind::Wt;
      wt_stream_ = stream;
      if (!state_.options.grant_window) conn_->hold_window(stream);
      {
        std::lock_guard lock(state_.mutex);
        state_.opened = true;
      }
      state_.changed.notify_all();
      on_frames(std::span(bidi.buffer).subspan(pos));
      return;
    }
    if (bidi.kind == Bidi::Kind::Request) return on_request(stream, bidi, data);
    on_frames(data);
  }

  void on_datagram(std::span<const std::uint8_t> data) override {
    const auto datagram = h3::read_datagram(data);
    if (!datagram || !session_id_ || datagram->session_id != *session_id_) return;
    Bytes payload(datagram->payload.begin(), datagram->payload.end());
    {
      std::lock_guard lock(state_.mutex);
      state_.datagrams.push_back(payload);
    }
    if (state_.options.echo) send_datagram(payload);
  }

  void send_message(const Bytes& message) override {
    Bytes frame;
    ov_net::frame::write_frame(message, frame);
    send_raw(frame);
  }
  void send_raw(const Bytes& bytes) override { conn_->send(*wt_stream_, bytes); }
  void send_datagram(const Bytes& payload) override {
    Bytes out;
    h3::write_datagram_prefix(*session_id_, out);
    out.insert(out.end(), payload.begin(), payload.end());
    conn_->send_datagram(std::move(out));
  }
  void finish() override { conn_->send(*wt_stream_, {}, true); }
  void reset(std::uint64_t code) override { conn_->reset(*wt_stream_, code); }
  void close(std::uint64_t code, const std::string& reason) override {
    conn_->close(code, {reinterpret_cast<const std::uint8_t*>(reason.data()), reason.size()});
  }
  std::uint64_t unsent() const override { return conn_->unsent(*wt_stream_); }

 private:
  struct Bidi {
    enum class Kind : std::uint8_t { Unknown, Request, Wt };
    Kind kind = Kind::Unknown;
    Bytes buffer;
    h3::ConnectStream request;
  };

  void fail(std::uint64_t code) {
    if (!failure_) failure_ = std::pair{code, std::string()};
  }

  void on_request(std::int64_t stream, Bidi& bidi, std::span<const std::uint8_t> data) {
    auto events = bidi.request.on_data(data);
    if (!events) return fail(0x101);
    for (const auto& event : *events) {
      if (event.kind != h3::ConnectStream::Event::Kind::Headers) continue;
      const auto headers = decoder_.decode(stream, event.headers);
      const bool accepted = headers && qpack::check_connect_request(*headers) && uni_.peer_settings();
      const std::vector<qpack::Header> answer =
          accepted ? qpack::connect_response() : std::vector<qpack::Header>{{":status", "400"}};
      Bytes frame;
      h3::write_frame(h3::FrameType::Headers, encoder_.encode(stream, answer), frame);
      conn_->send(stream, std::move(frame));
      if (accepted) session_id_ = static_cast<std::uint64_t>(stream);
    }
  }

  void on_frames(std::span<const std::uint8_t> data) {
    reader_.append(data);
    for (;;) {
      const auto frame = reader_.next();
      if (!frame || !*frame) return;
      Bytes message((*frame)->begin(), (*frame)->end());
      {
        std::lock_guard lock(state_.mutex);
        state_.messages.push_back(message);
      }
      if (state_.options.echo) send_message(message);
    }
  }

  LoopbackWtServer::State& state_;
  std::unique_ptr<quic::Connection> conn_;
  h3::UniStreams uni_{false};
  bool control_sent_ = false;
  std::map<std::int64_t, Bidi> bidi_;
  std::optional<std::uint64_t> session_id_;
  std::optional<std::int64_t> wt_stream_;
  ov_net::frame::FrameReader reader_;
  qpack::Encoder encoder_;
  qpack::Decoder decoder_;
  std::optional<std::pair<std::uint64_t, std::string>> failure_;
};

}  // namespace loopback_wt
}  // namespace

void LoopbackWtServer::State::run() {
  std::map<quic::Address, std::unique_ptr<loopback_wt::ServerConn>> conns;
  std::array<std::uint8_t, 65536> packet{};
  for (;;) {
    std::uint64_t expiry = UINT64_MAX;
    for (auto& [from, c] : conns) expiry = std::min(expiry, c->conn().expiry());
    const std::uint64_t now = quic::now_ns();
    const int timeout = expiry == UINT64_MAX ? 100
                        : expiry <= now      ? 0
                                             : static_cast<int>(std::min<std::uint64_t>((expiry - now + 999'999) / 1'000'000, 100));
    std::array<pollfd, 2> fds{pollfd{socket.fd(), POLLIN, 0}, pollfd{wakeup->fd(), POLLIN, 0}};
    (void)::poll(fds.data(), fds.size(), timeout);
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
      if (options.silent || (options.lose && options.lose())) continue;
      const std::span<const std::uint8_t> bytes(packet.data(), got->first);
      auto it = conns.find(got->second);
      if (it == conns.end()) {
        auto c = std::make_unique<loopback_wt::ServerConn>(*this);
        if (!c->start(got->second, bytes)) continue;
        it = conns.emplace(got->second, std::move(c)).first;
      }
      it->second->conn().read(got->second, bytes);
    }
    loopback_wt::ServerConn* session = nullptr;
    for (auto& [from, c] : conns) {
      if (c->conn().expiry() <= quic::now_ns()) c->conn().handle_expiry();
      c->service();
      if (c->open()) session = c.get();
    }
    if (session != nullptr) {
      std::deque<std::shared_ptr<Action>> todo;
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
      c->conn().flush();
      const auto& closure = c->conn().closure();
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
  thread_ = std::thread([state = state_] { state->run(); });
}

LoopbackWtServer::~LoopbackWtServer() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
  }
  state_->wakeup->wake();
  thread_.join();
}

std::string LoopbackWtServer::url() const {
  return net::loopback_url("https", address_, port_, "/engine/wt");
}

bool LoopbackWtServer::act(std::function<void(WtServerSession&)> action) {
  auto entry = std::make_shared<State::Action>();
  entry->run = std::move(action);
  std::unique_lock lock(state_->mutex);
  state_->actions.push_back(entry);
  lock.unlock();
  state_->wakeup->wake();
  lock.lock();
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
