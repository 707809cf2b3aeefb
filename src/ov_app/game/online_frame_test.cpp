// A client joins the loopback game host: the pass from the test account service, the link over the WebSocket
// or WebTransport, the Welcome, the roster and the host's snapshots into the replica, and each way a game ends.
#include "ov_app/game/online_frame.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/present/figures/bubbles.hpp"
#include "ov_app/online/testing/scripted_link.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/game/flow/commands.hpp"
#include "ov_app/game/flow/menu.hpp"
#include "ov_app/online/inputs.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_devices/testing/fake_clipboard.hpp"
#include "ov_host/account/account_service.hpp"
#include "ov_app/testing/game_host.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_platform/net/wt.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ov_app::online::game {
namespace {

namespace codec = ov_net::codec;
using ov_app::testing::GameHost;
using ov_app::testing::HostEnd;
using ov_app::testing::HostScript;
using ov_host::serve::TestCa;

const TestCa& ca() {
  static const TestCa made;
  return made;
}

// One account service and a signed-in handle for the whole suite.
struct Service {
  ov_host::account::AccountService service{ca()};
  account::Api api;

  Service() {
    api = account::Api{service.base(), std::nullopt,
                       std::make_shared<ov_platform::net::WebClient>(
                           ov_platform::net::WebClient::start(service.client_settings()))};
    account::Pending<account::WebResult> pending = account::sign_up(api, "aude@example.test", "a long password", "en");
    std::optional<account::WebResult> result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(result = pending.take()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!result) return;
    auto response = account::take_response(std::move(*result));
    if (!response) return;
    auto signed_in = account::decode_signed_in(*response);
    if (signed_in) api.token = signed_in->token;
  }
};

Service& service() {
  static Service made;
  return made;
}

enum class Over : std::uint8_t { WebSocket, WebTransport };

LinkOpener test_links(Over over) {
  return [over](const GameServers& servers) {
    ov_platform::net::LinkSettings settings;
    settings.tls.extra_roots_pem = ca().root_pem();
    settings.wt_answer_time = std::chrono::seconds(10);
    if (over == Over::WebSocket) {
      settings.start_wt = ov_platform::net::no_webtransport();
    } else {
      ov_platform::net::wt::WtSettings wt;
      wt.tls.extra_roots_pem = ca().root_pem();
      settings.start_wt = ov_platform::net::wt::webtransport(wt);
    }
    return wrap_link(ov_platform::net::Link::open(servers.transport, servers.hashes, servers.socket, settings));
  };
}

// The client's game: a replica of the host's options for its knight, and the play world's other records.
struct Client {
  std::unique_ptr<GameState> game = std::make_unique<GameState>();

  Client(const GameHost& host, Over over) {
    ov_sim::Simulation replica =
        ov_sim::net::replica::build_schedule(ov_app::testing::host_record(), ov_app::testing::kHostOwnId);
    ov_sim::ground::insert_ground(replica.world, ov_sim::PlainWorld{});
    play::sim_host::SimHost sim = play::sim_host::host_around(std::move(replica), ov_app::testing::kHostOwnId);
    sim.catch_up.emplace();
    ov_ecs::World& world = game->play_world;
    world.insert_resource(std::move(sim));
    world.insert_resource(party::Party{});
    world.insert_resource(bubbles::Bubbles{});
    world.insert_resource(play::feed::FeedState(
        ov_platform::assets::Assets::start(std::filesystem::temp_directory_path().string())));
    OnlineSlot& slot = game->online;
    slot.api = service().api;
    slot.servers = GameServers{.transport = host.wt_url(), .socket = host.ws_url(), .hashes = {},
                               .service = service().service.games_base()};
    slot.open_link = test_links(over);
  }

