// The QUIC connection of the client's transport against the same layer in the server role, packets carried by
// hand between two loopback sockets so that the test decides which packet is lost.
#include "ov_platform/net/wt/config.hpp"
#include "ov_platform/net/wt/quic.hpp"

#include "ov_platform/net/test_ca.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace ov_platform::net::wt::quic {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Recorder final : quic::Handler {
  void on_stream_data(std::int64_t, std::span<const std::uint8_t>, bool) override {}
  void on_datagram(std::span<const std::uint8_t> data) override { datagrams.emplace_back(data.begin(), data.end()); }
  std::vector<Bytes> datagrams;
};

// A client and a server connection on two loopback sockets; `carry` moves what each side sent to the other.
struct Pair {
  TestCa ca;
  quic::UdpSocket client_socket = *quic::UdpSocket::bind(0, true);
  quic::UdpSocket server_socket = *quic::UdpSocket::bind(0, true);
  Recorder client_events;
  Recorder server_events;
  std::unique_ptr<quic::Connection> client;
  std::unique_ptr<quic::Connection> server;
  std::array<std::uint8_t, 65536> buffer{};

  Pair() {
    ::ov_platform::net::TlsSettings tls;
    tls.extra_roots_pem = ca.root_pem();
    auto config = ::ov_platform::net::wt::client_config({}, tls, "localhost");
    client = *quic::Connection::client(client_socket, server_socket.local(), std::move(*config), client_events);
  }

  // Flushes both sides and waits a moment for what they sent; the packets that reached the server's socket
  // are handed to `lose` first, which drops them by answering true.
  void carry(const std::function<bool(std::span<const std::uint8_t>)>& lose = nullptr) {
    client->flush();
    if (server) server->flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    while (const auto got = server_socket.receive(buffer)) {
      const std::span<const std::uint8_t> packet(buffer.data(), got->first);
      if (lose && lose(packet)) continue;
      if (!server) server = *quic::Connection::server(server_socket, got->second, packet, ca.localhost().cert_pem,
                                                       ca.localhost().key_pem, server_events);
      server->read(got->second, packet);
    }
    while (const auto got = client_socket.receive(buffer)) client->read(got->second, {buffer.data(), got->first});
    for (quic::Connection* c : {client.get(), server.get()}) {
      if (c != nullptr && c->expiry() <= quic::now_ns()) c->handle_expiry();
    }
  }
};

// A closing client answers a server that still sends with its close again: the server that lost the first
// copy learns the client's code from the second.
TEST(QuicConnection, AServerThatLostTheCloseGetsItAgainWhenItSendsInTheClosingPeriod) {
  Pair p;
  for (int i = 0; i < 200 && !(p.client->handshake_done() && p.server && p.server->handshake_done()); ++i) p.carry();
  ASSERT_TRUE(p.client->handshake_done());
  ASSERT_TRUE(p.server && p.server->handshake_done());

  const Bytes reason = {'b', 'y', 'e'};
  p.client->close(4001, reason);
  ASSERT_GT(p.client->closing_until(), quic::now_ns()) << "a closing period follows our close";
  int lost = 0;
  p.carry([&](std::span<const std::uint8_t>) { return ++lost, true; });
  ASSERT_EQ(lost, 1) << "the one close packet, lost";
  ASSERT_FALSE(p.server->closure());

  p.server->send_datagram({1, 2, 3});
  for (int i = 0; i < 20 && !p.server->closure(); ++i) p.carry();
  ASSERT_TRUE(p.server->closure());
  EXPECT_EQ(p.server->closure()->kind, quic::Closure::Kind::PeerApplication);
  EXPECT_EQ(p.server->closure()->code, 4001u);
  EXPECT_EQ(p.server->closure()->reason, "bye");
}

// The closing client answers only so long: past its closing period a late packet of the server gets nothing.
TEST(QuicConnection, PastTheClosingPeriodTheCloseIsNotSentAgain) {
  Pair p;
  for (int i = 0; i < 200 && !(p.client->handshake_done() && p.server && p.server->handshake_done()); ++i) p.carry();
  ASSERT_TRUE(p.server && p.server->handshake_done());
  p.client->close(4001, {});
  p.carry([](std::span<const std::uint8_t>) { return true; });
  while (quic::now_ns() < p.client->closing_until()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  p.carry([](std::span<const std::uint8_t>) { return true; });  // answers to what the server sent in the period
  p.server->send_datagram({1});
  for (int i = 0; i < 5; ++i) p.carry();
  EXPECT_FALSE(p.server->closure()) << "nothing came back after the closing period";
}

}  // namespace
}  // namespace ov_platform::net::wt::quic
