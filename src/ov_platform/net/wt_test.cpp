/*
 * Checks the client side of a WebTransport link, first the handle alone and then whole sessions
 * over real loopback UDP. The handle tests hold both channel ends themselves, so no session thread
 * runs and each command or event is stepped by hand. The session tests start a server on its own
 * thread, poll the link as the game side would, and hand the server closures to run on the open
 * session. What the server saw is therefore awaited with a timeout, while the link's own outcome
 * is read from its events. Both ends share one test authority, so a default client accepts a
 * default server unless a test changes one of them.
 */
#include "ov_platform/net/wt.hpp"

#include "ov_platform/net/link.hpp"
#include "ov_platform/net/test_ca.hpp"
#include "ov_platform/net/wt/quic.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/testing/loopback_server.hpp"
#include "ov_platform/testing/loopback_wt_server.hpp"
#include "ov_platform/testing/pinned_cert.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace ov_platform::net::wt {
namespace {

using testing::CapturingLogger;
using testing::PinnedCert;
using testing::PinnedKey;
using testing::WtServerSession;
using testing::LoopbackWtServer;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using Ended = TransportEvent::Ended;

// One authority serves the whole test program, built on first use. Certificates and trusted roots
// must come from the same instance: a second `TestCa` is a different root, which is how the
// untrusted-root test gets its refusal.
const TestCa& wt_ca() {
  static const TestCa ca;
  return ca;
}

// Adds the test root to the client's trust, which the tests without pinned hashes need for the
// handshake to succeed. Callers get their own copy and may change other settings, such as
// `close_time`.
WtSettings trusting_test_ca() {
  WtSettings settings;
  settings.tls.extra_roots_pem = wt_ca().root_pem();
  return settings;
}

// Renders an event for failure messages. Whatever is neither `Opened` nor `Received` is taken as
// `Ended`, so another alternative in the variant would make `std::get` throw here.
std::string describe(const TransportEvent& event) {
  if (const auto* o = std::get_if<TransportEvent::Opened>(&event.value)) return fmt::format("Opened({})", o->datagram_limit);
  if (const auto* r = std::get_if<TransportEvent::Received>(&event.value)) {
    return fmt::format("Received({}, {} bytes)", ov_net::frame::name(r->lane), r->bytes.size());
  }
  const auto& e = std::get<Ended>(event.value);
  return fmt::format("Ended({}, \"{}\", {})", e.error ? to_string(*e.error) : "none", e.reason, e.code);
}

// Polls as the link does, until an event arrives or `limit` passes.
std::optional<TransportEvent> next_event(WtLink& link, std::chrono::seconds limit = std::chrono::seconds(20)) {
  // The limit is per call, not per test: a loop around this function starts a fresh 20 seconds for
  // each event. It is longer than the session's own ten-second connect timeout, so that timeout
  // arrives as an event and not as an empty result.
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (auto event = link.poll()) return event;
    // Polling never blocks, so this sleep keeps the wait from spinning; it also bounds how late an
    // event is noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

// The next event, which must be `Ended`.
Ended ended(WtLink& link) {
  // Events before the end, such as `Opened` or echoes, are discarded, so a caller that cares about
  // them must read them first.
  auto event = next_event(link);
  while (event && !std::holds_alternative<Ended>(event->value)) event = next_event(link);
  if (!event) {
    ADD_FAILURE() << "no Ended";
    // The failure is recorded but the test goes on, with a default `Ended` for the caller's
    // comparisons to work on.
    return {};
  }
  return std::get<Ended>(event->value);
}

// Opens an attempt and waits for its `Opened`.
std::unique_ptr<WtLink> open_to(const std::string& url, std::vector<CertHash> hashes = {},
                                WtSettings settings = trusting_test_ca()) {
  // `webtransport` turns the settings into a starter, and calling that with the address and hashes
  // begins the attempt. The `Opened` event is consumed here, so callers see only what follows it,
  // and the handle already knows its datagram limit and accepts `Latest` messages.
  auto link = webtransport(std::move(settings))(url, hashes);
  const auto event = next_event(*link);
  if (!event || !std::holds_alternative<TransportEvent::Opened>(event->value)) {
    ADD_FAILURE() << "not opened: " << (event ? describe(*event) : "nothing");
    // Callers must check for null before using the link; the failure is already recorded at this
    // point.
    return nullptr;
  }
  return link;
}

// The default byte is arbitrary; tests that must tell messages apart pass their own value.
Bytes filled(std::size_t size, std::uint8_t value = 0x5A) { return Bytes(size, value); }

// A handle wired to channels the test holds in place of the session thread.
struct HandleRig {
  // The session's end of the command channel: whatever the handle asks for piles up here until
  // `taken` is called, since nothing else reads it.
  internal::Receiver<WtCommand> commands;
  // The session's end of the event channel; a test sends on it to play the part of the session.
  internal::Sender<TransportEvent> events;
  std::unique_ptr<WtHandle> handle;

  // Builds two channels and crosses them: the handle gets the event receiver and the command
  // sender, and the rig keeps the opposite ends. The handle's ends must be moved in, because a
  // copy of the command sender kept here would stop `senders_gone` from ever turning true.
  static HandleRig make() {
    auto [event_tx, event_rx] = internal::make_channel<TransportEvent>();
    auto [command_tx, command_rx] = internal::make_channel<WtCommand>();
    auto handle = std::make_unique<WtHandle>(std::move(event_rx), std::move(command_tx), *Wakeup::make());
    return HandleRig{std::move(command_rx), std::move(event_tx), std::move(handle)};
  }
  // Drains what is queued now without waiting. That is enough because the handle's sends run on
  // the test's own thread, so a command missing here was not issued before the call.
  std::vector<WtCommand> taken() {
    std::vector<WtCommand> out;
    while (auto command = commands.try_recv()) out.push_back(std::move(*command));
    return out;
  }
};

// The frame is a length in 7-bit groups, lowest first, followed by the payload. 16384 is 1 << 14,
// so its two low groups are zero and carry only the continuation bit: 80 80 01. One byte more is
// dropped with a warning, while an empty message is legal and becomes the single byte 00.
TEST(WebTransportHandle, ReliableMessagesAreFramedUpTo16384Bytes) {
  CapturingLogger logger;
  HandleRig rig = HandleRig::make();
  rig.handle->send(Delivery::Reliable, filled(16384));
  rig.handle->send(Delivery::Reliable, filled(16385));
  rig.handle->send(Delivery::Reliable, {});
  const auto commands = rig.taken();
  ASSERT_EQ(commands.size(), 2u);
  const Bytes& frame = std::get<WtCommand::Reliable>(commands[0].value).frame;
  ASSERT_EQ(frame.size(), 3u + 16384u);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 3), (Bytes{0x80, 0x80, 0x01}));
  EXPECT_EQ(std::get<WtCommand::Reliable>(commands[1].value).frame, Bytes{0x00});
  EXPECT_EQ(logger.records(), std::vector<std::string>{"WARN ov_platform::net::wt: net: a 16385 B reliable message dropped"});
}

