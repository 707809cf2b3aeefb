#include "ov_platform/net/link.hpp"

#include "ov_platform/net/socket/native.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/net/test_ca.hpp"
#include "ov_platform/testing/loopback_server.hpp"
#include "ov_platform/testing/tracked_threads.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace ov_platform::net {

// How a failed expectation shows an event.
void PrintTo(const LinkEvent& event, std::ostream* out) {
  if (const auto* o = std::get_if<LinkEvent::Opened>(&event.value)) *out << "Opened(" << name(o->transport) << ")";
  if (const auto* m = std::get_if<LinkEvent::Message>(&event.value)) {
    *out << "Message(" << ov_net::frame::name(m->lane) << ", " << m->bytes.size() << " bytes)";
  }
  if (const auto* c = std::get_if<LinkEvent::Closed>(&event.value)) *out << "Closed(" << c->code << ", \"" << c->reason << "\")";
}

namespace {

using testing::CapturingLogger;
using testing::LoopbackServer;
using testing::WsPeer;
using Bytes = std::vector<std::uint8_t>;

const TestCa& link_ca() {
  static const TestCa ca;
  return ca;
}

// What a scripted WebTransport attempt was given, and what it will report.
struct WtScript {
  std::deque<TransportEvent> events;
  std::vector<std::pair<Delivery, Bytes>> sent;
  std::vector<std::pair<std::uint16_t, std::string>> closes;
  bool dropped = false;
};

class ScriptedWt final : public WtLink {
 public:
  explicit ScriptedWt(std::shared_ptr<WtScript> script) : script_(std::move(script)) {}
  ~ScriptedWt() override { script_->dropped = true; }
  void send(Delivery lane, Bytes bytes) override { script_->sent.emplace_back(lane, std::move(bytes)); }
  std::optional<TransportEvent> poll() override {
    if (script_->events.empty()) return std::nullopt;
    TransportEvent event = std::move(script_->events.front());
    script_->events.pop_front();
    return event;
  }
  void close(std::uint16_t code, std::string reason) override { script_->closes.emplace_back(code, std::move(reason)); }

