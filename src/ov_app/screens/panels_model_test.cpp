/*
 * Checks what `build_model` writes into the `model` of a `PanelState` for the talk, shop, trader,
 * stash and notice board screens. A test fills in the state, puts the screen on `stack`, builds,
 * and compares the rows and lines with literal texts, colours and commands. The shop tests start
 * from `a_shop` and `shop_state` and change just the fields they are about. Several tests alter
 * the same state and build again, so their later expectations rest on the values set earlier in
 * the test.
 */
#include "ov_app/screens/panels_model.hpp"

#include "ov_app/screens/panels.hpp"

#include <gtest/gtest.h>

namespace ov_app::ui::screens::panels {
namespace {

namespace items = ov_rules::items;

// The stack comes out `Loose`; a test that needs another state sets it afterwards, as the sell
// test does with `Bound`.
items::ItemStack own(items::ItemKind kind, std::uint32_t count) {
  return {.state = items::StackState::Loose, .count = count, .kind = kind};
}

// Comparing the whole list checks the number and the order of the rows in one go.
std::vector<std::string> titles(const PanelModel& m) {
  std::vector<std::string> out;
  for (const PanelRow& r : m.rows) out.push_back(r.title);
  return out;
}

// The plain case the shop tests vary: served, with no goods, beds, strongbox, offers or haggling
// set. Built as it stands it gives no rows at all, which the end of the inn test relies on.
ov_sim::view::ShopView a_shop() {
  ov_sim::view::ShopView shop;
  shop.title = "The Copper Pot";
  shop.keeper_name = "Maud";
  shop.town_name = "Eastbrook";
  shop.served = true;
  return shop;
}

// The shop lies on top of the talk, and the top entry is the one built. The 12 gold matters to the
// callers: a bed at 12 g is just affordable, a sword at 40 g is not.
PanelState shop_state(ov_sim::view::ShopView shop) {
  PanelState s;
  s.stack = {kTalk, kShop};
  s.shop = std::move(shop);
  s.gold = 12;
  return s;
}

TEST(PanelModel, TalkRowsStopAtTopicEightAndOwnLinesShiftTheirHighlight) {
  PanelState s;
  s.stack = {kTalk};
  s.title = "Maud";
  s.mood = 2;
  // Topics 9 and 12 get no row, but the 7 behind them still does: the filter skips single topics
  // and does not end the list. Rows keep the order of the choices, so topic 8 is row 1.
  s.choices = {1, 8, 9, 12, 7};
  // The three lines cover the three looks: an own line, which gains the "› " prefix, a small faint
  // one, and a plain one at size 16.
  s.lines = {{std::pair<std::uint32_t, std::uint32_t>{0, 3}, "Any work?", true, false},
             {std::nullopt, "Not today.", false, true},
             {std::nullopt, "Try the mill.", false, false}};
  build_model(s);
  EXPECT_EQ(titles(s.model), (std::vector<std::string>{"What do you do?", "Any work?", "Farewell"}));
  EXPECT_EQ(s.model.rows[1].command, (PanelCommand{.kind = CommandKind::Ask, .a = 8}));
  EXPECT_EQ(s.model.right, "afraid of you");
  EXPECT_EQ(s.model.back_label, "Leave");
  ASSERT_EQ(s.model.lines.size(), 3u);
  EXPECT_EQ(s.model.lines[0].text, "\u203a Any work?");
  // Highlights count bytes, not characters. The prefix is a three-byte character and a space, so
  // the range 0 to 3 moves to 4 to 7 and still covers "Any".
  EXPECT_EQ(s.model.lines[0].highlight, (std::pair<std::uint64_t, std::uint64_t>{4, 7}));  // "› " is 4 bytes
  EXPECT_EQ(s.model.lines[1].size, 13.0f);
  EXPECT_EQ(s.model.lines[1].colour, kFaint);
  EXPECT_EQ(s.model.lines[2].size, 16.0f);
  EXPECT_EQ(s.model_builds, 1u);
}

// The row clicked and the question echoed into the talk are the same text, byte for byte.
TEST(PanelModel, TalkRowsReadAsTheQuestionTheyEcho) {
  PanelState s;
  s.stack = {kTalk};
  // With every topic from 0 to 8 offered in order, the row index equals the topic, which the loop
  // below depends on.
  s.choices = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  build_model(s);
  ASSERT_EQ(s.model.rows.size(), 9u);
  EXPECT_EQ(s.model.rows[0].title, "Let's trade");
  // Starts at 1 because the trade row, topic 0, has its own title, checked above. `int{topic}`
  // makes a failure print a number; a `std::uint8_t` would print as a character.
  for (std::uint8_t topic = 1; topic <= 8; ++topic) {
    EXPECT_EQ(s.model.rows[topic].title, topic_question(topic)) << int{topic};
  }
}

// One other customer is named in words, two are counted. A factor of exactly 1.0 adds nothing to
// the subtitle, while 1.01 adds the price remark and highlights it.
TEST(PanelModel, TheShopSubtitleNamesOthersFactorAndAgreedHaggle) {
  struct Case {
    std::int32_t others;
    double factor;
    std::string want;
  } cases[] = {
      {0, 1.0, "Maud, Eastbrook"},
      {1, 1.0, "Maud, Eastbrook \u00b7 another knight at the counter"},
      {2, 1.0, "Maud, Eastbrook \u00b7 2 others at the counter"},
      {0, 1.01, "Maud, Eastbrook \u00b7 they know of you: prices \u00d71.01"},
  };
  for (const Case& c : cases) {
    ov_sim::view::ShopView shop = a_shop();
    shop.others_at_counter = c.others;
    shop.price_factor = c.factor;
    PanelState s = shop_state(shop);
    build_model(s);
    ASSERT_FALSE(s.model.lines.empty());
    EXPECT_EQ(s.model.lines[0].text, c.want) << c.others << " " << c.factor;
    EXPECT_EQ(s.model.lines[0].highlight.has_value(), c.factor > 1.0);
    if (c.factor > 1.0) {
      // The highlight must begin right at the remark, after the "·" separator; cutting the text at
      // its first byte proves the offset.
      EXPECT_EQ(s.model.lines[0].text.substr(s.model.lines[0].highlight->first), "they know of you: prices \u00d71.01");
    }
  }
}

TEST(PanelModel, ShopGoodsAreDimmedWhenShutFullOrTooDear) {
  ov_sim::view::ShopView shop = a_shop();
  shop.goods = {{.count = 3, .price = 5, .kind = items::kBread},
                {.count = 0, .price = 5, .kind = items::kCheese},
                {.count = 1, .price = 40, .kind = items::kSword1},
                {.count = 1, .price = 9, .kind = items::kPack20},
                {.count = 1, .price = 9, .kind = items::kPack16}};
  PanelState s = shop_state(shop);
  // The size of the bag is its number of places, and empty places count. Packs are judged against
  // that size: with 20 places neither a pack of 20 nor one of 16 is a gain.
  s.bag.assign(20, items::ItemStack::empty());
  build_model(s);
  EXPECT_EQ(s.model.list_heading, "For sale");
  ASSERT_EQ(s.model.rows.size(), 5u);
  EXPECT_EQ(s.model.rows[0].note, "5 g");
  EXPECT_FALSE(s.model.rows[0].dimmed);
  EXPECT_EQ(s.model.rows[1].note, "Sold out");
  EXPECT_TRUE(s.model.rows[1].dimmed);
  EXPECT_TRUE(s.model.rows[2].dimmed);  // 40 g against 12 carried
  // `rgb` reverses the byte order, so 0x6FD06A is stored as 0xFF6AD06F; comparing with the bare
  // hex value would fail.
  EXPECT_EQ(s.model.rows[2].title_colour, rgb(0x6FD06A));
  EXPECT_EQ(s.model.rows[3].note, "Yours holds as much");
  EXPECT_TRUE(s.model.rows[3].dimmed);
  EXPECT_EQ(s.model.rows[4].note, "Yours holds as much");  // 20 places hold what a 16 gives
  // With 12 places the pack of 16 becomes a gain, and its note turns from the refusal into the
  // price.
  s.bag.resize(12);
  s.refresh = true;
  build_model(s);
  EXPECT_EQ(s.model.rows[4].note, "9 g");  // a traveller's pack to a bag of 12
  s.shop->served = false;
  build_model(s);
  EXPECT_EQ(s.model.list_heading, "Shut now");
  // A shut shop dims every row, including the bread that was affordable and undimmed before.
  for (const PanelRow& r : s.model.rows) EXPECT_TRUE(r.dimmed) << r.title;
}

TEST(PanelModel, AnInnListsBedStrongboxAndBarber) {
  ov_sim::view::ShopView shop = a_shop();
  shop.beds = 1;
  shop.bed_price = 12;
  shop.strongbox = true;
  PanelState s = shop_state(shop);
  // All prices are zero here: the row needs the record to be present, not a price in it.
  s.barber = BarberPrices{};
  s.stash_gold = 7;
  s.stash = {own(items::kBread, 2)};
  build_model(s);
  EXPECT_EQ(titles(s.model), (std::vector<std::string>{"A bed for the night", "Your strongbox", "Barber"}));
  // Having exactly the price is enough, so a row is dimmed for cost only when the purse holds
  // less.
  EXPECT_FALSE(s.model.rows[0].dimmed);  // 12 g with 12 carried
  EXPECT_EQ(s.model.rows[1].detail, "7 gold and 1 of 40 stacks put by: safe from a death, kept at every inn.");
  EXPECT_EQ(s.model.rows[2].command.kind, CommandKind::OpenBarber);
  EXPECT_EQ(s.model.rows[2].detail, "A new cut, colour or beard, seen to in the inn's back room.");
  s.shop->after_hours = true;
  build_model(s);
  EXPECT_TRUE(s.model.rows[2].dimmed);
  // The barber record is still set in the state, yet no barber row appears: the row also depends
  // on what the shop itself has.
  s.shop = a_shop();
  build_model(s);
  EXPECT_TRUE(s.model.rows.empty());
  EXPECT_EQ(s.model.empty_text, "Nothing to sell you. Show what you have.");
}

TEST(PanelModel, TheSellSideOffersTheStackFromACountOfTwo) {
  ov_sim::view::ShopView shop = a_shop();
  // Offers run parallel to the bag, entry by entry, so both lists need the same order. The last
  // pair is an empty place, which gives no row: five places, four rows.
  shop.offers = {ov_sim::view::offer_taken(3), ov_sim::view::offer_taken(4), ov_sim::view::kOfferStolenHere,
                 ov_sim::view::kOfferRefused, ov_sim::view::kOfferEmpty};
  PanelState s = shop_state(shop);
  s.shop_side = 1;
  s.bag = {own(items::kBread, 1), own(items::kCheese, 2), own(items::kAle, 1), own(items::kWool, 1),
           items::ItemStack::empty()};
  s.bag[2].state = items::StackState::Bound;
  build_model(s);
  ASSERT_EQ(s.model.rows.size(), 4u);
  EXPECT_FALSE(s.model.rows[0].button_label);
  EXPECT_TRUE(s.model.rows[0].shift_command.none());
  // The offer is per item: 2 cheeses at 4 make 8. A single item gets neither this button nor a
  // Shift command, since selling one already sells the stack.
  EXPECT_EQ(s.model.rows[1].button_label, "All 2 for 8");
  // `a` is the place in the bag, not the row number; they agree here because no empty place comes
  // before the cheese.
  EXPECT_EQ(s.model.rows[1].shift_command, (PanelCommand{.kind = CommandKind::Sell, .a = 1, .b = 1}));
  EXPECT_EQ(s.model.rows[2].note, "Stolen here");
  EXPECT_TRUE(s.model.rows[2].detail.starts_with("Stolen \u00b7 "));
  EXPECT_EQ(s.model.rows[3].note, "Not their trade");
  EXPECT_TRUE(s.model.rows[3].dimmed);
  EXPECT_TRUE(s.model.lines.size() == 1u);  // no haggle lines on the sell side
}

// In state 0 an empty word means the talk has not begun, so there is a lone "Haggle" row; once a
// word is there, the asking steps appear. "Take it" needs an offer above zero. State 1 swaps the
// two asks for "Push on", and states 2 and 4 leave no rows, only a status line.
TEST(PanelModel, HaggleStatesGiveTheirRowsAndLines) {
  struct Case {
    std::uint8_t state;
    double offer, agreed;
    std::string word;
    std::vector<std::string> rows;
    std::string status;
  } cases[] = {
      {0, 0.0, 0.0, "", {"Haggle"}, "Maud looks patient."},
      {0, 0.0, 0.0, "Well?", {"Ask 4%", "Push hard: 10%", "Leave it"}, "Their offer: 0% off \u00b7 patient"},
      {0, 0.12, 0.0, "Well?", {"Take it: 12% off", "Ask 4%", "Push hard: 10%", "Leave it"},
       "Their offer: 12% off \u00b7 patient"},
      {1, 0.12, 0.0, "No more.", {"Take it: 12% off", "Push on", "Leave it"}, "Their offer: 12% off \u00b7 patient"},
      {2, 0.0, 0.0, "Done.", {}, "No bargain: the price stands"},
      {2, 0.1, 0.1, "Done.", {}, "Agreed: 10% off for the day"},
      {4, 0.0, 0.0, "No.", {}, "They will not haggle with you"},
  };
  for (const Case& c : cases) {
    ov_sim::view::ShopView shop = a_shop();
    shop.haggle_lines = std::vector<std::string>{"busy", "in a good mood"};
    shop.haggle_state = c.state;
    shop.haggle_at = c.offer;
    shop.haggle_agreed = c.agreed;
    shop.haggle_word = c.word;
    shop.haggle_step_small = 0.04;
    shop.haggle_step_big = 0.1;
    PanelState s = shop_state(shop);
    build_model(s);
    EXPECT_EQ(titles(s.model), c.rows) << int{c.state} << " " << c.offer;
    const auto& lines = s.model.lines;
    const bool quoted = !c.word.empty();
    // The lines are the subtitle, the quoted word if there is one, the status and the joined
    // tells. The quote pushes the status from index 1 to 2.
    ASSERT_EQ(lines.size(), quoted ? 4u : 3u) << int{c.state};
    if (quoted) {
      EXPECT_EQ(lines[1].text, "\u201c" + c.word + "\u201d");
    }
    EXPECT_EQ(lines[quoted ? 2 : 1].text, c.status);
    EXPECT_EQ(lines.back().text, "busy \u00b7 in a good mood");
    // The subtitle mentions haggling only after a bargain was struck; state 2 with nothing agreed
    // must not show it.
    EXPECT_EQ(lines[0].text.find("haggled") != std::string::npos, c.state == 2 && c.agreed > 0) << int{c.state};
    for (const PanelRow& r : s.model.rows) EXPECT_EQ(r.command.kind, CommandKind::Haggle);
  }
}

TEST(PanelModel, TheTraderRaisesPricesByItsFactorRoundedUp) {
  PanelState s;
  s.stack = {kTrader};
  s.gold = 11;
  s.trader = TraderPanel{.open = true, .price_factor = 1.01, .offers = {{items::kRingVigour, false}, {items::kSword1, true}}};
  build_model(s);
  // Four supply rows come first, then the two offers, so the "On offer" heading sits on row 4.
  ASSERT_EQ(s.model.rows.size(), 6u);
  EXPECT_EQ(s.model.rows[0].note, "21 g");  // ceil(1.01 × 20)
  // 10.1 rounds up to 11, exactly the gold carried, so the row stays undimmed. Rounding is always
  // up: 250 × 1.01 = 252.5 gives 253.
  EXPECT_EQ(s.model.rows[3].note, "11 g");  // large meat: ceil(1.01 × 10)
  EXPECT_FALSE(s.model.rows[3].dimmed);
  EXPECT_EQ(s.model.rows[4].section, "On offer");
  EXPECT_EQ(s.model.rows[4].note, "253 g");  // a trinket, 250 raised
  EXPECT_EQ(s.model.rows[5].note, "Bought");
  EXPECT_EQ(s.model.lines[0].text, "He knows of you: prices \u00d71.01");
  s.trader->price_factor = 1.0;
  s.trader->open = false;
  build_model(s);
  EXPECT_EQ(s.model.rows[3].note, "10 g");
  // 10 g is within the 11 carried, so only the closed trader can be dimming this row.
  EXPECT_TRUE(s.model.rows[3].dimmed);
  EXPECT_EQ(s.model.list_heading, "Shut now");
  EXPECT_EQ(s.model.lines[0].text, "Shut while the fight is on");
}

// A plain click takes ten or whatever is left if less, and Shift takes everything. The button
// appears only when the two differ: 25 gold gives 10 and 25, while 7 gives 7 for both. With no
// gold the row stays but does not act.
TEST(PanelModel, TheStashGoldRowTakesTenOrAll) {
  struct Case {
    std::uint32_t gold;
    std::string detail;
    std::optional<std::string> button;
    std::uint32_t one, all;
    bool acts;
  } cases[] = {
      {7, "Take out 7", std::nullopt, 7, 7, true},
      {25, "Take out 10", "Take all 25", 10, 25, true},
      {0, "No gold put by yet", std::nullopt, 0, 0, false},
  };
  for (const Case& c : cases) {
    PanelState s;
    s.stack = {kShop, kStash};
    s.stash_gold = c.gold;
    build_model(s);
    ASSERT_FALSE(s.model.rows.empty());
    const PanelRow& row = s.model.rows[0];
    EXPECT_EQ(row.title, fmt::format("{} gold", c.gold));
    EXPECT_EQ(row.detail, c.detail);
    EXPECT_EQ(row.button_label, c.button);
    EXPECT_EQ(row.acts, c.acts);
    if (c.acts) {
      EXPECT_EQ(row.note, "Take");
      EXPECT_EQ(row.command.value, c.one);
      EXPECT_EQ(row.shift_command.value, c.all);
    }
    // No stacks: the line that says what the strongbox is for.
    EXPECT_EQ(s.model.lines.back().text.rfind("Nothing put by.", 0), 0u);
  }
  PanelState s;
  s.stack = {kStash};
  // The side for putting in differs when there is no gold: it has no gold row at all, where the
  // taking side keeps an inactive one.
  s.stash_side = 1;
  build_model(s);
  EXPECT_TRUE(s.model.rows.empty());
  EXPECT_EQ(s.model.empty_text, "Nothing to put by.");
  s.gold = 3;
  s.bag = {own(items::kBread, 3)};
  build_model(s);
  EXPECT_EQ(titles(s.model), (std::vector<std::string>{"Put in 3 gold", "Bread"}));
  EXPECT_FALSE(s.model.rows[0].button_label);
  EXPECT_EQ(s.model.rows[1].button_label, "All 3");
  // The bread is row 1 but bag place 0, because the gold row stands before it; the command must
  // carry the bag place.
  EXPECT_EQ(s.model.rows[1].shift_command, (PanelCommand{.kind = CommandKind::PutIn, .a = 1, .b = 0, .value = 3}));
}

TEST(PanelModel, BoardNoticesShowTheirStateAndDanger) {
  using ov_sim::systems::postings::BoardEntry;
  PanelState s;
  s.stack = {kWatch};
  // A level equal to a threshold already counts: level 10 is perilous, and level 4, below `wild`,
  // is calm.
  s.danger = {.show = true, .wild = 5, .perilous = 10, .deadly = 20};
  ov_sim::systems::postings::BoardView board;
  board.town = "Eastbrook";
  board.watch_only = 1;
  board.open_count = 1;
  board.open_limit = 5;
  // The first two notices are taken and differ in goods carried: 1 of 3 cannot be handed over and
  // is dimmed, while 5 of 3 can and is shown as 3/3, capped at the need. The third is not taken
  // and not available to the player.
  board.entries = {
      BoardEntry{.title = "Bread", .body = "the mill", .days_left = 2, .need = 3, .have = 1, .id = 4, .level = 10,
                 .pay = 30, .line_state = 1, .kind = 3},
      BoardEntry{.title = "Bread", .body = "the mill", .days_left = 2, .need = 3, .have = 5, .id = 5, .level = 4,
                 .pay = 30, .line_state = 1, .kind = 3},
      BoardEntry{.title = "Wolves", .body = "the wood", .id = 6, .level = 20, .pay = 50, .line_state = 0, .kind = 0,
                 .availability = 0},
  };
  s.board_view = board;
  build_model(s);
  EXPECT_EQ(s.model.title, "The watch of Eastbrook: bounties");
  EXPECT_EQ(s.model.right, "Yours: 1 of 5 open");
  ASSERT_EQ(s.model.rows.size(), 3u);
  EXPECT_EQ(s.model.rows[0].detail, "Taken \u00b7 2 days left \u00b7 hand over 1/3");
  EXPECT_TRUE(s.model.rows[0].dimmed);
  EXPECT_EQ(s.model.rows[0].side_text, "Lv 10 \u00b7 perilous");
  EXPECT_EQ(s.model.rows[1].detail, "Taken \u00b7 2 days left \u00b7 hand over 3/3");
  EXPECT_FALSE(s.model.rows[1].dimmed);
  EXPECT_EQ(s.model.rows[1].side_text, "Lv 4 \u00b7 calm");
  // The button beside the hand-over drops the notice, and the command carries the notice's id, 5,
  // rather than its row.
  EXPECT_EQ(s.model.rows[1].button_command, (PanelCommand{.kind = CommandKind::DropNotice, .value = 5}));
  EXPECT_EQ(s.model.rows[2].detail, "Not for one the watch wants \u00b7 the wood");
  EXPECT_EQ(s.model.rows[2].side_colour, kWarm);
  EXPECT_TRUE(s.model.rows[2].dimmed);
  s.board_view->entries.clear();
  build_model(s);
  EXPECT_TRUE(s.model.rows.empty());
  EXPECT_EQ(s.model.empty_text, "Nothing pinned here today. Come back tomorrow.");
}

}  // namespace
}  // namespace ov_app::ui::screens::panels
