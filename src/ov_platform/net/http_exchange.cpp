/*
 * Writes the loopback servers' addresses, looks up the headers of a request and builds the common
 * replies.
 */
#include "ov_platform/net/http_exchange.hpp"

#include <fmt/format.h>

namespace ov_platform::net {

// An IPv6 address needs its brackets in a URL, where a colon also starts the port.
std::string_view loopback_host(Loopback address) { return address == Loopback::V6 ? "[::1]" : "127.0.0.1"; }

std::string loopback_url(std::string_view scheme, Loopback address, std::uint16_t port, std::string_view path) {
  return fmt::format("{}://{}:{}{}", scheme, loopback_host(address), port, path);
}

// The comparison is exact, so a name with capitals finds nothing; an absent header gives an empty
// list.
std::vector<std::string> HttpExchange::header(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (key == name) values.push_back(value);
  }
  return values;
}

HttpReply HttpReply::redirect(std::string location, unsigned status) {
  HttpReply reply;
  reply.status = status;
  reply.headers.emplace_back("location", std::move(location));
  return reply;
}

HttpReply HttpReply::with(std::string body) {
  HttpReply reply;
  reply.body = std::move(body);
  return reply;
}

HttpReply HttpReply::never() {
  HttpReply reply;
  // This only marks the reply: holding the answer back is left to the server.
  reply.silent = true;
  return reply;
}

}  // namespace ov_platform::net
