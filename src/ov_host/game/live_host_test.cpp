// The stand-in's game host against hostile peers on the same machine: a link that never says hello is closed
// at its first-message deadline, upgrades are taken on the game's path only, and one account holds a bounded
// number of seats.
#include "ov_host/game/live_host.hpp"

#include "ov_net/codec/messages.hpp"
#include "ov_net/frame.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_host/serve/test_server.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <thread>
#include <utility>
#include <vector>

namespace ov_host::game {
namespace {

using ov_host::account::AccountService;

namespace asio = boost::asio;
namespace codec = ov_net::codec;
namespace websocket = boost::beast::websocket;

const ov_host::serve::TestCa& host_ca() {
  static const ov_host::serve::TestCa made;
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
  // Whether the host ended the connection within `wait`, whatever it sent before (read raw and dropped).
  bool ended(std::chrono::milliseconds wait) {
    const int fd = boost::beast::get_lowest_layer(*ws).native_handle();
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
      pollfd poll_fd{.fd = fd, .events = POLLIN, .revents = 0};
      if (::poll(&poll_fd, 1, 20) <= 0) continue;
      char bytes[256];
      if (::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT) <= 0) return true;
    }
    return false;
  }

  // Sends one message on the reliable lane.
  bool send(const codec::ClientMessage& message) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(ov_net::frame::Lane::Reliable)};
    codec::encode_message(message, bytes);
    boost::system::error_code ec;
    ws->binary(true);
    ws->write(asio::buffer(bytes), ec);
    return !ec;
  }

  // Sends a Hello with `pass` and gives the host's first answer.
  std::optional<codec::ServerMessage> hello(const std::string& pass) {
    codec::client::Hello join;
    join.pass = codec::Secret(pass);
    if (!send(join)) return std::nullopt;
    boost::system::error_code ec;
    boost::beast::flat_buffer buffer;
    ws->read(buffer, ec);
    if (ec) return std::nullopt;
    const auto* data = static_cast<const std::uint8_t*>(buffer.cdata().data());
    const std::span<const std::uint8_t> message(data, buffer.size());
    if (message.size() < 2) return std::nullopt;
    auto decoded = codec::decode_message(message.subspan(1), ov_net::frame::Lane::Reliable);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
  }
};

// The host's answer to a Hello, in a word: "welcome", "refused <kind>", or "none".
std::string answer_of(const std::optional<codec::ServerMessage>& message) {
  if (!message) return "none";
  if (std::holds_alternative<codec::Box<codec::host::Welcome>>(*message)) return "welcome";
  if (const auto* refused = std::get_if<codec::host::Refused>(&*message)) return "refused " + std::to_string(refused->kind);
  return "other";
}

// Passes of the form "account/kind/code", taken as the account service would give them; the code "locked"
// stands for a world whose rules take nobody new.
std::optional<AccountService::IssuedPass> fake_pass(std::string_view pass) {
  std::optional<AccountService::IssuedPass> issued = AccountService::plain_pass(pass);
  if (!issued) return std::nullopt;
  if (issued->code == "locked") {
    // A world whose rules take nobody new.
    issued->code.clear();
    issued->rules = codec::WorldRules{};
    issued->rules->joining = codec::Joining::Locked;
  }
  return issued;
}