 private:
  std::shared_ptr<WtScript> script_;
};

TransportEvent wt_ended(std::optional<LinkError> error, std::uint16_t code, std::string reason = {}) {
  return TransportEvent{TransportEvent::Ended{std::move(error), std::move(reason), code}};
}

// A link with a scripted attempt, a hand-moved clock and, unless a test needs one, no socket thread.
struct Harness {
  std::shared_ptr<WtScript> wt = std::make_shared<WtScript>();
  std::chrono::steady_clock::time_point now{};
  LinkSettings settings() {
    LinkSettings s;
    s.start_wt = [wt = wt](const std::string&, const std::vector<CertHash>&) { return std::make_unique<ScriptedWt>(wt); };
    s.now = [this] { return now; };
    s.start_thread = internal::refuse_thread;
    s.tls.extra_roots_pem = link_ca().root_pem();
    s.close_time = std::chrono::milliseconds(300);
    s.connect_time = std::chrono::milliseconds(2000);
    return s;
  }
  Link open(std::string ws_address = "wss://127.0.0.1:9/engine/ws") {
    return Link::open("https://127.0.0.1:9/engine/wt", {}, std::move(ws_address), settings());
  }
};

// Polls as the game does each step until `done` holds for the events so far, or ten seconds pass.
std::vector<LinkEvent> poll_until(Link& link, const std::function<bool(const std::vector<LinkEvent>&)>& done) {
  std::vector<LinkEvent> events;
  testing::eventually([&] {
    while (auto event = link.poll()) events.push_back(std::move(*event));
    return done(events);
  });
  return events;
}

bool ends_closed(const std::vector<LinkEvent>& events) {
  return !events.empty() && std::holds_alternative<LinkEvent::Closed>(events.back().value);
}

LinkEvent closed(std::uint16_t code, std::string reason) { return LinkEvent{LinkEvent::Closed{code, std::move(reason)}}; }
LinkEvent opened(Transport transport) { return LinkEvent{LinkEvent::Opened{transport}}; }
LinkEvent message(Delivery lane, Bytes bytes) { return LinkEvent{LinkEvent::Message{lane, std::move(bytes)}}; }

TEST(LinkSettings, HoldTheGamesTimes) {
  const LinkSettings settings;
  EXPECT_EQ(settings.wt_answer_time, std::chrono::seconds(3));
  EXPECT_EQ(settings.connect_time, std::chrono::seconds(10));
  EXPECT_EQ(settings.close_time, std::chrono::seconds(3));
  EXPECT_TRUE(settings.tls.extra_roots_pem.empty());
  EXPECT_TRUE(settings.start_wt);
}

TEST(LinkErrors, DisplayTheirKinds) {
  EXPECT_EQ(to_string(LinkError{LinkError::Kind::BadUrl, "x"}), "net: bad URL: x");
  EXPECT_EQ(to_string(LinkError{LinkError::Kind::Connect, "x"}), "net: could not connect: x");
  EXPECT_EQ(to_string(LinkError{LinkError::Kind::TimedOut, {}}), "net: timed out");
  EXPECT_EQ(to_string(LinkError{LinkError::Kind::Other, "x"}), "net: x");
}

TEST(LinkTrying, FallsBackWhenNoAnswerCameInThreeWholeSeconds) {
  CapturingLogger logger;
  Harness h;
  Link link = h.open();
  h.now += std::chrono::milliseconds(2900);
  EXPECT_EQ(link.poll(), std::nullopt);
  EXPECT_FALSE(h.wt->dropped);
  h.now += std::chrono::milliseconds(100);
  // The socket thread cannot start here, so the fallback's end comes at once.
  EXPECT_EQ(link.poll(), closed(1006, ""));
  EXPECT_TRUE(h.wt->dropped);
  EXPECT_EQ(link.poll(), std::nullopt);
  const auto records = logger.records();
  EXPECT_NE(std::find(records.begin(), records.end(),
                      "INFO ov_platform::net::link: net: WebTransport failed (no answer in time); falling back to the "
                      "WebSocket"),
            records.end());
}

TEST(LinkTrying, FallbackReasonsNameHowTheAttemptEnded) {
  struct Case {
    TransportEvent end;
    std::string reason;
  };
  const Case cases[] = {
      {wt_ended(LinkError{LinkError::Kind::Connect, "refused"}, 1006), "net: could not connect: refused"},
      {wt_ended(LinkError{LinkError::Kind::TimedOut, {}}, 1006), "net: timed out"},
      {wt_ended(std::nullopt, 1000), "closed 1000"},
  };
  for (const Case& c : cases) {
    CapturingLogger logger;
    Harness h;
    h.wt->events.push_back(c.end);
    Link link = h.open();
    EXPECT_EQ(link.poll(), closed(1006, ""));
    const std::string line = fmt::format(
        "INFO ov_platform::net::link: net: WebTransport failed ({}); falling back to the WebSocket", c.reason);
    const auto records = logger.records();
    EXPECT_NE(std::find(records.begin(), records.end(), line), records.end()) << c.reason;
  }
}

TEST(LinkTrying, CarriesReliableMessagesOverWebTransportOnceItOpens) {
  Harness h;
  Link link = h.open();
  link.send(Delivery::Reliable, Bytes{1});
  link.send(Delivery::Latest, Bytes{2});
  link.send(Delivery::Reliable, Bytes(kMaxReliableLen + 1, 3));
  EXPECT_EQ(link.transport(), std::nullopt);
  h.wt->events.push_back(TransportEvent{TransportEvent::Opened{1150}});
  h.wt->events.push_back(TransportEvent{TransportEvent::Received{Bytes{9}, Delivery::Latest}});
  h.wt->events.push_back(wt_ended(std::nullopt, 4001, "bye"));
  EXPECT_EQ(link.poll(), opened(Transport::WebTransport));
  EXPECT_EQ(link.transport(), Transport::WebTransport);
  link.send(Delivery::Latest, Bytes{4});
  EXPECT_EQ(link.poll(), message(Delivery::Latest, Bytes{9}));
  EXPECT_EQ(link.poll(), closed(4001, "bye"));
  EXPECT_EQ(link.poll(), std::nullopt);
  const std::vector<std::pair<Delivery, Bytes>> sent = {{Delivery::Reliable, Bytes{1}}, {Delivery::Latest, Bytes{4}}};
  EXPECT_EQ(h.wt->sent, sent);
}

TEST(LinkTrying, ACloseWhileTryingEndsWithTheAttemptsCloseAndNoFallback) {
  Harness h;
  Link link = h.open();
  link.close(4001, "leaving");
  h.now += std::chrono::seconds(5);
  EXPECT_EQ(link.poll(), std::nullopt);  // closed: no fallback for lack of an answer either
  h.wt->events.push_back(wt_ended(std::nullopt, 4001, "leaving"));
  EXPECT_EQ(link.poll(), closed(4001, "leaving"));
  EXPECT_EQ(link.poll(), std::nullopt);
}

TEST(LinkClose, SendsCodesTheServiceAcceptsAndCutsReasons) {
  struct Case {
    std::uint16_t code;
    std::string reason;
    std::uint16_t sent_code;
    std::size_t sent_reason_bytes;
  };
  std::string two_byte_chars;
  for (int i = 0; i < 100; ++i) two_byte_chars += "\xC3\xA9";
  const Case cases[] = {
      {1000, "renew", 1000, 5},  {1001, "", 1000, 0}, {2999, "", 1000, 0}, {3000, "", 3000, 0},
      {4001, "x", 4001, 1},      {4999, "", 4999, 0}, {5000, "", 1000, 0}, {4001, two_byte_chars, 4001, 122},
      {4001, std::string(123, 'a'), 4001, 123}, {4001, std::string(124, 'a'), 4001, 123},
  };
  for (const Case& c : cases) {
    Harness h;
    Link link = h.open();
    link.close(c.code, c.reason);
    link.close(4002, "again");  // only the first close counts
    ASSERT_EQ(h.wt->closes.size(), 1u) << c.code;
    EXPECT_EQ(h.wt->closes[0].first, c.sent_code) << c.code;
    EXPECT_EQ(h.wt->closes[0].second, c.reason.substr(0, c.sent_reason_bytes)) << c.code;
  }
}

// A link that falls back at once to a real WSS server on loopback.
class SocketLinkTest : public ::testing::Test {
 protected:
  Link open_to(const LoopbackServer& server) {
    h_.wt->events.push_back(wt_ended(LinkError{LinkError::Kind::Other, "scripted"}, 1006));
    LinkSettings settings = h_.settings();
    settings.start_thread = testing::start_tracked_thread;
    return Link::open("https://127.0.0.1:9/engine/wt", {}, server.wss_url("/engine/ws"), std::move(settings));
  }
  static std::vector<LinkEvent> run_until_closed(Link& link) { return poll_until(link, ends_closed); }
  // No socket thread outlives its test.
  void TearDown() override { EXPECT_TRUE(testing::tracked_threads_ended()); }
  Harness h_;
};

// Everything a server script saw of one connection.
struct Seen {
  std::mutex mutex;
  std::condition_variable ended;
  std::vector<Bytes> messages;                                 // guarded by mutex
  std::optional<std::pair<std::uint16_t, std::string>> close;  // guarded by mutex
  bool done = false;                                           // guarded by mutex
  void read_all(WsPeer& peer) {
    while (auto m = peer.read()) {
      std::lock_guard lock(mutex);
      messages.push_back(std::move(*m));
    }
    std::lock_guard lock(mutex);
    close = peer.client_close();
    done = true;
    ended.notify_all();
  }
  // The server answers a close before its thread gets here, so the link can report the close first: a test
  // reads what the server saw only once it has all been recorded.
  std::unique_lock<std::mutex> after_reading() {
    std::unique_lock lock(mutex);
    ended.wait_for(lock, std::chrono::seconds(10), [&] { return done; });
    return lock;
  }
};

TEST_F(SocketLinkTest, ReplaysReliableMessagesInOrderBeforeLaterOnes) {
  Seen seen;
  LoopbackServer server(link_ca().localhost(), LoopbackServer::Options::wss([&](WsPeer& peer) { seen.read_all(peer); }));
  h_.wt->events.clear();
  LinkSettings settings = h_.settings();
  settings.start_thread = testing::start_tracked_thread;
  Link link = Link::open("https://127.0.0.1:9/engine/wt", {}, server.wss_url("/engine/ws"), std::move(settings));
  link.send(Delivery::Reliable, Bytes{'a'});
  link.send(Delivery::Latest, Bytes{'x'});
  link.send(Delivery::Reliable, Bytes{'b'});
  h_.wt->events.push_back(wt_ended(LinkError{LinkError::Kind::Connect, "no"}, 1006));
  EXPECT_EQ(link.poll(), std::nullopt);  // fell back; the socket is still connecting
  link.send(Delivery::Reliable, Bytes{'c'});
  link.send(Delivery::Latest, Bytes{'y'});  // before the socket opened: dropped
  auto events = poll_until(link, [](const auto& e) { return !e.empty(); });
  EXPECT_EQ(events, std::vector<LinkEvent>{opened(Transport::WebSocket)});
  EXPECT_EQ(link.transport(), Transport::WebSocket);
  link.send(Delivery::Latest, Bytes{'z'});
  link.close(1000, "renew");
  events = run_until_closed(link);
  // The server's answer to the close carries the code alone, and the link reports the server's close.
  EXPECT_EQ(events.back(), closed(1000, ""));
  const auto lock = seen.after_reading();
  const std::vector<Bytes> expected = {{1, 'a'}, {1, 'b'}, {1, 'c'}, {0, 'z'}};
  EXPECT_EQ(seen.messages, expected);
  EXPECT_EQ(seen.close, std::make_optional(std::make_pair(std::uint16_t{1000}, std::string("renew"))));
  EXPECT_EQ(server.exchanges().at(0).target, "/engine/ws");
  EXPECT_TRUE(server.exchanges().at(0).header("user-agent").empty());
}

TEST_F(SocketLinkTest, ReceivedMessagesAreSplitOrCloseTheLink) {
  struct Case {
    std::string_view name;
    Bytes sent;
    std::optional<LinkEvent> delivered;  // none: refused with the warning naming `error`
    std::string_view error;
  };
  Bytes largest(kMaxReliableLen + 1, 5);
  largest[0] = 1;
  Bytes too_long(kMaxReliableLen + 2, 5);
  too_long[0] = 1;
  const Case cases[] = {
      {"lane byte alone", {0x01}, message(Delivery::Reliable, {}), ""},
      {"latest", {0x00, 4}, message(Delivery::Latest, {4}), ""},
      {"largest", largest, message(Delivery::Reliable, Bytes(kMaxReliableLen, 5)), ""},
      {"lane 2", {0x02, 4}, std::nullopt, "BadTag"},
      {"empty", {}, std::nullopt, "Truncated"},
      {"16386 bytes", too_long, std::nullopt, "FrameTooLong"},
  };
  for (const Case& c : cases) {
    CapturingLogger logger;
    Seen seen;
    LoopbackServer server(link_ca().localhost(), LoopbackServer::Options::wss([&](WsPeer& peer) {
                        peer.send(c.sent);
                        seen.read_all(peer);
                      }));
    Link link = open_to(server);
    if (c.delivered) {
      const auto events = poll_until(link, [](const auto& e) { return e.size() == 2; });
      EXPECT_EQ(events, (std::vector<LinkEvent>{opened(Transport::WebSocket), *c.delivered})) << c.name;
      link.close(1000, "");
      run_until_closed(link);
      continue;
    }
    const auto events = run_until_closed(link);
    EXPECT_EQ(events, (std::vector<LinkEvent>{opened(Transport::WebSocket), closed(1000, "")})) << c.name;
    link.send(Delivery::Reliable, Bytes{1});  // dropped after a bad message
    const auto lock = seen.after_reading();
    EXPECT_TRUE(seen.messages.empty()) << c.name;
    EXPECT_EQ(seen.close, std::make_optional(std::make_pair(std::uint16_t{1000}, std::string("bad frame")))) << c.name;
    const auto records = logger.records();
    const std::string line = fmt::format("WARN ov_platform::net::link: net: a bad WebSocket frame ({}): closing", c.error);
    EXPECT_NE(std::find(records.begin(), records.end(), line), records.end()) << c.name;
  }
}

TEST_F(SocketLinkTest, ClosesEndAsTheServerAnswers) {
  struct Case {
    std::string_view name;
    std::function<void(WsPeer&)> server;
    bool client_closes;  // with 4001 "going"
    LinkEvent end;
  };
  const Case cases[] = {
      // Beast answers a close with its code and no reason; the server's close is the one reported.
      {"server answers the close", [](WsPeer& peer) { peer.read_until_end(); }, true, closed(4001, "")},
      // The close deadline (300 ms here) ends the wait, with the code sent.
      {"server silent", [](WsPeer& peer) { peer.hold(); }, true, closed(4001, "going")},
      {"server closes first", [](WsPeer& peer) { peer.close(4000, "bye"); }, false, closed(4000, "bye")},
      {"server close without code", [](WsPeer& peer) { peer.close_without_code(); }, false, closed(1005, "")},
      {"connection dropped", [](WsPeer& peer) { peer.drop(); }, false, closed(1006, "")},
      // A server frame with the mask bit set fails the connection (the client sends 1002 and hangs up).
      {"masked server frame", [](WsPeer& peer) { peer.send_raw({0x82, 0x81, 1, 2, 3, 4, 0}); peer.read_until_end(); },
       false, closed(1006, "")},
      // A server that then neither answers nor hangs up: the client's TLS shutdown gets the close time too.
      {"masked server frame, then silence", [](WsPeer& peer) { peer.send_raw({0x82, 0x81, 1, 2, 3, 4, 0}); peer.hold(); },
       false, closed(1006, "")},
      // Close 4000 "bye" as raw bytes, so that the server never takes part in the TLS shutdown that follows.
      {"server close frame, then silence",
       [](WsPeer& peer) { peer.send_raw({0x88, 0x05, 0x0F, 0xA0, 'b', 'y', 'e'}); peer.hold(); }, false,
       closed(4000, "bye")},
      {"unmasked server frame", [](WsPeer& peer) { peer.send_raw({0x82, 0x02, 1, 7}); peer.close(4003, "x"); }, false,
       closed(4003, "x")},
      {"pings then close", [](WsPeer& peer) { peer.ping(); peer.ping(); peer.close(4002, "done"); }, false,
       closed(4002, "done")},
  };
  for (const Case& c : cases) {
    LoopbackServer server(link_ca().localhost(), LoopbackServer::Options::wss(c.server));
    Link link = open_to(server);
    const auto up = poll_until(link, [](const auto& e) { return !e.empty(); });
    ASSERT_EQ(up.front(), opened(Transport::WebSocket)) << c.name;
    const auto start = std::chrono::steady_clock::now();
    if (c.client_closes) link.close(4001, "going");
    auto events = run_until_closed(link);
    events.insert(events.begin(), up.begin() + 1, up.end());
    // Pings bring no event; only the end follows (after the message of the unmasked frame).
    if (c.name == "unmasked server frame") {
      EXPECT_EQ(events, (std::vector<LinkEvent>{message(Delivery::Reliable, {7}), c.end}));
    } else {
      EXPECT_EQ(events, std::vector<LinkEvent>{c.end}) << c.name;
    }
    if (c.name == "server silent") {
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    }
  }
}

TEST_F(SocketLinkTest, DroppingAnOpenLinkClosesWithNormalCode) {
  Seen seen;
  LoopbackServer server(link_ca().localhost(), LoopbackServer::Options::wss([&](WsPeer& peer) { seen.read_all(peer); }));
  {
    Link link = open_to(server);
    poll_until(link, [](const auto& e) { return !e.empty(); });
  }
  EXPECT_TRUE(testing::eventually([&] {
    std::lock_guard lock(seen.mutex);
    return seen.close.has_value();
  }));
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.close, std::make_optional(std::make_pair(std::uint16_t{1000}, std::string())));
}

