// The test server against hostile peers on the same machine: past the bound a new connection is served at once
// and the oldest that finished nothing is cut for it, a peer that never finishes its handshake or its request
// is cut at the deadline, an upgraded link is cut at its first-message and idle deadlines, upgrades are taken
// only where they are served,
// ended connections leave no thread behind, the record of requests keeps only the latest ones, and a
// WebSocket message is read up to the link's own limit only.
#include "ov_host/serve/test_server.hpp"

#include "ov_platform/testing/helpers.hpp"
#include "ov_host/serve/test_ca.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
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
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ov_host::serve {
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

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using TlsStream = boost::beast::ssl_stream<asio::ip::tcp::socket>;

// A TLS client of the loopback `port` that has made its handshake, any certificate trusted.
struct TlsClient {
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_client};
  std::unique_ptr<websocket::stream<TlsStream>> ws;

  explicit TlsClient(std::uint16_t port) {
    tls.set_verify_mode(asio::ssl::verify_none);
    ws = std::make_unique<websocket::stream<TlsStream>>(io, tls);
    boost::beast::get_lowest_layer(*ws).connect({asio::ip::address_v4::loopback(), port});
    ws->next_layer().handshake(asio::ssl::stream_base::client);
  }
  int fd() { return boost::beast::get_lowest_layer(*ws).native_handle(); }
  // One request on the kept-alive connection; its answer's first line, or empty.
  std::string request(const std::string& path) {
    const std::string bytes = "GET " + path + " HTTP/1.1\r\nHost: a\r\n\r\n";
    boost::system::error_code ec;
    asio::write(ws->next_layer(), asio::buffer(bytes), ec);
    if (ec) return {};
    boost::beast::flat_buffer buffer;
    boost::beast::http::response<boost::beast::http::string_body> answer;
    boost::beast::http::read(ws->next_layer(), buffer, answer, ec);
    if (ec) return {};
    return std::to_string(answer.result_int());
  }
  // Whether the server ended the connection (within `wait`): the socket reads its end.
  bool cut(std::chrono::milliseconds wait) {
    pollfd poll_fd{.fd = fd(), .events = POLLIN, .revents = 0};
    if (::poll(&poll_fd, 1, static_cast<int>(wait.count())) <= 0) return false;
    char byte = 0;
    return ::recv(fd(), &byte, 1, MSG_DONTWAIT | MSG_PEEK) <= 0;
  }
  // Whether the server ended the connection within `wait`, whatever it sent before (read raw and dropped).
  bool ended(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
      pollfd poll_fd{.fd = fd(), .events = POLLIN, .revents = 0};
      if (::poll(&poll_fd, 1, 20) <= 0) continue;
      char bytes[256];
      if (::recv(fd(), bytes, sizeof bytes, MSG_DONTWAIT) <= 0) return true;
    }
    return false;
  }
};

// The owner is the one the lookup told as the connection was accepted, before anything came over it (a
// client's socket may be gone, or its port another's, by the time its request is read), and a connection
// whose owner cannot be told is refused unserved rather than counted under no one.
TEST_F(TestServerTest, TheOwnerIsAskedAsAConnectionIsAcceptedAndOneOfNoOwnerIsRefused) {
  std::mutex mutex;
  std::optional<std::uint32_t> owner = 1000;  // guarded by mutex
  std::vector<std::int64_t> seen;             // guarded by mutex: each request's owner, -1 for none
  TestServer::Options options = TestServer::Options::https([&](const HttpExchange& request) {
    std::lock_guard lock(mutex);
    seen.push_back(request.peer_user ? static_cast<std::int64_t>(*request.peer_user) : -1);
    return HttpReply::with("");
  });
  options.peer_owner = [&](const PeerEnds&) {
    std::lock_guard lock(mutex);
    return owner;
  };
  TestServer server(ca.localhost(), std::move(options));
  {
    TlsClient client(server.port());
    {
      std::lock_guard lock(mutex);
      owner = 2000;
    }
    EXPECT_EQ(client.request("/a"), "200");
    EXPECT_EQ(client.request("/b"), "200");
  }
  {
    std::lock_guard lock(mutex);
    owner = std::nullopt;
  }
  EXPECT_EQ(send_raw(server.port(), "GET /c HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"), "");
  std::lock_guard lock(mutex);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1000, 1000}));
}

