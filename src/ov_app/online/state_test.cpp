/*
 * Drives an online session from joining to its end without a real network: `Join` supplies a web
 * worker and links that the test scripts, and the session moves on through `step`. Building a
 * `Join` already asks for a pass, so a test answers the sender, steps to let the session open a
 * link, queues host messages and steps again to have them taken in. The checks read the session's
 * state, the recorded requests and the link records. The last test needs no session and checks the
 * wording of ends and chat messages.
 */
#include "ov_app/online/state.hpp"

#include "ov_app/online/testing/scripted_link.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_sim/builder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace ov_app::online::game {
namespace {

using session::SessionState;
namespace end = session::end;
namespace event = session::event;

// A web worker whose answers the test gives.
struct ScriptedSender : ov_platform::net::WebSender {
  std::vector<ov_platform::net::WebRequest> requests;
  std::vector<account::Pending<account::WebResult>> slots;
  account::Pending<account::WebResult> send(ov_platform::net::WebRequest request) override {
    requests.push_back(std::move(request));
    slots.push_back(account::Pending<account::WebResult>::create());
    // The caller gets a copy while the slot stays here, so `answer` reaches the session only
    // because copies of a pending value share one result.
    return slots.back();
  }
  // Completes the newest request only, so at least one must have been sent; `back()` on an empty
  // vector is undefined.
  void answer(std::uint16_t status, std::string_view body) {
    complete_pending(slots.back(), account::WebResult(ov_platform::net::WebResponse{
                                       status, std::vector<std::uint8_t>(body.begin(), body.end())}));
  }
};

struct Join {
  std::shared_ptr<ScriptedSender> sender = std::make_shared<ScriptedSender>();
  // Uses `sender`, which has to stay declared before it: members are initialised in declaration
  // order.
  account::Api api{.base = "https://a.example/api/player", .token = "t", .sender = sender};
  play::sim_host::SimHost host = play::sim_host::host_around(ov_sim::new_simulation({}), 0);
  std::vector<std::shared_ptr<testing::LinkScript>> links;
  // Captures `this`, so a `Join` must stay where it was built. Each call adds one record, which
  // makes `links.size()` the number of links the session has opened.
  LinkOpener opener = [this](const GameServers&) {
    auto [link, script] = testing::scripted_link();
    links.push_back(script);
    return std::move(link);
  };
  std::unique_ptr<OnlineState> online;

  explicit Join(JoinTarget target, std::string knight = "k1") {
    online = new_online_state(api, std::move(knight), std::move(target), default_servers("g.example"));
  }
  void step(double dt = 0.1) { online_step(*online, host, dt, opener, api); }
  // Queues onto the newest link, so a step must have opened one. The message's index in the
  // variant picks its lane, and the session sees nothing until the next `step`.
  void host_sends(const codec::ServerMessage& message) {
    links.back()->queue(codec::server_lane(static_cast<std::uint8_t>(message.index())),
                        ov_host::messages::server_bytes(message));
  }
};

codec::ServerMessage welcome(std::uint32_t id) {
  codec::host::Welcome w;
  w.member_id = id;
  w.settings.code = "ABCDEF";
  return codec::Box<codec::host::Welcome>(w);
}

TEST(JoinGame, NoLinkBeforeThePassThenTheHelloCarriesIt) {
  Join j(target::Code{"ABCDEF"});
  ASSERT_EQ(j.sender->requests.size(), 1U);
  EXPECT_EQ(j.sender->requests[0].url, "https://a.example/api/player/pass");
  j.step();
  j.step();
  EXPECT_TRUE(j.links.empty());
  j.sender->answer(200, R"({"pass":"secret-pass","mode":"m"})");
  // One step takes the pass, opens the link and sends the hello; the script has queued no `Opened`
  // event, so the hello doesn't wait for one.
  j.step();
  ASSERT_EQ(j.links.size(), 1U);
  EXPECT_EQ(j.online->session.state, SessionState::Connecting);
  ASSERT_EQ(j.links[0]->sent.size(), 1U);
  const auto hello = ov_host::messages::decode_client_message(j.links[0]->sent[0].bytes);
  ASSERT_TRUE(hello);
  const auto& join = std::get<codec::client::Hello>(*hello);
  EXPECT_EQ(join.first_text, "ABCDEF");
  EXPECT_EQ(join.pass.expose(), "secret-pass");
  EXPECT_EQ(j.links[0]->sent[0].lane, Lane::Reliable);
  j.host_sends(welcome(4));
  j.step();
  EXPECT_EQ(j.online->session.state, SessionState::Live);
  ASSERT_TRUE(j.online->welcome);
  EXPECT_EQ(j.online->welcome->player, 4U);
}

TEST(JoinGame, RefusedPassesEndTheJoinWithTheirSentence) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"error":"knight_busy"})", "That knight is in a game already. Try again in a minute."},
      {"", "The game couldn’t be joined right now. Try again in a moment."},
  };
  for (const auto& [body, sentence] : cases) {
    Join j(target::World{"w1", "Hollow"});
    // An empty `body` stands for a successful answer that carries no pass; the other case is a 409
    // with an error code.
    j.sender->answer(body.empty() ? 200 : 409, body.empty() ? R"({"mode":"m"})" : body);
    j.step();
    ASSERT_TRUE(j.online->end_reason);
    EXPECT_EQ(end_text(*j.online->end_reason), sentence);
    EXPECT_TRUE(j.links.empty());
  }
}