TEST_F(SocketLinkTest, OversizedSendsAreDroppedWithAWarning) {
  CapturingLogger logger;
  Seen seen;
  LoopbackServer server(link_ca().localhost(), LoopbackServer::Options::wss([&](WsPeer& peer) { seen.read_all(peer); }));
  Link link = open_to(server);
  poll_until(link, [](const auto& e) { return !e.empty(); });
  link.send(Delivery::Latest, Bytes(kMaxLatestLen + 1, 0));
  link.send(Delivery::Reliable, Bytes(20000, 0));
  link.send(Delivery::Latest, Bytes(kMaxLatestLen, 0));
  link.send(Delivery::Reliable, Bytes(kMaxReliableLen, 0));
  link.close(1000, "");
  run_until_closed(link);
  const auto records = logger.records();
  for (const char* line : {"WARN ov_platform::net::link: net: a 1151 B message dropped (Latest)",
                           "WARN ov_platform::net::link: net: a 20000 B message dropped (Reliable)"}) {
    EXPECT_NE(std::find(records.begin(), records.end(), line), records.end()) << line;
  }
  const auto lock = seen.after_reading();
  ASSERT_EQ(seen.messages.size(), 2u);
  EXPECT_EQ(seen.messages[0].size(), kMaxLatestLen + 1);
  EXPECT_EQ(seen.messages[1].size(), kMaxReliableLen + 1);
}