  // A link dropped in the last frames may still have its socket thread setting up TLS; it ends on its own once
  // it sees the link gone, which a program that ends at once would not wait for.
  ~Client() {
    game.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  play::sim_host::SimHost& sim() { return game->play_world.resource_mut<play::sim_host::SimHost>(); }
  party::Party& party() { return game->play_world.resource_mut<party::Party>(); }
  OnlineState* online() { return game->online.state.get(); }

  bool sees_other() {
    const auto& views = sim().current.entities;
    return std::ranges::any_of(views, [](const ov_sim::view::EntityView& v) {
      return v.id == ov_app::testing::kHostOtherId;
    });
  }

  // Runs frames of `dt` on the test's clock until `done` or the game ends, at most `limit` frames. The test's
  // clock runs far ahead of the wall clock (a frame takes a millisecond or two), so the session's waits pass
  // without sleeping; but a link is set up in wall-clock time (a TLS handshake over loopback takes 0.3 s under
  // the thread checker), so a test that waits for a reconnection is `paced`: its frames never run ahead of the
  // wall clock, and the 6 s wait for a Welcome is six real seconds, as in the game.
  bool run(const std::function<bool()>& done, double dt = 1.0 / 30.0, int limit = 3000, bool paced = false) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < limit; ++i) {
      join_game(*game, dt);
      if (done()) return true;
      if (!online()) return false;
      if (paced) {
        std::this_thread::sleep_until(start + std::chrono::duration<double>(dt * (i + 1)));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return false;
  }
  // Runs until the online game ended; its notice.
  std::optional<std::string> end(double dt = 0.1) {
    run([] { return false; }, dt, 2000);
    if (online()) return "still running";
    return game->online.notice;
  }
};

void joins_and_sees_the_other_knight(Over over) {
  GameHost host(ca(), {.scripts = {HostScript::play()}});
  Client client(host, over);
  start_join(*client.game, "knight-1", target::Code{"ABCDEF"});
  EXPECT_EQ(client.game->loading.text, "Joining game ABC-DEF…");
  const auto joined = [&] { return client.online() && client.online()->welcome && client.party().members.size() == 2; };
  ASSERT_TRUE(client.run([&] { return joined() && client.sees_other(); }, 1.0 / 30.0, 600, true))
      << "not joined: " << client.game->online.notice.value_or("still running") << " "
      << (client.online() ? static_cast<int>(client.online()->session.state) : -1) << " "
      << (client.online() ? client.online()->session.snapshots_applied : 0) << " joined " << host.joined() << " views "
      << client.sim().views.size() << " pass " << (client.online() ? client.online()->pass_request.has_value() : false);
  OnlineState& online = *client.online();
  EXPECT_EQ(online.session.state, session::SessionState::Live);
  ASSERT_TRUE(online.welcome);
  EXPECT_EQ(online.welcome->game, "ABCDEF");
  EXPECT_EQ(online.session.link_kind, over == Over::WebSocket ? 1 : 0);
  EXPECT_GT(client.online()->session.snapshots_applied, 0U);
  ASSERT_EQ(client.party().members.size(), 2U);
  EXPECT_EQ(client.party().members[1].name, "Bertrand");
  EXPECT_TRUE(client.party().members[1].name_colour);
  EXPECT_EQ(client.game->online.panel.code, "ABCDEF");
  // The Hello carried the account service's pass and the code; the pause wish followed the Welcome.
  const auto heard = host.heard();
  ASSERT_FALSE(heard.empty());
  const auto* hello = std::get_if<codec::client::Hello>(&heard.front());
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->first_text, "ABCDEF");
  EXPECT_TRUE(std::string_view(hello->pass.expose()).starts_with("pass-"));
  ASSERT_TRUE(client.run([&] {
    const auto all = host.heard();
    return std::ranges::any_of(all, [](const codec::ClientMessage& m) { return std::holds_alternative<codec::client::PauseWish>(m); });
  }, 1.0 / 30.0, 600, true)) << "no pause wish";
  leave_online(*client.game);
  EXPECT_EQ(client.online(), nullptr);
}

TEST(JoinHost, AClientJoinsTheHostOverTheWebSocketAndSeesTheOtherKnight) {
  joins_and_sees_the_other_knight(Over::WebSocket);
}

TEST(JoinHost, AClientJoinsTheHostOverWebTransportAndSeesTheOtherKnight) {
  joins_and_sees_the_other_knight(Over::WebTransport);
}

// Commands issued by the screens reach the host as `Act`s on the reliable lane, in the order issued; the
// replica runs none of them (the host's next snapshot says what they did). While the game is held only what
// does not change the world is sent: commands 21 and 12 and the talk's "bye" (topic 7).
TEST(JoinHost, CommandsOutsideTheTickGoToTheHostAndAHeldGameSendsOnlyWhatItTakes) {
  GameHost host(ca(), {.scripts = {HostScript::play()}});
  Client client(host, Over::WebSocket);
  start_join(*client.game, "knight-1", target::Code{"ABCDEF"});
  ASSERT_TRUE(client.run([&] {
    return client.online() && client.online()->welcome && client.online()->session.state == session::SessionState::Live;
  }, 1.0 / 30.0, 600, true)) << client.game->online.notice.value_or("not joined");
  const auto gear = [&]() -> std::optional<ov_sim::fighting::Gear> {
    const auto knight = ov_sim::find_entity(client.sim().sim.world, ov_app::testing::kHostOwnId);
    const auto* g = knight ? knight->get<ov_sim::fighting::Gear>() : nullptr;
    return g != nullptr ? std::optional(*g) : std::nullopt;
  };
  const auto record = [](std::uint8_t command, std::optional<std::uint8_t> ask = std::nullopt) {
    ov_sim::resources::PlayerInput r;
    r.player = ov_app::testing::kHostOwnId;
    r.command = command;
    if (ask) r.talk = ov_sim::resources::TalkInput{.person = 40, .ask = ask};
    return r;
  };
  const ov_sim::resources::PlayerInput use = record(1);  // the items screen's "use"
  const std::optional<ov_sim::fighting::Gear> before = gear();
  std::vector<ov_sim::events::Event> events;
  play::issue_command(*client.game, use, events);
  EXPECT_EQ(gear(), before) << "the replica ran the command";
  EXPECT_TRUE(events.empty());
  play::issue_command(*client.game, record(ov_sim::resources::kNoCommand, 3), events);  // a panel's talk

  client.game->play.held_world = true;
  struct Held {
    ov_sim::resources::PlayerInput record;
    bool sent;
  };
  const Held held[] = {{record(5), false},
                       {record(21), true},
                       {record(12), true},
                       {record(ov_sim::resources::kNoCommand, 3), false},
                       {record(ov_sim::resources::kNoCommand, 7), true}};
  for (const Held& h : held) play::issue_command(*client.game, h.record, events);
  const auto& lines = client.game->play.hud.feed.lines;
  const auto paused = std::ranges::find(lines, play::kWorldPausedLine, &play::hud::feed::FeedLine::text);
  ASSERT_NE(paused, lines.end());
  EXPECT_EQ(paused->count, 2U) << "once for each refused command";

  std::vector<codec::client::Act> want{codec::client::Act{*command_of(use)}, codec::client::Act{codec::client::ActNumber{40, 3}}};
  for (const Held& h : held) {
    if (!h.sent) continue;
    if (h.record.talk) {
      want.push_back(codec::client::Act{codec::client::ActNumber{40, h.record.talk->ask}});
    } else {
      want.push_back(codec::client::Act{*command_of(h.record)});
    }
  }
  const auto acts = [&] {
    std::vector<codec::client::Act> out;
    for (const codec::ClientMessage& m : host.heard()) {
      if (const auto* act = std::get_if<codec::client::Act>(&m)) out.push_back(*act);
    }
    return out;
  };
  EXPECT_TRUE(client.run([&] { return acts().size() >= want.size(); }, 1.0 / 30.0, 600, true));
  EXPECT_EQ(acts(), want);
  ASSERT_TRUE(std::holds_alternative<codec::Command>(want[0].form));
  EXPECT_EQ(std::get<codec::Command>(want[0].form).tag, 1);
  leave_online(*client.game);
}

TEST(JoinHost, EachEndOfTheHostEndsTheGameWithItsWords) {
  struct Case {
    HostScript script;
    std::string text;
  };
  const std::vector<Case> cases = {
      {HostScript::refuse(0), "There’s no game with that code running."},
      {HostScript::refuse(1), "That game is full right now."},
      {HostScript::refuse(10, "Banned for a while.", 30), "Banned for a while. Try again in 30 s."},
      {HostScript::refuse(5), "This game is newer than your copy: update Ombrevel to join."},
      {HostScript::removed(2), "The other players voted you out of the game."},
      {HostScript::closed(0, "Bye.", true), "The host ended the game. Bye. Everything was saved."},
      {HostScript::away(), "You were away too long and left the game."},
      {HostScript::close_with(4003), "The connection to the game was lost."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GameHost host(ca(), {.scripts = {c.script}});
    Client client(host, Over::WebSocket);
    start_join(*client.game, "knight-1", target::Code{"ABCDEF"});
    EXPECT_EQ(client.end(1.0 / 30.0), c.text);
    EXPECT_TRUE(client.game->set_up_requested);
    EXPECT_TRUE(client.party().members.empty());
  }
}

TEST(JoinHost, TheGameSurvivesADropAndARenewal) {
  GameHost host(ca(), {.scripts = {HostScript::close_with(1006), HostScript::renewal(), HostScript::play()}});
  Client client(host, Over::WebSocket);
  start_join(*client.game, "knight-1", target::Code{"ABCDEF"});
  ASSERT_TRUE(client.run([&] { return client.sees_other(); }, 1.0 / 30.0, 600, true)) << "no other knight";
  // One connection a script: the drop, the renewal, the game; none timed out on the way.
  EXPECT_EQ(host.joined(), 3U);
  // The renewal asked for a second pass by the game's code, and the last Hello carried it.
  const auto exchanges = service().service.exchanges();
  const auto passes = std::ranges::count_if(exchanges, [](const auto& e) { return e.target.ends_with("/pass"); });
  EXPECT_GE(passes, 2);
  const auto feed_has = [&](std::string_view text) {
    const auto& lines = client.game->play.hud.feed.lines;
    return std::ranges::any_of(lines, [&](const auto& line) { return line.text == text; });
  };
  EXPECT_TRUE(feed_has("The connection dropped: reconnecting…"));
  EXPECT_TRUE(feed_has("Connected again."));
  EXPECT_EQ(client.online()->session.state, session::SessionState::Live);
}

TEST(JoinHost, TheHostsTalkReachesTheChatTheFeedThePartyAndThePanel) {
  GameHost host(ca(), {.scripts = {HostScript::talk()}});
  Client client(host, Over::WebSocket);
  start_join(*client.game, "knight-1", target::Code{"ABCDEF"});
  ASSERT_TRUE(client.run([&] { return client.game->online.chat.lines.size() >= 3; }));
  const auto& lines = client.game->online.chat.lines;
  EXPECT_EQ(lines[0].text, "Bertrand  Hail!");
  EXPECT_EQ(lines[1].text, "Bertrand  Enemies here");
  EXPECT_EQ(lines[2].text, "The host saved the world.");
  EXPECT_EQ(lines[2].name_colour, 0xff94adb9U);
  ASSERT_TRUE(client.run([&] { return client.game->online.panel.vote_prompt.has_value(); }));
  EXPECT_EQ(*client.game->online.panel.vote_prompt, "Aude asks to vote Bertrand out: 1 of 2 yes · 25 s");
  EXPECT_EQ(client.game->online.panel.may_vote, 0);  // the local player voted already
  // The holder and the cooldown come in two frames; the cooldown counts from the frame that brought it.
  ASSERT_TRUE(client.run([&] {
    return client.party().pause && client.party().pause->held && client.online()->pause_cooldown_end > 0.0;
  }));
  EXPECT_EQ(client.party().pause->holder, ov_app::testing::kHostOtherId);
  EXPECT_EQ(client.party().pause->cooldown, 3U);
  EXPECT_EQ(client.online()->notices.size(), 2U);
}

TEST(JoinHost, HostileFramesOnlyEndTheSession) {
  GameHost host(ca(), {.scripts = {HostScript::hostile()}});
  Client client(host, Over::WebSocket);
  start_join(*client.game, "knight-1", target::Code{"ABCDEF"});
  std::size_t most_voice = 0;
  std::size_t most_notices = 0;
  client.run(
      [&] {
        auto* const online = client.online();
        if (online == nullptr) return true;  // the session ended (as lost, checked below)
        most_voice = std::max(most_voice, online->session.voice_in.size());
        most_notices = std::max(most_notices, online->notices.size());
        online->session.voice_in.clear();  // the voice step's part
        return false;
      },
      0.1, 1500);
  EXPECT_LE(most_voice, session::kMaxVoiceFrames);
  EXPECT_LE(most_notices, kMaxNotices);
  // The host answers pings, so the session may still run; when it ended, it ended as lost.
  if (client.online() == nullptr) {
    EXPECT_EQ(client.game->online.notice, "The connection to the game was lost.");
  }
  leave_online(*client.game);
}

TEST(JoinHost, ASilentHostLosesTheGameAfterTheRetries) {
  // Welcomed, then silent; every later link is taken and never answered. (A host that welcomed each retry
  // would reset its count, and the game would go on as long as the host did: whether a retry's Welcome came
  // within its 6 s on this fast clock hung on how quick the handshake was, and in a build without sanitizers
  // it often did.)
  HostScript unanswered;
  unanswered.end = HostEnd::Silent;
  GameHost host(ca(), {.scripts = {HostScript::silence(), unanswered}});
  Client client(host, Over::WebSocket);
  start_join(*client.game, "knight-1", target::Code{"ABCDEF"});
  // The retries are counted on the client's side: under the thread checker on a loaded machine a retry's link
  // may time out on this fast clock before the host takes it. A retry's link is set up in wall-clock time, which
  // on such a machine can outlast 2,000 frames of a millisecond or two: the run goes on until the game ends,
  // for as many frames as a slow machine needs (it ends after about 1 s of them on a quick one).
  std::uint64_t retries = 0;
  client.run(
      [&] {
        if (const auto* online = client.online()) retries = std::max(retries, online->session.retries);
        return false;
      },
      0.1, 30000);
  EXPECT_EQ(client.online(), nullptr) << "still running";
  EXPECT_EQ(client.game->online.notice, "The connection to the game was lost.");
  EXPECT_GE(host.joined(), 1U);  // the first link
  EXPECT_GE(retries, 1U);        // and at least one retry
}

// The host goes away in the middle of a game (its process ends, and nothing listens at its address any more):
// the first drop says so in the feed, once, and the game goes on trying; when the seventh retry has failed too
// the game ends as lost.
TEST(JoinHost, AHostThatGoesAwayIsRetriedSevenTimesAndTheGameEndsAsLost) {
  auto host = std::make_unique<GameHost>(ca(), GameHost::Options{.scripts = {HostScript::play()}});
  Client client(*host, Over::WebSocket);
  start_join(*client.game, "knight-1", target::Code{"ABCDEF"});
  ASSERT_TRUE(client.run([&] { return client.sees_other(); }, 1.0 / 30.0, 600, true)) << "not joined";
  host.reset();
  const auto dropped = [&] {
    return std::ranges::count_if(client.game->play.hud.feed.lines, [](const auto& line) {
      return line.text == "The connection dropped: reconnecting\u2026";
    });
  };
  std::uint64_t retries = 0;
  bool retrying = false;
  client.run(
      [&] {
        if (const auto* online = client.online()) {
          retries = std::max(retries, online->session.retries);
          retrying = retrying || online->session.state == session::SessionState::Retry;
        }
        return false;
      },
      0.1, 30000);
  EXPECT_TRUE(retrying);
  EXPECT_EQ(dropped(), 1) << "one line for the drop, none for each retry";
  EXPECT_EQ(retries, session::kMaxRetries);
  EXPECT_EQ(client.online(), nullptr) << "still running";
  EXPECT_EQ(client.game->online.notice, "The connection to the game was lost.");
}

// The step over a scripted link: a live session whose frames the test queues.
struct Scripted {
  std::unique_ptr<GameState> game = std::make_unique<GameState>();
  std::shared_ptr<ov_app::online::testing::LinkScript> script;

  Scripted() {
    ov_sim::Simulation replica =
        ov_sim::net::replica::build_schedule(ov_app::testing::host_record(), ov_app::testing::kHostOwnId);
    game->play_world.insert_resource(play::sim_host::host_around(std::move(replica), ov_app::testing::kHostOwnId));
    game->play_world.insert_resource(party::Party{});
    game->play_world.insert_resource(bubbles::Bubbles{});
    game->play_world.insert_resource(play::feed::FeedState(
        ov_platform::assets::Assets::start(std::filesystem::temp_directory_path().string())));
    game->online.state = std::make_unique<OnlineState>(GameServers{}, "knight-1", target::Code{"ABCDEF"});
    session::Session& s = game->online.state->session;
    auto [link, made] = ov_app::online::testing::scripted_link();
    s.link = std::move(link);
    s.state = session::SessionState::Live;
    s.welcomed = true;
    s.own_id = ov_app::testing::kHostOwnId;
    script = made;
  }
  void queue(const codec::ServerMessage& message) {
    script->queue(ov_net::frame::Lane::Reliable, ov_host::messages::server_bytes(message));
  }
  void step() { join_game(*game, 1.0 / 30.0); }
};

TEST(JoinStep, HiddenChatShowsNothingButServerTextsAlwaysShow) {
  Scripted t;
  play::flow::FrameOutcome outcome;
  play::flow::run_menu_action(*t.game, {.tag = 8, .member = 7}, outcome, false);  // the pause page's "Mute"
  t.queue(codec::host::Chat{.sender = 7, .name = "Hidden", .body = std::string("psst")});
  t.queue(codec::host::Chat{.sender = 8, .name = "Shown", .body = codec::host::QuickBody{3, {}}});
  t.queue(codec::host::Chat{.sender = 8, .name = "Shown", .body = codec::host::QuickBody{9, {}}});  // no such quick message
  t.queue(codec::host::Text{"Server text"});
  t.queue(codec::host::Options{});  // options before any Welcome change nothing
  t.step();
  const auto& lines = t.game->online.chat.lines;
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].text, "Shown  Enemies here");
  EXPECT_EQ(lines[0].name_colour, party::kChatNameColour);
  EXPECT_EQ(lines[1].text, "Server text");
  EXPECT_FALSE(t.game->online.state->welcome);
  const auto& bubbles = t.game->play_world.resource<bubbles::Bubbles>();
  EXPECT_TRUE(std::ranges::any_of(bubbles.slots, [](const bubbles::Bubble& b) { return b.in_use() && b.speaker == 8; }));
}

