// This file defines `TestServer`, a scripted HTTPS and WSS server on a loopback address: the account service's and
// the game host's, and the far end of the tests that play against them (the transport's own tests have their
// loopback server in ov_platform/testing/; what both read and answer, their listener and their Beast messages
// are the transport's, net/http_exchange.hpp and net/https_serve.hpp). Each connection is served on a thread
// of its own with Beast's blocking calls; the scripts decide what every request gets:
//
//   TestServer server(ca.localhost(), TestServer::Options::https([](const HttpExchange& request) {
//     return HttpReply::with("missing").with_status(404);
//   }));
//   client.send({WebMethod::Get, server.url("/a"), {}, {}});
//
//   TestServer ws(ca.localhost(), TestServer::Options::wss([](WsPeer& peer) {
//     peer.send({1, 'h', 'i'});
//     peer.close(4001, "bye");
//     peer.read_until_end();
//   }));
//
// A script that blocks (`HttpReply::silent`, `WsPeer::hold`) is released when the server is destroyed, which
// also ends every connection and joins every thread.
//
// Any local user can reach a loopback port, and `tools/local_service` serves the account service and the game
// host through this server for as long as a player plays, so it bounds what a hostile peer can hold. Every
// client on the machine comes from the same loopback address, so the bound is on connections, not addresses:
// at most `Options::max_connections` are served at once, and one more cuts the oldest that has not yet shown
// what it came for (see `Options::max_connections`) rather than waiting behind it. A TLS handshake and the read
// of a request each have a deadline past which the connection is cut, a WebSocket may have one for its first
// message and one for silence once its script says it is live (`WsPeer::watch_idle`), a script's close of a
// WebSocket waits for the client a few seconds at most, a connection's thread is
// joined as soon as it ends, WebSocket messages have a size limit and the record of requests read keeps only
// the latest ones (or none).
#pragma once

#include "ov_net/frame.hpp"
#include "ov_host/serve/peer_owner.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_platform/net/http_exchange.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace ov_host::serve {

// The requests and answers of the scripts, and the addresses a server listens on, as the transport's test
// servers have them too.
using ::ov_platform::net::HttpExchange;
using ::ov_platform::net::HttpReply;
using ::ov_platform::net::Loopback;

// The far end of one WebSocket connection, for a script. Every call blocks its connection's thread only.
class WsPeer {
 public:
  struct Impl;
  explicit WsPeer(Impl& impl) : impl_(impl) {}

  // The next data message (text or binary), or nothing once the client closed or the connection ended.
  std::optional<std::vector<std::uint8_t>> read();
  // Whether bytes wait to be read (at most `wait` spent waiting for them), so that one thread can both read a
  // peer and send to it between reads. A message read in the same packet as the last may wait for the next.
  bool readable(std::chrono::milliseconds wait);
  // Reads and drops messages until the client's close or the end of the connection.
  void read_until_end();
  // The close code and reason the client sent, once `read` has seen its close frame.
  std::optional<std::pair<std::uint16_t, std::string>> client_close() const;
  // Sends one binary message.
  void send(const std::vector<std::uint8_t>& message);
  // Sends a ping.
  void ping();
  // Sends a close frame with the code and reason, and waits for the client's close frame and the TLS
  // shutdown at most `Options::ws_close_time` (then the connection is dropped).
  void close(std::uint16_t code, const std::string& reason);
  // Sends a close frame without any code, as `close` waits.
  void close_without_code();
  // Writes bytes as they are onto the TLS stream, past the WebSocket layer (for frames a server may not send).
  void send_raw(const std::vector<std::uint8_t>& bytes);
  // Seats the link: from now on it is never cut for room, and it is cut once the client has sent nothing for
  // `Options::ws_idle_time` (when set). A script calls it once its peer is live and pings; until then a link
  // may be cut for room, whatever it sent.
  void watch_idle();
  // The local user owning the client's socket (`Options::peer_owner`, asked as the connection was accepted),
  // none when the server has no lookup.
  std::optional<std::uint32_t> peer_user();
  // Does nothing more until the server ends (or cuts this connection).
  void hold();
  // Ends the TCP connection without any close frame.
  void drop();

 private:
  Impl& impl_;
};

class TestServer {
 public:
  struct Options {
    // Options that answer HTTP requests with `http`.
    static Options https(std::function<HttpReply(const HttpExchange&)> http, Loopback address = Loopback::V4) {
      Options options;
      options.http = std::move(http);
      options.address = address;
      return options;
    }
    // Options that run WebSocket connections with `ws`.
    static Options wss(std::function<void(WsPeer&)> ws, Loopback address = Loopback::V4) {
      Options options;
      options.ws = std::move(ws);
      options.address = address;
      return options;
    }

