// The stand-in's game host against hostile peers on the same machine: a link that never says hello is closed
// at its first-message deadline, and upgrades are taken on the game's path only.
#include "ov_app/testing/live_host.hpp"

#include "ov_platform/testing/test_ca.hpp"
#include "ov_platform/testing/test_server.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace ov_app::testing {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;

const ov_platform::testing::TestCa& host_ca() {
  static const ov_platform::testing::TestCa made;
  return made;
}

std::uint16_t port_of(const std::string& url) {
  const std::size_t colon = url.rfind(':');
  return static_cast<std::uint16_t>(std::stoi(url.substr(colon + 1)));
}

// A WebSocket client upgraded on `path` of the loopback `port`, any certificate trusted.
struct WsClient {
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_client};
  std::unique_ptr<websocket::stream<boost::beast::ssl_stream<asio::ip::tcp::socket>>> ws;

  WsClient(std::uint16_t port, const std::string& path, boost::system::error_code& ec) {
    tls.set_verify_mode(asio::ssl::verify_none);
    ws = std::make_unique<websocket::stream<boost::beast::ssl_stream<asio::ip::tcp::socket>>>(io, tls);
    boost::beast::get_lowest_layer(*ws).connect({asio::ip::address_v4::loopback(), port});
    ws->next_layer().handshake(asio::ssl::stream_base::client);
    ws->handshake("127.0.0.1", path, ec);
  }
  // Whether the host ended the connection within `wait`.
  bool cut(std::chrono::milliseconds wait) {
    const int fd = boost::beast::get_lowest_layer(*ws).native_handle();
    pollfd poll_fd{.fd = fd, .events = POLLIN, .revents = 0};
    if (::poll(&poll_fd, 1, static_cast<int>(wait.count())) <= 0) return false;
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) <= 0;
  }
};

LiveHost::Options quick_options() {
  LiveHost::Options options;
  options.first_message_time = std::chrono::milliseconds(300);
  options.idle_time = std::chrono::milliseconds(300);
  return options;
}

TEST(LiveHostPeers, ALinkThatNeverSaysHelloIsClosedAtItsFirstMessageDeadline) {
  LiveHost host(host_ca().localhost(), quick_options());
  boost::system::error_code ec;
  WsClient silent(port_of(host.ws_url()), "/engine/ws", ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_TRUE(silent.cut(std::chrono::seconds(3)));
  WsClient elsewhere(port_of(host.ws_url()), "/elsewhere", ec);
  EXPECT_TRUE(ec) << "an upgrade off the game's path was taken";
}

}  // namespace
}  // namespace ov_app::testing