// The handle learns the path's datagram limit only when the caller polls `Opened`, not when the
// event is queued. Until then `Latest` messages are discarded, not held back: the two 10-byte
// sends never show up later. Afterwards the limit is inclusive, so 1000 bytes pass and 1001 do
// not.
TEST(WebTransportHandle, LatestMessagesWaitForThePolledLimit) {
  CapturingLogger logger;
  HandleRig rig = HandleRig::make();
  rig.handle->send(Delivery::Latest, filled(10));
  EXPECT_TRUE(rig.taken().empty());
  rig.events.send(TransportEvent{TransportEvent::Opened{1000}});
  rig.handle->send(Delivery::Latest, filled(10));  // not polled yet: still unknown
  EXPECT_TRUE(rig.taken().empty());
  ASSERT_TRUE(rig.handle->poll());
  EXPECT_EQ(rig.handle->datagram_limit(), 1000u);
  rig.handle->send(Delivery::Latest, filled(1000));
  rig.handle->send(Delivery::Latest, filled(1001));
  const auto commands = rig.taken();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(std::get<WtCommand::Datagram>(commands[0].value).bytes, filled(1000));
  // The whole log is compared, so this also shows that the drops made before the limit was known
  // are silent.
  EXPECT_EQ(logger.records(),
            std::vector<std::string>{"WARN ov_platform::net::wt: net: a 1001 B datagram over the path's 1000 B dropped"});
}

// The first close wins: a later one, with its code and reason, is ignored, and so are later sends.
// Only the outgoing direction stops, since the session still has to report its `Ended` through the
// handle.
TEST(WebTransportHandle, CloseIsSentOnceAndSilencesSends) {
  HandleRig rig = HandleRig::make();
  rig.handle->close(4001, "bye");
  rig.handle->close(4002, "again");
  rig.handle->send(Delivery::Reliable, {1});
  const auto commands = rig.taken();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(std::get<WtCommand::Close>(commands[0].value).code, 4001);
  EXPECT_EQ(std::get<WtCommand::Close>(commands[0].value).reason, "bye");
  EXPECT_FALSE(rig.handle->poll());
  // Events still arrive after the close, the last one included.
  rig.events.send(TransportEvent{Ended{std::nullopt, "bye", 4001}});
  EXPECT_TRUE(rig.handle->poll());
}

// The vanished sender is how a session can tell that its handle is gone, as no explicit close
// command is queued. `DroppingTheHandleClosesWith1000` shows what a running session makes of it.
TEST(WebTransportHandle, DroppingItEndsTheCommandChannel) {
  HandleRig rig = HandleRig::make();
  rig.handle.reset();
  EXPECT_TRUE(rig.commands.senders_gone());
}

// A close reason is limited to 123 bytes, and cutting inside a UTF-8 sequence would leave invalid
// text. With 122 letters followed by a two-byte character, that character would end at byte 124,
// so the cut falls back to 122. A run of two-byte characters also gives 122, as 61 of them fit and
// a 62nd would need 124.
TEST(WebTransportHandle, ReasonsAreCutOnACharacterBoundary) {
  const std::string two_byte = "\xC3\xA9";  // é
  const struct {
    const char* name;
    std::string reason;
    std::size_t length;
  } cases[] = {
      {"200 ASCII bytes", std::string(200, 'a'), 123},
      {"123 bytes stay", std::string(123, 'a'), 123},
      {"a character across bytes 123 and 124", std::string(122, 'a') + two_byte + "b", 122},
      {"200 bytes of two-byte characters", [&] { std::string r; for (int i = 0; i < 100; ++i) r += two_byte; return r; }(), 122},
  };
  // Only the length is compared; the name in the message tells which case failed.
  for (const auto& c : cases) {
    EXPECT_EQ(cut_reason(c.reason).size(), c.length) << c.name;
  }
}

