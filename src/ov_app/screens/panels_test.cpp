/*
 * Feeds simulation events and position rules into the panel host and checks the stack, title, talk
 * lines and status that come out, without running a frame or drawing. The fixture supplies two
 * sources of names: a small realm for landmarks, and trade tables for people. Events go in as
 * lists handled in order, so a later one can replace what an earlier one set. The tests after the
 * fixture use a fresh host for each case, so no status or title carries over between cases.
 */
#include "ov_app/screens/panels.hpp"

#include "ov_realm/realm.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/records/posting_events.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/systems/trade/sites/build.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/systems/trader/dealings.hpp"
#include "ov_sim/testing/label_village.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::ui::screens::panels {
namespace {

namespace sys = ov_sim::systems;
using ov_sim::events::Event;
// The player whose panel is tested; events for another number must leave the host alone.
constexpr std::uint32_t kPanelMe = 5;

// Who the tests talk to, as the realm and the trade tables record them.
using Someone = ov_sim::testing::Villager;
using Keeps = ov_sim::testing::VillageShop;
using ov_sim::testing::label_village;

class PanelsTest : public ::testing::Test {
 protected:
  PanelsTest() {
    // The landmarks of rumours come from `realm_`, the people from the trade tables' realm.
    realm_.strings = {"", "the Old Mill"};
    // Site 0 takes its name from string 1, so a rumour about landmark 0 is about "the Old Mill".
    realm_.sites.resize(1);
    realm_.sites[0].name = 1;
  }
  // The smallest talk event that reaches this host: it carries the player's number, and the other
  // fields keep their defaults unless a test sets them.
  static sys::trade::TalkLine talk(std::uint32_t person, std::string text, sys::trade::TalkMode mode) {
    sys::trade::TalkLine e;
    e.player = kPanelMe;
    e.person = person;
    e.text = std::move(text);
    e.talk_mode = static_cast<std::uint8_t>(mode);
    return e;
  }
  // Handles the whole list in one call, against the same host each time, so a test can build up
  // state over several calls.
  void events(std::vector<Event> list) {
    panels_from_events(host_, list, kPanelMe, {.realm = &realm_, .tables = tables_.get()});
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const TalkEntry& l : host_.lines) out.push_back(l.text);
    return out;
  }
  ov_realm::Realm realm_;
  // Person numbers are positions in this list: 1 is "Maud" and 2 is "Tom".
  std::shared_ptr<const sys::trade::sites::TradeTables> tables_ = label_village({{"Nobody"}, {"Maud"}, {"Tom"}});
  PanelHost host_;
};

TEST_F(PanelsTest, TheTalkKeepsThreeLinesAndANewPartnerStartsAfresh) {
  events({Event(talk(1, "a", sys::trade::TalkMode::Opened)), Event(talk(1, "b", sys::trade::TalkMode::Answer)),
          Event(talk(1, "c", sys::trade::TalkMode::Answer))});
  EXPECT_EQ(texts(), (std::vector<std::string>{"a", "b", "c"}));
  // Earlier lines fade, and the newest one does not.
  EXPECT_TRUE(host_.lines[0].faded);
  EXPECT_FALSE(host_.lines[2].faded);
  // A pending question is written into the talk just before its answer. That makes five lines, a,
  // b, c, the question and d, of which the last three stay.
  host_.pending_topic = 4;
  events({Event(talk(1, "d", sys::trade::TalkMode::Answer))});
  EXPECT_EQ(texts(), (std::vector<std::string>{"c", "Where's the inn?", "d"}));
  EXPECT_TRUE(host_.lines[1].from_player);
  // Cleared once written, so the next answer does not repeat the question.
  EXPECT_EQ(host_.pending_topic, kNoTopic);
  EXPECT_EQ(host_.title, "Maud");
  EXPECT_EQ(host_.stack, (std::vector<std::uint8_t>{kTalk}));
  // A line from another person empties the talk before adding its own text.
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
  // "the Old Mill" starts after the nine characters of "They say " and is twelve long, so the span
  // runs from 9 up to but not including 21.
  EXPECT_EQ(host_.lines[0].span, (std::pair<std::uint32_t, std::uint32_t>{9, 21}));
}

