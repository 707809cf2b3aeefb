// The pause screen's party record from an online game: the invite code and the flags the session keeps, each
// member's row with the local player's choices, and an empty record for a game on this machine alone; and the
// pause line and the host's offer to resume, as the pause page draws them alone and with a party.
#include "ov_app/game/flow/pause_party.hpp"

#include "ov_app/screens/front_end/front_end.hpp"
#include "ov_app/testing/account_service_held.hpp"
#include "ov_app/testing/game_host.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/spawn.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace ov_app::play::pause_party {
namespace {

namespace online = ov_app::online::game;
using ui::screens::pause::PausePanel;

// Builds a member with the two states the record's rows show. `away` sets `reconnecting`, which
// the pause record reads as away; the roster test below marks its absent member through `flag2`
// instead, so the two are not interchangeable.
party::PartyMember member(std::string name, std::uint32_t id, bool host = false, bool away = false) {
  party::PartyMember m;
  m.name = std::move(name);
  m.sim_id = id;
  m.is_host = host ? 1 : 0;
  m.reconnecting = away;
  return m;
}

// `panel` lives across calls of `fill()` within a test, so a later fill has to overwrite or clear
// what an earlier one wrote. The record-emptying test and the table of pause cases both depend on
// that.
struct PauseParty : ::testing::Test {
  online::OnlineSlot slot;
  party::Party party;
  PausePanel panel;