// When the thread cannot be created there is no session to report anything, so the starter itself
// must leave the `Ended` ready. That is why this polls exactly once and does not wait.
TEST(WebTransportStarter, AThreadThatCannotStartEndsTheAttemptAtOnce) {
  WtSettings settings;
  settings.start_thread = internal::refuse_thread;
  auto link = webtransport(settings)("https://127.0.0.1:9/engine/wt", {});
  const auto event = link->poll();
  ASSERT_TRUE(event);
  const Ended& end = std::get<Ended>(event->value);
  // The system's error text for EAGAIN is part of the expected message, so the reason for the
  // refusal reaches the caller.
  EXPECT_EQ(end.error, (LinkError{LinkError::Kind::Other, "no WebTransport thread: Resource temporarily unavailable"}));
  EXPECT_EQ(end.code, 1006);
}

// Runs the same exchange over both address families. The server echoes what it gets, so each
// message must cross its lane in both directions and come back on the lane it was sent on.
TEST(WebTransportSession, OpensOverIpv6AndIpv4AndEchoesBothLanes) {
  for (const Loopback address : {Loopback::V6, Loopback::V4}) {
    SCOPED_TRACE(address == Loopback::V6 ? "[::1]" : "127.0.0.1");
    LoopbackWtServer::Options options{wt_ca().localhost()};
    options.address = address;
    LoopbackWtServer server(options);
    EXPECT_TRUE(server.url().starts_with(address == Loopback::V6 ? "https://[::1]:" : "https://127.0.0.1:"));
    auto link = open_to(server.url());
    ASSERT_NE(link, nullptr);
    link->send(Delivery::Reliable, {1, 2, 3});
    link->send(Delivery::Latest, {4, 5});
    std::vector<std::pair<Delivery, Bytes>> got;
    while (got.size() < 2) {
      const auto event = next_event(*link);
      ASSERT_TRUE(event);
      const auto* received = std::get_if<TransportEvent::Received>(&event->value);
      ASSERT_NE(received, nullptr) << describe(*event);
      got.emplace_back(received->lane, received->bytes);
    }
    // Stream and datagrams are independent, so the echoes may arrive in either order. Sorting the
    // pairs puts the lower `Delivery` value first, which is `Latest`, and makes the comparison
    // stable.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got[0], (std::pair{Delivery::Latest, Bytes{4, 5}}));
    EXPECT_EQ(got[1], (std::pair{Delivery::Reliable, Bytes{1, 2, 3}}));
  }
}

