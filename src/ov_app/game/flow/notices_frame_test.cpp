#include "ov_app/game/flow/notices_frame.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/online_frame.hpp"
#include "ov_app/online/testing/scripted_link.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_app/controls/input_map.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/heed.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/systems/acts/coop.hpp"
#include "ov_sim/systems/acts/wake.hpp"
#include "ov_sim/testing/law_town.hpp"
#include "ov_sim/tick.hpp"
#include "ov_sim/world_data.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ov_app::play::notices_frame {
namespace {

namespace sys = ov_sim::systems;
using ov_sim::events::Event;

// A local game in the law's test town, stepped frame by frame: each frame runs one real tick of the
// simulation, then adds the scripted events (as the screens' commands would) and runs the HUD stages.
class HudScriptTest : public ::testing::Test {
 protected:
  HudScriptTest() {
    host_ = std::make_unique<sim_host::SimHost>(sim_host::new_sim_host({}, {-30.0, 0.0, 3.0}, 0.0));
    game_->play.mode = AppMode::Play;
  }
  // One frame of `dt` seconds with `scripted` events after the tick's own; `stepped` join the step's events as
  // if the simulation had raised them.
  void frame(double dt, std::vector<Event> scripted = {}, std::vector<Event> stepped = {}) {
    const std::uint32_t count = sim_host::start_ticks(*host_, ov_sim::kTickSeconds, false);
    sim_host::run_local_ticks(*host_, count, [&](std::uint32_t) {
      ov_sim::resources::PlayerInput input;
      input.player = host_->player;
      return input;
    });
    sim_host::finish_ticks(*host_);
    for (Event& e : stepped) host_->events.push_back(std::move(e));
    PlayState& play = game_->play;
    play.frame_events = host_->events;
    for (Event& e : scripted) play.frame_events.push_back(std::move(e));
    const auto me = std::find_if(host_->views.begin(), host_->views.end(),
                                 [&](const auto& v) { return v.id == host_->player; });
    play.player_absent = me == host_->views.end();
    if (me != host_->views.end()) play.shown_view = *me;
    // The HUD stages read the town's realm (names, the law view); the ticks run without it, as the town is not
    // installed for the people.
    ov_ecs::World& sim = host_->sim.world;
    std::optional<ov_sim::world_data::Realm> kept = sim.remove_resource<ov_sim::world_data::Realm>();
    sim.insert_resource(ov_sim::world_data::Realm{town_});
    hud_frame(*game_, *host_, {.dt = dt, .ticked = count > 0, .ready = true});
    sim.remove_resource<ov_sim::world_data::Realm>();
    if (kept) sim.insert_resource(std::move(*kept));
  }
  ov_ecs::EntityMut knight() { return *ov_sim::find_entity_mut(host_->sim.world, host_->player); }
  std::vector<std::string> feed_texts() const {
    std::vector<std::string> out;
    for (const auto& line : game_->play.hud.feed.lines) out.push_back(line.text);
    return out;
  }
  Event steel() const { return Event(sys::people::StandingLowered{.body = host_->player, .kind = 2}); }