TEST(JoinStep, TheLastEndOfAFrameDecidesAndClearsTheParty) {
  Scripted t;
  t.game->play_world.resource_mut<party::Party>().members.push_back({.name = "Aude", .sim_id = 1});
  t.queue(codec::host::Notice{"first"});
  t.queue(codec::host::AwayTooLong{});
  t.step();
  EXPECT_EQ(t.game->online.state, nullptr);
  EXPECT_EQ(t.game->online.notice, "You were away too long and left the game.");
  EXPECT_TRUE(t.game->set_up_requested);
  EXPECT_TRUE(t.game->play_world.resource<party::Party>().members.empty());
  EXPECT_TRUE(t.script->dropped);
}

TEST(JoinStep, ThePauseWishGoesOutOnTheFirstLiveFrameAndOnEachChange) {
  Scripted t;
  const auto wishes = [&] {
    std::vector<codec::client::PauseWish> out;
    for (const auto& sent : t.script->sent) {
      auto m = ov_host::messages::decode_client_message(sent.bytes);
      if (m && std::holds_alternative<codec::client::PauseWish>(*m)) out.push_back(std::get<codec::client::PauseWish>(*m));
    }
    return out;
  };
  t.step();
  ASSERT_EQ(wishes().size(), 1U);
  EXPECT_EQ(wishes()[0], (codec::client::PauseWish{false, false}));
  t.step();
  EXPECT_EQ(wishes().size(), 1U);
  t.game->play.local_pause = true;
  t.step();
  ASSERT_EQ(wishes().size(), 2U);
  EXPECT_EQ(wishes()[1], (codec::client::PauseWish{true, false}));
  t.game->online.state->session.state = session::SessionState::Retry;
  t.game->online.state->session.state_time = 1e9;
  t.game->play.local_pause = false;
  t.step();
  EXPECT_EQ(wishes().size(), 2U);
}

