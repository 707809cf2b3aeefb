/*
 * Runs the HTTP worker against TLS servers on the loopback interface and checks both the answer
 * that lands in the slot and, from the exchanges a server recorded, what was really sent. Most
 * tests go through `fetch`, which bounds the wait, so a request that hangs shows up as a failed
 * comparison. Clients start their workers as tracked threads, and tear-down waits for those
 * threads, so every handle has to be gone by then: local clients die with the test body, and
 * `WebTest` drops its own first. One test CA serves the whole run, and a client accepts its
 * certificates only when its settings come from `trusting`.
 */
#include "ov_platform/net/web.hpp"

#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/net/test_ca.hpp"
#include "ov_platform/testing/loopback_server.hpp"
#include "ov_platform/testing/tracked_threads.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <mutex>

namespace ov_platform::net {
namespace {

using testing::LoopbackServer;
using Kind = WebError::Kind;

// Takes the characters without a closing zero, so the result compares equal to a body as it came
// off the wire.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Made at the first call and kept until the process ends, so the servers of all tests show
// certificates of one root.
const TestCa& test_ca() {
  static const TestCa ca;
  return ca;
}

// Only the extra root differs from the defaults. Time and size limits stay as the game has them,
// and a test that needs others changes them on the returned value.
WebSettings trusting(const TestCa& ca) {
  WebSettings settings;
  settings.tls.extra_roots_pem = ca.root_pem();
  return settings;
}

// A client whose worker the test waits for (`WorkersEnd`), so that none outlives its test.
WebClient start_client(WebSettings settings = {}) { return WebClient::start(std::move(settings), testing::start_tracked_thread); }

// Waits, after each test, for the workers its clients started.
class WorkersEnd : public ::testing::Test {
 protected:
  // GoogleTest calls this after the locals of the test body are destroyed, so a client made there
  // has already let go of its worker. A client kept in a fixture member has not, and must be reset
  // before this runs.
  void TearDown() override { EXPECT_TRUE(testing::tracked_threads_ended()); }
};

// The default wait of 10 s is shorter than the default request time of 20 s, so a stalled request
// is reported from here before the worker's own `TimedOut`. The "test: " text keeps that report
// from being equal to an error expected of the worker.
WebResult fetch(WebClient& client, WebRequest request, std::chrono::seconds limit = std::chrono::seconds(10)) {
  auto slot = client.send(std::move(request));
  auto result = testing::wait_for(slot, limit);
  if (!result) return std::unexpected(WebError{Kind::Other, fmt::format("test: no answer within {} s", limit.count())});
  return std::move(*result);
}

// The values are written in other units than in the header, so a slip in a shift shows: 16u << 20
// and 16u * 1024 * 1024 are both 16777216, the number that the body limit's error text also
// contains.
TEST(WebSettings, HoldTheGamesLimits) {
  const WebSettings settings;
  EXPECT_EQ(settings.request_time, std::chrono::seconds(20));
  EXPECT_EQ(settings.continue_time, std::chrono::seconds(1));
  EXPECT_EQ(settings.body_limit, 16u * 1024 * 1024);
  EXPECT_EQ(settings.head_limit, 64u * 1024);
  EXPECT_EQ(settings.max_redirects, 10);
  EXPECT_EQ(settings.max_idle_connections, 10);
  EXPECT_EQ(settings.idle_connection_time, std::chrono::seconds(15));
  EXPECT_EQ(settings.tls.roots_file, "/etc/ssl/certs/ca-certificates.crt");
  // With no extra root by default, a plain client must refuse the test CA's servers, which the
  // certificate test relies on.
  EXPECT_TRUE(settings.tls.extra_roots_pem.empty());
}

TEST(WebClient, RefusesAddressesThatAreNotHttpsBeforeQueueing) {
  struct Case {
    std::string url;
    WebResult expect;
  };
  // A client without a worker tells queued requests from refused ones: only queued ones say "no HTTP thread".
  const Case cases[] = {
      {"", std::unexpected(WebError{Kind::BadRequest, ": not http:// or https://"})},
      {"ftp://x", std::unexpected(WebError{Kind::BadRequest, "ftp://x: not http:// or https://"})},
      {"x.org/a", std::unexpected(WebError{Kind::BadRequest, "x.org/a: not http:// or https://"})},
      {"http://x", std::unexpected(WebError{Kind::BadRequest, "http://x: not https://"})},
      {"Http://x", std::unexpected(WebError{Kind::BadRequest, "Http://x: not https://"})},
      {"HTTPS://x", std::unexpected(WebError{Kind::Other, "no HTTP thread"})},
      {"https://", std::unexpected(WebError{Kind::Other, "no HTTP thread"})},
  };
  // No thread starts here, so this test needs no fixture that waits for workers.
  WebClient client = WebClient::start({}, internal::refuse_thread);
  for (const Case& c : cases) {
    auto slot = client.send({WebMethod::Get, c.url, {}, {}});
    // Refusals are in the slot at once, with nothing to wait for.
    EXPECT_EQ(slot.take(), std::optional<WebResult>(c.expect)) << c.url;
  }
}

// GoogleTest builds a new fixture object for each test, so each test begins with its own client
// and worker, and no connection is carried over from another test.
class WebTest : public WorkersEnd {
 protected:
  // The handler is kept by the server and called for its requests. What it captures by reference
  // must be declared before the server, so that it is destroyed after it.
  LoopbackServer serve(std::function<HttpReply(const HttpExchange&)> http, Loopback address = Loopback::V4) {
    return LoopbackServer(test_ca().localhost(), LoopbackServer::Options::https(std::move(http), address));
  }
  // The order matters: a worker ends only once its last handle is gone, so waiting first would
  // mean waiting for a thread that `client_` itself keeps alive.
  void TearDown() override {
    client_.reset();
    WorkersEnd::TearDown();
  }
  // Optional so that tear-down can drop the client early and a test can put one with other
  // settings in its place.
  std::optional<WebClient> client_ = start_client(trusting(test_ca()));
};

// An error status is still a value of `WebResult`; the error side is kept for requests that got no
// answer at all. The one client talks to a new server in each round.
TEST_F(WebTest, ErrorStatusesAreAnswersWithTheirBodies) {
  for (const unsigned status : {200u, 404u, 503u}) {
    LoopbackServer server = serve([status](const HttpExchange&) { return HttpReply::with("said").with_status(status); });
    const WebResult result = fetch(*client_, {WebMethod::Get, server.url("/a"), {}, {}});
    EXPECT_EQ(result, WebResult(WebResponse{static_cast<std::uint16_t>(status), bytes_of("said")})) << status;
  }
}

// The server shows the same certificate as over IPv4, so the name check has to pass for this
// address too.
TEST_F(WebTest, AnswersOverIpv6Loopback) {
  LoopbackServer server = serve([](const HttpExchange&) { return HttpReply::with("six"); }, Loopback::V6);
  EXPECT_EQ(fetch(*client_, {WebMethod::Get, server.url("/"), {}, {}}), WebResult(WebResponse{200, bytes_of("six")}));
}

// The first request leaves the usual headers out and must get the defaults; the second brings its
// own `User-Agent`, which must replace the default and not join it, hence the list with a single
// entry. The repeated name is written in two cases to show that both are sent, in the caller's
// order.
TEST_F(WebTest, SendsHeadersInOrderWithDefaultsForWhatIsMissing) {
  LoopbackServer server = serve([](const HttpExchange&) { return HttpReply{}; });
  ASSERT_TRUE(fetch(*client_, {WebMethod::Get, server.url("/plain"), {{"X-Twice", "1"}, {"x-twice", "2"}}, {}}));
  ASSERT_TRUE(fetch(*client_, {WebMethod::Get, server.url("/own"), {{"User-Agent", "mine"}, {"x-empty", ""}}, {}}));
  const auto seen = server.exchanges();
  // Stops the test here when a request is missing, since the lines below index into the list.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].header("x-twice"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(seen[0].header("user-agent"), (std::vector<std::string>{"Ombrevel"}));
  EXPECT_EQ(seen[0].header("accept"), (std::vector<std::string>{"*/*"}));
  EXPECT_EQ(seen[0].header("accept-encoding"), (std::vector<std::string>{"gzip"}));
  EXPECT_EQ(seen[1].header("user-agent"), (std::vector<std::string>{"mine"}));
  // A list holding one empty string means the header arrived with an empty value; a header that
  // was not sent would give an empty list.
  EXPECT_EQ(seen[1].header("x-empty"), (std::vector<std::string>{""}));
}

// Each bad header is tried alone, so one refusal cannot hide that another would have passed.
TEST_F(WebTest, RefusesHeadersThatCannotBeSentAndSendsNothing) {
  LoopbackServer server = serve([](const HttpExchange&) { return HttpReply{}; });
  // In order: a value with bytes outside ASCII, a value whose line break would start a second
  // header, a name with a space, an empty name, and a name with a colon, which would move the
  // border between name and value.
  const std::pair<std::string, std::string> bad[] = {
      {"x-a", "caf\xC3\xA9"}, {"x-a", "a\r\nx-b: c"}, {"x a", "1"}, {"", "1"}, {"x:a", "1"},
  };
  for (const auto& header : bad) {
    const WebResult result = fetch(*client_, {WebMethod::Get, server.url("/"), {header}, {}});
    ASSERT_FALSE(result) << header.first;
    EXPECT_EQ(result.error().kind, Kind::BadRequest) << header.first;
    // The value may be a token: the text never shows it.
    EXPECT_EQ(result.error().text.find(header.second), std::string::npos) << result.error().text;
  }
  // Looked at once after all five requests: a refusal has to come before anything of the request
  // reaches the server.
  EXPECT_TRUE(server.exchanges().empty());
}

// Five requests carry a body, GET and DELETE among them, and a sixth has none. The same connection
// settings serve them all, so nothing of an earlier body may show up in the last request.
TEST_F(WebTest, SendsTheBodyWhateverTheMethod) {
  LoopbackServer server = serve([](const HttpExchange&) { return HttpReply{}; });
  for (const WebMethod method : {WebMethod::Post, WebMethod::Put, WebMethod::Patch, WebMethod::Delete, WebMethod::Get}) {
    ASSERT_TRUE(fetch(*client_, {method, server.url("/"), {}, bytes_of("{\"a\":1}")}));
  }
  ASSERT_TRUE(fetch(*client_, {WebMethod::Delete, server.url("/"), {}, {}}));
  const auto seen = server.exchanges();
  ASSERT_EQ(seen.size(), 6u);
  const char* methods[] = {"POST", "PUT", "PATCH", "DELETE", "GET", "DELETE"};
  // Indexes 0 to 4 are the requests of the loop above and expect the JSON text; index 5 is the
  // DELETE without a body and expects an empty one.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].method, methods[i]);
    EXPECT_EQ(seen[i].body, i < 5 ? "{\"a\":1}" : "") << i;
  }
}

// The limit is inclusive: 16777216 bytes are answered and 16777217 fail. For gzip the unpacked
// size counts, so a reply that is small on the wire can still be refused.
TEST_F(WebTest, BodyLimitCountsDecodedBytes) {
  struct Case {
    std::string_view name;
    std::size_t size;
    bool gzip;
    bool answered;
  };
  constexpr std::size_t kLimit = 16u << 20;
  const Case cases[] = {
      {"exactly the limit", kLimit, false, true},
      {"one byte more", kLimit + 1, false, false},
      {"small gzip", 1000, true, true},
      // A few kilobytes on the wire that unpack to twice the limit.
      {"gzip bomb", 2 * kLimit, true, false},
  };
  // Tens of megabytes through TLS under a sanitizer on a loaded machine take far longer than the game's request
  // time: this test is about the limit, so it gives the transfer a minute.
  WebSettings patient = trusting(test_ca());
  // `fetch` waits 90 s below, longer than this, so a transfer that is too slow is reported by the
  // worker as `TimedOut` and not by the test's own limit.
  patient.request_time = std::chrono::seconds(60);
  // The argument of `emplace` is built before the old value is replaced, so without this reset the
  // old worker would still be held while the new one starts.
  client_.reset();
  client_.emplace(start_client(std::move(patient)));
  for (const Case& c : cases) {
    LoopbackServer server = serve([&](const HttpExchange&) { return c.gzip ? HttpReply::with(std::string(c.size, 'z')).gzipped() : HttpReply::with(std::string(c.size, 'z')); });
    const WebResult result = fetch(*client_, {WebMethod::Get, server.url("/big"), {}, {}}, std::chrono::seconds(90));
    if (c.answered) {
      ASSERT_TRUE(result) << c.name << ": " << result.error().text;
      // For the gzip case this compares with the 1000 unpacked bytes, which also shows that the
      // caller gets the body decoded.
      EXPECT_EQ(result->body.size(), c.size) << c.name;
    } else {
      EXPECT_EQ(result, WebResult(std::unexpected(WebError{Kind::Other, "response body over 16777216 bytes"}))) << c.name;
    }
  }
}

// Ten redirects are exactly the default limit: targets "/0" to "/9" redirect and "/10" answers,
// which makes eleven requests in all.
TEST_F(WebTest, FollowsTenRedirectsWithinHttpsAndDropsAuthorization) {
  LoopbackServer server = serve([](const HttpExchange& request) {
    // The target holds the hop's number: "/3" gives 3, which is odd, so the reply is a 307 to
    // "/4"; "/4" then gives a 302 to "/5". Both statuses are thus followed in one chain.
    const int hop = std::stoi(request.target.substr(1));
    if (request.target == "/10") return HttpReply::with("end");
    return HttpReply::redirect(fmt::format("/{}", hop + 1), hop % 2 == 0 ? 302 : 307);
  });
  const WebResult result = fetch(*client_, {WebMethod::Get, server.url("/0"), {{"authorization", "Bearer t"}, {"x-k", "v"}}, {}});
  EXPECT_EQ(result, WebResult(WebResponse{200, bytes_of("end")}));
  const auto seen = server.exchanges();
  ASSERT_EQ(seen.size(), 11u);
  EXPECT_EQ(seen[0].header("authorization"), (std::vector<std::string>{"Bearer t"}));
  // Starts at 1 because the first request must still carry the header, as checked above. From the
  // first redirect on it is gone even though the host stays the same, while an ordinary header
  // goes along on every hop.
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_TRUE(seen[i].header("authorization").empty()) << seen[i].target;
    EXPECT_EQ(seen[i].header("x-k"), (std::vector<std::string>{"v"})) << seen[i].target;
  }
}

