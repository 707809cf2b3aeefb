/*
 * Sets up a loopback listener with its TLS identity and translates between Beast's messages and
 * the plain types that server scripts use. A server listens first, then turns each request it read
 * into an `HttpExchange` and the script's `HttpReply` into a response ready to write. Nothing here
 * accepts connections, waits or keeps state between calls.
 */
#include "ov_platform/net/https_serve.hpp"

#include "ov_base/fatal.hpp"

#include <boost/asio/buffer.hpp>
#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace ov_platform::net {
namespace {
// Named apart from the other transport files' helpers, which share this namespace in a unity build.
namespace https_serve {

namespace http = boost::beast::http;

std::string gzip_text(const std::string& body) {
  z_stream z{};
  // 15 + 16: the largest window, with the gzip wrapper.
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    ov_base::fatal("test server: deflateInit2 failed");
  }
  // With room for the worst case, a single `deflate` call with Z_FINISH can write the whole
  // stream; the string is cut to the real length afterwards.
  std::string out(deflateBound(&z, static_cast<uLong>(body.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = static_cast<uInt>(body.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) ov_base::fatal("test server: deflate did not finish");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string lower(std::string text) {
  // `std::tolower` is undefined for negative values other than EOF, so the characters pass through
  // as unsigned.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace https_serve
}  // namespace

std::uint16_t listen_on_loopback(const TestCert& cert, Loopback address, boost::asio::ssl::context& tls,
                                 boost::asio::ip::tcp::acceptor& acceptor) {
  namespace asio = boost::asio;
  using tcp = asio::ip::tcp;
  tls.use_certificate_chain(asio::buffer(cert.cert_pem));
  tls.use_private_key(asio::buffer(cert.key_pem), asio::ssl::context::pem);
  // Port 0 lets the system choose a free port; the real number is known only after `bind`, from
  // `local_endpoint`.
  const tcp::endpoint endpoint(address == Loopback::V6 ? asio::ip::address(asio::ip::address_v6::loopback())
                                                       : asio::ip::address(asio::ip::address_v4::loopback()),
                               0);
  acceptor.open(endpoint.protocol());
  acceptor.set_option(tcp::acceptor::reuse_address(true));
  acceptor.bind(endpoint);
  acceptor.listen();
  return acceptor.local_endpoint().port();
}

HttpExchange exchange_of(const boost::beast::http::request<boost::beast::http::string_body>& request,
                         std::optional<std::uint32_t> user) {
  HttpExchange exchange{std::string(request.method_string()), std::string(request.target()), {}, request.body(), user};
  for (const auto& field : request) {
    exchange.headers.emplace_back(https_serve::lower(std::string(field.name_string())), std::string(field.value()));
  }
  return exchange;
}

boost::beast::http::response<boost::beast::http::string_body> response_of(const HttpReply& reply, bool keep_alive) {
  namespace http = boost::beast::http;
  http::response<http::string_body> response{static_cast<http::status>(reply.status), 11};
  // `insert` keeps repeated names as separate fields, where `set` would leave only the last.
  for (const auto& [name, value] : reply.headers) response.insert(name, value);
  if (reply.gzip) {
    response.set(http::field::content_encoding, "gzip");
    response.body() = https_serve::gzip_text(reply.body);
  } else {
    response.body() = reply.body;
  }
  // The version is HTTP/1.1, where connections persist by default, so only `false` adds a
  // "Connection: close".
  response.keep_alive(keep_alive);
  // This has to follow the body's assignment, as it takes Content-Length from the body's size,
  // which is the compressed one for gzip.
  response.prepare_payload();
  return response;
}

}  // namespace ov_platform::net
