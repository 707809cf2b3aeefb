/*
 * Runs `download` against HTTPS servers on the loopback interface and checks the byte counts,
 * chunk sizes and errors that come back. The fixture trusts one test root, and the servers it
 * starts present certificates from that same root, so the TLS handshake is a real one. A test
 * scripts the server's answer, hands `download` a sink that records or refuses chunks, then
 * compares what arrived with what was sent. The arithmetic of the body's time limit is checked
 * separately, without a server.
 */
#include "ov_platform/net/download.hpp"

#include "ov_platform/net/test_ca.hpp"
#include "ov_platform/testing/loopback_server.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>

namespace ov_platform::net {
namespace {

using testing::LoopbackServer;

// Built on the first call and shared by later ones: the root that the settings trust and the one
// that signs the servers' certificates must be the same.
const TestCa& download_ca() {
  static const TestCa ca;
  return ca;
}

// Keeps every chunk it was handed.
struct Collected {
  std::vector<std::size_t> chunks;
  std::string bytes;
  // The sink keeps `this`, so the object must stay in place and alive until `download` returns.
  DownloadSink sink() {
    return [this](std::span<const std::uint8_t> chunk) -> std::expected<void, IoError> {
      chunks.push_back(chunk.size());
      bytes.append(chunk.begin(), chunk.end());
      return {};
    };
  }
};

class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest() { settings_.tls.extra_roots_pem = download_ca().root_pem(); }
  LoopbackServer serve(std::function<HttpReply(const HttpExchange&)> http) {
    return LoopbackServer(download_ca().localhost(), LoopbackServer::Options::https(std::move(http)));
  }
  // Each test gets a fresh fixture, so a time shortened in one test does not reach the next.
  DownloadSettings settings_;
  // The downloads of one test go through this one share, also when a loop starts a new server for
  // each case.
  DownloadShare share_;
};

TEST(DownloadSettings, HoldTheUpdatersLimits) {
  const DownloadSettings settings;
  EXPECT_EQ(settings.connect_time, std::chrono::seconds(20));
  EXPECT_EQ(settings.head_time, std::chrono::seconds(30));
  EXPECT_EQ(settings.max_redirects, 10);
  EXPECT_EQ(settings.max_idle_connections, 4);
  // 64 / 32768 is 0 whole seconds, which leaves the base of 60; 64 MiB adds 67108864 / 32768 =
  // 2048.
  EXPECT_EQ(settings.body_time(64), std::chrono::seconds(60));
  EXPECT_EQ(settings.body_time(64u << 20), std::chrono::seconds(2108));
  // The division rounds down, so the first extra second comes at exactly 32768 bytes.
  EXPECT_EQ(settings.body_time(32767), std::chrono::seconds(60));
  EXPECT_EQ(settings.body_time(32768), std::chrono::seconds(61));
  // Past about 3e14 bytes the figure is held at a hundred years instead of running off the clock.
  EXPECT_EQ(settings.body_time(std::numeric_limits<std::uint64_t>::max()), DownloadSettings::kMaxBodyTime);
  EXPECT_EQ(settings.body_time(std::uint64_t{1} << 62), DownloadSettings::kMaxBodyTime);
  // 2^40 / 2^15 = 2^25 extra seconds, about 34 million, is still below the cap of 3,153,600,000,
  // so the figure is exact here.
  EXPECT_EQ(settings.body_time(std::uint64_t{1} << 40), std::chrono::seconds(60 + (1 << 25)));
}

TEST_F(DownloadTest, BodiesUpToTheLimitArriveInSmallChunks) {
  struct Case {
    std::string_view name;
    std::size_t body;
    std::uint64_t limit;
    bool gzip = false;
  };
  const Case cases[] = {
      {"empty, limit 0", 0, 0}, {"64 of 64", 64, 64}, {"large", 100'000, 100'000}, {"gzip", 50'000, 60'000, true},
      // limit + 1 wraps to 0 here, and the body's time (60 s + limit / 32768 s) overflows the clock.
      {"limit 2^64 - 1", 20'000, std::numeric_limits<std::uint64_t>::max()},
      {"limit 10^15", 20'000, 1'000'000'000'000'000},
  };
  for (const Case& c : cases) {
    std::string body(c.body, '\0');
    // The pattern passes through all 256 byte values before it repeats, so a lost or doubled byte
    // shifts everything after it.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    LoopbackServer server = serve([&](const HttpExchange&) { return c.gzip ? HttpReply::with(body).gzipped() : HttpReply::with(body); });
    Collected got;
    const auto result = download(settings_, share_, server.url("/f"), c.limit, got.sink());
    ASSERT_TRUE(result) << c.name << ": " << result.error().text;
    // The count and the limit apply to the body as the sink gets it: 50,000 bytes in the gzip
    // case, not the smaller number sent.
    EXPECT_EQ(*result, c.body) << c.name;
    EXPECT_EQ(got.bytes, body) << c.name;
    for (const std::size_t chunk : got.chunks) {
      EXPECT_GE(chunk, 1u) << c.name;
      EXPECT_LE(chunk, 8192u) << c.name;
    }
    EXPECT_EQ(server.exchanges().at(0).header("user-agent"), (std::vector<std::string>{"Ombrevel"}));
  }
}

TEST_F(DownloadTest, BodiesPastTheLimitStopOneByteAfterIt) {
  struct Case {
    std::size_t body;
    std::uint64_t limit;
  };
  // One byte too many, a limit of zero, and a body far past its limit. In the last, with enough
  // data at hand, the sink gets 8192 bytes and then 1809, which makes 10,001.
  const Case cases[] = {{65, 64}, {1, 0}, {4'000'000, 10'000}};
  for (const Case& c : cases) {
    LoopbackServer server = serve([&](const HttpExchange&) { return HttpReply::with(std::string(c.body, 'b')); });
    Collected got;
    const std::string url = server.url("/f");
    const auto result = download(settings_, share_, url, c.limit, got.sink());
    EXPECT_EQ(result, (std::expected<std::uint64_t, IoError>(std::unexpected(
                          IoError{IoError::Kind::InvalidData, fmt::format("{}: more than {} bytes", url, c.limit)}))));
    EXPECT_EQ(got.bytes.size(), c.limit + 1) << c.body;
  }
}

TEST_F(DownloadTest, FailedRequestsNeverReachTheSink) {
  LoopbackServer server = serve([](const HttpExchange& request) {
    // The redirect leaves https, so following it must fail. The third address in the loop below is
    // refused by its scheme before libcurl is used.
    if (request.target == "/plain") return HttpReply::redirect("http://127.0.0.1:9/");
    return HttpReply::with("not here").with_status(404);
  });
  for (const std::string& url : {server.url("/missing"), server.url("/plain"), std::string("http://127.0.0.1:9/x")}) {
    Collected got;
    const auto result = download(settings_, share_, url, 100, got.sink());
    ASSERT_FALSE(result) << url;
    EXPECT_EQ(result.error().kind, IoError::Kind::Other) << url;
    // The text starts with the address the caller asked for, even when a redirect is what failed.
    EXPECT_TRUE(result.error().text.starts_with(url + ": ")) << result.error().text;
    EXPECT_TRUE(got.chunks.empty()) << url;
  }
}

TEST_F(DownloadTest, ASinkErrorComesBackUnchanged) {
  LoopbackServer server = serve([](const HttpExchange&) { return HttpReply::with(std::string(50'000, 's')); });
  int calls = 0;
  const IoError full{IoError::Kind::Other, "disk full"};
  // The body is within the limit, so only the sink can stop this download. After its error the
  // body callback returns 0, which makes libcurl abort, hence the single call.
  const auto result = download(settings_, share_, server.url("/f"), 100'000, [&](std::span<const std::uint8_t>) {
    ++calls;
    return std::expected<void, IoError>(std::unexpected(full));
  });
  EXPECT_EQ(result, (std::expected<std::uint64_t, IoError>(std::unexpected(full))));
  EXPECT_EQ(calls, 1);
}

TEST_F(DownloadTest, ASlowBodyRunsOutOfItsTime) {
  // A limit of 10 bytes adds no whole second, so the body has 1 second in all. Its clock starts at
  // the end of the head and runs out during the server's 4 second pause.
  settings_.body_base_time = std::chrono::seconds(1);
  LoopbackServer server = serve([](const HttpExchange&) {
    return HttpReply::with("late").paused_before_body(std::chrono::milliseconds(4000));
  });
  Collected got;
  const auto result = download(settings_, share_, server.url("/f"), 10, got.sink());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, IoError::Kind::TimedOut);
}

TEST_F(DownloadTest, AnUntrustedCertificateFailsTheRequest) {
  const TestCa stranger;
  // This certificate comes from a root the settings do not hold. The handshake fails before a
  // request is sent, so the server needs no script.
  LoopbackServer server(stranger.localhost(), {});
  Collected got;
  const std::string url = server.url("/f");
  const auto result = download(settings_, share_, url, 10, got.sink());
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().text.starts_with(url + ": ")) << result.error().text;
}

}  // namespace
}  // namespace ov_platform::net