// Two rules are told apart here. `authorization` is dropped on any redirect, while the cookie, the
// proxy credentials and the session header are dropped only when host or port changes. Another
// port on the same address counts as another host. The header `x-k` survives in all cases, so the
// client does not simply drop everything.
TEST_F(WebTest, ARedirectToAnotherHostCarriesNoCredentials) {
  const std::vector<std::pair<std::string, std::string>> sent = {
      {"Authorization", "Bearer t"}, {"Cookie", "s=1"}, {"Proxy-Authorization", "Basic cA=="},
      {"Ov-Session", "token"},       {"x-k", "v"}};
  // Declared, like the mutex, before the servers whose handlers write to it, so that it outlives
  // them.
  std::vector<HttpExchange> elsewhere;
  std::mutex mutex;
  // Hostile ends: each sends the request on, once, and records what reached it.
  LoopbackServer other_port = serve([&](const HttpExchange& request) {
    std::lock_guard lock(mutex);
    elsewhere.push_back(request);
    return HttpReply::with("there");
  });
  LoopbackServer other_host = serve(
      [&](const HttpExchange& request) {
        std::lock_guard lock(mutex);
        elsewhere.push_back(request);
        return HttpReply::with("there");
      },
      Loopback::V6);
  const struct {
    const char* name;
    std::string to;  // where the first server sends the request; "/here" stays on it
    bool same_host;
  } cases[] = {
      {"same host and port", "/here", true},
      {"another port", other_port.url("/there"), false},
      {"another host", other_host.url("/there"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    elsewhere.clear();
    // A new server for each case, since its handler redirects to that case's address. The 307
    // keeps the request as it was, so a header missing at the next hop was taken out because of
    // the redirect.
    LoopbackServer first = serve([&](const HttpExchange& request) {
      if (request.target == "/here") return HttpReply::with("here");
      return HttpReply::redirect(c.to, 307);
    });
    ASSERT_TRUE(fetch(*client_, {WebMethod::Get, first.url("/start"), sent, {}}));
    std::vector<HttpExchange> seen = first.exchanges();
    // Proves that the cookie was sent in the first place; its absence at the next hop would mean
    // nothing otherwise.
    ASSERT_EQ(seen.front().header("cookie"), (std::vector<std::string>{"s=1"}));
    std::lock_guard lock(mutex);
    // On the same host the redirected request is the second one the first server saw. Elsewhere it
    // is the first entry, as the list is cleared for each case. `at` throws when the request never
    // arrived, which fails the test instead of reading past the end.
    const HttpExchange& hop = c.same_host ? seen.at(1) : elsewhere.at(0);
    EXPECT_TRUE(hop.header("authorization").empty());
    for (const char* name : {"cookie", "proxy-authorization", "ov-session"}) {
      // One comparison covers both directions: on the same host the header must be there, and
      // elsewhere it must not.
      EXPECT_EQ(hop.header(name).empty(), !c.same_host) << name;
    }
    EXPECT_EQ(hop.header("x-k"), (std::vector<std::string>{"v"}));
  }
}

// The two failures have the same kind but different causes: a chain that is too long, and a single
// redirect whose target has the wrong scheme.
TEST_F(WebTest, RedirectsPastTheLimitOrToHttpFail) {
  // Each reply points to a longer target, "/", "/x", "/xx" and so on, so no address repeats and
  // only the count can end the chain.
  LoopbackServer endless = serve([](const HttpExchange& request) { return HttpReply::redirect(request.target + "x"); });
  const WebResult looped = fetch(*client_, {WebMethod::Get, endless.url("/"), {}, {}});
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error().kind, Kind::Other);
  // The first request and ten redirects reach the server; the redirect in the eleventh reply is
  // the one too many and is not followed.
  EXPECT_EQ(endless.exchanges().size(), 11u);

  LoopbackServer plain = serve([](const HttpExchange&) { return HttpReply::redirect("http://127.0.0.1:9/"); });
  const WebResult refused = fetch(*client_, {WebMethod::Get, plain.url("/"), {}, {}});
  ASSERT_FALSE(refused);
  // `Other` and not `Unreachable`: the redirect itself is refused, which is not the same as a
  // failed connection to its target.
  EXPECT_EQ(refused.error().kind, Kind::Other);
}

// A 303 means that the result is to be fetched elsewhere, so both the method and the body change;
// sending the form again would submit it twice.
TEST_F(WebTest, A303TurnsAPostIntoAGetWithoutBody) {
  LoopbackServer server = serve([](const HttpExchange& request) {
    return request.target == "/form" ? HttpReply::redirect("/done", 303) : HttpReply::with("ok");
  });
  ASSERT_TRUE(fetch(*client_, {WebMethod::Post, server.url("/form"), {}, bytes_of("a=1")}));
  const auto seen = server.exchanges();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].method, "GET");
  EXPECT_EQ(seen[1].body, "");
}