// The pause page's "Copy link": the joining step rebuilds its record every frame from the online state, which
// keeps whether the clipboard took the link.
TEST(JoinStep, ACopiedJoinLinkStaysCopiedOnThePausePage) {
  struct Case {
    bool taken;
    std::uint8_t copied;
  };
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    SCOPED_TRACE(c.taken);
    Scripted t;
    ov_platform::testing::FakeClipboard fake;
    t.game->clipboard = c.taken ? fake.handle() : ov_platform::testing::FakeClipboard::refusing_handle();
    t.game->online.state->welcome.emplace();
    t.game->online.state->welcome->game = "ABCDEF";
    t.step();
    ASSERT_EQ(t.game->online.panel.code, "ABCDEF");
    play::flow::FrameOutcome outcome;
    play::flow::run_menu_action(*t.game, {.tag = 21}, outcome, false);
    t.step();
    t.step();
    EXPECT_EQ(t.game->online.panel.link_copied, c.copied);
    fake.serve();
    ASSERT_EQ(fake.set_texts().size(), c.taken ? 1U : 0U);
    if (c.taken) {
      EXPECT_TRUE(fake.set_texts()[0].ends_with("/join/ABC-DEF")) << fake.set_texts()[0];
    }
  }
}

TEST(JoinStep, AnOutdatedCopyAsksItsUpdaterForTheNewVersionInsteadOfShowingTheText) {
  using Kind = update::native::UpdateStatus::Kind;
  struct Case {
    bool updater;
    Kind before;
    bool started;
  };
  for (const Case c : {Case{false, Kind::Current, false}, Case{true, Kind::Current, true},
                       Case{true, Kind::Failed, true}, Case{true, Kind::Checking, false},
                       Case{true, Kind::Ready, false}}) {
    SCOPED_TRACE(static_cast<int>(c.before));
    Scripted t;
    auto slot = std::make_shared<update::native::UpdateSlot>();
    update::native::set_status(*slot, update::native::UpdateStatus{c.before, nullptr});
    static bool started;
    started = false;
    if (c.updater) {
      t.game->online.updater = update::native::StartRequest{"/nonexistent", nullptr, slot, 1};
      t.game->online.update_starter = [](std::string name, std::move_only_function<void()>)
          -> std::expected<void, std::error_code> {
        EXPECT_EQ(name, "update");
        started = true;
        return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
      };
    }
    t.queue(codec::host::Refused{.kind = 5, .text = "", .titled = {}, .number = {}});
    t.step();
    EXPECT_EQ(t.game->online.state, nullptr);
    EXPECT_EQ(started, c.started);
    if (c.updater) {
      EXPECT_EQ(t.game->online.notice, std::nullopt);
    } else {
      EXPECT_EQ(t.game->online.notice, "This game is newer than your copy: update Ombrevel to join.");
    }
  }
}