TEST_F(SocketLinkTest, ConnectionsThatNeverOpenEndWith1006) {
  const TestCa stranger;
  LoopbackServer untrusted(stranger.localhost(), {});
  LoopbackServer::Options silent_options;
  silent_options.silent_upgrade = true;
  LoopbackServer silent(link_ca().localhost(), silent_options);
  LoopbackServer six(link_ca().localhost(), LoopbackServer::Options::wss({}, Loopback::V6));
  for (const LoopbackServer* server : {&untrusted, &silent}) {
    Link link = open_to(*server);
    EXPECT_EQ(run_until_closed(link), std::vector<LinkEvent>{closed(1006, "")});
  }
  // The same kind of server over IPv6 loopback opens.
  Link link = open_to(six);
  EXPECT_EQ(poll_until(link, [](const auto& e) { return !e.empty(); }).front(), opened(Transport::WebSocket));
}

// A server script that sends `count` full-size reliable messages, each numbered in its first four bytes, as
// fast as the connection takes them, then reads until the client's close.
std::function<void(WsPeer&)> flood(std::uint32_t count) {
  return [count](WsPeer& peer) {
    Bytes message(ov_net::frame::kMaxWsMessageLen, 7);
    message[0] = static_cast<std::uint8_t>(Delivery::Reliable);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::memcpy(&message[1], &i, sizeof i);
      peer.send(message);
    }
    peer.read_until_end();
  };
}

