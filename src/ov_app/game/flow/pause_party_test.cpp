// The pause screen's party record from an online game: the invite code and the flags the session keeps, each
// member's row with the local player's choices, and an empty record for a game on this machine alone.
#include "ov_app/game/flow/pause_party.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace ov_app::play::pause_party {
namespace {

namespace online = ov_app::online::game;
using ui::screens::pause::PausePanel;

party::PartyMember member(std::string name, std::uint32_t id, bool host = false, bool away = false) {
  party::PartyMember m;
  m.name = std::move(name);
  m.sim_id = id;
  m.is_host = host ? 1 : 0;
  m.reconnecting = away;
  return m;
}

struct PauseParty : ::testing::Test {
  online::OnlineSlot slot;
  party::Party party;
  PausePanel panel;

  void join(std::uint32_t own) {
    slot.state = std::make_unique<online::OnlineState>(online::GameServers{}, "knight-1", online::target::Code{"KQ7M2X"});
    slot.state->welcome.emplace();
    slot.state->session.own_id = own;
    slot.panel.code = "KQ7M2X";
  }
  void fill() { fill_pause_party(panel, slot, party, nullptr); }
};

TEST_F(PauseParty, AnOnlineGameGivesTheInviteCodeTheFlagsAndOneRowPerMember) {
  join(2);
  slot.panel.is_host = 1;
  slot.panel.kicks_by_vote = 1;
  slot.panel.link_copied = 1;
  slot.panel.vote_prompt = "Ana asks to vote Bo out: 1 of 2 yes · 20 s";
  slot.panel.may_vote = 1;
  party.members = {member("Ana", 2, true), member("Bo", 5, false, true), member("ghost", 0), member("Cid", 7)};
  party.pause = party::PauseState{.holder = 7, .held = true};
  party.chat_hidden = {5};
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
                              {"Cid", 7, false, false, false, true, false, true, 0.05f}};  // id 0 has no row
  ASSERT_EQ(panel.players.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& p = panel.players[i];
    const Row& r = rows[i];
    EXPECT_EQ(p.name, r.name);
    EXPECT_EQ(p.id, r.id);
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
  panel.volume_texts.push_back({1.0f, "100 %"});

  slot.state->welcome.reset();  // joining, no Welcome yet
  fill();
  EXPECT_TRUE(panel.players.empty());
  EXPECT_FALSE(panel.invite_code.has_value());

  slot.state.reset();  // the game is over; the slot still holds its last record
  slot.panel.is_host = 1;
  fill();
  EXPECT_FALSE(panel.invite_code.has_value() || panel.is_host);
  EXPECT_EQ(panel.volume_texts.size(), 1U);  // the builder's own, left alone
}

}  // namespace
}  // namespace ov_app::play::pause_party