  // Makes the slot look like a game that has been entered: a state, a received welcome and the
  // local player's id. `own` must match the `sim_id` of the member meant to be the local player,
  // as that match sets the row's `you`.
  void join(std::uint32_t own) {
    slot.state = std::make_unique<online::OnlineState>(online::GameServers{}, "knight-1", online::target::Code{"KQ7M2X"});
    // Without a welcome the game counts as still joining and the record comes out empty, even with
    // members in the party.
    slot.state->welcome.emplace();
    slot.state->session.own_id = own;
    slot.panel.code = "KQ7M2X";
  }
  // Passes no world, so the rows are filled without members' titles; the checks on `panel` leave
  // titles out.
  void fill() { fill_pause_party(panel, slot, party, nullptr); }
};

TEST_F(PauseParty, AnOnlineGameGivesTheInviteCodeTheFlagsAndOneRowPerMember) {
  join(2);
  slot.panel.is_host = 1;
  slot.panel.kicks_by_vote = 1;
  slot.panel.link_copied = 1;
  slot.panel.vote_prompt = "Ana asks to vote Bo out: 1 of 2 yes · 20 s";
  slot.panel.may_vote = 1;
  // Members stand in an order unlike their ids, and the ghost with id 0 still gets its own row
  // with plain defaults: nobody's choices or pause attach to it.
  party.members = {member("Ana", 2, true), member("Bo", 5, false, true), member("ghost", 0), member("Cid", 7)};
  party.pause = party::PauseState{.holder = 7, .held = true};
  party.chat_hidden = {5};
  // The voice entries are listed in another order than the members, so they have to be matched by
  // id. Cid is muted yet keeps his 0.05 volume, since silencing and volume are separate; Ana has
  // no entry and falls back to 1.0, not silenced.
  party.voice = {{.id = 7, .gain = 0.05f, .muted = 1}, {.id = 5, .gain = 1.5f, .muted = 0}};
  fill();
  EXPECT_EQ(panel.invite_code, std::optional<std::string>("KQ7M2X"));
  EXPECT_EQ(panel.vote_question, slot.panel.vote_prompt);
  EXPECT_TRUE(panel.is_host && panel.vote_out_allowed && panel.link_copied && panel.may_vote);

  struct Row {
    std::string name;
    std::uint32_t id;
    bool you, host, away, paused, chat_hidden, silenced;
    float volume;
  };
  const std::vector<Row> rows{{"Ana", 2, true, true, false, false, false, false, 1.0f},
                              {"Bo", 5, false, false, true, false, true, false, 1.5f},
                              {"ghost", 0, false, false, false, false, false, false, 1.0f},
                              {"Cid", 7, false, false, false, true, false, true, 0.05f}};
  // Asserted rather than expected, because the loop below indexes `panel.players` by the expected
  // rows.
  ASSERT_EQ(panel.players.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& p = panel.players[i];
    const Row& r = rows[i];
    EXPECT_EQ(p.name, r.name);
    EXPECT_EQ(p.id, r.id);
    // Both tuples must list the six flags in the same order, or a flag would be compared with a
    // different one.
    EXPECT_EQ(std::tuple(p.you, p.host, p.away, p.paused, p.chat_hidden, p.silenced),
              std::tuple(r.you, r.host, r.away, r.paused, r.chat_hidden, r.silenced))
        << r.name;
    EXPECT_FLOAT_EQ(p.volume, r.volume) << r.name;
  }
}

TEST_F(PauseParty, WithoutAWelcomedOnlineGameTheRecordIsEmptiedOfAnEarlierGame) {
  join(2);
  party.members = {member("Ana", 2, true), member("Bo", 5)};
  fill();
  ASSERT_EQ(panel.players.size(), 2U);
  // Added after the first fill, so that the two fills that follow have a chance to wipe it; the
  // last check shows they do not.
  panel.volume_texts.push_back({1.0f, "100 %"});

  slot.state->welcome.reset();  // joining, no Welcome yet
  fill();
  EXPECT_TRUE(panel.players.empty());
  EXPECT_FALSE(panel.invite_code.has_value());

  slot.state.reset();  // the game is over; the slot still holds its last record
  // The slot's own panel outlives the state, so a set flag and the old code are still there to be
  // copied. The fill must go by the missing state and leave both out.
  slot.panel.is_host = 1;
  fill();
  EXPECT_FALSE(panel.invite_code.has_value() || panel.is_host);
  EXPECT_EQ(panel.volume_texts.size(), 1U);  // the builder's own, left alone
}

// The pause page's paragraphs and buttons after one frame of the front end over `panel` and `view`, at `size`.
struct PausePage {
  std::vector<std::string> paras;
  std::vector<std::string> buttons;
};
// Runs the front end for one frame with the pause screen alone on its stack and returns the texts
// it drew. Everything is built anew in each call, so no focus or layout carries over between
// cases, and the texts are copied out as strings because the tree ends with the call.
PausePage draw_pause(const PausePanel& panel, const ui::screens::front_end::PauseView& view, std::array<float, 2> size) {
  namespace front_end = ui::screens::front_end;
  auto sender = std::make_shared<ov_app::testing::HeldSender>();
  account::Account account =
      account::start_account(std::nullopt, std::nullopt, account::Api{"https://s.test/api/player", std::nullopt, sender});
  front_end::FrontEnd front;
  front.stack.push_back(front_end::ScreenEntry{front_end::FrontScreen::Pause});
  front.pause = panel;
  front.pause_view = view;
  ui::tree::UiTree tree;
  const ov_platform::input::InputFrame frame;
  front_end::HostFlags host;
  front_end::LocalProgress local;
  front_end::SettingsContext settings;
  front_end::MenuAction action;
  front_end::run(action, front, tree, front_end::FrameInput{ui::UiInput{frame, 1.0f, 0.016f}, 0}, size, host, local,
                 account, settings);
  PausePage page;
  for (const ui::tree::UiNode& n : tree.nodes) {
    if (n.kind == ui::tree::NodeKind::Para) page.paras.emplace_back(tree.text_of(n.as<ui::tree::ParaData>().text));
    if (n.kind == ui::tree::NodeKind::Button) page.buttons.emplace_back(tree.text_of(n.as<ui::tree::ButtonData>().text));
  }
  return page;
}

TEST_F(PauseParty, ThePauseLineAndTheOfferToResumeShowOnThePausePageAloneAndWithAParty) {
  struct Case {
    const char* name;
    bool online;
    std::vector<party::PartyMember> members;
    std::optional<party::PauseState> pause;
    bool local_pause;
    std::string line;
    bool other_paused;
  };
  // The local player is id 2 in each party, matching `join(2)` and the id given to
  // `fill_pause_line`. `two` makes that player the host, `guest` makes Ada the host.
  const std::vector<party::PartyMember> alone{member("Me", 2, true)};
  const std::vector<party::PartyMember> two{member("Me", 2, true), member("Ada", 5)};
  const std::vector<party::PartyMember> guest{member("Ada", 5, true), member("Me", 2)};
  const auto held = [](std::uint32_t by) { return party::PauseState{.holder = by, .held = true}; };
  // `other_paused` needs both a holder other than the player and the player as host: `held(5)`
  // gives true with `two` and false with `guest`. Holder 9 matches no member, so the line names
  // him "Knight", and the host is still offered the resume. In the last case `local_pause` is set,
  // yet an online game without a report gets no line.
  const Case cases[] = {
      {"a local game paused", false, {}, std::nullopt, true, "The world waits for you.", false},
      {"a local game running behind the menu", false, {}, std::nullopt, false, "The world goes on behind this menu.",
       false},
      {"online alone, paused by the player", true, alone, held(2), false, "The world waits for you.", false},
      {"online with a party, paused by the player", true, two, held(2), false,
       "The world is paused for everyone until you resume.", false},
      {"the host sees a guest's pause", true, two, held(5), false,
       "Paused by Ada: the world waits until they resume.", true},
      {"a guest sees the host's pause", true, guest, held(5), false,
       "Paused by Ada: the world waits until they resume.", false},
      {"a pauser who left", true, two, held(9), false, "Paused by Knight: the world waits until they resume.", true},
      {"alone, a pauser who left", true, alone, held(9), false,
       "Paused by Knight: the world waits until they resume.", true},
      {"running, the host alone may pause", true, guest, party::PauseState{.rule = party::kHostPauses}, false,
       "The world goes on: only the host can pause.", false},
      {"running, free to pause", true, two, party::PauseState{}, false, "The world goes on behind this menu.", false},
      {"not yet reported", true, two, std::nullopt, true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the state of the case before, so that a local case has no online game wherever it
    // stands in the table.
    slot.state.reset();
    if (c.online) join(2);
    party.members = c.members;
    party.pause = c.pause;
    play::hud::HudState hud;
    fill_pause_line(hud, party, c.online, c.local_pause, 2);
    EXPECT_EQ(hud.pause_line, c.line);
    EXPECT_EQ(hud.other_paused, c.other_paused);

    fill();
    // The line reaches the page through `status`, which the test copies over by hand after filling
    // the record.
    panel.status = hud.pause_line;
    const ui::screens::front_end::PauseView view{.world_paused = c.local_pause, .other_paused = hud.other_paused};
    // Tall and short windows: a party stands above the buttons or beside them.
    for (const std::array<float, 2> size : {std::array<float, 2>{1280, 720}, std::array<float, 2>{800, 400}}) {
      const PausePage page = draw_pause(panel, view, size);
      // Counted rather than searched for, so a page that draws the line twice fails too.
      const auto lines = std::ranges::count(page.paras, c.line);
      EXPECT_EQ(lines, c.line.empty() ? 0 : 1) << "at height " << size[1];
      // An empty line must leave no paragraph at all, not a blank one, which the count above would
      // not tell apart from a differently worded text.
      if (c.line.empty()) {
        EXPECT_TRUE(page.paras.empty()) << "at height " << size[1];
      }
      const bool offered = std::ranges::find(page.buttons, "Resume the world") != page.buttons.end();
      // The button follows either flag of the view, not the line: in the unreported case it is
      // offered with no line drawn, because `local_pause` is set there.
      EXPECT_EQ(offered, c.local_pause || c.other_paused) << "at height " << size[1];
    }
  }
}

// The HUD's roster of an online game: the other members in the party's order, each with what the simulation
// shows of his knight; a knight not streamed in shows whole and up, or absent when the roster says so.
TEST_F(PauseParty, TheRosterListsTheOtherMembersWithTheirKnightsHealthAndState) {
  ov_sim::Simulation sim = ov_sim::new_simulation(ov_app::testing::host_record());
  const std::uint32_t own = ov_sim::spawn_player(sim.world, 0.0, 0.0, 0.0, 0.0);
  const std::uint32_t down = ov_sim::spawn_player(sim.world, 4.0, 0.0, 0.0, 0.0);
  const std::uint32_t fallen = ov_sim::spawn_player(sim.world, 8.0, 0.0, 0.0, 0.0);
  // Spawning returns a simulation id, while components are reached by entity, so each id goes
  // through the world's id map first.
  const auto knight = [&](std::uint32_t id) { return sim.world.resource<ov_sim::ids::Ids>().map.at(id); };
  auto* health = sim.world.get_mut<ov_sim::components::Health>(knight(down));
  ASSERT_NE(health, nullptr);
  // Health is shown as a fraction of the maximum: 20 of 80 gives the 0.25 expected in Bo's row.
  health->maximum = 80.0;
  health->current = 20.0;
  sim.world.get_mut<ov_sim::belongings::Mortal>(knight(down))->revive = 1.5;  // past whole: shown whole
  // Combat state 11 is expected as row state 1 (down), and 13, set on the other knight, as row
  // state 2 (fallen).
  sim.world.get_mut<ov_sim::fighting::Combat>(knight(down))->state = 11;
  sim.world.get_mut<ov_sim::fighting::Combat>(knight(fallen))->state = 13;
  // Neither Dag (41) nor Cid (40) has a knight spawned here. They differ in `flag2` alone, which
  // turns Dag's row state to 3 where Cid's stays 0.
  party::PartyMember away = member("Dag", 41);
  away.flag2 = 1;
  party::PartyMember marked = member("Eve", fallen);
  marked.flag3 = 4;
  // The player stands second in the party, so leaving him out must close the gap: Dag lands in row
  // 1, not row 2.
  party.members = {member("Bo", down), member("Me", own, true), away, member("Cid", 40), marked};

  play::hud::HudState hud;
  hud.roster.rows.resize(6);  // last frame's rows are written over, never shrunk
  fill_roster(hud, party, sim.world, own);
  // `count` says how many rows are current. The vector keeps its six, so a reader going by its
  // size would also show two rows left from before.
  ASSERT_EQ(hud.roster.count, 4U);
  EXPECT_EQ(hud.roster.rows.size(), 6U);
  struct Row {
    const char* name;
    std::uint32_t id;
    float health;
    float revive;
    std::uint8_t state;
  };
  const Row rows[] = {{"Bo", down, 0.25F, 1.0F, 1}, {"Dag", 41, 1.0F, 0.0F, 3}, {"Cid", 40, 1.0F, 0.0F, 0},
                      {"Eve", fallen, 1.0F, 0.0F, 2}};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const play::hud::party::RosterRow& row = hud.roster.rows[i];
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(row.name, rows[i].name);
    EXPECT_EQ(row.id, rows[i].id);
    EXPECT_FLOAT_EQ(row.health, rows[i].health);
    EXPECT_FLOAT_EQ(row.revive, rows[i].revive);
    EXPECT_EQ(row.state, rows[i].state);
    EXPECT_FALSE(row.leader);  // the host is the player himself
  }
  EXPECT_EQ(hud.roster.rows[3].flag_b, 4);
  // Compared with `member_title` itself, so this holds the row to the right knight without fixing
  // the title's wording.
  EXPECT_EQ(hud.roster.rows[0].title, party::member_title(sim.world, down));
  EXPECT_FALSE(hud.roster.rows[1].title.has_value());

  party.members = {member("Me", own)};  // the player alone
  fill_roster(hud, party, sim.world, own);
  EXPECT_EQ(hud.roster.count, 0U);
}

}  // namespace
}  // namespace ov_app::play::pause_party