TEST_F(PanelsTest, TradeTalkOpensTheShopInPlaceOfABoardAndAFallClosesAll) {
  // Standing at a board opens it without any event.
  panel_rules(host_, {.board = 7});
  EXPECT_EQ(host_.top(), kWatch);
  events({Event(talk(1, "Have a look", sys::trade::TalkMode::TradeOpened))});
  EXPECT_EQ(host_.stack, (std::vector<std::uint8_t>{kShop}));  // no talk below: the shop stands alone
  // Two statuses in one list: the second replaces the first.
  events({Event(sys::trader::TooPoorToBuy{.player = kPanelMe, .price = 12}),
          Event(sys::items::PackFull{.player = kPanelMe})});
  EXPECT_EQ(host_.status, "Your bag is full");  // the later status stays
  EXPECT_TRUE(host_.changed);
  // Death closes every panel and also ends the talk and clears the status, so nothing of them
  // shows afterwards.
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
  // The host remembers the board it has shown, so walking back to it does not bring the panel up
  // by itself.
  panel_rules(host_, {.board = 7, .partner_known = true});  // the same board does not open again
  EXPECT_TRUE(host_.stack.empty());
  host_.stack = {kTrader};
  // The reach is 3 and includes its edge: an offset of 3 along one axis is near, while a further
  // 0.01 on the other makes the distance just over 3. The third flag rules the trader out at any
  // distance.
  EXPECT_TRUE(near_trader(true, true, false, 3.0, 0.0));
  EXPECT_FALSE(near_trader(true, true, false, 3.0, 0.01));
  EXPECT_FALSE(near_trader(true, true, true, 1.0, 0.0));
  panel_rules(host_, {.trader_near = near_trader(true, true, false, 0.0, 3.0)});
  EXPECT_EQ(host_.top(), kTrader);
  panel_rules(host_, {.trader_near = false});
  EXPECT_TRUE(host_.stack.empty());
}