TEST_F(TestServerTest, PastTheBoundANewPeerIsServedAtOnceAndTheOldestThatFinishedNothingIsCut) {
  TestServer::Options options = TestServer::Options::https({});
  options.max_connections = 4;
  TestServer server(ca.localhost(), options);
  // One client that finished a request and keeps its connection, then three that never send a byte.
  TlsClient kept(server.port());
  ASSERT_EQ(kept.request("/a"), "200");
  std::vector<std::unique_ptr<IdlePeer>> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(std::make_unique<IdlePeer>(server.port()));
    ASSERT_TRUE(idle.back()->connected());
  }
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return server.connections() == 4; }));
  // A fifth is answered well before the idle ones' handshake deadline (10 s) would free a slot.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(send_raw(server.port(), "GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n").starts_with("HTTP/1.1 200"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // The oldest idle one made room, the others stay; many more idle ones cut each other, never the kept one.
  EXPECT_TRUE(idle[0]->cut(std::chrono::seconds(3)));
  EXPECT_FALSE(idle[2]->cut(std::chrono::milliseconds(0)));
  for (int i = 0; i < 20; ++i) idle.push_back(std::make_unique<IdlePeer>(server.port()));
  EXPECT_TRUE(ov_platform::testing::eventually([&] { return server.connections() == 25; }));
  EXPECT_EQ(kept.request("/b"), "200");
  EXPECT_TRUE(idle[10]->cut(std::chrono::seconds(3)));
  EXPECT_TRUE(ov_platform::testing::eventually([&] { return server.serving() == 4; }));  // once the ones cut have ended
}

// A connect flood of plain TCP connections while a request is being answered slowly (a sign-in's hash): the
// flood's connections make room for each other, the request is answered.
TEST_F(TestServerTest, AFloodOfSilentConnectionsCutsItselfNotARequestBeingAnswered) {
  TestServer::Options options = TestServer::Options::https([](const HttpExchange&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return HttpReply::with("slow");
  });
  options.max_connections = 4;
  TestServer server(ca.localhost(), options);
  std::string answer;
  std::thread request([&] { answer = send_raw(server.port(), "GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"); });
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return server.exchanges().size() == 1; }));  // read, being answered
  std::vector<std::unique_ptr<IdlePeer>> flood;
  for (int i = 0; i < 40; ++i) flood.push_back(std::make_unique<IdlePeer>(server.port()));
  request.join();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
  EXPECT_TRUE(answer.ends_with("slow"));
}

// At its bound the server gives a handshake not yet finished a shorter deadline; below it, the whole one.
TEST_F(TestServerTest, AtItsBoundAnUnfinishedHandshakeIsCutSoonerAndOnlyThen) {
  TestServer::Options options = TestServer::Options::https({});
  options.max_connections = 3;
  options.busy_handshake_time = std::chrono::milliseconds(300);
  TestServer server(ca.localhost(), options);
  IdlePeer alone(server.port());
  IdlePeer second(server.port());
  EXPECT_FALSE(alone.cut(std::chrono::milliseconds(800))) << "below the bound the handshake has its 10 s";
  IdlePeer third(server.port());
  // At the bound the two past the short deadline are cut; then the third alone is below it again.
  EXPECT_TRUE(alone.cut(std::chrono::seconds(3)));
  EXPECT_TRUE(second.cut(std::chrono::seconds(3)));
  EXPECT_FALSE(third.cut(std::chrono::milliseconds(800)));
}