LiveHost::Options quick_options() {
  LiveHost::Options options;
  options.take_pass = fake_pass;
  options.first_message_time = std::chrono::milliseconds(300);
  options.idle_time = std::chrono::seconds(30);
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

// A host with `options` and the links a test opens on its WebSocket: a call opens one, says hello with the
// pass and gives the answer; every link stays open until the end of the test unless it drops it.
struct Joins {
  explicit Joins(const LiveHost::Options& options) : host(host_ca().localhost(), options), port(port_of(host.ws_url())) {}
  std::string operator()(const std::string& pass) {
    links.push_back(std::make_unique<WsClient>(port, "/engine/ws", ec));
    return answer_of(links.back()->hello(pass));
  }

  LiveHost host;
  std::uint16_t port;
  boost::system::error_code ec;
  std::vector<std::unique_ptr<WsClient>> links;
};

// Links the host refuses (a first message that is no Hello, a Hello whose pass was never issued) whose peers
// then read nothing, as many as the host's WebSocket takes: they hold no slot against a player.
TEST(LiveHostPeers, LinksRefusedAtTheirFirstMessageLeaveRoomForAValidJoin) {
  Joins join(quick_options());
  for (int i = 0; i < 32; ++i) {
    join.links.push_back(std::make_unique<WsClient>(join.port, "/engine/ws", join.ec));
    ASSERT_FALSE(join.ec) << join.ec.message();
    if (i % 2 == 0) {
      join.links.back()->ws->binary(true);
      join.links.back()->ws->write(asio::buffer(std::vector<std::uint8_t>{0, 1}));
    } else {
      codec::client::Hello hello;
      hello.pass = codec::Secret("never issued");
      ASSERT_TRUE(join.links.back()->send(hello));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // every first message read and refused
  EXPECT_EQ(join("ann/world/"), "welcome");
  // The refused links themselves end once the close has waited for their peers long enough.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(join.links[join.links.size() - 2 - i]->ended(std::chrono::seconds(10)));
}

// A member that sends Acts as fast as it can gets a few applied a tick; the rest are dropped.
TEST(LiveHostPeers, AMembersActsAreAppliedAtMostAFewATick) {
  Joins join(quick_options());
  ASSERT_EQ(join("ann/world/"), "welcome");
  constexpr int kSent = 600;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kSent; ++i) {
    ASSERT_TRUE(join.links.back()->send(codec::client::Act{codec::Command{.tag = 12}}));
  }
  std::size_t applied = 0;
  for (int wait = 0; wait < 20; ++wait) {  // until every message is read
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::size_t now = join.host.acts_applied();
    if (now == applied && now > 0) break;
    applied = now;
  }
  const double ticks = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 30.0;
  EXPECT_GE(applied, 8u);
  EXPECT_LE(static_cast<double>(applied), 8.0 * (ticks + 2.0)) << "over " << ticks << " ticks";
  EXPECT_LT(applied, static_cast<std::size_t>(kSent));
}

TEST(LiveHostPeers, OneAccountHoldsAtMostItsSeatsOnConnectedLinks) {
  LiveHost::Options options = quick_options();
  options.max_links_per_account = 2;
  Joins join(options);
  EXPECT_EQ(join("ann/world/"), "welcome");
  EXPECT_EQ(join("ann/world/"), "welcome");
  EXPECT_EQ(join("ann/world/"), "refused 4");
  EXPECT_EQ(join("bea/world/"), "welcome");
}

TEST(LiveHostPeers, GamesAreBoundedInAllAndByAccountAndAPlayerWhoseLinkDroppedStartsAgain) {
  LiveHost::Options options = quick_options();
  options.max_games = 2;
  options.max_games_per_account = 1;
  Joins join(options);
  EXPECT_EQ(join("ann/world/"), "welcome");
  EXPECT_EQ(join("ann/waves/"), "refused 4");
  EXPECT_EQ(join("bea/waves/"), "welcome");
  EXPECT_EQ(join("cyd/world/"), "refused 6");  // the third game
  EXPECT_EQ(join("cyd/x/"), "refused 2");
  EXPECT_EQ(join("cyd//"), "refused 2");
  EXPECT_EQ(join.host.games(), 2u);
  // Ann's game crashes (its link drops without a word): her seat is kept, yet she starts a new game at once,
  // in place of the old one.
  join.links.front().reset();
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return join.host.members() == 1; }));
  EXPECT_EQ(join("ann/world/"), "welcome");
  EXPECT_TRUE(ov_platform::testing::eventually([&] { return join.host.games() == 2; }));
}

// The code of the game a Welcome seats the member in, or empty.
std::string welcome_code(const std::optional<codec::ServerMessage>& message) {
  const auto* welcome = message ? std::get_if<codec::Box<codec::host::Welcome>>(&*message) : nullptr;
  return welcome != nullptr ? (*welcome)->settings.code : std::string();
}