TEST(WebTransportSession, TheLoopbackSocketsListenOnTheirOneAddress) {
  const auto address = [](const quic::UdpSocket& socket) {
    return reinterpret_cast<const sockaddr_in6*>(&socket.local().storage)->sin6_addr;
  };
  const auto v6 = quic::UdpSocket::bind(0, true);
  ASSERT_TRUE(v6) << v6.error();
  const in6_addr six = address(*v6);
  EXPECT_TRUE(IN6_IS_ADDR_LOOPBACK(&six));
  const auto v4 = quic::UdpSocket::bind_v4_loopback();
  ASSERT_TRUE(v4) << v4.error();
  const in6_addr four = address(*v4);
  EXPECT_TRUE(IN6_IS_ADDR_V4MAPPED(&four));
  EXPECT_EQ((std::array{four.s6_addr[12], four.s6_addr[13], four.s6_addr[14], four.s6_addr[15]}),
            (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
  // No port was asked for, so the system must have picked one; zero would mean that the stored
  // address was not read back after binding.
  EXPECT_NE(v4->port(), 0);
}

// The scheme is checked before any network work. The address still points at a live server, so a
// packet sent by mistake would be counted.
TEST(WebTransportSession, AnHttpAddressEndsAtOnceWithoutAPacket) {
  LoopbackWtServer server({wt_ca().localhost()});
  std::string url = server.url();
  // Replaces the five letters of "https" and leaves host and port as they were.
  url.replace(0, 5, "http");
  auto link = webtransport(trusting_test_ca())(url, {});
  const Ended end = ended(*link);
  EXPECT_EQ(end.error, (LinkError{LinkError::Kind::BadUrl, url + ": not https://"}));
  EXPECT_EQ(end.reason, "");
  EXPECT_EQ(end.code, 1006);
  // Gives a stray packet time to arrive; without the pause the count could be zero simply because
  // it was read too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(server.packets(), 0u);
}

// A server that receives packets but never answers must not hold the attempt forever. The two
// seconds above the limit are slack for scheduling, and the packet count shows that the client did
// try to connect.
TEST(WebTransportSession, ASilentServerTimesOutAfterTenSeconds) {
  LoopbackWtServer server({wt_ca().localhost(), /*silent=*/true});
  const auto start = Clock::now();
  auto link = webtransport(trusting_test_ca())(server.url(), {});
  const Ended end = ended(*link);
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(end.error, (LinkError{LinkError::Kind::TimedOut, {}}));
  EXPECT_EQ(end.code, 1006);
  EXPECT_GE(elapsed, std::chrono::seconds(10));
  EXPECT_LT(elapsed, std::chrono::seconds(12));
  EXPECT_GT(server.packets(), 0u);
}

// The cap applies to received datagrams as well as sent ones: 1150 bytes are delivered and 1151
// are discarded without an event or an end of the session. An empty datagram is still a message.
TEST(WebTransportSession, ReceivedDatagramsOverTheCapVanish) {
  LoopbackWtServer server({wt_ca().localhost()});
  auto link = open_to(server.url());
  ASSERT_NE(link, nullptr);
  // Sent one by one with a reliable marker after each, so that loss or reordering cannot pass for a drop.
  const struct {
    std::size_t size;
    bool delivered;
  } cases[] = {{1150, true}, {1151, false}, {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    ASSERT_TRUE(server.act([&](WtServerSession& s) {
      s.send_datagram(filled(c.size));
      s.send_message({0xEE});
    }));
    std::vector<TransportEvent::Received> got;
    // Reads up to and including the marker. A delivered datagram therefore gives two events and a
    // dropped one gives the marker alone. An `Ended` here makes `std::get` throw, which fails the
    // test.
    while (got.empty() || got.back().lane != Delivery::Reliable) {
      const auto event = next_event(*link);
      ASSERT_TRUE(event);
      got.push_back(std::get<TransportEvent::Received>(event->value));
    }
    if (c.delivered) {
      ASSERT_EQ(got.size(), 2u);
      EXPECT_EQ(got[0].lane, Delivery::Latest);
      EXPECT_EQ(got[0].bytes, filled(c.size));
    } else {
      EXPECT_EQ(got.size(), 1u);
    }
  }
}

// Repeats the handle's limit rule against a real session. Having the session open on the server is
// not enough: the client must also have polled `Opened` before a `Latest` message leaves.
TEST(WebTransportSession, LatestMessagesWaitForTheLimitAndRespectIt) {
  LoopbackWtServer server({wt_ca().localhost(), false, /*echo=*/false});
  CapturingLogger logger;
  auto link = webtransport(trusting_test_ca())(server.url(), {});
  ASSERT_TRUE(testing::eventually([&] { return server.session_opened(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  link->send(Delivery::Latest, filled(10));  // the session is up, but Opened was not polled yet
  const auto opened = next_event(*link);
  ASSERT_TRUE(opened && std::holds_alternative<TransportEvent::Opened>(opened->value));
  EXPECT_EQ(std::get<TransportEvent::Opened>(opened->value).datagram_limit, 1150u);
  link->send(Delivery::Latest, filled(1151));
  link->send(Delivery::Latest, filled(1150));
  ASSERT_TRUE(testing::eventually([&] { return !server.datagrams().empty(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Equality with a single datagram rules out both the oversized one and the early 10-byte one,
  // which would show up here had it been queued for later.
  EXPECT_EQ(server.datagrams(), std::vector<Bytes>{filled(1150)});
  const auto records = logger.records();
  EXPECT_EQ(std::count(records.begin(), records.end(),
                       "WARN ov_platform::net::wt: net: a 1151 B datagram over the path's 1150 B dropped"),
            1);
}

TEST(WebTransportSession, ReliableMessagesUpTo16384BytesAreCarriedInOrder) {
  LoopbackWtServer server({wt_ca().localhost()});
  CapturingLogger logger;
  auto link = webtransport(trusting_test_ca())(server.url(), {});
  // Sent while connecting: they wait and go first.
  link->send(Delivery::Reliable, filled(16384, 1));
  link->send(Delivery::Reliable, filled(16385, 2));
  link->send(Delivery::Reliable, {});
  std::vector<Bytes> echoed;
  // `Opened` also passes through this loop and is skipped, since the link was not opened with
  // `open_to`.
  while (echoed.size() < 2) {
    const auto event = next_event(*link);
    ASSERT_TRUE(event);
    if (const auto* r = std::get_if<TransportEvent::Received>(&event->value)) echoed.push_back(r->bytes);
  }
  EXPECT_EQ(echoed, (std::vector<Bytes>{filled(16384, 1), Bytes{}}));
  // The server's own list is compared too, so the empty message is known to have crossed as a
  // message of its own, between the same boundaries on both sides.
  EXPECT_EQ(server.messages(), echoed);
  const auto records = logger.records();
  EXPECT_NE(std::find(records.begin(), records.end(), "WARN ov_platform::net::wt: net: a 16385 B reliable message dropped"),
            records.end());
}

// The bytes 81 80 01 decode to 1 + (1 << 14) = 16385, one over the frame limit, and are sent raw
// because `send_message` would write its own prefix. The two sides see different codes: the server
// is told 1002 "bad frame", while the local caller gets the error with 1006 and an empty reason.
TEST(WebTransportSession, ABadFrameLengthClosesWith1002AndEndsAbnormally) {
  LoopbackWtServer server({wt_ca().localhost()});
  auto link = open_to(server.url());
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(server.act([](WtServerSession& s) { s.send_raw({0x81, 0x80, 0x01}); }));
  const Ended end = ended(*link);
  EXPECT_EQ(end.error, (LinkError{LinkError::Kind::Other, "reliable lane: FrameTooLong"}));
  EXPECT_EQ(end.reason, "");
  EXPECT_EQ(end.code, 1006);
  ASSERT_TRUE(testing::eventually([&] { return server.client_close().has_value(); }));
  EXPECT_EQ(server.client_close(), (std::pair<std::uint64_t, std::string>{1002, "bad frame"}));
}

// A close by the server is an ordinary end, without an error. QUIC codes are wider than the 16
// bits reported: 4001 passes unchanged, but 70000 exceeds 65535 and becomes 1000. The byte FF is
// not valid UTF-8 and is replaced by U+FFFD, encoded as EF BF BD.
TEST(WebTransportSession, APeersCloseGivesItsCodeAndReason) {
  const struct {
    std::uint64_t sent;
    std::string reason;
    std::uint16_t code;
  } cases[] = {{4001, "x", 4001}, {70000, "x", 1000}, {4002, std::string("a\xFF", 2), 4002}};
  LoopbackWtServer server({wt_ca().localhost()});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    auto link = open_to(server.url());
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(server.act([&](WtServerSession& s) { s.close(c.sent, c.reason); }));
    const Ended end = ended(*link);
    EXPECT_EQ(end.error, std::nullopt);
    EXPECT_EQ(end.reason, c.reason == "x" ? "x" : "a\xEF\xBF\xBD");
    EXPECT_EQ(end.code, c.code);
  }
}

// Both steps run in one closure, so the client may meet the stream reset just before the close.
// The session must not report the reset at once, or the caller would lose the server's code and
// reason.
TEST(WebTransportSession, AReadFailureFollowedByThePeersCloseGivesThePeersReason) {
  LoopbackWtServer server({wt_ca().localhost()});
  auto link = open_to(server.url());
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(server.act([](WtServerSession& s) {
    s.reset(7);
    s.close(4005, "gone");
  }));
  const Ended end = ended(*link);
  EXPECT_EQ(end.error, std::nullopt);
  EXPECT_EQ(end.reason, "gone");
  EXPECT_EQ(end.code, 4005);
}

// The counterpart without a close: once none follows, the reset itself becomes the error, with its
// code in the text, and the client closes the connection with 1006.
TEST(WebTransportSession, AReadFailureWithoutACloseEndsWithTheFailure) {
  LoopbackWtServer server({wt_ca().localhost()});
  auto link = open_to(server.url());
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(server.act([](WtServerSession& s) { s.reset(7); }));
  const Ended end = ended(*link);
  EXPECT_EQ(end.error, (LinkError{LinkError::Kind::Other, "the server reset the reliable stream (7)"}));
  EXPECT_EQ(end.code, 1006);
  ASSERT_TRUE(testing::eventually([&] { return server.client_close().has_value(); }));
  EXPECT_EQ(server.client_close()->first, 1006u);
}

// With hashes given, a certificate is accepted by its listed hash, provided it has a P-256 key and
// is valid for at most 14 days; the 15-day one is a single day over. Without hashes the normal
// chain check applies, which a self-signed certificate fails. Duplicate or unrelated hashes in the
// list do no harm.
TEST(WebTransportSession, CertificatePinningFollowsTheFourRules) {
  const PinnedCert days14 = PinnedCert::make(PinnedKey::P256, std::chrono::days(14));
  const PinnedCert days15 = PinnedCert::make(PinnedKey::P256, std::chrono::days(15));
  const PinnedCert rsa = PinnedCert::make(PinnedKey::Rsa2048, std::chrono::days(14));
  const struct {
    const char* name;
    const PinnedCert& cert;
    std::vector<CertHash> hashes;
    std::string refusal;  // the start of the Connect text; empty: accepted
  } cases[] = {
      {"15 days", days15, {days15.hash}, "pinned certificate: valid for more than 14 days"},
      {"14 days P-256", days14, {days14.hash}, ""},
      {"14 days P-256, listed twice among others", days14, {days15.hash, days14.hash, days14.hash}, ""},
      {"RSA", rsa, {rsa.hash}, "pinned certificate: not a P-256 key"},
      {"not listed", days14, {days15.hash}, "pinned certificate: its hash is not listed"},
      {"self-signed, no hashes", days14, {}, "certificate refused: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackWtServer server({c.cert.cert});
    auto link = webtransport(trusting_test_ca())(server.url(), c.hashes);
    const auto event = next_event(*link);
    ASSERT_TRUE(event);
    if (c.refusal.empty()) {
      EXPECT_TRUE(std::holds_alternative<TransportEvent::Opened>(event->value)) << describe(*event);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Ended>(event->value)) << describe(*event);
    const Ended& end = std::get<Ended>(event->value);
    ASSERT_TRUE(end.error);
    EXPECT_EQ(end.error->kind, LinkError::Kind::Connect);
    // Only the beginning is compared, because the chain check's refusal goes on with further
    // detail after its prefix.
    EXPECT_TRUE(end.error->text.starts_with(c.refusal)) << end.error->text;
    EXPECT_EQ(end.code, 1006);
    EXPECT_FALSE(server.session_opened());
  }
}

// The server's chain is sound in itself but ends at a root the client was never given, so only
// trust in the root is at stake.
TEST(WebTransportSession, ARootTheClientDoesNotTrustIsRefused) {
  const TestCa stranger;
  LoopbackWtServer server({stranger.localhost()});
  auto link = webtransport(trusting_test_ca())(server.url(), {});
  const Ended end = ended(*link);
  ASSERT_TRUE(end.error);
  EXPECT_EQ(end.error->kind, LinkError::Kind::Connect);
  EXPECT_TRUE(end.error->text.starts_with("certificate refused: ")) << end.error->text;
  EXPECT_EQ(end.code, 1006);
}

TEST(WebTransportSession, AnExpiredCertificateIsRefusedUnderWebPki) {
  LoopbackWtServer server({wt_ca().expired()});
  auto link = webtransport(trusting_test_ca())(server.url(), {});
  const Ended end = ended(*link);
  ASSERT_TRUE(end.error);
  EXPECT_EQ(end.error->kind, LinkError::Kind::Connect);
  EXPECT_TRUE(end.error->text.starts_with("certificate refused: ")) << end.error->text;
}

TEST(WebTransportSession, ACertificateForAnotherHostIsRefusedUnderWebPki) {
  LoopbackWtServer server({wt_ca().other_host()});
  auto link = webtransport(trusting_test_ca())(server.url(), {});
  const Ended end = ended(*link);
  ASSERT_TRUE(end.error);
  EXPECT_TRUE(end.error->text.starts_with("certificate refused: ")) << end.error->text;
}

// Waiting for the first packet makes sure the attempt is really under way when it is abandoned.
// The caller's own code and reason come back without an error, although the server never answered.
TEST(WebTransportSession, ClosingWhileConnectingEndsWithThatCodeAndReason) {
  LoopbackWtServer server({wt_ca().localhost(), /*silent=*/true});
  auto link = webtransport(trusting_test_ca())(server.url(), {});
  ASSERT_TRUE(testing::eventually([&] { return server.packets() > 0; }));
  link->close(4003, "bye");
  const Ended end = ended(*link);
  EXPECT_EQ(end.error, std::nullopt);
  EXPECT_EQ(end.reason, "bye");
  EXPECT_EQ(end.code, 4003);
  // The attempt is abandoned: no close of our own follows what was already on its way.
  const std::size_t before = server.packets();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(server.packets(), before);
}

// The close must reach both the caller and the server with the first code. The message sent
// afterwards is dropped by the handle, so the echo server has nothing recorded.
TEST(WebTransportSession, ClosingWhileRunningClosesTheConnectionWithTheGivenCode) {
  LoopbackWtServer server({wt_ca().localhost()});
  auto link = open_to(server.url());
  ASSERT_NE(link, nullptr);
  link->close(4004, "done");
  link->close(4009, "again");  // only the first counts
  link->send(Delivery::Reliable, {1});
  const Ended end = ended(*link);
  EXPECT_EQ(end.error, std::nullopt);
  EXPECT_EQ(end.reason, "done");
  EXPECT_EQ(end.code, 4004);
  ASSERT_TRUE(testing::eventually([&] { return server.client_close().has_value(); }));
  EXPECT_EQ(server.client_close(), (std::pair<std::uint64_t, std::string>{4004, "done"}));
  EXPECT_TRUE(server.messages().empty());
}

// With the handle gone nobody can read an `Ended`, so the result is visible only on the server: a
// normal close with 1000 and no reason.
TEST(WebTransportSession, DroppingTheHandleClosesWith1000) {
  LoopbackWtServer server({wt_ca().localhost()});
  auto link = open_to(server.url());
  ASSERT_NE(link, nullptr);
  link.reset();
  ASSERT_TRUE(testing::eventually([&] { return server.client_close().has_value(); }));
  EXPECT_EQ(server.client_close(), (std::pair<std::uint64_t, std::string>{1000, ""}));
}

// The path loses the stream's end and the close: the session keeps its socket through the closing period,
// so the server's next packet gets the close again, well before the server's own idle timeout.
TEST(WebTransportSession, AServerThatLostTheCloseGetsItAgainInTheClosingPeriod) {
  // Written here and read on the server's thread, hence atomic. It is declared before the server
  // so that it outlives the callback that refers to it.
  std::atomic<bool> lossy{false};
  LoopbackWtServer server({.cert = wt_ca().localhost(), .lose = [&lossy] { return lossy.load(); }});
  WtSettings settings = trusting_test_ca();
  settings.close_time = std::chrono::milliseconds(20);  // the lost stream's end is waited for this long
  auto link = open_to(server.url(), {}, settings);
  ASSERT_NE(link, nullptr);
  lossy = true;
  link->close(4005, "lost");
  // The close went out about 20 ms after the command and was lost; the closing period lasts three probe
  // timeouts past it, at least 75 ms on this path.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  // Guards the rest of the test: had this close already arrived, the later check would pass
  // without any repeat being sent.
  ASSERT_FALSE(server.client_close().has_value()) << "the close was lost";
  // The loss ends on the server's own thread, right before it sends, so this datagram is what
  // prompts the client to repeat its close.
  ASSERT_TRUE(server.act([&lossy](WtServerSession& s) {
    lossy = false;
    s.send_datagram({1});
  }));
  EXPECT_TRUE(testing::eventually([&] { return server.client_close().has_value(); }, std::chrono::seconds(2)));
  EXPECT_EQ(server.client_close(), (std::pair<std::uint64_t, std::string>{4005, "lost"}));
  EXPECT_EQ(ended(*link).code, 4005);
}

// The close must not wait behind data the server will never take. After `close_time`, here 300 ms,
// the session gives up on the backlog and closes anyway, whether it was asked to or its handle was
// dropped.
TEST(WebTransportSession, AServerThatWithholdsRoomStillGetsTheCloseInTime) {
  // 200 frames of 16 KiB: one stream window goes out, more than 1 MiB waits in the transport and the rest in
  // the session, behind which the close (or the end of the handle) is queued.
  const struct {
    const char* name;
    bool drop;
  } cases[] = {{"close", false}, {"handle dropped", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackWtServer server({wt_ca().localhost(), false, /*echo=*/false, /*grant_window=*/false});
    WtSettings settings = trusting_test_ca();
    settings.close_time = std::chrono::milliseconds(300);
    auto link = open_to(server.url(), {}, settings);
    ASSERT_NE(link, nullptr);
    // 200 frames of 16387 bytes come to 3277400 bytes, which is queued before the close.
    for (int i = 0; i < 200; ++i) link->send(Delivery::Reliable, filled(16384));
    if (c.drop) {
      link.reset();
    } else {
      link->close(4001, "going");
      const Ended end = ended(*link);
      EXPECT_EQ(end.error, std::nullopt);
      EXPECT_EQ(end.reason, "going");
      EXPECT_EQ(end.code, 4001);
    }
    ASSERT_TRUE(testing::eventually([&] { return server.client_close().has_value(); }));
    const std::pair<std::uint64_t, std::string> sent = c.drop ? std::pair<std::uint64_t, std::string>(1000, "")
                                                               : std::pair<std::uint64_t, std::string>(4001, "going");
    EXPECT_EQ(server.client_close(), sent);
    // A frame is 16384 bytes plus a 3-byte length, hence the divisor; the extra one allows for
    // rounding.
    EXPECT_LE(server.messages().size(), kStreamWindow / 16387 + 1) << "only one window got through";
  }
}

// Unsent data is bounded: once more than 8 MiB (8388608 bytes) is held in the session, it ends as
// a failed write. 511 frames make 8373757 bytes and still fit; the 512th brings the total to
// 8390144, the number in the message.
TEST(WebTransportSession, AServerThatTakesNoneOfEightMibEndsTheSessionAsAFailedWrite) {
  LoopbackWtServer server({wt_ca().localhost(), false, /*echo=*/false, /*grant_window=*/false});
  auto link = open_to(server.url());
  ASSERT_NE(link, nullptr);
  // One window and 1 MiB go to the transport; the 512th frame held behind them passes 8 MiB.
  for (int i = 0; i < 800; ++i) link->send(Delivery::Reliable, filled(16384));
  const Ended end = ended(*link);
  EXPECT_EQ(end.error, (LinkError{LinkError::Kind::Other, "the server took none of 8390144 B of the reliable stream"}));
  EXPECT_EQ(end.code, 1006);
  ASSERT_TRUE(testing::eventually([&] { return server.client_close().has_value(); }));
  EXPECT_EQ(server.client_close()->first, 1006u);
}

// Unread messages must push back on the server instead of growing the client's memory. The test
// lets the server queue far more than fits, checks how much got out while nothing was polled, and
// then polls to see that the rest flows again.
TEST(WebTransportSession, AServerGetsNoRoomPastWhatTheGameSideHasNotPolled) {
  LoopbackWtServer server({wt_ca().localhost(), false, /*echo=*/false});
  auto link = open_to(server.url());
  ASSERT_NE(link, nullptr);
  constexpr int kFrames = 300;  // about four stream windows
  // The fill byte depends on the index, so a lost or swapped neighbour shows up in the comparison.
  // The remainder keeps the value within one byte.
  const auto message = [](int i) { return filled(16384, static_cast<std::uint8_t>(i % 251)); };
  ASSERT_TRUE(server.act([&](WtServerSession& s) {
    for (int i = 0; i < kFrames; ++i) s.send_message(message(i));
  }));
  // Nothing is polled: the server's stream stops once the unread messages and one window in flight are out.
  std::uint64_t unsent = 0;
  // Waits for a standstill: two readings about 100 ms apart must be equal and not zero. The zero
  // check matters in the first round, when `unsent` still holds its initial 0.
  ASSERT_TRUE(testing::eventually([&] {
    std::uint64_t now = 0;
    // The closure writes to a local variable, which works because `act` does not return until the
    // server has run it.
    EXPECT_TRUE(server.act([&](WtServerSession& s) { now = s.unsent(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool settled = now != 0 && now == unsent;
    unsent = now;
    return settled;
  }));
  const std::uint64_t total = kFrames * std::uint64_t{16384 + 3};
  // What got out may be the unread allowance, one stream window in flight and one more frame, as a
  // message is counted whole.
  EXPECT_LE(total - unsent, kMaxUnreadReliable + kStreamWindow + 16387);
  // Polling gives the room back: everything arrives, in order.
  for (int i = 0; i < kFrames; ++i) {
    const auto event = next_event(*link);
    ASSERT_TRUE(event) << i;
    const auto* received = std::get_if<TransportEvent::Received>(&event->value);
    ASSERT_NE(received, nullptr) << describe(*event);
    ASSERT_EQ(received->bytes, message(i)) << i;
  }
}

// Datagrams are not held back by flow control, so the client must discard those above its unread
// allowance. The reliable message sent last must still arrive, which shows that the two lanes have
// separate room.
TEST(WebTransportSession, DatagramsPastWhatTheGameSideHasNotPolledAreDropped) {
  LoopbackWtServer server({wt_ca().localhost(), false, /*echo=*/false});
  auto link = open_to(server.url());
  ASSERT_NE(link, nullptr);
  // 1200 full datagrams (1.38 MB) in batches the server's send buffer holds, while nothing is polled.
  for (int batch = 0; batch < 30; ++batch) {
    ASSERT_TRUE(server.act([](WtServerSession& s) {
      for (int i = 0; i < 40; ++i) s.send_datagram(filled(1150));
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(server.act([](WtServerSession& s) { s.send_message({0xEE}); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::size_t datagrams = 0;
  bool marker = false;
  // One quiet second ends the count. Datagrams may also be lost on the way, so the total has only
  // an upper bound, plus the check that some did arrive.
  while (auto event = next_event(*link, std::chrono::seconds(1))) {
    const auto& received = std::get<TransportEvent::Received>(event->value);
    if (received.lane == Delivery::Latest) ++datagrams;
    if (received.lane == Delivery::Reliable) marker = true;
  }
  EXPECT_TRUE(marker);
  EXPECT_GT(datagrams, 0u);
  EXPECT_LE(datagrams, kMaxUnreadLatest / 1150);
}

// The end of the server's half stops only reading from the stream. The prefix 03 announces three
// bytes and just one follows, so no message is complete, and the finish must not be taken for a
// failure or the end of the session.
TEST(WebTransportSession, AfterTheServerFinishesItsHalfDatagramsAndWritesGoOn) {
  LoopbackWtServer server({wt_ca().localhost()});
  auto link = open_to(server.url());
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(server.act([](WtServerSession& s) {
    s.send_raw({0x03, 1});  // a partial frame, never delivered
    s.finish();
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  link->send(Delivery::Reliable, {9});
  link->send(Delivery::Latest, {8});
  ASSERT_TRUE(testing::eventually([&] { return server.messages().size() == 1 && server.datagrams().size() == 1; }));
  const auto event = next_event(*link);
  ASSERT_TRUE(event);
  // The first event is the echoed datagram, so neither the partial frame nor the stream's end
  // produced one before it.
  EXPECT_EQ(std::get<TransportEvent::Received>(event->value).bytes, Bytes{8});
  EXPECT_EQ(std::get<TransportEvent::Received>(event->value).lane, Delivery::Latest);
}

// Goes through `Link`, which chooses the transport. The message is sent before anything has
// opened, so its echo shows that it was kept and carried once WebTransport was up, under the
// ordinary chain check and with a pinned hash alike.
TEST(WebTransportLink, OpensOverWebTransportUnderBothPolicies) {
  const PinnedCert pinned = PinnedCert::make(PinnedKey::P256, std::chrono::days(14));
  const struct {
    const char* name;
    TestCert cert;
    std::vector<CertHash> hashes;
  } cases[] = {{"web PKI", wt_ca().localhost(), {}}, {"pinned", pinned.cert, {pinned.hash}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackWtServer server({c.cert});
    LinkSettings settings;
    settings.start_wt = webtransport(trusting_test_ca());
    Link link = Link::open(server.url(), c.hashes, "wss://127.0.0.1:9/engine/ws", std::move(settings));
    link.send(Delivery::Reliable, Bytes{7});
    std::optional<LinkEvent> event;
    // A poll consumes the event, so the predicate stores it for the comparison that follows.
    ASSERT_TRUE(testing::eventually([&] { return (event = link.poll()).has_value(); }));
    EXPECT_EQ(*event, (LinkEvent{LinkEvent::Opened{Transport::WebTransport}}));
    ASSERT_TRUE(testing::eventually([&] { return (event = link.poll()).has_value(); }));
    EXPECT_EQ(*event, (LinkEvent{LinkEvent::Message{Delivery::Reliable, {7}}}));
  }
}

// The silent server leaves the WebTransport attempt pending without a failure, so the link must
// move to the WebSocket by itself. The message sent before either transport opened must then
// travel over the WebSocket and come back.
TEST(WebTransportLink, FallsBackToTheWebSocketWhenWebTransportIsDown) {
  LoopbackWtServer silent({wt_ca().localhost(), /*silent=*/true});
  testing::LoopbackServer ws(wt_ca().localhost(), testing::LoopbackServer::Options::wss([](testing::WsPeer& peer) {
    while (auto message = peer.read()) peer.send(*message);
  }));
  LinkSettings settings;
  // The WebSocket verifies its certificate with the link's own TLS settings, so the test root is
  // needed here as well as in the WebTransport starter.
  settings.tls.extra_roots_pem = wt_ca().root_pem();
  settings.start_wt = webtransport(trusting_test_ca());
  const auto start = Clock::now();
  Link link = Link::open(silent.url(), {}, ws.wss_url("/engine/ws"), std::move(settings));
  link.send(Delivery::Reliable, Bytes{5});
  std::optional<LinkEvent> event;
  ASSERT_TRUE(testing::eventually([&] { return (event = link.poll()).has_value(); }));
  EXPECT_EQ(*event, (LinkEvent{LinkEvent::Opened{Transport::WebSocket}}));
  // A lower bound only: WebTransport must be given three seconds before the WebSocket is reported
  // as the open transport.
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(3));
  ASSERT_TRUE(testing::eventually([&] { return (event = link.poll()).has_value(); }));
  EXPECT_EQ(*event, (LinkEvent{LinkEvent::Message{Delivery::Reliable, {5}}}));
}

}  // namespace
}  // namespace ov_platform::net::wt