  std::unique_ptr<GameState> game_ = std::make_unique<GameState>();
  std::unique_ptr<sim_host::SimHost> host_;
  std::shared_ptr<const ov_realm::Realm> town_ = ov_sim::testing::law_town();
};

TEST_F(HudScriptTest, NoticesInEventOrderBareSteelOncePerNinetySecondsAndAWakingClearsTheBars) {
  const std::uint32_t me = host_->player;
  frame(0.1);
  ASSERT_FALSE(game_->play.player_absent);
  frame(0.1, {Event(sys::items::LootTaken{.player = me, .count = 5, .kind = ov_rules::items::kGold}),
              Event(sys::items::PackFull{.player = me}), steel()});
  const std::string sheathe = input_map::action_label(game_->key_map, ov_platform::input::InputDevice::KeyboardMouse,
                                                      input_map::Action::Sheathe);
  EXPECT_EQ(feed_texts(), (std::vector<std::string>{
                              "+5 gold", "Bag full",
                              "Folk shy from bare steel, and think the worse of you for it. " + sheathe + " sheathes it."}));
  frame(30.0, {steel()});
  EXPECT_EQ(game_->play.hud.feed.lines.size(), 0u);  // 30 s later: the lines have gone and no second warning
  frame(61.0, {steel()});
  ASSERT_EQ(game_->play.hud.feed.lines.size(), 1u);
  EXPECT_TRUE(game_->play.hud.feed.lines[0].text.starts_with("Folk shy"));

  // A gain shows a bar; waking clears them and takes a fresh baseline.
  knight().get_mut<ov_sim::fighting::Gear>()->experience[0] += 30.0;
  frame(0.1);
  ASSERT_EQ(game_->play.hud.xp.bars.size(), 1u);
  knight().get_mut<ov_sim::fighting::Gear>()->experience[0] += 30.0;
  frame(0.1, {Event(sys::acts::PlayerWoke{.player = me})});
  EXPECT_TRUE(game_->play.hud.xp.bars.empty());
}

TEST_F(HudScriptTest, AfterADownEventTheOverlayTheHealthTheBarsAndTheLawViewAreSet) {
  const std::uint32_t me = host_->player;
  frame(0.1);
  knight().get_mut<ov_sim::fighting::Gear>()->experience[1] += 5.0;
  frame(0.1);
  knight().get_mut<ov_sim::fighting::Combat>()->state = ov_sim::fighting::kCombatDown;
  frame(0.1, {Event(sys::combat::PlayerDowned{.player = me})});
  const hud::HudState& hud = game_->play.hud;
  EXPECT_EQ(hud.fallen.title, "You\u2019re down");
  EXPECT_EQ(hud.fallen.mode, hud::fallen::kModeDown);
  EXPECT_GT(hud.hurt.health, 0.0);
  EXPECT_TRUE(hud.hurt.trail_started);
  EXPECT_EQ(hud.xp.bars.size(), 1u);
  EXPECT_TRUE(hud.xp.baseline);
  EXPECT_TRUE(hud.status.law.has_value());
  EXPECT_EQ(hud.online.status, "");  // offline: no session lines
}

TEST_F(HudScriptTest, EveryoneFallenInThePartyShowsTheGameOverOverTheStandingKnight) {
  frame(0.1);
  EXPECT_EQ(game_->play.hud.fallen.mode, hud::fallen::kHidden) << "a game without a party decides nothing";
  game_->play_world.insert_resource(party::Party{});
  frame(0.1);
  EXPECT_EQ(game_->play.hud.fallen.mode, hud::fallen::kHidden) << "the party's normal state";

  game_->play_world.resource_mut<party::Party>().state = party::PartyState::Fallen;
  frame(0.1);
  const hud::fallen::FallenOverlay& fallen = game_->play.hud.fallen;
  EXPECT_EQ(fallen.mode, hud::fallen::kEveryoneFallen);
  EXPECT_EQ(fallen.title, "Defeated");
  EXPECT_EQ(fallen.pieces, (std::vector<hud::fallen::OverlayPiece>{
                               {hud::fallen::PieceKind::Text, "Everyone has fallen. The game is over."}}));
  EXPECT_TRUE(fallen.blocks_view);

  game_->play_world.resource_mut<party::Party>().state = party::PartyState::Normal;
  frame(0.1);
  EXPECT_EQ(fallen.mode, hud::fallen::kHidden);
}

// The same game as the knight's side of an online game: a live session over a scripted WebSocket link, the
// party of two knights, and the online clock set by the test (the session step is not run).
class OnlineGlueTest : public HudScriptTest {
 protected:
  OnlineGlueTest() {
    game_->play_world.insert_resource(party::Party{
        .members = {{.name = "Aude", .sim_id = host_->player}, {.name = "Bertrand", .sim_id = host_->player + 50}}});
    game_->online.state = std::make_unique<online::game::OnlineState>(online::game::GameServers{}, "knight-1",
                                                                      online::game::target::Code{"ABCDEF"});
    online::session::Session& s = online().session;
    auto [link, made] = online::testing::scripted_link();
    s.link = std::move(link);
    s.state = online::session::SessionState::Live;
    s.welcomed = true;
    s.own_id = host_->player;
    s.link_kind = 1;
    s.rtt = 0.0125;
    s.rtt_known = true;
    script_ = made;
  }
  online::game::OnlineState& online() { return *game_->online.state; }
  party::PartyState state() { return game_->play_world.resource<party::Party>().state; }
  // A frame at online clock `clock`, with the party-down event in the step's events when `down`.
  void at(double clock, bool down = false) {
    if (game_->online.state) online().clock = clock;
    std::vector<Event> stepped;
    if (down) stepped.emplace_back(sys::acts::PartyDefeated{.wave = 0});
    frame(0.1, {}, std::move(stepped));
  }
  void fall() { knight().get_mut<ov_sim::fighting::Combat>()->state = ov_sim::fighting::kCombatDown; }
  void stand() { knight().get_mut<ov_sim::fighting::Combat>()->state = 0; }