// What one hop of a request carries.
struct Hop {
  std::string method;
  // Empty for a request without a body as well as for an empty one.
  std::string body;
};

// Runs every case with five statuses and three destinations. The table follows one pattern: 303
// turns each request into a GET without a body, 301 and 302 do so only for POST, and 307 and 308
// keep method and body. Whether a hop may leave the first host depends on the body left after that
// change, not on the one the caller gave.
TEST_F(WebTest, ARedirectTakesABodyToTheFirstHostOnly) {
  // Hostile ends record what reached them.
  std::mutex mutex;
  std::vector<HttpExchange> elsewhere;  // guarded by mutex
  // Both servers get a copy of this function, but the copies refer to the same list and mutex, so
  // the list holds the arrivals at either place.
  const auto record = [&](const HttpExchange& request) {
    std::lock_guard lock(mutex);
    elsewhere.push_back(request);
    return HttpReply::with("there");
  };
  LoopbackServer other_port = serve(record);
  LoopbackServer other_host = serve(record, Loopback::V6);
  // "/{status}/{where}" redirects with that status to "/end" on the same server, another port or another host.
  LoopbackServer first = serve([&](const HttpExchange& request) {
    if (request.target == "/end") return HttpReply::with("here");
    // For "/307/port" the three characters after the slash give the status 307, and the rest from
    // index 5 on gives "port". This works only with statuses of three digits.
    const unsigned status = static_cast<unsigned>(std::stoul(request.target.substr(1, 3)));
    const std::string where = request.target.substr(5);
    if (where == "same") return HttpReply::redirect("/end", status);
    return HttpReply::redirect((where == "port" ? other_port : other_host).url("/end"), status);
  });
  // The order is tied to the table: `next[s]` is what the status at index `s` leads to, so a
  // status added or moved here needs the same change in each row.
  constexpr unsigned kStatuses[] = {301, 302, 303, 307, 308};
  struct Case {
    std::string_view name;
    WebMethod method;
    std::optional<std::string> body;
    Hop next[5];  // the redirected request, for each of kStatuses
  };
  // Shorthand for a redirected request that has lost its method and body.
  const Hop get{"GET", ""};
  const Case cases[] = {
      {"POST with a body", WebMethod::Post, "pw=s", {get, get, get, {"POST", "pw=s"}, {"POST", "pw=s"}}},
      {"PUT with a body", WebMethod::Put, "pw=s",
       {{"PUT", "pw=s"}, {"PUT", "pw=s"}, get, {"PUT", "pw=s"}, {"PUT", "pw=s"}}},
      {"PATCH with a body", WebMethod::Patch, "pw=s",
       {{"PATCH", "pw=s"}, {"PATCH", "pw=s"}, get, {"PATCH", "pw=s"}, {"PATCH", "pw=s"}}},
      {"DELETE with a body", WebMethod::Delete, "pw=s",
       {{"DELETE", "pw=s"}, {"DELETE", "pw=s"}, get, {"DELETE", "pw=s"}, {"DELETE", "pw=s"}}},
      {"GET with a body", WebMethod::Get, "pw=s",
       {{"GET", "pw=s"}, {"GET", "pw=s"}, get, {"GET", "pw=s"}, {"GET", "pw=s"}}},
      {"GET", WebMethod::Get, std::nullopt, {get, get, get, get, get}},
      {"DELETE without a body", WebMethod::Delete, std::nullopt,
       {{"DELETE", ""}, {"DELETE", ""}, get, {"DELETE", ""}, {"DELETE", ""}}},
      {"POST with an empty body", WebMethod::Post, "", {get, get, get, {"POST", ""}, {"POST", ""}}},
  };
  for (const Case& c : cases) {
    for (std::size_t s = 0; s < std::size(kStatuses); ++s) {
      for (const std::string where : {"same", "port", "host"}) {
        SCOPED_TRACE(fmt::format("{}, {} to {}", c.name, kStatuses[s], where));
        std::optional<std::vector<std::uint8_t>> body;
        if (c.body) body = bytes_of(*c.body);
        // The lambda keeps the lock only while the size is read. Were it still held during
        // `fetch`, the recording handler would block on it and the request could not be answered.
        const std::size_t before = [&] {
          std::lock_guard lock(mutex);
          return elsewhere.size();
        }();
        const std::string url = first.url(fmt::format("/{}/{}", kStatuses[s], where));
        const WebResult result = fetch(*client_, {c.method, url, {}, body});
        // What the redirected request should look like, taken from the table before deciding
        // whether it may be sent at all.
        const Hop& hop = c.next[s];
        std::lock_guard lock(mutex);
        // A POST of "pw=s" redirected with 302 to another port becomes a GET without a body and
        // may go there. With 307 the body would go along, so the same request ends here with an
        // error.
        if (where != "same" && !hop.body.empty()) {
          // A body that would be sent again stays unsent: it may hold a password.
          EXPECT_EQ(result, WebResult(std::unexpected(
                                WebError{Kind::Other, "redirect of a request with a body to another host refused"})));
          // An unchanged count shows that nothing arrived at the other servers, not even a request
          // stripped of its body.
          EXPECT_EQ(elsewhere.size(), before);
          continue;
        }
        EXPECT_EQ(result, WebResult(WebResponse{200, bytes_of(where == "same" ? "here" : "there")}));
        // The requests run one after another, so the newest entry belongs to this round. It is the
        // hop to "/end" and not the request that was redirected.
        const HttpExchange seen = where == "same" ? first.exchanges().back() : elsewhere.back();
        EXPECT_EQ(seen.target, "/end");
        EXPECT_EQ(seen.method, hop.method);
        EXPECT_EQ(seen.body, hop.body);
      }
    }
  }
}

