/*
 * Checks the status functions by comparing their results with hand-written rows, from the link and
 * vote lines to the fallen rule and the camp counts. The line tests feed `status_line` both
 * hand-made views and views built by `session_view`, so the wording and the mapping from session
 * state are covered separately. The fallen tests take the event check, the standing check and the
 * rule one at a time, the rule with plain values instead of a world.
 */
#include "ov_app/hud/status.hpp"

#include "ov_app/online/state.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/camps.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/acts/coop.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace ov_app::play::hud::status {
namespace {

using online::session::SessionState;
using ov_app::party::PartyState;

// The first two rows straddle the rounding point: 12.5 ms becomes 13 and 12.4 becomes 12. The
// third has a round trip but isn't connected, so no time is shown. In the fourth, phase 3 wins
// over the connected state. In the fifth, phase 5 rules out reconnecting although the player had
// joined, and kind 2 decides the text.
TEST(OnlineStatusTest, TheLinkLine) {
  const std::vector<std::pair<SessionView, std::string>> rows = {
      {{.state = 1, .round_trip = 0.0125, .link_phase = 2, .joined = 1, .link_kind = 1}, "WebSocket \u00b7 13 ms"},
      {{.state = 1, .round_trip = 0.0124, .link_phase = 2, .joined = 1, .link_kind = 0}, "WebTransport \u00b7 12 ms"},
      {{.state = 0, .round_trip = 0.0124, .link_phase = 2, .joined = 0, .link_kind = 0}, "WebTransport"},
      {{.state = 1, .round_trip = 0.05, .link_phase = 3, .joined = 1, .link_kind = 0}, "Reconnecting\u2026"},
      {{.state = 0, .round_trip = 0.0, .link_phase = 5, .joined = 1, .link_kind = 2}, "Connecting\u2026"},
  };
  for (const auto& [session, line] : rows) EXPECT_EQ(status_line(session), line);
  EXPECT_EQ(vote_line(Vote{.name = "Bo", .yes = 2, .voters = 3, .seconds = 14}),
            "Vote to remove Bo: 2 of 3 yes \u00b7 14 s (the pause screen to vote)");
}

TEST(OnlineStatusTest, OfflineTheLinesStayEmptyAndTheClockMoves) {
  // Both lines start with old text, so the test fails if a missing session merely skips them
  // instead of emptying them.
  OnlineLines lines{.status = "old", .vote = "old", .local_clock = 1.0};
  update_online_glue(lines, nullptr, 0.5);
  EXPECT_EQ(lines.status, "");
  EXPECT_EQ(lines.vote, "");
  EXPECT_EQ(lines.local_clock, 1.5);
}

// An online game whose session is in `state`, welcomed or not, on a link of `kind`, with a round trip when known.
online::game::OnlineState online_game(SessionState state, bool welcomed, std::uint8_t kind, std::optional<double> rtt) {
  // `session_view` reads only the session and the vote, so these constructor arguments have no
  // bearing on the expected lines.
  online::game::OnlineState online(online::game::GameServers{}, "knight-1", online::game::target::Code{"ABCDEF"});
  online::session::Session& s = online.session;
  s.state = state;
  s.welcomed = welcomed;
  s.link_kind = kind;
  s.rtt_known = rtt.has_value();
  // An unknown round trip is stored as 0 with `rtt_known` false, the case in which the view must
  // report 0 itself.
  s.rtt = rtt.value_or(0.0);
  return online;
}

TEST(OnlineStatusTest, TheLinesOfASession) {
  struct Row {
    std::string_view name;
    SessionState state;
    bool welcomed;
    std::uint8_t kind;
    std::optional<double> rtt;
    std::string_view line;
  };
  // Connecting and Open each appear with and without a welcome on link kind 2: the welcome alone
  // turns "Connecting" into "Reconnecting". Live without a pong still prints a time, 0 ms, because
  // the time depends on the state and not on whether a round trip is known. 1.2345 s is 1234.5 ms
  // and rounds to 1235. The ended session is welcomed but neither live nor reconnecting, so the
  // bare link name remains.
  const std::vector<Row> rows = {
      {"live over the WebSocket", SessionState::Live, true, 1, 0.0125, "WebSocket \u00b7 13 ms"},
      {"live over WebTransport", SessionState::Live, true, 0, 0.0124, "WebTransport \u00b7 12 ms"},
      {"live before the first pong", SessionState::Live, true, 1, std::nullopt, "WebSocket \u00b7 0 ms"},
      {"a long round trip", SessionState::Live, true, 0, 1.2345, "WebTransport \u00b7 1235 ms"},
      {"a retry after a drop", SessionState::Retry, true, 1, 0.02, "Reconnecting\u2026"},
      {"a new pass asked for", SessionState::Renewing, true, 1, 0.02, "Reconnecting\u2026"},
      {"the link opened again", SessionState::Connecting, true, 2, 0.02, "Reconnecting\u2026"},
      {"a new pass to open with", SessionState::Open, true, 2, 0.02, "Reconnecting\u2026"},
      {"the first attempt", SessionState::Connecting, false, 2, std::nullopt, "Connecting\u2026"},
      {"before the pass", SessionState::Open, false, 2, std::nullopt, "Connecting\u2026"},
      {"the first link open, not yet welcomed", SessionState::Connecting, false, 1, std::nullopt, "WebSocket"},
      {"ended", SessionState::Ended, true, 0, 0.02, "WebTransport"},
  };
  for (const Row& row : rows) {
    const online::game::OnlineState online = online_game(row.state, row.welcomed, row.kind, row.rtt);
    const SessionView view = session_view(online);
    EXPECT_EQ(status_line(view), row.line) << row.name;
    EXPECT_EQ(vote_line(view.vote), "") << row.name;
  }

  online::game::OnlineState online = online_game(SessionState::Live, true, 1, 0.03);
  // Two entries in `first_ids` and a `byte` of 3 must read "2 of 3". `text1` and `second_ids` are
  // filled as well, so a mix-up of the fields would show in the line.
  online.vote = ov_net::codec::host::IdGroup{
      .id = 2, .text1 = "Aude", .text2 = "Bertrand", .first_ids = {1, 3}, .second_ids = {4}, .byte = 3, .number = 14};
  const SessionView view = session_view(online);
  EXPECT_EQ(vote_line(view.vote), "Vote to remove Bertrand: 2 of 3 yes \u00b7 14 s (the pause screen to vote)");
  OnlineLines lines{.status = "old", .vote = "old", .local_clock = 2.0};
  update_online_glue(lines, &view, 0.25);
  EXPECT_EQ(lines.status, "WebSocket \u00b7 30 ms");
  EXPECT_EQ(lines.vote, "Vote to remove Bertrand: 2 of 3 yes \u00b7 14 s (the pause screen to vote)");
  EXPECT_EQ(lines.local_clock, 2.25);
}

TEST(EveryoneFallenTest, OnlyThePartyDownEventCounts) {
  using ov_sim::events::Event;
  EXPECT_FALSE(party_down({}));
  // One player going down or bleeding out must not count, since only the event for the whole party
  // starts the timer.
  const std::vector<Event> other = {Event(ov_sim::systems::combat::PlayerDowned{.player = 1}),
                                    Event(ov_sim::systems::acts::BledOut{.player = 1})};
  EXPECT_FALSE(party_down(other));
  std::vector<Event> with = other;
  // The matching event is added last, behind two others, so the search has to look past the first
  // entry.
  with.emplace_back(ov_sim::systems::acts::PartyDefeated{.wave = 0});
  EXPECT_TRUE(party_down(with));
}

TEST(EveryoneFallenTest, APlayerStandsOutsideTheTwoFallenStates) {
  ov_sim::Simulation sim = ov_sim::new_simulation({.seed = 3, .options = {}});
  const std::uint32_t me = ov_sim::spawn_player(sim.world, 0.0, 3.0, 0.0, 0.0);
  // Looks the record up afresh on each call and returns a reference, so the loops below can set
  // the state in place. It dereferences without a check and so needs the spawned player to have a
  // fight record.
  auto combat = [&]() -> ov_sim::fighting::Combat& {
    return *ov_sim::find_entity_mut(sim.world, me)->get_mut<ov_sim::fighting::Combat>();
  };
  // 10 and 12 lie on either side of the down state, 11, and 12 just below the fallen state, 13, so
  // a range test in place of the two exact comparisons would fail here.
  for (const std::uint8_t state : {0, 8, 10, 12}) {
    combat().state = state;
    EXPECT_TRUE(standing(sim.world, me)) << int{state};
  }
  for (const std::uint8_t state : {ov_sim::fighting::kCombatDown, ov_sim::fighting::kCombatFallen}) {
    combat().state = state;
    EXPECT_FALSE(standing(sim.world, me)) << int{state};
  }
  EXPECT_FALSE(standing(sim.world, me + 40)) << "no player, no fight record";
}

TEST(EveryoneFallenTest, TheRuleOverOneFrame) {
  constexpr PartyState N = PartyState::Normal;
  constexpr PartyState F = PartyState::Fallen;
  constexpr std::nullopt_t none = std::nullopt;
  struct Row {
    PartyState state;
    std::optional<double> timer;
    FallenWatch watch;  // the party-down event, the player standing, the clock
    PartyState state_after;
    std::optional<double> timer_after;
    bool over;
    std::string_view name;
  };
  // Each row is a single call with its own starting state and timer. Rows one and four differ in
  // the event: with it a standing player still gets a fallen party, without it standing clears the
  // timer. At clock 20 a timer of 12 is exactly 8 s old and not yet over. In the last row the
  // timer is 18 s old, yet the result is false because standing resets it before the age is
  // compared.
  const std::vector<Row> rows = {
      {N, none, {true, true, 20.0}, F, 20.0, false, "the event over a standing player"},
      {N, none, {true, false, 20.0}, F, 20.0, false, "the event over a fallen player"},
      {F, 12.0, {true, false, 20.0}, F, 20.0, false, "a new event restarts the timer"},
      {F, 12.0, {false, true, 15.0}, N, none, false, "the player stands again"},
      {N, none, {false, true, 15.0}, N, none, false, "standing in a normal party"},
      {F, 12.0, {false, false, 15.0}, F, 12.0, false, "fallen without the event"},
      {N, none, {false, false, 15.0}, N, none, false, "fallen in a normal party"},
      {F, 12.0, {false, false, 20.0}, F, 12.0, false, "8 s are not yet over"},
      {F, 12.0, {false, false, 20.001}, F, 12.0, true, "past 8 s the game is over"},
      {F, 12.0, {false, true, 30.0}, N, none, false, "standing up in time cancels it"},
  };
  for (const Row& row : rows) {
    // The rule changes both arguments in place, so it works on copies and the row keeps its
    // starting values.
    PartyState state = row.state;
    std::optional<double> timer = row.timer;
    EXPECT_EQ(everyone_fallen_rule(state, timer, row.watch), row.over) << row.name;
    EXPECT_EQ(state, row.state_after) << row.name;
    EXPECT_EQ(timer, row.timer_after) << row.name;
  }
}

TEST(StatusValuesTest, CampsAreCountedWhileTheRealmHasCamps) {
  ov_ecs::World sim;
  StatusValues v;
  read_status(v, sim, 1, {1.0, 2.0, 3.0});
  EXPECT_EQ(v.camps_present, 0u);
  EXPECT_FALSE(v.law);
  EXPECT_EQ(v.position[2], 3.0);
  ov_sim::systems::foes::camps::Camps camps;
  // One default camp is enough to make the realm count as having camps; with an empty list the 2
  // and 9 set below would be reported as 0.
  camps.camps.emplace_back();
  camps.cleared = 2;
  camps.killed = 9;
  sim.insert_resource(std::move(camps));
  // The same `v` is read again, so the counts must replace the zeros of the first call.
  read_status(v, sim, 1, {});
  EXPECT_EQ(v.camps_present, 1u);
  EXPECT_EQ(v.camps_cleared, 2u);
  EXPECT_EQ(v.enemies_killed, 9u);
}

}  // namespace
}  // namespace ov_app::play::hud::status
