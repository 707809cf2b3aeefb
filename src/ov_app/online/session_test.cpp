/*
 * Drives `tick_session` by hand over a scripted link and checks the session's state, its events
 * and what it sent or closed. A case queues host messages or raw link events in the script, steps
 * the client at a clock it chooses, then reads the result. `session.events` holds the last step's
 * events only, so each check has to come before the next step. Time is just the number passed in,
 * which lets a case place a step exactly on a limit and another just past it. Once a retry or a
 * renewal has dropped the link, the case needs `attach()` before the host can speak again.
 */
#include "ov_app/online/session.hpp"

#include "ov_app/online/testing/scripted_link.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_sim/builder.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::online::session {
namespace {

using play::sim_host::SimHost;
using testing::LinkScript;

// The default code equals the one `Client` joins with, so a case passes another code to see the
// session take over the Welcome's.
codec::host::Welcome welcome(std::uint32_t id, std::string game = "ABCDEF") {
  codec::host::Welcome w;
  w.member_id = id;
  w.settings.code = std::move(game);
  // Together with the flag below, this reaches the session's Welcome event as flags {1, 1}.
  w.settings.flags = 2;
  w.flag = true;
  w.text128 = "resume-token";
  return w;
}

// One client with its link's script. The simulation around it starts with own id 0, so a Welcome
// for id 5 is a new id.
struct Client {
  SimHost host = play::sim_host::host_around(ov_sim::new_simulation({}), 0);
  Session session{"ABCDEF", codec::Secret("pass")};
  // Shared with the link, so `closed` and `dropped` can still be read after the session has let
  // its link go.
  std::shared_ptr<LinkScript> script;