// Both redirects keep the body, and only the second leaves the host. The check therefore has to be
// made at each hop: judging the first redirect alone would let the body through.
TEST_F(WebTest, ABodyKeptOnTheFirstHostIsRefusedAtALaterHopElsewhere) {
  // Counted in the server's handler and read by the test, hence atomic.
  std::atomic<int> reached{0};
  LoopbackServer other = serve([&](const HttpExchange&) {
    ++reached;
    return HttpReply::with("there");
  });
  LoopbackServer first = serve([&](const HttpExchange& request) {
    return request.target == "/a" ? HttpReply::redirect("/b", 307) : HttpReply::redirect(other.url("/c"), 308);
  });
  const WebResult result = fetch(*client_, {WebMethod::Post, first.url("/a"), {}, bytes_of("pw=s")});
  EXPECT_EQ(result, WebResult(std::unexpected(
                        WebError{Kind::Other, "redirect of a request with a body to another host refused"})));
  const auto seen = first.exchanges();
  ASSERT_EQ(seen.size(), 2u);
  // The body did go along to "/b" on the same host, so the refusal came from the second redirect
  // and not from the first.
  EXPECT_EQ(seen[1].body, "pw=s");
  EXPECT_EQ(reached.load(), 0);
}

using WebCertificates = WorkersEnd;
// A refused certificate ends the handshake, so the request gets no answer and the kind is
// `Unreachable`, the same as for a failed connection.
TEST_F(WebCertificates, OnlyChainsToTrustedRootsForTheRightNameAreAccepted) {
  // A second CA whose root the client does not have. It is declared before the cases because they
  // keep references to certificates.
  const TestCa stranger;
  struct Case {
    std::string_view name;
    const TestCert& cert;
    bool trusted;
  };
  const Case cases[] = {
      {"valid", test_ca().localhost(), true},
      {"expired", test_ca().expired(), false},
      {"other host", test_ca().other_host(), false},
      {"unknown root", stranger.localhost(), false},
  };
  // One client serves all the cases, with the valid one first, so a certificate accepted earlier
  // must not make it accept the later ones.
  WebClient client = start_client(trusting(test_ca()));
  for (const Case& c : cases) {
    LoopbackServer server(c.cert, {});
    const WebResult result = fetch(client, {WebMethod::Get, server.url("/"), {}, {}});
    if (c.trusted) {
      EXPECT_TRUE(result) << c.name;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().kind, Kind::Unreachable) << c.name << ": " << result.error().text;
    }
  }
  // The same server is refused by a client that trusts only the built-in roots.
  WebClient plain = start_client();
  LoopbackServer server(test_ca().localhost(), {});
  const WebResult result = fetch(plain, {WebMethod::Get, server.url("/"), {}, {}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, Kind::Unreachable);
}

