// The WebTransport session against the WebSocket link, in the same run, on loopback with certificate checks
// on (the test CA's root for both):
// - 10,000 Reliable messages of 200 bytes echoed over a `Link` that opened over WebTransport, in windows of
//   100, and the same over a `Link` fallen back to its WebSocket at once. Target: messages/s within 3x.
// - 10,000 datagrams of 200 bytes echoed over WebTransport, in windows of 100; a lost datagram is counted, not
//   waited for (each window waits at most 100 ms for its echoes).
// Each is one run (Iterations(1)); set-up is left out. Counters give messages/s (and datagrams lost).
#include "ov_platform/net/link.hpp"
#include "ov_platform/net/wt.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_host/serve/test_server.hpp"
#include "ov_host/serve/wt_test_server.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace ov_platform;

constexpr int kMessages = 10'000;
constexpr int kWindow = 100;
constexpr std::size_t kMessageLen = 200;

const ov_host::serve::TestCa& bench_ca() {
  static const ov_host::serve::TestCa ca;
  return ca;
}

// Opens a link and waits for its Opened; the WebTransport one tries `wt_url`, the WebSocket one falls back
// at once.
net::Link open_link(const std::string& wt_url, const std::string& ws_url, bool webtransport) {
  net::LinkSettings settings;
  settings.tls.extra_roots_pem = bench_ca().root_pem();
  if (webtransport) {
    net::wt::WtSettings wt;
    wt.tls.extra_roots_pem = bench_ca().root_pem();
    settings.start_wt = net::wt::webtransport(wt);
  }
  net::Link link = net::Link::open(wt_url, {}, ws_url, std::move(settings));
  bool opened = false;
  testing::eventually([&] {
    while (auto event = link.poll()) opened = opened || std::holds_alternative<net::LinkEvent::Opened>(event->value);
    return opened;
  });
  return link;
}

// Echoes kMessages on `lane` in windows; gives the messages lost.
int echo(benchmark::State& state, net::Link& link, net::Delivery lane) {
  const std::vector<std::uint8_t> message(kMessageLen, 7);
  int lost = 0;
  for (int sent = 0; sent < kMessages; sent += kWindow) {
    for (int i = 0; i < kWindow; ++i) link.send(lane, message);
    int received = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (received < kWindow) {
      auto event = link.poll();
      if (!event) {
        if (lane == net::Delivery::Latest && std::chrono::steady_clock::now() > give_up) break;
        std::this_thread::yield();
        continue;
      }
      if (std::holds_alternative<net::LinkEvent::Message>(event->value)) ++received;
      if (std::holds_alternative<net::LinkEvent::Closed>(event->value)) {
        state.SkipWithError("link closed");
        return lost;
      }
    }
    lost += kWindow - received;
  }
  return lost;
}

void run(benchmark::State& state, bool webtransport, net::Delivery lane) {
  ov_host::serve::WtTestServer wt_server({bench_ca().localhost()});
  ov_host::serve::TestServer ws_server(bench_ca().localhost(), ov_host::serve::TestServer::Options::wss([](ov_host::serve::WsPeer& peer) {
    while (auto message = peer.read()) peer.send(*message);
  }));
  int lost = 0;
  for (auto _ : state) {
    state.PauseTiming();
    net::Link link = open_link(webtransport ? wt_server.url() : "https://127.0.0.1:9/", ws_server.wss_url("/engine/ws"),
                               webtransport);
    if (link.transport() != (webtransport ? net::Transport::WebTransport : net::Transport::WebSocket)) {
      state.SkipWithError("the link opened over the other transport");
    }
    state.ResumeTiming();
    lost = echo(state, link, lane);
    link.close(1000, "");
  }
  state.counters["messages/s"] = benchmark::Counter(kMessages - lost, benchmark::Counter::kIsRate);
  if (lane == net::Delivery::Latest) state.counters["lost"] = lost;
}

void BM_WebTransportReliableEcho(benchmark::State& state) { run(state, true, net::Delivery::Reliable); }
BENCHMARK(BM_WebTransportReliableEcho)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WebSocketReliableEcho(benchmark::State& state) { run(state, false, net::Delivery::Reliable); }
BENCHMARK(BM_WebSocketReliableEcho)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WebTransportDatagramEcho(benchmark::State& state) { run(state, true, net::Delivery::Latest); }
BENCHMARK(BM_WebTransportDatagramEcho)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