TEST_F(TestServerTest, ASeatedLinkIsNeverCutForRoomAndWhenAllAreSeatedANewPeerIsClosed) {
  TestServer::Options options = TestServer::Options::wss([](WsPeer& peer) {
    if (!peer.read()) return;
    peer.watch_idle();  // the script seats the link
    peer.send({1});
    while (const auto message = peer.read()) peer.send(*message);
  });
  options.max_connections = 2;
  TestServer server(ca.localhost(), options);
  const auto seated = [&] {
    auto client = std::make_unique<TlsClient>(server.port());
    client->ws->handshake("127.0.0.1", "/");
    client->ws->binary(true);
    client->ws->write(asio::buffer(std::vector<std::uint8_t>{1}));
    boost::beast::flat_buffer echo;
    client->ws->read(echo);  // the server has read the message and seated the link
    return client;
  };
  auto first = seated();
  IdlePeer idle(server.port());
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return server.connections() == 2; }));
  auto second = seated();  // the idle one makes room
  EXPECT_TRUE(idle.cut(std::chrono::seconds(3)));
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return server.serving() == 2; }));
  IdlePeer late(server.port());
  EXPECT_TRUE(late.cut(std::chrono::seconds(3)));
  EXPECT_FALSE(first->cut(std::chrono::milliseconds(0)));
  EXPECT_FALSE(second->cut(std::chrono::milliseconds(0)));
}

// A link whose first message its script refuses: the script closes it, and the client reads nothing more.
TEST_F(TestServerTest, AMessageAloneSeatsNoLinkAndAScriptsCloseOfAPeerThatNeverReadsEndsAtItsDeadline) {
  TestServer::Options options = TestServer::Options::wss([](WsPeer& peer) {
    const auto first = peer.read();
    if (first && first->size() == 1) return peer.hold();  // heard, never seated
    peer.close(4002, "expected a hello");
  });
  options.max_connections = 2;
  options.ws_close_time = std::chrono::milliseconds(300);
  TestServer server(ca.localhost(), options);
  const auto sent_one = [&](std::vector<std::uint8_t> message) {
    auto client = std::make_unique<TlsClient>(server.port());
    client->ws->handshake("127.0.0.1", "/");
    client->ws->binary(true);
    client->ws->write(asio::buffer(message));
    return client;
  };
  // Refused and closed: the client never answers the close, and the connection is dropped all the same.
  auto refused = sent_one({0, 1});
  EXPECT_TRUE(refused->ended(std::chrono::seconds(3)));
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return server.serving() == 0; }));
  // Heard but not seated: a new peer past the bound cuts the oldest of them for room.
  auto heard = sent_one({1});
  auto later = sent_one({1});
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return server.connections() == 3; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // both messages read
  IdlePeer third(server.port());
  EXPECT_TRUE(heard->cut(std::chrono::seconds(3)));
  EXPECT_FALSE(later->cut(std::chrono::milliseconds(0)));
  EXPECT_FALSE(third.cut(std::chrono::milliseconds(300)));
}

