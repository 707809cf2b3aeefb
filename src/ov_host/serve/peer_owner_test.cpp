// The local user behind a loopback connection: read from the kernel's socket tables for a real connection, and
// picked out of a table's text by both ends of the client's socket.
#include "ov_host/serve/peer_owner.hpp"

#include "ov_host/serve/test_ca.hpp"
#include "ov_host/serve/test_server.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace ov_host::serve {
namespace {

SocketEnd v4(const char* address, std::uint16_t port) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &in.sin_addr);
  return *socket_end(&in, sizeof in);
}

TEST(PeerOwner, TheClientsSocketIsTheRowWithBothItsEnds) {
  // 127.0.0.1:8080 serves; 127.0.0.1:40000 (uid 1001) is its client, 127.0.0.1:40001 (1002) another's.
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1 1\n"
      "   1: 0100007F:9C41 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1002        0 2 1\n"
      "   2: 0100007F:1F90 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        0 3 1\n"
      "   3: 0100007F:9C40 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1001        0 4 1\n";
  const SocketEnd server = v4("127.0.0.1", 8080);
  EXPECT_EQ(owner_in_table(table, v4("127.0.0.1", 40000), server, false), 1001u);
  EXPECT_EQ(owner_in_table(table, v4("127.0.0.1", 40001), server, false), 1002u);
  EXPECT_EQ(owner_in_table(table, v4("127.0.0.1", 40002), server, false), std::nullopt);
  // A UDP client bound to any address on its port, in the IPv6 table.
  const std::string udp6 =
      "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
      "tm->when retrnsmt   uid  timeout inode ref pointer drops\n"
      "  9: 00000000000000000000000000000000:9C40 00000000000000000000000000000000:0000 07 00000000:00000000 "
      "00:00000000 00000000  1003        0 5 2 0 0\n";
  EXPECT_EQ(owner_in_table(udp6, v4("127.0.0.1", 40000), server, true), 1003u);
  EXPECT_EQ(owner_in_table(udp6, v4("127.0.0.1", 40000), server, false), std::nullopt);
  // A row bound to any address on the port is taken only when no row has both ends; one whose far end is
  // another server's, or on another port, is no match.
  const std::string udp =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   1: 00000000:9C41 00000000:0000 07 00000000:00000000 00:00000000 00000000  1004        0 6 2\n"
      "   2: 0100007F:9C41 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1005        0 7 2\n"
      "   3: 0100007F:9C42 0100007F:1F91 01 00000000:00000000 00:00000000 00000000  1006        0 8 2\n"
      "   4: 00000000:9C43 00000000:0000 07 00000000:00000000 00:00000000 00000000  1007        0 9 2\n";
  EXPECT_EQ(owner_in_table(udp, v4("127.0.0.1", 40001), server, true), 1005u);
  EXPECT_EQ(owner_in_table(udp, v4("127.0.0.1", 40002), server, true), std::nullopt);
  EXPECT_EQ(owner_in_table(udp, v4("127.0.0.1", 40003), server, true), 1007u);
  EXPECT_EQ(owner_in_table(udp, v4("127.0.0.1", 40004), server, true), std::nullopt);
}

TEST(PeerOwner, TheKernelNamesTheUserOfARealLoopbackClientAndTheServerPassesItOn) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int accepted = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  const std::optional<PeerEnds> ends = tcp_ends(accepted);
  ASSERT_TRUE(ends);
  EXPECT_EQ(kernel_peer_owner(*ends), static_cast<std::uint32_t>(::getuid()));
  ::close(accepted);
  ::close(client);
  // A client that reset its connection has no socket left, and so no owner.
  const int gone = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(gone, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int left = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(left, 0);
  const std::optional<PeerEnds> left_ends = tcp_ends(left);
  ASSERT_TRUE(left_ends);
  const linger reset{1, 0};
  ASSERT_EQ(::setsockopt(gone, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
  ::close(gone);
  EXPECT_EQ(kernel_peer_owner(*left_ends), std::nullopt);
  ::close(left);
  ::close(listener);

  // A WebTransport client's UDP socket, bound to any address and unconnected, as the server sees its packets.
  const int udp = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(udp, 0);
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  socklen_t any_length = sizeof any;
  ASSERT_EQ(::bind(udp, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  ASSERT_EQ(::getsockname(udp, reinterpret_cast<sockaddr*>(&any), &any_length), 0);
  const PeerEnds datagram{.datagram = true, .local = v4("127.0.0.1", 4433), .peer = v4("127.0.0.1", ntohs(any.sin6_port))};
  EXPECT_EQ(kernel_peer_owner(datagram), static_cast<std::uint32_t>(::getuid()));
  ::close(udp);

  const TestCa ca;
  std::atomic<std::int64_t> seen{-2};
  TestServer server(ca.localhost(), TestServer::Options::https([&](const HttpExchange& request) {
    seen = request.peer_user ? static_cast<std::int64_t>(*request.peer_user) : -1;
    return HttpReply::with("");
  }));
  const std::string reply = send_raw(server.port(), "GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
  EXPECT_EQ(seen, static_cast<std::int64_t>(::getuid()));
}

}  // namespace
}  // namespace ov_host::serve