using WebFailures = WorkersEnd;
// The refusal comes from the operating system before any TLS is spoken, so the client needs no
// extra root.
TEST_F(WebFailures, RefusedConnectionsAreUnreachable) {
  // A port that was just bound and closed has no listener.
  boost::asio::io_context io;
  // Port 0 lets the system pick a free port, which is read back before the acceptor closes.
  boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::address_v4::loopback(), 0});
  const auto port = probe.local_endpoint().port();
  probe.close();
  WebClient client = start_client();
  const WebResult result = fetch(client, {WebMethod::Get, fmt::format("https://127.0.0.1:{}/", port), {}, {}});
  // The text holds the Linux error number for a refused connection, 111, so this expectation is
  // bound to that platform.
  EXPECT_EQ(result, WebResult(std::unexpected(WebError{Kind::Unreachable, "Connection refused (os error 111)"})));
}

// The second request is queued while the first has no answer, and must still get its own although
// the first ends in a timeout.
TEST_F(WebFailures, ASilentServerTimesOutAndHoldsUpOnlyItsOwnQueue) {
  WebSettings settings = trusting(test_ca());
  // Long enough for the other request's handshake on a machine loaded past its cores under the sanitizers.
  settings.request_time = std::chrono::milliseconds(5000);
  WebClient client = start_client(settings);
  LoopbackServer server(test_ca().localhost(), LoopbackServer::Options::https([](const HttpExchange& request) {
    return request.target == "/silent" ? HttpReply::never() : HttpReply::with("next");
  }));
  auto first = client.send({WebMethod::Get, server.url("/silent"), {}, {}});
  auto second = client.send({WebMethod::Get, server.url("/next"), {}, {}});
  // The clock starts after both sends, so the worker may have begun counting a little earlier. The
  // lower bound below is therefore 4900 ms and not the full 5000.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(testing::wait_for(first), std::optional<WebResult>(std::unexpected(WebError{Kind::TimedOut, {}})));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4900));
  EXPECT_EQ(testing::wait_for(second), std::optional<WebResult>(WebResponse{200, bytes_of("next")}));
}

using WebClientLife = WorkersEnd;
// The inner block ends the only handle right after the third send, when requests may still be
// waiting. The slots live outside it and must all be filled, so dropping the client does not
// cancel anything.
TEST_F(WebClientLife, QueuedRequestsAreServedAfterTheLastHandleIsGone) {
  LoopbackServer server(test_ca().localhost(), {});
  std::vector<Pending<WebResult>> slots;
  {
    WebClient client = start_client(trusting(test_ca()));
    for (int i = 0; i < 3; ++i) slots.push_back(client.send({WebMethod::Get, server.url("/"), {}, {}}));
  }
  for (auto& slot : slots) EXPECT_EQ(testing::wait_for(slot), std::optional<WebResult>(WebResponse{200, {}}));
}

}  // namespace
}  // namespace ov_platform::net