  std::shared_ptr<online::testing::LinkScript> script_;
};

TEST_F(OnlineGlueTest, TheLinkAndVoteLinesComeFromTheSessionAndGoWithIt) {
  at(1.0);
  EXPECT_EQ(game_->play.hud.online.status, "WebSocket \u00b7 13 ms");
  EXPECT_EQ(game_->play.hud.online.vote, "");
  online().vote = ov_net::codec::host::IdGroup{
      .id = 9, .text1 = "Aude", .text2 = "Bertrand", .first_ids = {1}, .second_ids = {}, .byte = 2, .number = 20};
  online().session.state = online::session::SessionState::Retry;
  at(1.1);
  EXPECT_EQ(game_->play.hud.online.status, "Reconnecting\u2026");
  EXPECT_EQ(game_->play.hud.online.vote, "Vote to remove Bertrand: 1 of 2 yes \u00b7 20 s (the pause screen to vote)");
  const double clock = game_->play.hud.online.local_clock;
  game_->online.state.reset();
  at(0.0);
  EXPECT_EQ(game_->play.hud.online.status, "");
  EXPECT_EQ(game_->play.hud.online.vote, "");
  EXPECT_DOUBLE_EQ(game_->play.hud.online.local_clock, clock + 0.1);
}

TEST_F(OnlineGlueTest, APartyDownEventOverTheStandingPlayerSetsEveryoneFallenAndTheTimer) {
  at(10.0);
  EXPECT_EQ(state(), party::PartyState::Normal);
  EXPECT_EQ(online().wipe_timer, std::nullopt);
  at(10.5, true);
  EXPECT_EQ(state(), party::PartyState::Fallen);
  EXPECT_EQ(online().wipe_timer, 10.5);
  // The fallen overlay reads the state in the same frame: the game over over the standing knight.
  EXPECT_EQ(game_->play.hud.fallen.mode, hud::fallen::kEveryoneFallen);
}

TEST_F(OnlineGlueTest, TheStandingPlayerWithoutTheEventSetsThePartyBackAndClearsTheTimer) {
  at(10.0, true);
  ASSERT_EQ(state(), party::PartyState::Fallen);
  at(10.1);
  EXPECT_EQ(state(), party::PartyState::Normal);
  EXPECT_EQ(online().wipe_timer, std::nullopt);
  EXPECT_EQ(game_->play.hud.fallen.mode, hud::fallen::kHidden);
  at(30.0);
  EXPECT_NE(game_->online.state, nullptr) << "no timer, no end";
}

TEST_F(OnlineGlueTest, AFallenPlayerWithoutTheEventLeavesTheStateAndTheTimer) {
  fall();
  at(10.0);
  EXPECT_EQ(state(), party::PartyState::Normal) << "down alone is not everyone fallen";
  EXPECT_EQ(online().wipe_timer, std::nullopt);
  at(10.5, true);
  at(11.0);
  at(14.0);
  EXPECT_EQ(state(), party::PartyState::Fallen);
  EXPECT_EQ(online().wipe_timer, 10.5);
  // A party-down event restarts the timer: the game ends 8 s after the last one, not the first.
  at(16.0, true);
  at(18.6);
  ASSERT_NE(game_->online.state, nullptr) << "8.1 s after the first event, 2.6 s after the last";
  EXPECT_EQ(online().wipe_timer, 16.0);
}

TEST_F(OnlineGlueTest, EightSecondsAfterTheLastPartyDownEventTheOnlineGameIsLeftWithTheMessage) {
  fall();
  at(10.0, true);
  at(18.0);
  ASSERT_NE(game_->online.state, nullptr) << "8 s to the end is not yet past 8 s";
  EXPECT_FALSE(game_->set_up_requested);
  at(18.05);
  EXPECT_EQ(game_->online.state, nullptr);
  EXPECT_EQ(game_->online.notice, "Everyone has fallen. The game is over.");
  EXPECT_TRUE(game_->set_up_requested);
  // The party is emptied and stands again for the local game that follows.
  EXPECT_TRUE(game_->play_world.resource<party::Party>().members.empty());
  EXPECT_EQ(state(), party::PartyState::Normal);
  // The host heard the player leave, and the link was closed as a leaving one.
  ASSERT_FALSE(script_->sent.empty());
  const auto last = ov_host::messages::decode_client_message(script_->sent.back().bytes);
  ASSERT_TRUE(last.has_value());
  EXPECT_TRUE(std::holds_alternative<ov_net::codec::client::Leave>(*last));
  EXPECT_EQ(script_->closed, (std::optional<std::pair<std::uint16_t, std::string>>{{1000, "left"}}));
  at(30.0);
  EXPECT_EQ(game_->play.hud.online.status, "");
}

TEST_F(OnlineGlueTest, StandingUpBeforeTheEndCancelsIt) {
  fall();
  at(10.0, true);
  at(17.0);
  stand();
  at(17.5);
  EXPECT_EQ(state(), party::PartyState::Normal);
  at(40.0);
  EXPECT_NE(game_->online.state, nullptr);
}

TEST_F(OnlineGlueTest, LeavingDuringTheWipeSetsThePartyBack) {
  at(10.0, true);
  ASSERT_EQ(state(), party::PartyState::Fallen);
  online::game::leave_online(*game_);
  EXPECT_EQ(state(), party::PartyState::Normal) << "the local game after it has no session to set it back";
  at(0.0);
  EXPECT_EQ(game_->play.hud.fallen.mode, hud::fallen::kHidden);
}

}  // namespace
}  // namespace ov_app::play::notices_frame