// Reads what the host sends until it closes the link (at most `wait`): whether an `AwayTooLong` came, and the
// close code (0: no close in time).
std::pair<bool, unsigned> read_to_close(WsClient& link, std::chrono::milliseconds wait) {
  bool away = false;
  // The host sends snapshots every tick: a read waits that long, unless the host fell silent.
  const timeval most{.tv_sec = static_cast<time_t>(wait.count() / 1000), .tv_usec = 0};
  ::setsockopt(boost::beast::get_lowest_layer(*link.ws).native_handle(), SOL_SOCKET, SO_RCVTIMEO, &most, sizeof most);
  const auto end = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < end) {
    boost::system::error_code ec;
    boost::beast::flat_buffer buffer;
    link.ws->read(buffer, ec);
    if (ec == websocket::error::closed) return {away, static_cast<unsigned>(link.ws->reason().code)};
    if (ec) return {away, 0};
    const auto* data = static_cast<const std::uint8_t*>(buffer.cdata().data());
    const std::span<const std::uint8_t> message(data, buffer.size());
    if (message.size() < 2 || message[0] != static_cast<std::uint8_t>(ov_net::frame::Lane::Reliable)) continue;
    const auto decoded = codec::decode_message(message.subspan(1), ov_net::frame::Lane::Reliable);
    away = away || (decoded && std::holds_alternative<codec::host::AwayTooLong>(*decoded));
  }
  return {away, 0};
}

// An input record of a member at play: a step forward.
codec::InputRecord stepping() {
  codec::InputRecord record;
  record.sticks = {0.0, 1.0};
  return record;
}