// The play world's request client, before a join hands it the account's: a request fails with "offline" at
// once and reaches no network.
TEST(JoinStep, ThePlayWorldsClientIsOfflineUntilAJoinGivesItTheAccounts) {
  GameState game;
  EXPECT_TRUE(game.online.api.base.empty());
  ASSERT_NE(game.online.api.sender, nullptr);
  ov_platform::net::WebRequest request;
  request.url = "https://games.ombrevel.invalid/pass";
  auto pending = game.online.api.sender->send(request);
  const auto answer = pending.take();
  ASSERT_TRUE(answer.has_value()) << "finished on the first poll";
  ASSERT_FALSE(answer->has_value());
  EXPECT_EQ(answer->error().text, "offline");
}

// Leaving: the host hears the one-byte leave at most once, and the party of the game left is emptied whatever
// state the session was in.
TEST(JoinStep, LeavingSaysGoodbyeOnceAndEmptiesTheParty) {
  struct Case {
    const char* name;
    session::SessionState state;
    bool link;
    bool heard;
  };
  const Case cases[] = {
      {"live with a link", session::SessionState::Live, true, true},
      {"still connecting", session::SessionState::Connecting, true, true},
      {"already ended", session::SessionState::Ended, true, false},
      {"without a link", session::SessionState::Retry, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameState game;
    party::Party party;
    party.members.push_back(party::PartyMember{.name = "Bertrand", .sim_id = 7});
    party.chat_hidden = {7};
    party.voice = {party::VoiceSetting{.id = 7, .gain = 0.5F, .muted = 1}};
    party.pause = party::PauseState{.holder = 7, .held = true};
    party.number = 3;
    party.flag = 1;
    party.state = party::PartyState::Fallen;
    game.play_world.insert_resource(std::move(party));
    game.online.state = std::make_unique<OnlineState>(GameServers{}, "knight-1", target::Code{"ABCDEF"});
    std::shared_ptr<testing::LinkScript> script;
    if (c.link) {
      auto [link, record] = testing::scripted_link();
      game.online.state->session.link = std::move(link);
      script = record;
    }
    game.online.state->session.state = c.state;

    leave_online(game);
    EXPECT_EQ(game.online.state, nullptr);
    if (script) {
      EXPECT_TRUE(script->dropped);
      if (c.heard) {
        ASSERT_EQ(script->sent.size(), 1U);
        EXPECT_EQ(script->sent[0].lane, Lane::Reliable);
        EXPECT_EQ(script->sent[0].bytes, std::vector<std::uint8_t>{13});
        EXPECT_EQ(script->closed, std::make_optional(std::pair<std::uint16_t, std::string>{1000, "left"}));
      } else {
        EXPECT_TRUE(script->sent.empty());
        EXPECT_EQ(script->closed, std::nullopt);
      }
    }
    const party::Party& left = game.play_world.resource<party::Party>();
    EXPECT_TRUE(left.members.empty());
    EXPECT_TRUE(left.chat_hidden.empty());
    EXPECT_TRUE(left.voice.empty());
    EXPECT_EQ(left.pause, std::nullopt);
    EXPECT_EQ(left.number, 0U);
    EXPECT_EQ(left.flag, std::nullopt);
    EXPECT_EQ(left.state, party::PartyState::Normal);

    leave_online(game);  // nothing left to leave
    if (script) {
      EXPECT_EQ(script->sent.size(), c.heard ? 1U : 0U);
    }
  }
}

TEST(JoinStep, TheChatTagIsTheFirstWornTrinket) {
  ov_sim::Simulation sim = ov_sim::new_simulation(ov_app::testing::host_record());
  const std::uint32_t id = ov_sim::spawn_player(sim.world, 0.0, 0.0, 0.0, 0.0);
  EXPECT_EQ(party::member_item(sim.world, id), std::nullopt);
  EXPECT_EQ(party::member_item(sim.world, 999), std::nullopt);
  ov_rules::items::ItemKind trinket = ov_rules::items::kNoItem;
  for (std::size_t k = 0; k < ov_rules::items::kItemKindCount; ++k) {
    const auto kind = static_cast<ov_rules::items::ItemKind>(k);
    if (ov_rules::items::item_def(kind).slot == ov_rules::items::EquipSlot::Trinket) {
      trinket = kind;
      break;
    }
  }
  ASSERT_NE(trinket, ov_rules::items::kNoItem);
  const ov_ecs::Entity knight = sim.world.resource<ov_sim::ids::Ids>().map.at(id);
  sim.world.get_mut<ov_sim::fighting::Gear>(knight)->worn[static_cast<std::size_t>(ov_rules::items::WornPlace::Trinket2)] =
      trinket;
  EXPECT_EQ(party::member_item(sim.world, id), std::string(ov_rules::items::item_def(trinket).name));
}

}  // namespace
}  // namespace ov_app::online::game