TEST_F(TestServerTest, AnUpgradedLinkIsCutAtItsFirstMessageDeadlineAndOnceLiveAtItsIdleOne) {
  TestServer::Options options = TestServer::Options::wss([](WsPeer& peer) {
    if (!peer.read()) return;  // the first message ends the first deadline
    peer.watch_idle();
    peer.read_until_end();
  });
  options.ws_first_message_time = std::chrono::milliseconds(300);
  options.ws_idle_time = std::chrono::milliseconds(300);
  TestServer server(ca.localhost(), options);
  const auto upgraded = [&] {
    auto client = std::make_unique<TlsClient>(server.port());
    client->ws->handshake("127.0.0.1", "/");
    client->ws->binary(true);
    return client;
  };
  // Silent after its upgrade: cut.
  auto silent = upgraded();
  EXPECT_TRUE(silent->cut(std::chrono::seconds(3)));
  // A client that keeps talking stays well past both deadlines, and is cut once it falls silent.
  auto talking = upgraded();
  for (int i = 0; i < 10; ++i) {
    talking->ws->write(asio::buffer(std::vector<std::uint8_t>{1, 2}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(talking->cut(std::chrono::milliseconds(0)));
  EXPECT_TRUE(talking->cut(std::chrono::seconds(3)));
  EXPECT_TRUE(ov_platform::testing::eventually([&] { return server.serving() == 0; }));
}

TEST_F(TestServerTest, UpgradesAreTakenOnlyWhereTheServerServesThem) {
  const std::string upgrade = "Host: a\r\nConnection: Upgrade, close\r\nUpgrade: websocket\r\n"
                              "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
  {
    // Without upgrades, the request is answered as any other.
    TestServer::Options options = TestServer::Options::https([](const HttpExchange&) { return HttpReply::with("plain"); });
    options.upgrades = false;
    TestServer server(ca.localhost(), options);
    const std::string answer = send_raw(server.port(), "GET /engine/ws HTTP/1.1\r\n" + upgrade);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
    EXPECT_TRUE(answer.ends_with("plain")) << answer;
  }
  TestServer::Options options = TestServer::Options::wss({});
  options.ws_path = "/engine/ws";
  TestServer server(ca.localhost(), options);
  const std::string answer = send_raw(server.port(), "GET /elsewhere HTTP/1.1\r\n" + upgrade);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 404")) << answer;
  auto client = std::make_unique<TlsClient>(server.port());
  client->ws->handshake("127.0.0.1", "/engine/ws?x=1");
  EXPECT_FALSE(client->cut(std::chrono::milliseconds(100)));
}

TEST_F(TestServerTest, APeerThatNeverSendsItsRequestIsCutAtTheReadDeadline) {
  TestServer::Options options = TestServer::Options::https({});
  options.read_time = std::chrono::milliseconds(300);
  TestServer server(ca.localhost(), options);
  // The handshake alone and no request: the server ends the connection, and send_raw sees the end.
  EXPECT_EQ(send_raw(server.port(), ""), "");
  EXPECT_EQ(server.connections(), 1u);
  EXPECT_TRUE(ov_platform::testing::eventually([&] { return server.serving() == 0; }));
  // A request that never ends its head is cut too, and the server still answers the next one.
  EXPECT_EQ(send_raw(server.port(), "GET / HTTP/1.1\r\nHost: a\r\n"), "");
  EXPECT_TRUE(send_raw(server.port(), "GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n")
                  .starts_with("HTTP/1.1 200"));
}

TEST_F(TestServerTest, EndedConnectionsLeaveNoThreadBehind) {
  TestServer server(ca.localhost(), TestServer::Options::https({}));
  const std::size_t before = live_threads();
  for (int i = 0; i < 200; ++i) IdlePeer peer(server.port());
  EXPECT_TRUE(ov_platform::testing::eventually([&] { return server.connections() == 200 && server.serving() == 0; }));
  EXPECT_TRUE(ov_platform::testing::eventually([&] { return live_threads() <= before; }));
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
  std::mutex mutex;
  std::vector<std::size_t> sizes;  // guarded by mutex
  TestServer server(ca.localhost(), TestServer::Options::wss([&](WsPeer& peer) {
    while (const auto message = peer.read()) {
      std::lock_guard lock(mutex);
      sizes.push_back(message->size());
    }
  }));
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_client};
  tls.set_verify_mode(asio::ssl::verify_none);
  websocket::stream<boost::beast::ssl_stream<asio::ip::tcp::socket>> ws(io, tls);
  boost::beast::get_lowest_layer(ws).connect({asio::ip::address_v4::loopback(), server.port()});
  ws.next_layer().handshake(asio::ssl::stream_base::client);
  ws.handshake("127.0.0.1", "/");
  ws.binary(true);
  const std::size_t limit = ov_net::frame::kMaxWsMessageLen;
  ws.write(asio::buffer(std::vector<std::uint8_t>(limit, 1)));
  boost::system::error_code ec;
  ws.write(asio::buffer(std::vector<std::uint8_t>(limit + 1, 2)), ec);
  // The server closes with "message too big"; the read sees the close.
  boost::beast::flat_buffer buffer;
  ws.read(buffer, ec);
  EXPECT_EQ(ec, websocket::error::closed);
  EXPECT_EQ(ws.reason().code, websocket::close_code::too_big);
  std::lock_guard lock(mutex);
  EXPECT_EQ(sizes, std::vector<std::size_t>{limit});
}

}  // namespace
}  // namespace ov_host::serve
