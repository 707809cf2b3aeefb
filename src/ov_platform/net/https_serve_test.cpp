/*
 * Checks the translation between Beast's messages and the scripts' types on messages built in
 * memory, with no socket or TLS involved. Replies go through `response_of` and are compared by
 * status, headers and decoded body; a request goes through `exchange_of` and is compared field by
 * field. The address helper is checked on its text alone.
 */
#include "ov_platform/net/https_serve.hpp"

#include <boost/beast/http/field.hpp>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

namespace ov_platform::net {
namespace {

namespace http = boost::beast::http;

// Decodes in one call into a fixed 64 KiB buffer, so a text that unpacks to more would fail the
// Z_STREAM_END check.
std::string gunzip(const std::string& bytes) {
  z_stream z{};
  EXPECT_EQ(::inflateInit2(&z, 15 + 16), Z_OK);  // 15 + 16: the largest window, gzip wrapper only
  std::string out(1 << 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(::inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  ::inflateEnd(&z);
  return out;
}

TEST(HttpsServe, AReplyBecomesTheResponseItStandsFor) {
  struct Case {
    const char* name;
    HttpReply reply;
    bool keep_alive;
    unsigned status;
    std::vector<std::pair<std::string, std::string>> headers;  // besides content-length and connection
    std::string body;                                           // as the client reads it, gunzipped if need be
  };
  const std::string text(3000, 'o');
  const std::vector<Case> cases = {
      {"empty", HttpReply{}, true, 200, {}, ""},
      {"body and status", HttpReply::with("missing").with_status(404), true, 404, {}, "missing"},
      {"redirect", HttpReply::redirect("/b", 301), false, 301, {{"location", "/b"}}, ""},
      {"gzipped", HttpReply::with(text).gzipped(), true, 200, {{"Content-Encoding", "gzip"}}, text},
      {"headers in order",
       [] {
         // Headers have no chained setter, so this reply is filled in by a lambda that runs on the
         // spot.
         HttpReply reply = HttpReply::with("x");
         reply.headers = {{"x-b", "2"}, {"x-a", "1"}, {"x-a", "3"}};
         return reply;
       }(),
       true,
       200,
       {{"x-b", "2"}, {"x-a", "1"}, {"x-a", "3"}},
       "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const http::response<http::string_body> response = response_of(c.reply, c.keep_alive);
    EXPECT_EQ(response.result_int(), c.status);
    EXPECT_EQ(response.keep_alive(), c.keep_alive);
    // The length must count the bytes as sent, so for the gzipped case it is the compressed size
    // and not 3000.
    EXPECT_EQ(response[http::field::content_length], std::to_string(response.body().size()));
    std::vector<std::pair<std::string, std::string>> headers;
    for (const auto& field : response) {
      const std::string name(field.name_string());
      // These two depend on the body and on `keep_alive` and are checked above, so they are left
      // out of the comparison. The match is case-sensitive and relies on Beast's own spelling of
      // the names.
      if (name != "Content-Length" && name != "Connection") headers.emplace_back(name, std::string(field.value()));
    }
    EXPECT_EQ(headers, c.headers);
    EXPECT_EQ(c.reply.gzip ? gunzip(response.body()) : response.body(), c.body);
    if (c.reply.gzip) {
      // 3000 equal letters compress well, so a body sent unpacked under a gzip flag could not pass
      // as smaller.
      EXPECT_LT(response.body().size(), c.body.size());
    }
  }
}

TEST(HttpsServe, AnExchangeHasItsHeaderNamesInLowerCaseInTheOrderRead) {
  http::request<http::string_body> request{http::verb::post, "/api/a?b=1", 11};
  // Beast keeps the fields of one name together, so the repeated one is sent in a row.
  request.insert("Content-Type", "Text/Plain");
  request.insert("X-Token", "Abc");
  request.insert("x-token", "dEf");
  request.body() = "Body";
  // The user number is passed through as given; the last check of this test does the same with
  // none.
  const HttpExchange exchange = exchange_of(request, 1000);
  EXPECT_EQ(exchange.method, "POST");
  EXPECT_EQ(exchange.target, "/api/a?b=1");
  EXPECT_EQ(exchange.body, "Body");
  EXPECT_EQ(exchange.peer_user, 1000u);
  // Only the names change case: "Text/Plain" and "dEf" keep their capitals, and both x-token
  // values survive in order.
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"content-type", "Text/Plain"}, {"x-token", "Abc"}, {"x-token", "dEf"}};
  EXPECT_EQ(exchange.headers, headers);
  EXPECT_EQ(exchange.header("x-token"), (std::vector<std::string>{"Abc", "dEf"}));
  EXPECT_TRUE(exchange.header("X-Token").empty());  // names are asked for in lower case
  EXPECT_EQ(exchange_of(request, std::nullopt).peer_user, std::nullopt);
}

TEST(HttpsServe, LoopbackAddressesNameTheHostTheServerListensOn) {
  struct Case {
    const char* scheme;
    Loopback address;
    const char* path;
    const char* url;
  };
  // No server listens here, so the port is just a number to print. It is written even where it is
  // the scheme's default, and an empty path adds no slash.
  const Case cases[] = {
      {"https", Loopback::V4, "/a", "https://127.0.0.1:443/a"},
      {"wss", Loopback::V6, "/engine/ws?x=1", "wss://[::1]:443/engine/ws?x=1"},
      {"https", Loopback::V6, "", "https://[::1]:443"},
  };
  for (const Case& c : cases) EXPECT_EQ(loopback_url(c.scheme, c.address, 443, c.path), c.url) << c.url;
}

}  // namespace
}  // namespace ov_platform::net
