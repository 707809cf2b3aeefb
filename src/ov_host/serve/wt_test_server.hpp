// This file defines `WtTestServer`, the game host's WebTransport server and the far end of the tests that play
// against it (the transport's own tests have theirs in ov_platform/testing/): the session's own layer
// (net/wt/: QUIC on ngtcp2, HTTP/3 SETTINGS, the extended CONNECT, the WebTransport stream and datagrams) in
// the server role, each client's connection the transport's (net/wt/server.hpp), on one thread with one poll
// loop. It listens on one loopback address with a random port:
// [::1] by default, or 127.0.0.1 (as ::ffff:127.0.0.1 on the dual-stack socket); nothing beyond this machine
// reaches it. `url()` names the address it listens on.
//
//   TestCa ca;
//   WtTestServer server({ca.localhost()});                 // echoes every frame and datagram
//   link = Link::open(server.url(), {}, ws_url, settings);  // settings.tls.extra_roots_pem = ca.root_pem()
//   server.act([](WtServerSession& s) { s.close(4001, "x"); });
//
// Scripts that break the protocol (a bad frame, a reset stream) run through `act` on the server's thread.
// A silent server reads every packet and answers none.
//
// A host that serves many clients at once gives `serve` instead: every session that opens runs it on a
// thread of its own with a `WtPeer`, as the WebSocket server runs its scripts.
//
//   WtTestServer server({.cert = ca.localhost(), .serve = [](WtPeer& peer) {
//     while (auto message = peer.read()) peer.send(message->lane, message->bytes);
//   }});
#pragma once

#include "ov_net/frame.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_host/serve/test_server.hpp"
#include "ov_platform/net/wt/server.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ov_host::serve {

// The open session, for an action run on the server's thread (the transport's test server gives its actions
// the same).
using ::ov_platform::net::wt::server::WtServerSession;

// The far end of one WebTransport session of a serving host. Every call blocks its session's thread only.
class WtPeer {
 public:
  struct Message {
    ov_net::frame::Lane lane = ov_net::frame::Lane::Reliable;  // a frame of the reliable stream, or a datagram
    std::vector<std::uint8_t> bytes;
  };
  struct Impl;
  explicit WtPeer(Impl& impl) : impl_(impl) {}

  // The next message, or nothing once the session ended (the client closed it, it timed out, the server ends).
  std::optional<Message> read();
  // Whether a message or the session's end waits (at most `wait` spent waiting for one).
  bool readable(std::chrono::milliseconds wait);
  // Sends one message: framed on the reliable stream, or as one datagram on `Latest`.
  void send(ov_net::frame::Lane lane, const std::vector<std::uint8_t>& bytes);
  // Closes the session with an application code and reason; later sends are dropped.
  void close(std::uint64_t code, const std::string& reason);
  // From now on the session is closed once the client has sent nothing for `Options::idle_time` (when set):
  // a host calls it once its peer is live and pings.
  void watch_idle();
  // The application close the client sent, once the session ended with one.
  std::optional<std::pair<std::uint64_t, std::string>> client_close() const;
  // The local user owning the client's socket (`Options::peer_owner`, asked once), none when it cannot be told.
  std::optional<std::uint32_t> peer_user();

 private:
  Impl& impl_;
};

class WtTestServer {
 public:
  struct Options {
    TestCert cert;        // the server's identity
    bool silent = false;  // read every packet, answer none
    bool echo = true;     // send every frame and datagram back
    // Give the client room on the reliable stream as its data arrives; without, it can send one window's
    // worth and no more (a stalled server that still answers keep-alives).
    bool grant_window = true;
    Loopback address = Loopback::V6;  // the one address it listens on
    // Serves each session on its own thread (echo, `act` and the records below are then unused).
    std::function<void(WtPeer&)> serve = nullptr;
    // For a serving host, whose sessions each take a thread: the wait from a connection's first packet to its
    // session's opening and from the opening to the first message on the reliable stream, and once the host
    // called `WtPeer::watch_idle`, the longest silence between the client's messages. Past either the
    // connection is closed at once; none: no deadline.
    std::optional<std::chrono::milliseconds> first_message_time = std::nullopt;
    std::optional<std::chrono::milliseconds> idle_time = std::nullopt;
    // For a serving host: the most connections that have yet to send their first message. One more closes the
    // oldest of them at once (every local client comes from the same loopback address, so only a total
    // bounds them); none: no bound.
    std::optional<std::size_t> max_waiting = std::nullopt;
    // For a serving host: tells the local user behind a session (`WtPeer::peer_user`), asked as its thread
    // starts, before `serve` runs; a session whose owner it cannot tell is closed without `serve`. The loose
    // rows of a datagram socket (`owner_in_table`) are the kernel's only answer for an unconnected client.
    // None: nobody is asked.
    PeerOwnerLookup peer_owner = kernel_peer_owner;
    // Asked for every packet of a client before it is read: true loses it on the way (a lossy path). None:
    // nothing is lost.
    std::function<bool()> lose = nullptr;
  };

  explicit WtTestServer(Options options);
  ~WtTestServer();
  WtTestServer(const WtTestServer&) = delete;
  WtTestServer& operator=(const WtTestServer&) = delete;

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
  Loopback address_ = Loopback::V6;
  std::thread thread_;
};

}  // namespace ov_host::serve
