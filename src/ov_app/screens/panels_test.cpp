#include "ov_app/screens/panels.hpp"

#include "ov_realm/realm.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/systems/trader/dealings.hpp"

#include <gtest/gtest.h>

namespace ov_app::ui::screens::panels {
namespace {

namespace sys = ov_sim::systems;
using ov_sim::events::Event;
constexpr std::uint32_t kPanelMe = 5;

class PanelsTest : public ::testing::Test {
 protected:
  PanelsTest() {
    realm_.strings = {"", "Maud", "Tom", "the Old Mill"};
    realm_.persons.resize(3);
    realm_.persons[1].name = 1;
    realm_.persons[2].name = 2;
    realm_.sites.resize(1);
    realm_.sites[0].name = 3;
  }
  static sys::trade::TalkLine talk(std::uint32_t person, std::string text, sys::trade::TalkMode mode) {
    sys::trade::TalkLine e;
    e.player = kPanelMe;
    e.person = person;
    e.text = std::move(text);
    e.talk_mode = static_cast<std::uint8_t>(mode);
    return e;
  }
  void events(std::vector<Event> list) { panels_from_events(host_, list, kPanelMe, {&realm_}); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const TalkEntry& l : host_.lines) out.push_back(l.text);
    return out;
  }
  ov_realm::Realm realm_;
  PanelHost host_;
};

TEST_F(PanelsTest, TheTalkKeepsThreeLinesAndANewPartnerStartsAfresh) {
  events({Event(talk(1, "a", sys::trade::TalkMode::Opened)), Event(talk(1, "b", sys::trade::TalkMode::Answer)),
          Event(talk(1, "c", sys::trade::TalkMode::Answer))});
  EXPECT_EQ(texts(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(host_.lines[0].faded);
  EXPECT_FALSE(host_.lines[2].faded);
  host_.pending_topic = 4;
  events({Event(talk(1, "d", sys::trade::TalkMode::Answer))});
  EXPECT_EQ(texts(), (std::vector<std::string>{"c", "Where's the inn?", "d"}));
  EXPECT_TRUE(host_.lines[1].from_player);
  EXPECT_EQ(host_.pending_topic, kNoTopic);
  EXPECT_EQ(host_.title, "Maud");
  EXPECT_EQ(host_.stack, (std::vector<std::uint8_t>{kTalk}));
  events({Event(talk(2, "e", sys::trade::TalkMode::Opened))});
  EXPECT_EQ(texts(), (std::vector<std::string>{"e"}));
  EXPECT_EQ(host_.title, "Tom");
}

TEST_F(PanelsTest, ARumourHighlightsThePlaceItNames) {
  auto e = talk(1, "They say the Old Mill is haunted", sys::trade::TalkMode::Answer);
  e.rumour = 1;
  e.landmark = 0;
  events({Event(e)});
  ASSERT_EQ(host_.lines.size(), 1u);
  EXPECT_EQ(host_.lines[0].span, (std::pair<std::uint32_t, std::uint32_t>{9, 21}));
}

TEST_F(PanelsTest, TradeTalkOpensTheShopInPlaceOfABoardAndAFallClosesAll) {
  panel_rules(host_, {.board = 7});
  EXPECT_EQ(host_.top(), kWatch);
  events({Event(talk(1, "Have a look", sys::trade::TalkMode::TradeOpened))});
  EXPECT_EQ(host_.stack, (std::vector<std::uint8_t>{kShop}));  // no talk below: the shop stands alone
  events({Event(sys::trader::TooPoorToBuy{.player = kPanelMe, .price = 12}),
          Event(sys::items::PackFull{.player = kPanelMe})});
  EXPECT_EQ(host_.status, "Your bag is full");  // the later status stays
  EXPECT_TRUE(host_.changed);
  events({Event(sys::combat::PlayerDied{.player = kPanelMe})});
  EXPECT_TRUE(host_.stack.empty());
  EXPECT_EQ(host_.talking, 0u);
  EXPECT_TRUE(host_.status.empty());
}

TEST_F(PanelsTest, TheBoardAndTheTraderFollowWhereThePlayerStands) {
  panel_rules(host_, {.board = 7, .partner_known = true});
  EXPECT_EQ(host_.top(), kWatch);
  panel_rules(host_, {.partner_known = true});  // left the board
  EXPECT_TRUE(host_.stack.empty());
  panel_rules(host_, {.board = 7, .partner_known = true});  // the same board does not open again
  EXPECT_TRUE(host_.stack.empty());
  host_.stack = {kTrader};
  EXPECT_TRUE(near_trader(true, true, false, 3.0, 0.0));
  EXPECT_FALSE(near_trader(true, true, false, 3.0, 0.01));
  EXPECT_FALSE(near_trader(true, true, true, 1.0, 0.0));
  panel_rules(host_, {.trader_near = near_trader(true, true, false, 0.0, 3.0)});
  EXPECT_EQ(host_.top(), kTrader);
  panel_rules(host_, {.trader_near = false});
  EXPECT_TRUE(host_.stack.empty());
}

}  // namespace
}  // namespace ov_app::ui::screens::panels
