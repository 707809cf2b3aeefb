// This file defines `LoopbackWtServer`, the far end of the WebTransport tests: the session's own layer
// (net/wt/: QUIC on ngtcp2, HTTP/3 SETTINGS, the extended CONNECT, the WebTransport stream and datagrams) in
// the server role, each client's connection the one the host's server runs too (net/wt/server.hpp), on one
// thread with one poll loop. It listens on one loopback address with a random port:
// [::1] by default, or 127.0.0.1 (as ::ffff:127.0.0.1 on the dual-stack socket); nothing beyond this machine
// reaches it. `url()` names the address it listens on.
//
//   net::TestCa ca;
//   LoopbackWtServer server({ca.localhost()});              // echoes every frame and datagram
//   link = Link::open(server.url(), {}, ws_url, settings);  // settings.tls.extra_roots_pem = ca.root_pem()
//   server.act([](WtServerSession& s) { s.close(4001, "x"); });
//
// Scripts that break the protocol (a bad frame, a reset stream) run through `act` on the server's thread.
// A silent server reads every packet and answers none.
#pragma once

#include "ov_platform/net/http_exchange.hpp"
#include "ov_platform/net/test_ca.hpp"
#include "ov_platform/net/wt/server.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ov_platform::testing {

// The open session, for an action run on the server's thread (the host's server gives its actions the same).
using ::ov_platform::net::wt::server::WtServerSession;

class LoopbackWtServer {
 public:
  struct Options {
    ::ov_platform::net::TestCert cert;  // the server's identity
    bool silent = false;  // read every packet, answer none
    bool echo = true;     // send every frame and datagram back
    // Give the client room on the reliable stream as its data arrives; without, it can send one window's
    // worth and no more (a stalled server that still answers keep-alives).
    bool grant_window = true;
    net::Loopback address = net::Loopback::V6;  // the one address it listens on
    // Asked for every packet of a client before it is read: true loses it on the way (a lossy path). None:
    // nothing is lost.
    std::function<bool()> lose = nullptr;
  };

  explicit LoopbackWtServer(Options options);
  ~LoopbackWtServer();
  LoopbackWtServer(const LoopbackWtServer&) = delete;
  LoopbackWtServer& operator=(const LoopbackWtServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "https://[::1]:{port}/engine/wt", or "https://127.0.0.1:{port}/engine/wt" for a server on IPv4's loopback.
  std::string url() const;

  // Runs `action` on the server's thread once a session is open (waiting for one at most 10 s) and returns
  // after it ran; false when no session opened in time.
  bool act(std::function<void(WtServerSession&)> action);

  // What the server saw, in order.
  std::size_t packets() const;
  std::vector<std::vector<std::uint8_t>> messages() const;
  std::vector<std::vector<std::uint8_t>> datagrams() const;
  // The application close the client sent (code and reason), once it arrived.
  std::optional<std::pair<std::uint64_t, std::string>> client_close() const;
  // Whether a session was accepted.
  bool session_opened() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::uint16_t port_ = 0;
  net::Loopback address_ = net::Loopback::V6;
  std::thread thread_;
};

}  // namespace ov_platform::testing