    Loopback address = Loopback::V4;
    // Answers each HTTP request; unset answers 200 with an empty body.
    std::function<HttpReply(const HttpExchange&)> http;
    // Runs each WebSocket connection after its upgrade; unset reads until the client's close.
    std::function<void(WsPeer&)> ws;
    // Takes WebSocket upgrade requests but never answers them.
    bool silent_upgrade = false;
    // Whether WebSocket upgrades are taken at all: a server without them answers an upgrade request as any
    // other request, through `http`.
    bool upgrades = true;
    // The one path (query left out) an upgrade is taken for; an upgrade of another path is answered 404.
    // None: any path.
    std::optional<std::string> ws_path;

    // What the peers may hold. 32 threads of 8 MiB stacks fit twice (the account service's server and the game
    // host's) in a process with 1.5 GB of address space under the sanitizers. Past the bound the server keeps
    // accepting and cuts, to make room, the connection that has done least, the oldest of them: one that has
    // sent nothing, then one in its TLS handshake, then one whose first request is not yet read, then an
    // upgraded WebSocket its script has not seated, then a kept-alive one between requests, and only then one
    // whose request is being answered. A WebSocket its script seated (`WsPeer::watch_idle`) is a member's
    // link and is never cut for room; when every connection is one, the new connection is closed at once.
    std::size_t max_connections = 32;
    // The TLS handshake, and the read of one request (head and body; between requests on a kept-alive
    // connection, the wait for the next one): past either the connection is cut. Long enough for a client
    // on a loaded machine under the sanitizers.
    std::chrono::milliseconds handshake_time{10'000};
    std::chrono::milliseconds read_time{30'000};
    // While the server is at its bound, the most a TLS handshake may take from the connection's accept: a
    // flood of connections that never finish one frees its slots sooner.
    std::chrono::milliseconds busy_handshake_time{2'000};
    // After a WebSocket's upgrade, the wait for its first message; and once its script called
    // `WsPeer::watch_idle`, the longest silence between the client's messages. Past either the connection is
    // cut; none: no deadline (the scripted servers of tests hold links open on purpose).
    std::optional<std::chrono::milliseconds> ws_first_message_time;
    std::optional<std::chrono::milliseconds> ws_idle_time;
    // A script's close of a WebSocket: the wait for the client's close frame and the TLS shutdown, past which
    // the connection is dropped (a peer that reads nothing would hold it for good).
    std::chrono::milliseconds ws_close_time{3'000};
    // The longest WebSocket message read, the link's own limit.
    std::size_t ws_message_max = ov_net::frame::kMaxWsMessageLen;
    // Whether `exchanges` records requests (their headers carry tokens and their bodies passwords): a server
    // that outlives one test keeps none.
    bool keep_exchanges = true;
    // Tells the local user behind a connection, asked once as its first bytes arrive, before its TLS
    // handshake, while the client's socket must still be there for the connection to go on. A connection
    // whose owner it cannot tell is closed unserved. A test plays several users with one of its own; none:
    // nobody is asked, and every `peer_user` is none.
    PeerOwnerLookup peer_owner = kernel_peer_owner;
  };
  // The most requests `exchanges` keeps, the latest ones.
  static constexpr std::size_t kKeptExchanges = 1024;

  TestServer(const TestCert& cert, Options options);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "https://127.0.0.1:{port}{path}" (or "[::1]").
  std::string url(std::string_view path) const;
  // "wss://127.0.0.1:{port}{path}" (or "[::1]").
  std::string wss_url(std::string_view path) const;
  // The last `kKeptExchanges` HTTP requests read, upgrades included, in the order read (none without
  // `Options::keep_exchanges`).
  std::vector<HttpExchange> exchanges() const;
  // TCP connections accepted so far.
  std::size_t connections() const;
  // Connections being served now (their threads not yet ended), at most `Options::max_connections`.
  std::size_t serving() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  std::thread keeper_;  // cuts connections past their deadline and joins the threads of ended ones
};

// Sends `bytes` as they are over TLS (any certificate trusted) to the IPv4 loopback `port` and gives what came
// back until the server closed the connection, or empty when the connection or handshake failed: for requests
// no client library would send (end them with "Connection: close" to get the answer at once).
std::string send_raw(std::uint16_t port, std::string_view bytes);

}  // namespace ov_host::serve