// The number `flood` put in a message (lane byte already gone).
std::uint32_t flood_number(const Bytes& message) {
  std::uint32_t number = 0;
  if (message.size() >= sizeof number) std::memcpy(&number, message.data(), sizeof number);
  return number;
}

TEST_F(SocketLinkTest, AFloodReachesAGameThatPollsWholeAndInOrder) {
  // Several times what the socket thread reads ahead of the game: it reads on only as the link takes.
  constexpr std::uint32_t kMessages = 300;
  LoopbackServer server(link_ca().localhost(), LoopbackServer::Options::wss(flood(kMessages)));
  Link link = open_to(server);
  const auto events = poll_until(link, [](const auto& e) { return e.size() == kMessages + 1; });
  ASSERT_EQ(events.size(), kMessages + 1);
  EXPECT_EQ(events.front(), opened(Transport::WebSocket));
  for (std::uint32_t i = 0; i < kMessages; ++i) {
    const auto* m = std::get_if<LinkEvent::Message>(&events[i + 1].value);
    ASSERT_NE(m, nullptr) << i;
    ASSERT_EQ(m->bytes.size(), kMaxReliableLen) << i;
    ASSERT_EQ(flood_number(m->bytes), i);
  }
  link.close(1000, "");
  EXPECT_EQ(run_until_closed(link).back(), closed(1000, ""));
}

