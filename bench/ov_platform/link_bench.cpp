// The network transport against its floors, on loopback with TLS and certificate checks on:
// - 10,000 Reliable messages of 200 bytes echoed over a `Link` (fallen back to its WebSocket at once), in
//   windows of 100, against a bare Beast WebSocket client doing the same. Target: within 1.5x.
// - `download` of a 64 MiB body into a sink that drops it, against a plain libcurl transfer of the same body to
//   a write callback that drops it. Target: within 1.2x.
// Each pair is one run (Iterations(1)); compare their real times. Connection set-up is left out of the echo
// runs: the link's includes loading the whole root bundle, the bare client's a single root.
#include "ov_platform/net/download.hpp"
#include "ov_platform/net/link.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_host/serve/test_server.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <curl/curl.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ov_platform;
namespace asio = boost::asio;
namespace beast = boost::beast;

// The echo loops step by whole windows, so this must stay a multiple of kWindow: 10,000 / 100
// gives 100 full windows, while 10,050 would send 10,100 messages.
constexpr int kMessages = 10'000;
constexpr int kWindow = 100;
constexpr std::size_t kMessageLen = 200;
constexpr std::size_t kBody = 64u << 20;

// Built on the first call and shared by each benchmark here, so the root a client is given is the
// one that issued its server's certificate.
const ov_host::serve::TestCa& bench_ca() {
  static const ov_host::serve::TestCa ca;
  return ca;
}

// The handler sends each message back until a read yields none, then returns.
ov_host::serve::TestServer::Options echo() {
  return ov_host::serve::TestServer::Options::wss([](ov_host::serve::WsPeer& peer) {
    while (auto message = peer.read()) peer.send(*message);
  });
}

void BM_LinkEcho(benchmark::State& state) {
  ov_host::serve::TestServer server(bench_ca().localhost(), echo());
  const std::vector<std::uint8_t> message(kMessageLen, 7);
  for (auto _ : state) {
    state.PauseTiming();  // connection set-up is not the echo
    net::LinkSettings settings;
    settings.tls.extra_roots_pem = bench_ca().root_pem();
    net::Link link = net::Link::open("https://127.0.0.1:9/", {}, server.wss_url("/engine/ws"), std::move(settings));
    bool opened = false;
    // Each poll drains the queued events, and the `||` keeps `opened` true if further events
    // follow Opened in the same drain.
    testing::eventually([&] {
      while (auto event = link.poll()) opened = opened || std::holds_alternative<net::LinkEvent::Opened>(event->value);
      return opened;
    });
    state.ResumeTiming();
    // Counts over the whole run, not per window: the second window starts at sent = 100 and waits
    // until received reaches 200.
    int received = 0;
    for (int sent = 0; sent < kMessages; sent += kWindow) {
      for (int i = 0; i < kWindow; ++i) link.send(net::Delivery::Reliable, message);
      while (received < sent + kWindow) {
        auto event = link.poll();
        // An empty poll returns at once, so the loop gives up its time slice and asks again
        // instead of sleeping, which would add to the measured time.
        if (!event) {
          std::this_thread::yield();
          continue;
        }
        if (std::holds_alternative<net::LinkEvent::Message>(event->value)) ++received;
        if (std::holds_alternative<net::LinkEvent::Closed>(event->value)) state.SkipWithError("link closed");
      }
    }
    link.close(1000, "");
  }
}
BENCHMARK(BM_LinkEcho)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareBeastEcho(benchmark::State& state) {
  ov_host::serve::TestServer server(bench_ca().localhost(), echo());
  // 201 bytes a message, against the 200 handed to `link.send`.
  const std::vector<std::uint8_t> message(kMessageLen + 1, 7);
  for (auto _ : state) {
    state.PauseTiming();
    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.add_certificate_authority(asio::buffer(bench_ca().root_pem()));
    // Without this an Asio client context accepts whatever certificate it is shown, and the
    // handshake would skip the chain check.
    tls.set_verify_mode(asio::ssl::verify_peer);
    beast::websocket::stream<beast::ssl_stream<asio::ip::tcp::socket>> ws(io, tls);
    beast::get_lowest_layer(ws).connect({asio::ip::address_v4::loopback(), server.port()});
    // Turns off Nagle's algorithm, so a small frame is not held back until earlier data is
    // acknowledged.
    beast::get_lowest_layer(ws).set_option(asio::ip::tcp::no_delay(true));
    // verify_peer checks only the chain; this also ties the certificate to the address. It has to
    // be set before the TLS handshake, which runs the callback.
    ws.next_layer().set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
    ws.next_layer().handshake(asio::ssl::stream_base::client);
    ws.handshake(fmt::format("127.0.0.1:{}", server.port()), "/engine/ws");
    ws.binary(true);
    state.ResumeTiming();
    beast::flat_buffer buffer;
    for (int sent = 0; sent < kMessages; sent += kWindow) {
      // The whole window is written before any echo is read, so the socket buffers have to hold
      // what is in flight, about 20 kB each way. A far larger window could leave both ends blocked
      // in their writes.
      for (int i = 0; i < kWindow; ++i) ws.write(asio::buffer(message));
      for (int i = 0; i < kWindow; ++i) {
        // `read` appends to the buffer, so without the clear it would grow by 201 bytes an echo.
        buffer.clear();
        ws.read(buffer);
      }
    }
    ws.close(beast::websocket::close_code::normal);
  }
}
BENCHMARK(BM_BareBeastEcho)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