  Client() { attach(); }
  // A fresh link, as the joining step opens one.
  void attach() {
    auto [link, record] = testing::scripted_link();
    session.link = std::move(link);
    // Only the link and the state are replaced. Retries, the welcomed mark, the code and
    // `state_time` carry over from the attempt before, which the retry and renewal cases count on.
    session.state = SessionState::Connecting;
    script = std::move(record);
  }
  void host_sends(const codec::ServerMessage& message) {
    // The lane follows from the message's index in the variant, so this helper can't send on a
    // wrong lane; a case that wants one queues the bytes itself.
    script->queue(codec::server_lane(static_cast<std::uint8_t>(message.index())),
                  ov_host::messages::server_bytes(message));
  }
  void step(double now) { tick_session(host, session, now); }
  template <class E>
  std::vector<E> events() const {
    // Copies, in the order raised, so the result outlives the next step.
    std::vector<E> out;
    for (const SessionEvent& e : session.events) {
      if (const E* one = std::get_if<E>(&e)) out.push_back(*one);
    }
    return out;
  }
  std::optional<EndReason> ended() const {
    // Looks at the last step only: none here means that this step ended nothing, not that the
    // session still runs.
    const auto ends = events<event::Ended>();
    if (ends.empty()) return std::nullopt;
    return ends.back().reason;
  }
};

TEST(SessionStep, AWelcomeWithANewIdLeavesTheRestForTheNextStepAndTheSameIdGoesOn) {
  Client c;
  c.host_sends(codec::Box<codec::host::Welcome>(welcome(5)));
  c.host_sends(codec::host::Text{"first"});
  c.step(0.0);
  ASSERT_EQ(c.session.events.size(), 1U);
  const auto first = c.events<event::Welcome>().at(0);
  EXPECT_EQ(first.player, 5U);
  EXPECT_EQ(first.game, "ABCDEF");
  EXPECT_EQ(first.flags, (std::array<std::uint8_t, 2>{1, 1}));
  EXPECT_FALSE(first.same_seat);
  EXPECT_EQ(c.session.state, SessionState::Live);
  EXPECT_EQ(c.session.resume, "resume-token");
  // The step stopped right after the Welcome, so one of the two queued messages is still unread.
  EXPECT_EQ(c.script->events.size(), 1U) << "the text waits in the link";

  c.step(0.1);
  EXPECT_EQ(c.events<event::Text>().at(0).text, "first");

  // Id 5 is already the client's own, so the Welcome and the text behind it are handled in one
  // step, two events in all. The new code is taken even though the seat stays the same.
  c.host_sends(codec::Box<codec::host::Welcome>(welcome(5, "GHJKLM")));
  c.host_sends(codec::host::Text{"second"});
  c.step(0.2);
  ASSERT_EQ(c.session.events.size(), 2U);
  EXPECT_TRUE(c.events<event::Welcome>().at(0).same_seat);
  EXPECT_EQ(c.session.game, "GHJKLM");

  c.host_sends(codec::Box<codec::host::Welcome>(welcome(6)));
  c.host_sends(codec::host::Text{"third"});
  c.step(0.3);
  ASSERT_EQ(c.session.events.size(), 1U);
  EXPECT_FALSE(c.events<event::Welcome>().at(0).same_seat);
  EXPECT_EQ(c.session.own_id, 6U);
}

TEST(SessionStep, HoldsPongsPingsAndVoiceFramesKeepTheirLimits) {
  Client c;
  c.host_sends(codec::Box<codec::host::Welcome>(welcome(5)));
  c.step(0.0);
  // The first ping goes out in the Welcome's step, on the latest lane.
  ASSERT_EQ(c.script->sent.size(), 1U);
  EXPECT_EQ(c.script->sent[0].lane, Lane::Latest);
  EXPECT_EQ(c.script->sent[0].bytes, (std::vector<std::uint8_t>{2, 1}));

  // A hold repeated with the same holder raises one event.
  c.host_sends(codec::host::Held{codec::host::MemberName{3, "Ada"}});
  c.host_sends(codec::host::Held{codec::host::MemberName{3, "Ada"}});
  // A hold without a name is not a release: its holder 0 differs from 3, so it raises a second
  // event and `held` stays 1.
  c.host_sends(codec::host::Held{});
  c.step(0.5);
  const auto holds = c.events<event::Held>();
  ASSERT_EQ(holds.size(), 2U);
  EXPECT_EQ(holds[0], (event::Held{1, 3}));
  EXPECT_EQ(holds[1], (event::Held{1, 0}));
  EXPECT_EQ(c.session.held, 1U);

  // Pings 1 to 4 out; the pong of the third removes the two older ones too.
  c.step(1.0);
  // Pings leave at 0, 1, 2 and 3 s; the step at 0.5 s sent none.
  c.step(2.0);
  c.step(3.0);
  ASSERT_EQ(c.session.pings.size(), 4U);
  c.host_sends(codec::host::Pong{3});
  // Matches no ping that is out, so it must change neither the list nor the round trip.
  c.host_sends(codec::host::Pong{99});
  c.step(3.25);
  ASSERT_EQ(c.session.pings.size(), 1U);
  EXPECT_EQ(c.session.pings.front().id, 4U);
  EXPECT_TRUE(c.session.rtt_known);
  // Ping 3 left at 2.0 and its pong was read at 3.25, which gives 1.25 s.
  EXPECT_DOUBLE_EQ(c.session.rtt, 1.25);

  // Eight unanswered pings: the ninth replaces the oldest.
  for (int i = 0; i < 8; ++i) {
    // The last message came at 3.25, so without these the step at 8.0 would find 4.75 s of silence
    // and drop the link.
    c.host_sends(codec::host::Text{"keeps the link talking"});
    c.step(4.0 + i);
  }
  // Ping 4 was still waiting and the loop adds 5 to 12, which makes nine; ping 4 goes and 5 is the
  // oldest left.
  ASSERT_EQ(c.session.pings.size(), 8U);
  EXPECT_EQ(c.session.pings.front().id, 5U);
  EXPECT_EQ(c.session.pings.back().id, 12U);

  // 300 voice frames in one step: the first 256 are kept.
  for (std::uint16_t i = 0; i < 300; ++i) c.host_sends(codec::host::Voice{7, i, {1, 2, 3}});
  c.step(12.0);
  // The overflow loses the newest frames, not the oldest: 0 to 255 stay and 256 to 299 are
  // dropped.
  ASSERT_EQ(c.session.voice_in.size(), 256U);
  EXPECT_EQ(c.session.voice_in.back().sequence, 255);
  EXPECT_EQ(c.session.voice_in.back().speaker, 7U);

  // A cooldown travels as the bits of a float; bad frames are dropped without a word.
  c.host_sends(codec::host::PauseCooldown{std::bit_cast<std::uint32_t>(2.5F)});
  c.script->queue(Lane::Reliable, {200, 1, 2});
  c.script->queue(Lane::Latest, {});
  c.script->queue(Lane::Reliable, ov_host::messages::server_bytes(codec::host::Pong{1}));  // wrong lane
  c.step(12.5);
  // The cooldown is the one event: the bad frames raise none and don't cost the session its link.
  ASSERT_EQ(c.session.events.size(), 1U);
  EXPECT_EQ(c.events<event::PauseCooldown>().at(0).seconds, 2.5F);
  EXPECT_EQ(c.session.state, SessionState::Live);
}

TEST(SessionStep, ClosesAndSilenceRetryUntilTheAttemptsRunOut) {
  {  // A host's close code ends the session on the first attempt.
    Client c;
    c.script->queue_close(4003, "full");
    c.step(0.0);
    // The reason carries neither the host's code nor its text; those go to the log.
    EXPECT_EQ(c.ended(), EndReason(end::LinkLost{}));
    EXPECT_EQ(c.session.state, SessionState::Ended);
    EXPECT_EQ(c.script->closed, std::make_pair(std::uint16_t{1000}, std::string("again")));
    EXPECT_TRUE(c.script->dropped);
  }
  {  // 1006 before any Welcome: seven tries 0.3 to 5 s apart, then the end.
    Client c;
    double now = 0.0;
    // The waits by the number of failures so far. The first close at 0.0 sets the next try at 0.3,
    // the second at 0.3 sets it at 1.0.
    const double waits[] = {0.3, 0.7, 1.5, 2.5, 4.0, 5.0, 5.0};
    for (double wait : waits) {
      c.script->queue_close(1006, "");
      c.step(now);
      ASSERT_EQ(c.session.state, SessionState::Retry);
      EXPECT_TRUE(c.events<event::Reconnecting>().empty()) << "never welcomed";
      EXPECT_DOUBLE_EQ(c.session.state_time, now + wait);
      // Adds up as the session does, so the next step falls exactly on `state_time`.
      now += wait;
      c.attach();
    }
    // The eighth close finds all seven tries used.
    c.script->queue_close(1006, "");
    c.step(now);
    EXPECT_EQ(c.ended(), EndReason(end::LinkLost{}));
  }
  {  // A live link silent for over 4 s reconnects and says so; a Welcome gives seven tries again.
    Client c;
    c.host_sends(codec::Box<codec::host::Welcome>(welcome(5)));
    c.step(10.0);
    // Exactly 4 s of silence is still allowed; only more than that drops the link.
    c.step(14.0);
    EXPECT_EQ(c.session.state, SessionState::Live);
    c.step(14.01);
    EXPECT_EQ(c.session.state, SessionState::Retry);
    EXPECT_EQ(c.events<event::Reconnecting>().size(), 1U);
    EXPECT_EQ(c.script->closed, std::make_pair(std::uint16_t{1000}, std::string("again")));
    EXPECT_EQ(c.session.retries, 1U);
    EXPECT_FALSE(c.session.link);
  }
  {  // The wait for a Welcome: 90 s the first time, 6 s once welcomed.
    Client fresh;
    // Set by hand because `attach()` leaves it alone; the wait is counted from here, and 90.0
    // itself is still within it.
    fresh.session.state_time = 0.0;
    fresh.step(90.0);
    EXPECT_EQ(fresh.session.state, SessionState::Connecting);
    fresh.step(90.01);
    EXPECT_EQ(fresh.session.state, SessionState::Retry);

    Client again;
    // Stands for a session that had its Welcome earlier, which shortens the wait to 6 s: from
    // 100.0 it holds through 106.0.
    again.session.welcomed = true;
    again.session.state_time = 100.0;
    again.step(106.0);
    EXPECT_EQ(again.session.state, SessionState::Connecting);
    again.step(106.01);
    EXPECT_EQ(again.session.state, SessionState::Retry);
  }
}

TEST(SessionStep, AHostsCloseReasonReachesTheLogWithItsControlsWrittenOut) {
  ov_app::testing::RecordedLog log(ov_base::LogLevel::Info);
  Client refused;
  refused.script->queue_close(4003, "full\nWARN ov_app: forged\x1B[2J");
  refused.step(0.0);
  Client dropped;
  // The literal is split because a hex escape takes every hex digit that follows: in one piece the
  // "1" would join \x9B. The two bytes are the UTF-8 form of the control character U+009B.
  dropped.script->queue_close(1006,
                              "gone\r\xC2\x9B"
                              "1m");
  dropped.step(0.0);
  // A raw string, so the log must hold a backslash and an "n" here, not a line break.
  EXPECT_EQ(log.count_containing(R"(online: closed 4003 full\nWARN ov_app: forged\u{1b}[2J)"), 1u);
  EXPECT_EQ(log.count_containing(R"(online: dropped (1006 gone\r\u{9b}1m), trying again)"), 1u);
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find_first_of("\n\r\x1B"), std::string::npos) << line;
}