// A game nobody plays ends: one whose members only ping, one whose member holds a pause wish (the rule lets
// anyone pause), and one whose member sends Inputs whose records do nothing, each once its members' first-play
// allowance or the away time is over; the game a member plays runs on.
TEST(LiveHostPeers, AGameNobodyPlaysEndsWithAwayTooLongAndACloseTheClientDoesNotRetry) {
  LiveHost::Options options = quick_options();
  options.away_time = std::chrono::milliseconds(1000);
  options.first_play_time = std::chrono::milliseconds(1500);
  Joins join(options);
  const std::uint16_t port = join.port;
  boost::system::error_code ec;
  // Ann's game has two members who only ping; Cyd plays (a step every few ticks); Dan holds a pause wish; Eve
  // sends empty Inputs.
  WsClient ann(port, "/engine/ws", ec);
  const std::string idle = welcome_code(ann.hello("ann/world/"));
  ASSERT_FALSE(idle.empty());
  WsClient bea(port, "/engine/ws", ec);
  ASSERT_EQ(welcome_code(bea.hello("bea/code/" + idle)), idle);
  WsClient cyd(port, "/engine/ws", ec);
  ASSERT_FALSE(welcome_code(cyd.hello("cyd/world/")).empty());
  WsClient dan(port, "/engine/ws", ec);
  ASSERT_FALSE(welcome_code(dan.hello("dan/world/")).empty());
  ASSERT_TRUE(dan.send(codec::client::PauseWish{.wish = true, .menu_open = true}));
  WsClient eve(port, "/engine/ws", ec);
  ASSERT_FALSE(welcome_code(eve.hello("eve/world/")).empty());
  std::atomic<bool> playing{true};
  std::thread player([&] {
    for (std::uint32_t tick = 1; playing; ++tick) {
      if (!cyd.send(codec::client::Input{.tick = tick, .replica = 0, .records = std::vector{stepping()}})) break;
      eve.send(codec::client::Input{.tick = tick, .replica = 0, .records = std::vector{codec::InputRecord{}}});
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  for (WsClient* member : {&ann, &bea, &dan}) {
    const auto [away, code] = read_to_close(*member, std::chrono::seconds(10));
    EXPECT_TRUE(away);
    EXPECT_GE(code, 4001u);
    EXPECT_LE(code, 4006u);
  }
  EXPECT_EQ(join.host.games(), 1u) << "the empty Inputs kept a game";
  // Past the first-play allowance again, the game being played runs on.
  std::this_thread::sleep_for(std::chrono::milliseconds(1700));
  EXPECT_EQ(join.host.games(), 1u);
  playing = false;
  player.join();
}

// Before anyone has played a game its first member may still be loading it: the game is kept past the away
// time for the first-play allowance; once a member has played, the away time alone counts.
TEST(LiveHostPeers, AGameIsKeptPastTheAwayTimeWhileNobodyHasPlayedItYetButNotPastItsAllowance) {
  LiveHost::Options options = quick_options();
  options.away_time = std::chrono::milliseconds(1000);
  options.first_play_time = std::chrono::milliseconds(3000);
  Joins join(options);
  const std::uint16_t port = join.port;
  boost::system::error_code ec;
  // Ann loads for longer than the away time and then plays; Bea never plays; Cyd plays once and stops.
  WsClient ann(port, "/engine/ws", ec);
  ASSERT_FALSE(welcome_code(ann.hello("ann/world/")).empty());
  const auto bea_opened = std::chrono::steady_clock::now();
  WsClient bea(port, "/engine/ws", ec);
  ASSERT_FALSE(welcome_code(bea.hello("bea/world/")).empty());
  WsClient cyd(port, "/engine/ws", ec);
  ASSERT_FALSE(welcome_code(cyd.hello("cyd/world/")).empty());
  ASSERT_TRUE(cyd.send(codec::client::Input{.tick = 1, .replica = 0, .records = {}}));
  const auto cyd_played = std::chrono::steady_clock::now();
  std::atomic<bool> playing{true};
  std::thread player([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    for (std::uint32_t tick = 1; playing; ++tick) {
      if (!ann.send(codec::client::Input{.tick = tick, .replica = 0, .records = std::vector{stepping()}})) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const auto [cyd_away, cyd_code] = read_to_close(cyd, std::chrono::seconds(10));
  const auto cyd_ended = std::chrono::steady_clock::now() - cyd_played;
  EXPECT_TRUE(cyd_away);
  EXPECT_EQ(cyd_code, 4003U);
  EXPECT_GE(cyd_ended, std::chrono::milliseconds(900));
  EXPECT_LT(cyd_ended, std::chrono::milliseconds(2500)) << "a game played once had the first-play allowance";
  const auto [bea_away, bea_code] = read_to_close(bea, std::chrono::seconds(10));
  EXPECT_TRUE(bea_away);
  EXPECT_EQ(bea_code, 4003U);
  EXPECT_GE(std::chrono::steady_clock::now() - bea_opened, std::chrono::milliseconds(2900));
  // Past the allowance Ann, who came late to play, still plays on.
  EXPECT_EQ(join.host.games(), 1u);
  const auto [ann_away, ann_code] = read_to_close(ann, std::chrono::milliseconds(500));
  EXPECT_FALSE(ann_away);
  EXPECT_EQ(ann_code, 0U);
  EXPECT_EQ(join.host.games(), 1u);
  playing = false;
  player.join();
}

// A host running as many games as it may gives a new game the room of one nobody played for the room's away
// time, though the game's own away time and its members' first-play allowance keep it while there is room; a
// game someone plays keeps its room, and with every game played the new one is refused.
TEST(LiveHostPeers, AFullHostEndsAGameNobodyPlayedForTheRoomsAwayTimeForANewOne) {
  LiveHost::Options options = quick_options();
  options.max_games = 2;
  options.away_time = std::chrono::seconds(60);
  options.room_away_time = std::chrono::milliseconds(1000);
  options.first_play_time = std::chrono::seconds(60);
  Joins join(options);
  const std::uint16_t port = join.port;
  boost::system::error_code ec;
  WsClient ann(port, "/engine/ws", ec);  // opens a game and only pings
  ASSERT_FALSE(welcome_code(ann.hello("ann/world/")).empty());
  WsClient bea(port, "/engine/ws", ec);  // opens one and plays
  ASSERT_FALSE(welcome_code(bea.hello("bea/world/")).empty());
  std::atomic<bool> playing{true};
  std::thread player([&] {
    for (std::uint32_t tick = 1; playing; ++tick) {
      if (!bea.send(codec::client::Input{.tick = tick, .replica = 0, .records = std::vector{stepping()}})) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  EXPECT_EQ(join("cyd/world/"), "refused 6") << "both games were played within the away time";
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(join.host.games(), 2u) << "Ann's game ended while there was room";
  EXPECT_EQ(join("cyd/world/"), "welcome");
  const auto [away, code] = read_to_close(ann, std::chrono::seconds(5));
  EXPECT_TRUE(away);
  EXPECT_EQ(code, 4003U);
  EXPECT_EQ(join("dan/world/"), "refused 6") << "Cyd's game is new and Bea's is played";
  playing = false;
  player.join();
}

// A host whose links belong to the local users the test names: the host asks as a link connects, while it
// opens one link at a time.
struct UserJoins : Joins {
  explicit UserJoins(LiveHost::Options options) : Joins(with_users(std::move(options), *this)) {}
  static LiveHost::Options with_users(LiveHost::Options options, UserJoins& self) {
    options.peer_owner = [&self](const ov_host::serve::PeerEnds&) -> std::optional<std::uint32_t> {
      std::lock_guard lock(self.mutex);
      return self.connecting;
    };
    return options;
  }
  std::string operator()(std::uint32_t user, const std::string& pass) {
    {
      std::lock_guard lock(mutex);
      connecting = user;
    }
    links.push_back(std::make_unique<WsClient>(port, "/engine/ws", ec));
    const std::optional<codec::ServerMessage> answer = links.back()->hello(pass);
    last_code = welcome_code(answer);
    return answer_of(answer);
  }

  std::mutex mutex;
  std::optional<std::uint32_t> connecting;  // guarded by mutex: the user of the link being opened
  std::string last_code;
};

TEST(LiveHostPeers, OneLocalUserHoldsBoundedGamesAndSeatsWhateverItsAccountsAndAnotherUserStillPlays) {
  LiveHost::Options options = quick_options();
  options.max_games_per_user = 2;
  options.max_links_per_user = 3;
  UserJoins join(options);
  EXPECT_EQ(join(1000, "ann/world/"), "welcome");
  const std::string game = join.last_code;
  EXPECT_EQ(join(1000, "bea/waves/"), "welcome");
  EXPECT_EQ(join(1000, "cyd/world/"), "refused 4");  // a third game of the user's, through a third account
  EXPECT_EQ(join(1000, "cyd/code/" + game), "welcome");
  EXPECT_EQ(join(1000, "dan/code/" + game), "refused 4");  // a fourth link
  EXPECT_EQ(join(1001, "eve/world/"), "welcome");
  EXPECT_EQ(join(1001, "fay/code/" + game), "welcome");
  EXPECT_EQ(join.host.games(), 3u);
}

TEST(LiveHostPeers, AGameIsListedOnlyOnceItsHostListsItAndALockedOneTakesNobodyNew) {
  std::mutex mutex;
  std::map<std::string, nlohmann::json> listings;  // guarded by mutex: the latest of each game
  LiveHost::Options options = quick_options();
  options.listed = [&](const std::string& code, const std::string& listing) {
    std::lock_guard lock(mutex);
    listings[code] = nlohmann::json::parse(listing);
  };
  LiveHost host(host_ca().localhost(), options);
  const std::uint16_t port = port_of(host.ws_url());
  boost::system::error_code ec;
  const auto code_of = [](const std::optional<codec::ServerMessage>& message) {
    const auto* welcome = message ? std::get_if<codec::Box<codec::host::Welcome>>(&*message) : nullptr;
    return welcome != nullptr ? (*welcome)->settings.code : std::string();
  };
  const auto latest = [&](const std::string& code) {
    std::lock_guard lock(mutex);
    return listings[code];
  };

  WsClient ann(port, "/engine/ws", ec);
  const std::string open = code_of(ann.hello("ann/world/"));
  ASSERT_FALSE(open.empty());
  EXPECT_EQ(latest(open)["listed"], false);
  EXPECT_FALSE(latest(open).contains("joinable"));
  WsClient bea(port, "/engine/ws", ec);
  EXPECT_FALSE(code_of(bea.hello("bea/code/" + open)).empty());
  // Only the host's switch lists it, and its switch off unlists it.
  ASSERT_TRUE(bea.send(codec::client::Listed{1}));
  ASSERT_TRUE(ann.send(codec::client::Listed{1}));
  EXPECT_TRUE(ov_platform::testing::eventually([&] { return latest(open)["listed"] == true; }));
  ASSERT_TRUE(ann.send(codec::client::Listed{0}));
  EXPECT_TRUE(ov_platform::testing::eventually([&] { return latest(open)["listed"] == false; }));

  WsClient cyd(port, "/engine/ws", ec);
  const std::string locked = code_of(cyd.hello("cyd/world/locked"));
  ASSERT_FALSE(locked.empty());
  EXPECT_EQ(latest(locked)["joinable"], "locked");
  WsClient dan(port, "/engine/ws", ec);
  EXPECT_EQ(answer_of(dan.hello("dan/code/" + locked)), "refused 3");
}

// The host's notes for a person measuring it: each member's first Input after its Welcome, once however many
// follow, and what a game's ticks cost with the members it holds and the voice frames it relayed meanwhile.
TEST(LiveHostNotes, AMembersFirstInputIsNotedOnceAndEachNoteOfTheTicksSaysTheirCostAndTheVoiceRelayed) {
  std::mutex mutex;
  std::vector<std::string> notes;  // guarded by mutex
  const auto noted = [&](const std::string& part) {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(std::ranges::count_if(notes, [&](const std::string& n) { return n.find(part) != std::string::npos; }));
  };
  LiveHost::Options options = quick_options();
  options.stepped = true;
  options.note_every = std::chrono::milliseconds(0);
  options.note = [&](const std::string& line) {
    std::lock_guard lock(mutex);
    notes.push_back(line);
  };
  Joins join(options);
  boost::system::error_code ec;
  WsClient ann(join.port, "/engine/ws", ec);
  const std::string code = welcome_code(ann.hello("ann/world/"));
  ASSERT_FALSE(code.empty());
  WsClient bea(join.port, "/engine/ws", ec);
  ASSERT_EQ(welcome_code(bea.hello("bea/code/" + code)), code);
  const auto wait_for = [&](const std::string& part, std::size_t count) {
    for (int i = 0; i < 500 && noted(part) < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return noted(part);
  };

  const std::string first = "game " + code + ": Knight's first Input came ";
  for (std::uint32_t tick = 1; tick <= 3; ++tick) ASSERT_TRUE(ann.send(codec::client::Input{.tick = tick, .replica = 0, .records = {}}));
  EXPECT_EQ(wait_for(first, 1), 1u);
  ASSERT_TRUE(bea.send(codec::client::Input{.tick = 1, .replica = 0, .records = {}}));
  EXPECT_EQ(wait_for(first, 2), 2u);
  // Ann's later Inputs, and Bea's second, are no first ones.
  ASSERT_TRUE(bea.send(codec::client::Input{.tick = 2, .replica = 0, .records = {}}));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(noted(first), 2u);

  // Ann's voice goes to Bea: the note of the ticks after it counts the one frame relayed.
  ASSERT_TRUE(ann.send(codec::client::Speak{.sequence = 1, .frame = codec::Bytes{1, 2, 3}}));
  const std::regex ticks("game " + code + R"(: 2 members, 1 ticks in [0-9.]+ s, a tick's step and snapshots [0-9]+ µs )"
                         R"(on average, at most [0-9]+ µs; ([01]) voice frames relayed, 0 dropped; 0 chat lines )"
                         R"(relayed, 0 dropped)");
  std::size_t relayed = 0;
  for (int i = 0; i < 200 && relayed == 0; ++i) {
    join.host.step();
    std::lock_guard lock(mutex);
    ASSERT_FALSE(notes.empty());
    std::smatch match;
    ASSERT_TRUE(std::regex_match(notes.back(), match, ticks)) << notes.back();
    relayed += match[1] == "1" ? 1u : 0u;
  }
  EXPECT_EQ(relayed, 1u);
}

}  // namespace
}  // namespace ov_host::game