TEST(JoinGame, RenewalsAskAgainAndAFailedOneLosesTheConnection) {
  Join j(target::Code{"ABCDEF"});
  j.sender->answer(200, R"({"pass":"p1"})");
  j.step();
  j.host_sends(welcome(4));
  j.step();
  // A stray pass while live changes nothing.
  j.online->pass_request = j.sender->send({});
  // Completes the stray slot just added, since `answer` takes the newest. The stray also counts as
  // the second request, which is why the renewal is looked up at `requests[2]` below.
  j.sender->answer(200, R"({"pass":"stray"})");
  j.step();
  EXPECT_EQ(j.online->session.pass.expose(), "p1");

  j.host_sends(codec::host::Refused{9, "renew", std::nullopt, std::nullopt});
  j.step();
  EXPECT_EQ(j.online->session.state, SessionState::Renewing);
  ASSERT_EQ(j.sender->requests.size(), 3U);
  const std::string body(j.sender->requests[2].body->begin(), j.sender->requests[2].body->end());
  EXPECT_EQ(body, R"({"knightId":"k1","target":{"kind":"code","code":"ABCDEF"}})");
  j.sender->answer(200, R"({"pass":"p2"})");
  j.step();
  EXPECT_EQ(j.online->session.state, SessionState::Connecting);
  EXPECT_EQ(j.online->session.pass.expose(), "p2");
  ASSERT_EQ(j.links.size(), 2U);

  j.host_sends(welcome(4));
  j.step();
  j.host_sends(codec::host::Refused{0, "renew", std::nullopt, std::nullopt});
  j.step();
  j.sender->answer(500, "");
  j.step();
  ASSERT_TRUE(j.online->end_reason);
  EXPECT_EQ(end_text(*j.online->end_reason), "The connection to the game was lost.");

  // Without a knight on record a renewal ends the session, even with an empty code.
  Join lone(target::Code{""}, "");
  lone.sender->answer(200, R"({"pass":"p"})");
  lone.step();
  lone.host_sends(welcome(4));
  lone.step();
  lone.host_sends(codec::host::Refused{9, "", std::nullopt, std::nullopt});
  lone.step();
  EXPECT_EQ(lone.online->end_reason, session::EndReason(end::LinkLost{}));
  EXPECT_EQ(lone.online->session.state, SessionState::Ended);
}

TEST(JoinGame, TheStateKeepsTheNewestNoticesAndTheLastEnd) {
  Join j(target::Code{"ABCDEF"});
  j.sender->answer(200, R"({"pass":"p"})");
  j.step();
  j.host_sends(welcome(4));
  j.step();
  // Numbers 0 to 69 are queued and the front must then be 6, so 64 stay. One step has to take all
  // 70 along with the roster and the cooldown.
  for (int i = 0; i < 70; ++i) j.host_sends(codec::host::Notice{std::to_string(i)});
  codec::host::Roster roster;
  // The only entry has id 4, yet its flags are expected at `welcome->flags[0]`: that index isn't
  // the player id.
  roster.members = {{.id = 4, .name = "Me", .flags = 1, .text = {}, .number = {}, .text2 = ""}};
  j.host_sends(roster);
  // The cooldown travels as the bit pattern of a 32-bit float. The expected end is the clock after
  // the step plus 2.
  j.host_sends(codec::host::PauseCooldown{std::bit_cast<std::uint32_t>(2.0F)});
  j.step();
  ASSERT_EQ(j.online->notices.size(), kMaxNotices);
  EXPECT_EQ(j.online->notices.front().text, "6");
  EXPECT_EQ(j.online->welcome->flags[0], 1);
  EXPECT_NEAR(j.online->pause_cooldown_end, j.online->clock + 2.0, 1e-9);

  // Two ends in one frame: the later decides.
  j.online->session.events = {event::Ended{end::AwayTooLong{}}, event::Ended{end::Closed{"bye", 0, true}}};
  // Applies the hand-set events without a step. The text joins three parts: the sentence for code
  // 0, the host's own "bye" and the note on saving.
  apply_to_state(*j.online, j.api);
  EXPECT_EQ(end_text(*j.online->end_reason), "The host ended the game. bye Everything was saved.");
}

TEST(JoinGame, EndTextsAndQuickMessages) {
  // In the refusals, codes 0 and 1 with an empty text give their own sentences and 7 the general
  // one; a host text is shown as it came, with the wait added if there is one. A removal puts the
  // host's text behind its sentence instead.
  const std::pair<session::EndReason, std::string_view> cases[] = {
      {end::Refused{"", std::nullopt, 0}, "There’s no game with that code running."},
      {end::Refused{"", std::nullopt, 1}, "That game is full right now."},
      {end::Refused{"Slow down.", 30, 10}, "Slow down. Try again in 30 s."},
      {end::Refused{"Slow down.", std::nullopt, 11}, "Slow down."},
      {end::Refused{"", std::nullopt, 7}, "The game couldn’t be joined."},
      {end::Removed{std::nullopt, 2}, "The other players voted you out of the game."},
      {end::Removed{"Cheating.", 0}, "The host removed you from the game. Cheating."},
      {end::Removed{std::nullopt, std::nullopt}, "You were removed from the game."},
      {end::Closed{std::nullopt, 1, false}, "The server is restarting."},
      {end::Closed{"", 3, true}, "The game is over. Everything was saved."},
      {end::AwayTooLong{}, "You were away too long and left the game."},
      {end::Outdated{std::nullopt, 5}, "This game is newer than your copy: update Ombrevel to join."},
  };
  for (const auto& [reason, text] : cases) EXPECT_EQ(end_text(reason), text);
  EXPECT_EQ(chat_text({.sender = 2, .name = "Bo", .body = std::uint8_t{3}}), "Enemies here");
  EXPECT_EQ(chat_text({.sender = 2, .name = "Bo", .body = std::uint8_t{8}}), std::nullopt);
  EXPECT_EQ(chat_text({.sender = 2, .name = "Bo", .body = std::string("hi")}), "hi");
}

}  // namespace
}  // namespace ov_app::online::game