// What the board says back to the player who acted at it; another player's postings leave the panel alone.
TEST(PanelStatus, TheBoardsAnswerPayAndTakingShowAsTheStatus) {
  using sys::postings::PostingEvent;
  using sys::postings::PostingEventKind;
  // A posting event for the tested player; cases change only the field they are about.
  const auto posting = [](PostingEventKind kind) {
    PostingEvent e;
    e.text = "Six pelts for the tanner";
    e.player = kPanelMe;
    e.kind = static_cast<std::uint8_t>(kind);
    return e;
  };
  struct Case {
    const char* name;
    PostingEvent event;
    std::string status;
    bool changed;
  };
  PostingEvent answer = posting(PostingEventKind::Message);
  answer.message = "That notice is taken already.";
  PostingEvent paid = posting(PostingEventKind::Paid);
  paid.amount = 12;
  PostingEvent other = posting(PostingEventKind::Taken);
  other.player = kPanelMe + 1;
  // An answer without words still replaces the old status with an empty one. A notice given up
  // leaves the status but marks the host as changed, and another player's event does neither.
  const Case cases[] = {
      {"an answer", answer, "That notice is taken already.", true},
      {"an answer without words", posting(PostingEventKind::Message), "", true},
      {"paid", paid, "Paid: +12 gold \u00b7 Six pelts for the tanner", true},
      {"paid without an amount", posting(PostingEventKind::Paid), "Paid: +0 gold \u00b7 Six pelts for the tanner", true},
      {"taken", posting(PostingEventKind::Taken), "Taken: Six pelts for the tanner", true},
      {"given up", posting(PostingEventKind::GivenUp), "before", true},
      {"another player's", other, "before", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelHost host;
    // A recognisable old status, so that a case can tell an untouched status from one that was
    // cleared.
    host.status = "before";
    panels_from_events(host, std::vector<Event>{Event(c.event)}, kPanelMe, {});
    EXPECT_EQ(host.status, c.status);
    EXPECT_EQ(host.changed, c.changed);
  }
}

// The talk panel names its partner by his label: the name and the title of his trade, a child as a child, and
// the door in the name while the talk goes through one; a knock answered without a question reads as who
// stands at the door.
TEST(PanelTitles, ThePartnerIsNamedByHisLabel) {
  constexpr std::uint8_t kHerbalist = 4;
  // Person numbers are positions in this list. The last person also keeps a site of her own with
  // building -1, which the label words as herbs to sell, not as a stall.
  const auto tables = label_village({{.name = "Ragna of Lea", .role = "smith"},
                               {.name = "Ulf of Lea", .role = "merchant", .trade_word = "cloth"},
                               {.name = "Orm of Lea", .role = "merchant"},
                               {.name = "Asa of Lea", .role = "child", .adult = false, .child_name = "Asa"},
                               {.name = "Bera of Lea", .role = "herbalist"}},
                              {{.keeper = 4, .kind = kHerbalist, .building = -1}});
  using sys::trade::TalkMode;
  // `door` sets the event's unseen flag and `prompt` gives it a choice. The flag is what puts a
  // door in the title; the mode alone does not, as the last case shows. "At the door" needs the
  // flag, the `ThroughDoor` mode and no choices together.
  const struct {
    const char* situation;
    std::uint32_t person;
    TalkMode mode;
    bool door;
    bool prompt;
    std::string_view title;
  } cases[] = {
      {"a smith", 0, TalkMode::Opened, false, true, "Ragna, the smith"},
      {"a merchant with his trade word", 1, TalkMode::Answer, false, true, "Ulf, a merchant (cloth)"},
      {"a merchant without one", 2, TalkMode::Opened, false, false, "Orm"},
      {"a child through a door", 3, TalkMode::ThroughDoor, true, true, "Through the door: Asa, a child"},
      {"a herbalist keeping no stall", 4, TalkMode::Opened, false, true, "Bera, a herbalist, herbs to sell"},
      {"at the door, no question", 0, TalkMode::ThroughDoor, true, false, "At the door: Ragna, the smith"},
      {"through the door, a greeting", 0, TalkMode::Opened, true, false, "Through the door: Ragna, the smith"},
      {"said through the door, no door flag", 0, TalkMode::ThroughDoor, false, false, "Ragna, the smith"},
  };
  for (const auto& c : cases) {
    PanelHost host;
    sys::trade::TalkLine e;
    e.player = kPanelMe;
    e.person = c.person;
    e.text = "Well met";
    e.talk_mode = static_cast<std::uint8_t>(c.mode);
    e.unseen = c.door ? 1 : 0;
    if (c.prompt) e.choices = {1};
    // A fresh host with no realm: the title needs only the trade tables.
    panels_from_events(host, std::vector<Event>{Event(e)}, kPanelMe, {.tables = tables.get()});
    EXPECT_EQ(host.title, c.title) << c.situation;
  }
  // Asleep: the status names the sleeper by the label, never with the door.
  PanelHost host;
  sys::trade::TalkLine asleep;
  asleep.player = kPanelMe;
  asleep.person = 3;
  // This mode sets the status to the label followed by "is asleep"; the unseen flag below must not
  // add a door to it.
  asleep.talk_mode = 3;
  asleep.unseen = 1;
  panels_from_events(host, std::vector<Event>{Event(asleep)}, kPanelMe, {.tables = tables.get()});
  EXPECT_EQ(host.status, "Asa, a child is asleep");
  // Without the trade tables nobody has a name.
  asleep.person = 0;
  panels_from_events(host, std::vector<Event>{Event(asleep)}, kPanelMe, {});
  // The name is empty, so the status starts with the space that would follow it.
  EXPECT_EQ(host.status, " is asleep");
  // With the keeper in this set her site no longer counts, and only the bare name is left.
  const std::set<std::uint32_t> removed = {4};
  EXPECT_EQ(display_name({.tables = tables.get(), .removed = &removed}, 4, false), "Bera")
      << "a keeper removed for good keeps no stall";
  // The list ends at person 4, so 5 must give an empty name and not read past the end.
  EXPECT_EQ(display_name({.tables = tables.get()}, 5, false), "") << "past the realm's persons";
}

}  // namespace
}  // namespace ov_app::ui::screens::panels
