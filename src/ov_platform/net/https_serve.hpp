// This file defines the Beast-level parts every loopback HTTPS and WSS server shares: the listening socket
// with its TLS identity, a request read as an `HttpExchange` and an `HttpReply` as Beast's response. The
// host's server (ov_host/serve/test_server.hpp) and the transport's test server (ov_platform/testing/
// loopback_server.hpp) build on it, each with its own accept loop and connection threads; only their .cpp
// files include it, so that the callers of the servers never compile Beast.
#pragma once

#include "ov_platform/net/http_exchange.hpp"
#include "ov_platform/net/test_ca.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace ov_platform::net {

// Presents `cert` on `tls` and opens, binds and listens `acceptor` on the loopback `address` with a port the
// system picks, which it returns.
std::uint16_t listen_on_loopback(const TestCert& cert, Loopback address, boost::asio::ssl::context& tls,
                                 boost::asio::ip::tcp::acceptor& acceptor);

// `request` as the scripts see it: header names lower case, the body as read, `user` as the connection's owner.
HttpExchange exchange_of(const boost::beast::http::request<boost::beast::http::string_body>& request,
                         std::optional<std::uint32_t> user);

// The response `reply` stands for, its body gzip-encoded when asked, its length prepared, kept alive as the
// request asked (`keep_alive`). Its silence and pauses are the server's to keep.
boost::beast::http::response<boost::beast::http::string_body> response_of(const HttpReply& reply, bool keep_alive);

}  // namespace ov_platform::net
