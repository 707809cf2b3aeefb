// The serving WebTransport server: each session served on a thread of its own, and against hostile peers on the
// same machine, a session that never sends its first message closed at the deadline, and one that falls silent
// once its host watches it too.
#include "ov_host/serve/wt_test_server.hpp"

#include "ov_platform/net/link.hpp"
#include "ov_platform/net/wt.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_host/serve/test_ca.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace ov_host::serve {
namespace {

using ::ov_platform::net::Delivery;
using ::ov_platform::net::TransportEvent;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

const TestCa& ca() {
  static const TestCa made;
  return made;
}

// Polls the link until an event arrives, or 10 s pass.
std::optional<TransportEvent> next_event(::ov_platform::net::WtLink& link) {
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < until) {
    if (auto event = link.poll()) return event;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

// A session opened to `url`, or none.
std::unique_ptr<::ov_platform::net::WtLink> opened(const std::string& url) {
  ::ov_platform::net::wt::WtSettings settings;
  settings.tls.extra_roots_pem = ca().root_pem();
  auto link = ::ov_platform::net::wt::webtransport(std::move(settings))(url, {});
  const auto event = next_event(*link);
  if (!event || !std::holds_alternative<TransportEvent::Opened>(event->value)) return nullptr;
  return link;
}

// How long until the link ends (skipping what it receives), or none within 10 s.
std::optional<Clock::duration> time_to_end(::ov_platform::net::WtLink& link) {
  const auto start = Clock::now();
  while (const auto event = next_event(link)) {
    if (std::holds_alternative<TransportEvent::Ended>(event->value)) return Clock::now() - start;
  }
  return std::nullopt;
}

TEST(WtTestServerServing, ASilentSessionIsClosedAtItsFirstMessageDeadlineAndALiveOneOnceItFallsSilent) {
  std::atomic<int> served{0};
  WtTestServer server({.cert = ca().localhost(), .address = Loopback::V4, .serve = [&](WtPeer& peer) {
                         if (!peer.read()) return;
                         served += 1;
                         peer.watch_idle();
                         while (peer.read()) {
                         }
                       },
                       .first_message_time = std::chrono::milliseconds(300),
                       .idle_time = std::chrono::milliseconds(300)});
  auto silent = opened(server.url());
  ASSERT_NE(silent, nullptr);
  const auto silent_end = time_to_end(*silent);
  ASSERT_TRUE(silent_end.has_value()) << "a session that says nothing is held";
  EXPECT_LT(*silent_end, std::chrono::seconds(3));

  auto talking = opened(server.url());
  ASSERT_NE(talking, nullptr);
  const auto start = Clock::now();
  for (int i = 0; i < 10; ++i) {
    talking->send(::ov_platform::net::Delivery::Reliable, Bytes{1});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(talking->poll().has_value());
  }
  EXPECT_EQ(served, 1);
  const auto talking_end = time_to_end(*talking);
  ASSERT_TRUE(talking_end.has_value()) << "a session fallen silent is held";
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_LT(*talking_end, std::chrono::seconds(3));
}

TEST(WtTestServerServing, TheOwnerIsAskedAsASessionOpensAndASessionOfNoOwnerIsClosedUnserved) {
  std::atomic<int> served{0};
  std::atomic<std::int64_t> owner{-1};  // -1: none can be told
  std::atomic<std::int64_t> seen{-2};
  WtTestServer server({.cert = ca().localhost(), .address = Loopback::V4, .serve = [&](WtPeer& peer) {
                         served += 1;
                         seen = peer.peer_user() ? static_cast<std::int64_t>(*peer.peer_user()) : -1;
                         while (peer.read()) {
                         }
                       },
                       .peer_owner = [&](const PeerEnds&) -> std::optional<std::uint32_t> {
                         const std::int64_t o = owner.load();
                         return o < 0 ? std::nullopt : std::optional(static_cast<std::uint32_t>(o));
                       }});
  auto refused = opened(server.url());
  ASSERT_NE(refused, nullptr);
  refused->send(::ov_platform::net::Delivery::Reliable, Bytes{1});
  EXPECT_TRUE(time_to_end(*refused).has_value()) << "a session of no owner is held";
  EXPECT_EQ(served, 0);

  owner = 1000;
  auto talking = opened(server.url());
  ASSERT_NE(talking, nullptr);
  talking->send(::ov_platform::net::Delivery::Reliable, Bytes{1});
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (served == 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  owner = 2000;  // asked already: a later change is not this session's
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(served, 1);
  EXPECT_EQ(seen, 1000);
}

TEST(WtTestServerServing, PastTheBoundTheOldestSessionThatSaidNothingIsClosedAtOnce) {
  WtTestServer server({.cert = ca().localhost(), .address = Loopback::V4, .serve = [](WtPeer& peer) {
                         while (peer.read()) {
                         }
                       },
                       .first_message_time = std::chrono::seconds(30), .max_waiting = 2});
  auto first = opened(server.url());
  auto second = opened(server.url());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The second has spoken: it no longer counts.
  second->send(::ov_platform::net::Delivery::Reliable, Bytes{1});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto third = opened(server.url());
  auto fourth = opened(server.url());
  ASSERT_NE(third, nullptr);
  ASSERT_NE(fourth, nullptr);
  const auto first_end = time_to_end(*first);
  ASSERT_TRUE(first_end.has_value()) << "the oldest silent session is held past the bound";
  EXPECT_LT(*first_end, std::chrono::seconds(3));
  EXPECT_FALSE(second->poll().has_value());
  EXPECT_FALSE(third->poll().has_value());
  EXPECT_FALSE(fourth->poll().has_value());
}

// The link's end, skipping what it receives; a default end when none came within 10 s.
TransportEvent::Ended ended(::ov_platform::net::WtLink& link) {
  while (const auto event = next_event(link)) {
    if (const auto* end = std::get_if<TransportEvent::Ended>(&event->value)) return *end;
  }
  ADD_FAILURE() << "no Ended";
  return {};
}

// A serving server runs each session on its own thread: two clients at once, each answered on its own lanes
// with what it sent, each seeing its own close; the server reads the client's close too.
TEST(WtTestServerServing, AServingServerAnswersEachSessionOnItsOwnThread) {
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, std::string>> client_closes;
  WtTestServer::Options options{.cert = ca().localhost(), .address = Loopback::V4, .serve = [&](WtPeer& peer) {
    while (auto message = peer.read()) {
      if (message->bytes == Bytes{0xC1}) {
        peer.send(Delivery::Reliable, {0xC2});  // sent before the close, so read before it
        peer.close(4005, "bye");
        break;
      }
      peer.send(message->lane, message->bytes);
    }
    while (peer.read()) {
    }
    std::lock_guard lock(mutex);
    if (const auto close = peer.client_close()) client_closes.push_back(*close);
  }};
  WtTestServer server(std::move(options));
  auto first = opened(server.url());
  auto second = opened(server.url());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->send(Delivery::Reliable, {1, 1});
  second->send(Delivery::Reliable, {2, 2});
  second->send(Delivery::Latest, {2, 3});
  const auto receive = [](::ov_platform::net::WtLink& link, std::size_t count) {
    std::vector<std::pair<Delivery, Bytes>> got;
    while (got.size() < count) {
      const auto event = next_event(link);
      if (!event) break;
      const auto* received = std::get_if<TransportEvent::Received>(&event->value);
      if (received == nullptr) {
        ADD_FAILURE() << "not a message";
        break;
      }
      got.emplace_back(received->lane, received->bytes);
    }
    std::sort(got.begin(), got.end());
    return got;
  };
  EXPECT_EQ(receive(*first, 1), (std::vector<std::pair<Delivery, Bytes>>{{Delivery::Reliable, {1, 1}}}));
  EXPECT_EQ(receive(*second, 2),
            (std::vector<std::pair<Delivery, Bytes>>{{Delivery::Latest, {2, 3}}, {Delivery::Reliable, {2, 2}}}));

  // The server's close comes after what it sent before it.
  first->send(Delivery::Reliable, {0xC1});
  EXPECT_EQ(receive(*first, 1), (std::vector<std::pair<Delivery, Bytes>>{{Delivery::Reliable, {0xC2}}}));
  const TransportEvent::Ended end = ended(*first);
  EXPECT_EQ(end.error, std::nullopt);
  EXPECT_EQ(end.code, 4005);
  EXPECT_EQ(end.reason, "bye");

  // The client's close reaches the serving thread.
  second->close(4001, "left");
  EXPECT_EQ(ended(*second).code, 4001);
  ov_platform::testing::eventually([&] {
    std::lock_guard lock(mutex);
    return client_closes.size() == 1;
  });
  std::lock_guard lock(mutex);
  EXPECT_EQ(client_closes, (std::vector<std::pair<std::uint64_t, std::string>>{{4001, "left"}}));
}

}  // namespace
}  // namespace ov_host::serve