TEST_F(SocketLinkTest, TheSocketThreadReadsNoFurtherThanTheBacklogTheGameHasNotTaken) {
  using socket::native::Poller;
  // Far more than the backlog and what the sockets' buffers at both ends hold together.
  constexpr std::uint32_t kMessages = 1200;
  LoopbackServer server(link_ca().localhost(), LoopbackServer::Options::wss(flood(kMessages)));
  // The thread alone, with the test in the link's place, so that it can see what waits on the channel.
  auto [commands, command_rx] = internal::make_channel<SocketCommand>();
  auto [event_tx, events] = internal::make_channel<TransportEvent>();
  auto made = Poller::create();
  ASSERT_TRUE(made);
  const std::shared_ptr<Poller> poller = *made;
  socket::native::SocketSettings settings{std::chrono::seconds(10), std::chrono::milliseconds(300), {}};
  settings.tls.extra_roots_pem = link_ca().root_pem();
  ASSERT_TRUE(testing::start_tracked_thread(
      "net-socket", [command_rx = std::move(command_rx), event_tx = std::move(event_tx),
                     address = server.wss_url("/engine/ws"), poller, settings]() mutable {
        socket::native::socket_thread(std::move(command_rx), std::move(event_tx), std::move(address),
                                      std::move(poller), std::move(settings));
      }));
  // The game stalls: it takes nothing once the backlog is full, and for two seconds more. The bound checked
  // below holds however long the stall; the stall gives a thread that read on regardless the time to show it.
  ASSERT_TRUE(testing::eventually([&] { return poller->unread() > kMaxUnreadReliable; }));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // Then it takes everything queued at once, as the online session's step does, and gives the bytes back
  // only after, so that each batch is all that waited.
  std::uint32_t next = 0;
  bool in_order = true;
  std::optional<TransportEvent::Ended> end;
  const auto take_all = [&] {
    std::uint64_t bytes = 0;
    while (auto event = events.try_recv()) {
      if (auto* received = std::get_if<TransportEvent::Received>(&event->value)) {
        bytes += received->bytes.size();
        const Bytes message(received->bytes.begin() + 1, received->bytes.end());
        const bool whole = received->bytes.size() == ov_net::frame::kMaxWsMessageLen;
        in_order = in_order && whole && flood_number(message) == next;
        ++next;
      } else if (auto* ended = std::get_if<TransportEvent::Ended>(&event->value)) {
        end = std::move(*ended);
      }
    }
    return bytes;
  };
  const std::uint64_t stalled = take_all();
  poller->take_unread(stalled);
  std::uint64_t most = stalled;
  EXPECT_TRUE(testing::eventually(
      [&] {
        const std::uint64_t taken = take_all();
        most = std::max(most, taken);
        poller->take_unread(taken);
        return next == kMessages || end;
      },
      std::chrono::seconds(60)));
  // The backlog is bounded by one message past the limit, after the stall and at every step after it.
  EXPECT_GT(stalled, kMaxUnreadReliable);
  EXPECT_LE(most, kMaxUnreadReliable + ov_net::frame::kMaxWsMessageLen);
  EXPECT_EQ(next, kMessages);
  EXPECT_TRUE(in_order);
  EXPECT_EQ(poller->unread(), 0u);
  commands.send(SocketCommand{SocketCommand::Close{1000, {}}});
  poller->wake();
  EXPECT_TRUE(testing::eventually([&] {
    take_all();
    return end.has_value();
  }));
  ASSERT_TRUE(end);
  EXPECT_EQ(end->error, std::nullopt);
  EXPECT_EQ(end->code, 1000);
}