ov_host::serve::TestServer body_server() {
  // Static storage lets the handler use the body without capturing it, and keeps it alive after
  // this function has returned the server.
  static const std::string body(kBody, 'd');
  return ov_host::serve::TestServer(bench_ca().localhost(),
                             ov_host::serve::TestServer::Options::https([](const ov_host::serve::HttpExchange&) {
                               return ov_host::serve::HttpReply::with(body);
                             }));
}

void BM_Download64MiB(benchmark::State& state) {
  ov_host::serve::TestServer server = body_server();
  net::DownloadSettings settings;
  settings.tls.extra_roots_pem = bench_ca().root_pem();
  net::DownloadShare share;
  for (auto _ : state) {
    const auto got = net::download(settings, share, server.url("/big"), kBody,
                                   [](std::span<const std::uint8_t>) -> std::expected<void, net::IoError> { return {}; });
    // The error is tested first, so `*got` is read only on success; a body of another length fails
    // the run too.
    if (!got || *got != kBody) state.SkipWithError("download failed");
  }
}
BENCHMARK(BM_Download64MiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// libcurl passes an element size that is always 1, left unnamed here, and the byte count as the
// third argument.
std::size_t drop_body(char*, std::size_t, std::size_t size, void* total) {
  *static_cast<std::size_t*>(total) += size;
  // Returning any other count than the one received would make libcurl abort the transfer.
  return size;
}

void BM_PlainCurl64MiB(benchmark::State& state) {
  ov_host::serve::TestServer server = body_server();
  const std::string roots = *net::trusted_roots_pem(net::TlsSettings{"/etc/ssl/certs/ca-certificates.crt", bench_ca().root_pem()});
  for (auto _ : state) {
    // A fresh handle each iteration, so the transfer includes its own connection and TLS
    // handshake.
    CURL* easy = curl_easy_init();
    std::size_t total = 0;
    const std::string url = server.url("/big");
    // With NOCOPY libcurl reads the certificates straight from `roots`, which therefore has to
    // outlive the transfer. The cast only satisfies the field's non-const type.
    curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Peer and host name checks stay at libcurl's defaults, which are on; only the set of roots is
    // replaced.
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, drop_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &total);
    if (curl_easy_perform(easy) != CURLE_OK || total != kBody) state.SkipWithError("transfer failed");
    curl_easy_cleanup(easy);
  }
}
BENCHMARK(BM_PlainCurl64MiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
