// This file defines `LoopbackServer`, the far end of the tests of the HTTP worker, the downloads and the
// WebSocket link: a scripted HTTPS and WSS server on a loopback address, each connection served on a thread of
// its own with Beast's blocking calls. The scripts decide what every request gets:
//
//   LoopbackServer server(ca.localhost(), LoopbackServer::Options::https([](const HttpExchange& request) {
//     return HttpReply::with("missing").with_status(404);
//   }));
//   client.send({WebMethod::Get, server.url("/a"), {}, {}});
//
//   LoopbackServer ws(ca.localhost(), LoopbackServer::Options::wss([](WsPeer& peer) {
//     peer.send({1, 'h', 'i'});
//     peer.close(4001, "bye");
//     peer.read_until_end();
//   }));
//
// What it reads and answers, its listener and its Beast messages are the host's server's too
// (net/http_exchange.hpp, net/https_serve.hpp). It serves one test's client and nobody else: it has no bound
// on connections and no deadlines. A script that blocks (`HttpReply::never`, `WsPeer::hold`) is released when
// the server is destroyed, which also ends every connection and joins every thread.
#pragma once

#include "ov_net/frame.hpp"
#include "ov_platform/net/http_exchange.hpp"
#include "ov_platform/net/test_ca.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace ov_platform::testing {

// The far end of one WebSocket connection, for a script. Every call blocks its connection's thread only.
class WsPeer {
 public:
  struct Impl;
  explicit WsPeer(Impl& impl) : impl_(impl) {}

  // The next data message (text or binary), or nothing once the client closed or the connection ended.
  std::optional<std::vector<std::uint8_t>> read();
  // Reads and drops messages until the client's close or the end of the connection.
  void read_until_end();
  // The close code and reason the client sent, once `read` has seen its close frame.
  std::optional<std::pair<std::uint16_t, std::string>> client_close() const;
  // Sends one binary message.
  void send(const std::vector<std::uint8_t>& message);
  // Sends a ping.
  void ping();
  // Sends a close frame with the code and reason, and waits for the client's close frame and the TLS shutdown.
  void close(std::uint16_t code, const std::string& reason);
  // Sends a close frame without any code, as `close` waits.
  void close_without_code();
  // Writes bytes as they are onto the TLS stream, past the WebSocket layer (for frames a server may not send).
  void send_raw(const std::vector<std::uint8_t>& bytes);
  // Does nothing more until the server ends.
  void hold();
  // Ends the TCP connection without any close frame.
  void drop();

 private:
  Impl& impl_;
};

class LoopbackServer {
 public:
  struct Options {
    // Options that answer HTTP requests with `http`.
    static Options https(std::function<net::HttpReply(const net::HttpExchange&)> http,
                         net::Loopback address = net::Loopback::V4) {
      Options options;
      options.http = std::move(http);
      options.address = address;
      return options;
    }
    // Options that run WebSocket connections with `ws`.
    static Options wss(std::function<void(WsPeer&)> ws, net::Loopback address = net::Loopback::V4) {
      Options options;
      options.ws = std::move(ws);
      options.address = address;
      return options;
    }

    net::Loopback address = net::Loopback::V4;
    // Answers each HTTP request; unset answers 200 with an empty body.
    std::function<net::HttpReply(const net::HttpExchange&)> http;
    // Runs each WebSocket connection after its upgrade; unset reads until the client's close.
    std::function<void(WsPeer&)> ws;
    // Takes WebSocket upgrade requests but never answers them.
    bool silent_upgrade = false;
  };

  LoopbackServer(const net::TestCert& cert, Options options);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "https://127.0.0.1:{port}{path}" (or "[::1]").
  std::string url(std::string_view path) const;
  // "wss://127.0.0.1:{port}{path}" (or "[::1]").
  std::string wss_url(std::string_view path) const;
  // Every HTTP request read, upgrades included, in the order read.
  std::vector<net::HttpExchange> exchanges() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
};

}  // namespace ov_platform::testing