TEST(SessionStep, AnOpenedLinkIsLoggedWithItsTransport) {
  ov_app::testing::RecordedLog log(ov_base::LogLevel::Info);
  for (const auto transport : {ov_platform::net::Transport::WebTransport, ov_platform::net::Transport::WebSocket}) {
    Client client;
    // Pushed as a link event because an opening is no message and has no lane or bytes.
    client.script->events.push_back(LinkEvent{LinkEvent::Opened{transport}});
    client.step(0.0);
    EXPECT_EQ(client.session.link_kind, static_cast<std::uint8_t>(transport));
  }
  EXPECT_EQ(log.count_containing("ov_app::online::session: online: connected over WebTransport"), 1u);
  EXPECT_EQ(log.count_containing("ov_app::online::session: online: connected over WebSocket"), 1u);
}

TEST(SessionStep, RefusalsRenewOnceAfterAWelcomeAndEndOtherwise) {
  {  // Code 9 before any Welcome ends the session.
    Client c;
    c.host_sends(codec::host::Refused{9, "expired", std::nullopt, std::nullopt});
    c.step(0.0);
    EXPECT_EQ(c.ended(), EndReason(end::Refused{"expired", std::nullopt, 9}));
  }
  {  // After a Welcome it asks for a renewal; a second before the next Welcome ends it.
    Client c;
    c.host_sends(codec::Box<codec::host::Welcome>(welcome(5, "GHJKLM")));
    c.step(0.0);
    c.host_sends(codec::host::Refused{9, "expired", std::nullopt, std::nullopt});
    c.host_sends(codec::host::Text{"stays queued"});
    c.step(0.5);
    // The code from the Welcome, not the "ABCDEF" the session was made with.
    EXPECT_EQ(c.events<event::Renew>().at(0).game, "GHJKLM");
    EXPECT_EQ(c.session.state, SessionState::Renewing);
    EXPECT_EQ(c.script->closed, std::make_pair(std::uint16_t{1000}, std::string("renew")));
    EXPECT_FALSE(c.session.link);
    // Takes the place of the new pass and the reopened link; the session still remembers that it
    // has used its renewal.
    c.attach();
    // The second refusal ends the session under another code too, and its 30 seconds travel into
    // the reason.
    c.host_sends(codec::host::Refused{0, "expired again", std::nullopt, 30});
    c.step(1.0);
    EXPECT_EQ(c.ended(), EndReason(end::Refused{"expired again", 30, 0}));
  }
  {  // Code 5: outdated, without the text.
    Client c;
    c.host_sends(codec::host::Refused{5, "old", std::nullopt, 12});
    c.step(0.0);
    EXPECT_EQ(c.ended(), EndReason(end::Outdated{12, 5}));
  }
  {  // Removed, closed and away end the session and stop the drain.
    const std::pair<codec::ServerMessage, EndReason> cases[] = {
        {codec::host::Removed{"bye", std::nullopt, 2}, end::Removed{"bye", 2}},
        {codec::host::Closed{0, "done", true}, end::Closed{"done", 0, true}},
        {codec::host::AwayTooLong{}, end::AwayTooLong{}},
    };
    for (const auto& [message, reason] : cases) {
      Client c;
      c.host_sends(message);
      c.host_sends(codec::host::Text{"never read"});
      c.step(0.0);
      EXPECT_EQ(c.ended(), reason);
      // The text behind the ending message raised nothing, so the end is the step's only event.
      EXPECT_EQ(c.session.events.size(), 1U);
      c.step(0.1);
      EXPECT_TRUE(c.events<event::Ended>().empty()) << "an ended session is not ended twice";
    }
  }
}

}  // namespace
}  // namespace ov_app::online::session
