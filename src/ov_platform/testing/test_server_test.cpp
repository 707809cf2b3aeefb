// The test server against hostile peers on the same machine: connections past the bound wait rather than
// each taking a thread, a peer that never finishes its handshake or its request is cut at the deadline,
// ended connections leave no thread behind, the record of requests keeps only the latest ones, and a
// WebSocket message is read up to the link's own limit only.
#include "ov_platform/testing/test_server.hpp"

#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/testing/test_ca.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace ov_platform::testing {
namespace {

// A plain TCP connection to the loopback `port` that sends nothing, closed on destruction.
class IdlePeer {
 public:
  explicit IdlePeer(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~IdlePeer() { ::close(fd_); }
  IdlePeer(const IdlePeer&) = delete;
  IdlePeer& operator=(const IdlePeer&) = delete;

  bool connected() const { return connected_; }
  // Whether the server ended the connection (within `wait`).
  bool cut(std::chrono::milliseconds wait) const {
    pollfd poll_fd{.fd = fd_, .events = POLLIN, .revents = 0};
    if (::poll(&poll_fd, 1, static_cast<int>(wait.count())) <= 0) return false;
    char byte = 0;
    return ::recv(fd_, &byte, 1, MSG_DONTWAIT) <= 0;
  }

 private:
  int fd_;
  bool connected_ = false;
};

std::size_t live_threads() {
  const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
  return static_cast<std::size_t>(std::distance(tasks, std::filesystem::directory_iterator{}));
}

struct TestServerTest : ::testing::Test {
  TestCa ca;
};

TEST_F(TestServerTest, PeersPastTheBoundWaitAndSilentOnesAreCutAtTheHandshakeDeadline) {
  TestServer::Options options = TestServer::Options::https({});
  options.max_connections = 4;
  options.handshake_time = std::chrono::milliseconds(300);
  TestServer server(ca.localhost(), options);
  std::vector<std::unique_ptr<IdlePeer>> peers;
  for (int i = 0; i < 12; ++i) {
    peers.push_back(std::make_unique<IdlePeer>(server.port()));
    ASSERT_TRUE(peers.back()->connected());
  }
  // Every peer is taken in the end, as the ones before it are cut, and never more than four at once.
  std::size_t most = 0;
  EXPECT_TRUE(eventually([&] {
    most = std::max(most, server.serving());
    return server.connections() == peers.size() && server.serving() == 0;
  }, std::chrono::seconds(30)));
  EXPECT_LE(most, 4u);
  for (const auto& peer : peers) EXPECT_TRUE(peer->cut(std::chrono::seconds(10)));
}

TEST_F(TestServerTest, APeerThatNeverSendsItsRequestIsCutAtTheReadDeadline) {
  TestServer::Options options = TestServer::Options::https({});
  options.read_time = std::chrono::milliseconds(300);
  TestServer server(ca.localhost(), options);
  // The handshake alone and no request: the server ends the connection, and send_raw sees the end.
  EXPECT_EQ(send_raw(server.port(), ""), "");
  EXPECT_EQ(server.connections(), 1u);
  EXPECT_TRUE(eventually([&] { return server.serving() == 0; }));
  // A request that never ends its head is cut too, and the server still answers the next one.
  EXPECT_EQ(send_raw(server.port(), "GET / HTTP/1.1\r\nHost: a\r\n"), "");
  EXPECT_TRUE(send_raw(server.port(), "GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n")
                  .starts_with("HTTP/1.1 200"));
}

TEST_F(TestServerTest, EndedConnectionsLeaveNoThreadBehind) {
  TestServer server(ca.localhost(), TestServer::Options::https({}));
  const std::size_t before = live_threads();
  for (int i = 0; i < 200; ++i) IdlePeer peer(server.port());
  EXPECT_TRUE(eventually([&] { return server.connections() == 200 && server.serving() == 0; }));
  EXPECT_TRUE(eventually([&] { return live_threads() <= before; }));
}

TEST_F(TestServerTest, TheRecordKeepsTheLatestRequestsOrNone) {
  const auto requests = [](std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
      bytes += "GET /" + std::to_string(i) + " HTTP/1.1\r\nHost: a\r\n" + (i + 1 == count ? "Connection: close\r\n" : "") +
               "\r\n";
    }
    return bytes;
  };
  const std::size_t count = TestServer::kKeptExchanges + 10;
  {
    TestServer server(ca.localhost(), TestServer::Options::https({}));
    send_raw(server.port(), requests(count));
    const std::vector<HttpExchange> kept = server.exchanges();
    ASSERT_EQ(kept.size(), TestServer::kKeptExchanges);
    EXPECT_EQ(kept.front().target, "/10");
    EXPECT_EQ(kept.back().target, "/" + std::to_string(count - 1));
  }
  TestServer::Options options = TestServer::Options::https({});
  options.keep_exchanges = false;
  TestServer server(ca.localhost(), options);
  EXPECT_TRUE(send_raw(server.port(), requests(3)).starts_with("HTTP/1.1 200"));
  EXPECT_TRUE(server.exchanges().empty());
}

TEST_F(TestServerTest, AWebSocketMessagePastTheLinksLimitEndsTheConnection) {
  namespace net = boost::asio;
  namespace websocket = boost::beast::websocket;
  std::mutex mutex;
  std::vector<std::size_t> sizes;  // guarded by mutex
  TestServer server(ca.localhost(), TestServer::Options::wss([&](WsPeer& peer) {
    while (const auto message = peer.read()) {
      std::lock_guard lock(mutex);
      sizes.push_back(message->size());
    }
  }));
  net::io_context io;
  net::ssl::context tls{net::ssl::context::tls_client};
  tls.set_verify_mode(net::ssl::verify_none);
  websocket::stream<boost::beast::ssl_stream<net::ip::tcp::socket>> ws(io, tls);
  boost::beast::get_lowest_layer(ws).connect({net::ip::address_v4::loopback(), server.port()});
  ws.next_layer().handshake(net::ssl::stream_base::client);
  ws.handshake("127.0.0.1", "/");
  ws.binary(true);
  const std::size_t limit = ov_net::frame::kMaxWsMessageLen;
  ws.write(net::buffer(std::vector<std::uint8_t>(limit, 1)));
  boost::system::error_code ec;
  ws.write(net::buffer(std::vector<std::uint8_t>(limit + 1, 2)), ec);
  // The server closes with "message too big"; the read sees the close.
  boost::beast::flat_buffer buffer;
  ws.read(buffer, ec);
  EXPECT_EQ(ec, websocket::error::closed);
  EXPECT_EQ(ws.reason().code, websocket::close_code::too_big);
  std::lock_guard lock(mutex);
  EXPECT_EQ(sizes, std::vector<std::size_t>{limit});
}

}  // namespace
}  // namespace ov_platform::testing
