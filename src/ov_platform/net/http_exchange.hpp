// This file defines what the loopback HTTPS servers read and answer: `HttpExchange`, one request as read, and
// `HttpReply`, the answer a server's script gives it, with `Loopback`, the address a loopback server listens
// on. The host's servers (ov_host/serve/test_server.hpp, wt_test_server.hpp) and the transport's own in its
// tests (ov_platform/testing/) share them; what a server does with them, its bounds and deadlines, is its own.
// https_serve.hpp turns them into Beast's messages.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_platform::net {

// Where a loopback server listens.
enum class Loopback : std::uint8_t { V4, V6 };

// "127.0.0.1" or "[::1]", the host part of a server's addresses.
std::string_view loopback_host(Loopback address);
// "{scheme}://{host}:{port}{path}", the host as `loopback_host` writes it.
std::string loopback_url(std::string_view scheme, Loopback address, std::uint16_t port, std::string_view path);

// One HTTP request as the server read it. Header names are lower case.
struct HttpExchange {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The local user owning the client's socket, asked as the connection was accepted; none when the server
  // has no lookup (the transport's test servers never have one).
  std::optional<std::uint32_t> peer_user{};

  // The values of every header named `name` (lower case), in the order received.
  std::vector<std::string> header(std::string_view name) const;
};

// What the server answers one request with.
struct HttpReply {
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool gzip = false;                            // the body goes out gzip-encoded, with its content-encoding
  bool silent = false;                          // read the request, answer nothing until the server ends
  std::chrono::milliseconds body_pause{0};      // between the head and the body
  std::chrono::milliseconds before_head{0};     // between the request and the head

  // A redirect to `location`.
  static HttpReply redirect(std::string location, unsigned status = 302);
  // A 200 answer with `body`; the calls after it change one thing each: HttpReply::with("x").gzipped().
  static HttpReply with(std::string body);
  HttpReply with_status(unsigned code) && { status = code; return std::move(*this); }
  HttpReply gzipped() && { gzip = true; return std::move(*this); }
  HttpReply paused_before_body(std::chrono::milliseconds pause) && { body_pause = pause; return std::move(*this); }
  // Reads the request and never answers.
  static HttpReply never();
};

}  // namespace ov_platform::net