// The head of an unmasked WebSocket frame, as a server sends it; the length takes its shortest form, as the
// protocol requires.
Bytes frame_head(std::uint8_t opcode, bool fin, std::uint64_t length) {
  Bytes head{static_cast<std::uint8_t>((fin ? 0x80 : 0x00) | opcode)};
  int bytes = 0;
  if (length < 126) {
    head.push_back(static_cast<std::uint8_t>(length));
  } else if (length <= 0xFFFF) {
    head.push_back(126);
    bytes = 2;
  } else {
    head.push_back(127);
    bytes = 8;
  }
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) head.push_back(static_cast<std::uint8_t>(length >> shift));
  return head;
}

TEST_F(SocketLinkTest, MessagesPastTheLimitAreReadNoFurtherAndCloseTheLink) {
  struct Case {
    std::string_view name;
    Bytes raw;  // what the server writes past its WebSocket layer
    LinkEvent end;
    bool server_reads_close;  // whether the server's WebSocket layer sees the client's close whole
  };
  // A binary frame that announces 16,000,000 bytes and brings 20,000 of them: the rest is never waited for.
  Bytes announced = frame_head(0x2, true, 16'000'000);
  announced.push_back(static_cast<std::uint8_t>(Delivery::Reliable));
  announced.resize(announced.size() + 19'999, 7);
  // 20,000 bytes in two frames, each within the limit.
  Bytes fragments = frame_head(0x2, false, 10'000);
  fragments.push_back(static_cast<std::uint8_t>(Delivery::Reliable));
  fragments.resize(fragments.size() + 9'999, 7);
  const Bytes last = frame_head(0x0, true, 10'000);
  fragments.insert(fragments.end(), last.begin(), last.end());
  fragments.resize(fragments.size() + 10'000, 7);
  const Case cases[] = {
      // The server's answer to the close is read as more of the announced bytes, so the close ends as sent
      // (Beast's own end for a message too big would be 1006 here); the server's shutdown then fails.
      {"a frame announcing 16,000,000 bytes", announced, closed(1000, "bad frame"), false},
      // The close reads past the rest of the message to the server's answer.
      {"a message past the limit in two frames", fragments, closed(1000, ""), true},
  };
  for (const Case& c : cases) {
    CapturingLogger logger;
    Seen seen;
    LoopbackServer server(link_ca().localhost(), LoopbackServer::Options::wss([&](WsPeer& peer) {
                        peer.send_raw(c.raw);
                        seen.read_all(peer);
                      }));
    Link link = open_to(server);
    EXPECT_EQ(run_until_closed(link), (std::vector<LinkEvent>{opened(Transport::WebSocket), c.end})) << c.name;
    const auto lock = seen.after_reading();
    // The link's own close for a frame too long, not the WebSocket's 1009 for a message too big.
    if (c.server_reads_close) {
      EXPECT_EQ(seen.close, std::make_optional(std::make_pair(std::uint16_t{1000}, std::string("bad frame"))))
          << c.name;
    }
    const auto records = logger.records();
    const std::string line = "WARN ov_platform::net::link: net: a bad WebSocket frame (FrameTooLong): closing";
    EXPECT_NE(std::find(records.begin(), records.end(), line), records.end()) << c.name;
  }
}

TEST(WsAddresses, ParseToHostPortAndTarget) {
  using socket::native::parse_ws_address;
  using socket::native::WsAddress;
  struct Case {
    std::string address;
    std::expected<WsAddress, LinkError> expect;
  };
  const auto bad = [](std::string text) { return std::unexpected(LinkError{LinkError::Kind::BadUrl, std::move(text)}); };
  const Case cases[] = {
      {"wss://play.example/engine/ws", WsAddress{"play.example", 443, "play.example", "/engine/ws"}},
      {"WSS://u:p@h:8443/a?b=1#f", WsAddress{"h", 8443, "h:8443", "/a?b=1"}},
      {"wss://[::1]:9/x", WsAddress{"::1", 9, "[::1]:9", "/x"}},
      {"wss://h?q", WsAddress{"h", 443, "h", "/?q"}},
      {"ws://h:8080/x", bad("ws://h:8080/x: not wss://")},
      {"https://h/x", bad("https://h/x: not ws:// or wss://")},
      {"wss:///x", bad("wss:///x: no host")},
      {"wss://h:99999/", bad("wss://h:99999/: invalid port")},
      {"h/x", bad("h/x: no scheme")},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_ws_address(c.address), c.expect) << c.address;
}

}  // namespace
}  // namespace ov_platform::net
