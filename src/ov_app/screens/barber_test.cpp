/*
 * Checks the barber panel in two ways: a table test calls make_quote directly, and the fixture
 * tests drive the panel host with simulated clicks and keys. SetUp opens the panel and runs one
 * frame, which gives the tests the tree and the keys they look up. A click can be checked in the
 * chosen looks at once, but tests run another frame before they read the quote, the pay button or
 * the focus.
 */
#include "ov_app/screens/barber.hpp"
#include "ov_app/screens/panels.hpp"
#include "ov_devices/input/keys.hpp"

#include <gtest/gtest.h>

namespace ov_app::ui::screens::barber {
namespace {

namespace looks = ov_rules::looks;
using ov_sim::resources::PlayerInput;
constexpr std::uint32_t kMe = 4;
// In order: cut, colour, beard, and two or more together. All four differ, so a quote shows which
// price was used.
constexpr panels::BarberPrices kPrices{30, 20, 25, 40};

// The skin is fixed and the rest keep the defaults of Looks, so two results differ only in hair,
// colour or beard unless a test changes more.
Looks with(std::uint8_t hair, std::uint8_t colour, std::uint8_t beard) {
  Looks l;
  l.fields[looks::kHairStyle] = hair;
  l.fields[looks::kHairColour] = colour;
  l.fields[looks::kBeard] = beard;
  l.fields[looks::kSkin] = 3;
  return l;
}

// Against the own looks 1, 2, 3, the choice 0, 2, 0 changes cut and beard: 30 + 25 would be 55,
// but the joint price of 40 applies, and 12 gold adds the second sentence. Exactly 40 gold is
// enough for 40. A change outside the three fields, missing prices or a price of 0 give the plain
// prompt and nothing to pay.
TEST(BarberQuote, PricesAndWordsTheChoice) {
  const Looks own = with(1, 2, 3);
  Looks other_field = with(2, 2, 3);
  other_field.fields[looks::kNose] = 1;
  Looks helmet = with(2, 2, 3);
  helmet.helmet = 1;
  struct Case {
    const char* name;
    Looks chosen;
    std::optional<panels::BarberPrices> prices;
    std::uint32_t gold;
    bool works;
    std::string_view text;
    std::uint32_t price;
    // Needs both enough gold and works: the shut case has 99 gold for a price of 20 and still
    // expects false.
    bool can_pay;
  } cases[] = {
      {"nothing changed", own, kPrices, 99, true, kChooseText, 0, false},
      {"a colour alone", with(1, 5, 3), kPrices, 40, true, "A new colour: 20 gold.", 20, true},
      {"a cut alone", with(4, 2, 3), kPrices, 40, true, "A new cut: 30 gold.", 30, true},
      {"a beard alone, short", with(1, 2, 0), kPrices, 10, true, "A new beard: 25 gold. You have 10 gold.", 25,
       false},
      {"all three", with(0, 0, 0), kPrices, 40, true,
       "A new cut, a new colour and a new beard: 40 gold (any two or more together).", 40, true},
      {"the written example", with(0, 2, 0), kPrices, 12, true,
       "A new cut and a new beard: 40 gold (any two or more together). You have 12 gold.", 40, false},
      {"shut, gold enough", with(1, 5, 3), kPrices, 99, false, "A new colour: 20 gold. The barber works by day.", 20,
       false},
      {"no barber prices", with(0, 0, 0), std::nullopt, 99, true, kChooseText, 0, false},
      {"a free cut", with(4, 2, 3), panels::BarberPrices{0, 20, 25, 40}, 99, true, kChooseText, 0, false},
      {"another field differs", other_field, kPrices, 99, true, kChooseText, 0, false},
      {"the helmet flag differs", helmet, kPrices, 99, true, kChooseText, 0, false},
  };
  for (const Case& c : cases) {
    const Quote q = make_quote(own, c.chosen, c.prices, c.gold, c.works);
    EXPECT_EQ(q.text, c.text) << c.name;
    EXPECT_EQ(q.price, c.price) << c.name;
    EXPECT_EQ(q.can_pay, c.can_pay) << c.name;
  }
}

// The panel host with the barber open over an inn's shop.
struct Barber : ::testing::Test {
  panels::PanelState state;
  ov_platform::input::InputFrame input;
  std::array<float, 2> root{800, 600};

  void SetUp() override {
    state.knight_looks = with(0, 13, 11);  // Bald, Silver, Chin strap
    state.barber = kPrices;
    state.gold = 100;
    ov_sim::view::ShopView shop;
    shop.served = true;
    state.shop = shop;
    // The order makes the stack talk, shop, barber, so closing the barber uncovers the shop.
    panels::open(state, panels::kTalk);
    panels::open(state, panels::kShop);
    panels::open(state, panels::kBarber);
    frame();
  }
  // Runs the host once and then drops the key and button presses, so a press counts for a single
  // frame. Held and released buttons stay set until click clears them.
  std::vector<PlayerInput> frame() {
    const auto out = panels::run(state, kMe, UiInput{input, 1.0f, 0.016f}, root, false);
    input.keys_pressed.clear();
    input.buttons_pressed = 0;
    return {out.begin(), out.end()};
  }
  // Presses at the middle of the node in one frame and releases in the next; only the inputs of
  // the release frame are returned. The position comes from the latest frame, so the node must
  // already be in the tree.
  std::vector<PlayerInput> click(std::uint64_t key) {
    const auto& r = node(key).rect;
    input.pointer = ov_platform::input::Vec2{r[0] + r[2] / 2, r[1] + r[3] / 2};
    input.buttons_pressed = input.buttons_held = ov_platform::input::kLeftButton;
    frame();
    input.buttons_held = 0;
    input.buttons_released = ov_platform::input::kLeftButton;
    auto out = frame();
    input.buttons_released = 0;
    return out;
  }
  const tree::UiNode& node(std::uint64_t key) const { return state.tree.node(state.tree.find(key).value()); }
  // Row 0 is hair, 1 hair colour, 2 beard; item 0 is the left arrow, 1 the value, 2 the right
  // arrow.
  std::uint64_t arrow(std::size_t row, std::uint64_t item) const {
    return tree::index_key(state.barber_state.steppers[row], item);
  }
  std::uint8_t chosen(std::size_t field) const { return state.barber_state.chosen.fields[field]; }
  std::string_view quote() const { return state.barber_state.quote->text; }
};

// Bald has index 0, so one step left lands on the last hair style; Silver and Chin strap end their
// tables, so one step right returns to the first option.
TEST_F(Barber, SteppersWrapAroundTheOptionTables) {
  click(arrow(0, 0));  // Hair left from "Bald"
  click(arrow(2, 2));  // Beard right from "Chin strap"
  click(arrow(1, 2));  // Hair colour right from "Silver"
  click(arrow(1, 1));  // the value itself changes nothing
  EXPECT_EQ(looks::field_options(looks::kHairStyle)[chosen(looks::kHairStyle)], "Receding");
  EXPECT_EQ(looks::field_options(looks::kBeard)[chosen(looks::kBeard)], "None");
  EXPECT_EQ(looks::field_options(looks::kHairColour)[chosen(looks::kHairColour)], "Black");
  frame();
  const auto& value = node(arrow(0, 1));
  EXPECT_EQ(state.tree.text_of(value.as<tree::ChoiceItemData>().text), "Receding");
}

// Hair goes from 0 to 1 and back. What counts is the difference from the knight's own looks, not
// that something was clicked.
TEST_F(Barber, ChangingBackToTheOwnStyleLeavesNothingToPayFor) {
  click(arrow(0, 2));
  frame();
  EXPECT_EQ(quote(), "A new cut: 30 gold.");
  click(arrow(0, 0));
  frame();
  EXPECT_EQ(quote(), kChooseText);
  EXPECT_FALSE(node(state.barber_state.pay).enabled());
  EXPECT_EQ(state.tree.default_focus, state.barber_state.back);
}

TEST_F(Barber, ASwatchSetsTheHairColourAndPayAsksForTheChosenLooks) {
  click(tree::index_key(state.barber_state.swatches, 4));
  EXPECT_EQ(chosen(looks::kHairColour), 4);
  frame();
  EXPECT_EQ(quote(), "A new colour: 20 gold.");
  EXPECT_TRUE(node(state.barber_state.pay).enabled());
  EXPECT_EQ(state.tree.default_focus, state.barber_state.pay);
  const auto out = click(state.barber_state.pay);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].player, kMe);
  EXPECT_EQ(out[0].command, 22);
  // The parameters carry hair, colour and beard together, not just the changed colour: 0 and 11
  // are the knight's own values.
  const std::array<std::uint8_t, 3> paid = {out[0].p1, out[0].p2, out[0].p3};
  EXPECT_EQ(paid, (std::array<std::uint8_t, 3>{0, 4, 11}));
  EXPECT_EQ(state.top(), panels::kBarber);  // stays open until the looks change
  // The simulation applies the looks: the choice and the quote start over.
  state.knight_looks = with(0, 4, 11);
  frame();
  // Colour 4 is now the knight's own, so the same choice no longer has a price.
  EXPECT_EQ(chosen(looks::kHairColour), 4);
  EXPECT_EQ(quote(), kChooseText);
}

// 10 gold is short of 25, while exactly 25 is enough and drops the last sentence. Once the shop
// stops serving, paying is blocked even with enough gold.
TEST_F(Barber, WithTooLittleGoldOrTheShopShutPayStaysDisabledAndSendsNothing) {
  state.gold = 10;
  click(arrow(2, 2));
  frame();
  EXPECT_EQ(quote(), "A new beard: 25 gold. You have 10 gold.");
  EXPECT_TRUE(click(state.barber_state.pay).empty());
  state.gold = 25;  // the quote's key changes: the sentence goes
  frame();
  EXPECT_EQ(quote(), "A new beard: 25 gold.");
  state.shop->served = false;
  frame();
  EXPECT_EQ(quote(), "A new beard: 25 gold. The barber works by day.");
  EXPECT_TRUE(click(state.barber_state.pay).empty());
}

TEST_F(Barber, TheQuoteIsRemadeOnlyWhenItsKeyChanges) {
  const std::uint32_t made = state.barber_state.quotes_made;
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(state.barber_state.quotes_made, made);
  // With nothing chosen the sentence stays the same, but gold is part of the key, so one new quote
  // is made.
  state.gold = 99;
  frame();
  EXPECT_EQ(state.barber_state.quotes_made, made + 1);
}

TEST_F(Barber, BackAndEscapeReturnToTheShopButTheUseKeyDoesNot) {
  // Called directly because frame() passes false for the use key.
  panels::run(state, kMe, UiInput{input, 1.0f, 0.016f}, root, true);
  EXPECT_EQ(state.top(), panels::kBarber);
  click(state.barber_state.back);
  EXPECT_EQ(state.stack, (std::vector<panels::PanelKind>{panels::kTalk, panels::kShop}));
  panels::open(state, panels::kBarber);
  frame();
  input.keys_pressed.push_back(static_cast<std::uint8_t>(ov_platform::input::keys::Key::Escape));
  frame();
  EXPECT_EQ(state.top(), panels::kShop);
}

TEST_F(Barber, ASmallScreenShowsNoSwatchesAndSmallerHeads) {
  // Returns the width of the first child of the first head. The nodes are looked up anew at each
  // call, since a frame may rebuild the tree.
  const auto head_side = [&] {
    const std::uint64_t heads = tree::named_key(tree::named_key(tree::named_key(tree::kRootKey, "barber"), "body"),
                                                "heads");
    const auto& head = state.tree.node(state.tree.node(*state.tree.find(heads)).first_child);
    return state.tree.node(head.first_child).rect[2];
  };
  EXPECT_NE(state.barber_state.swatches, 0u);
  EXPECT_FLOAT_EQ(head_side(), 112);
  root = {800, 480};
  frame();
  EXPECT_EQ(state.barber_state.swatches, 0u);
  EXPECT_FLOAT_EQ(head_side(), 76);
}

TEST_F(Barber, TheHeadsShowOnceTheirPortraitsArePainted) {
  portrait::PortraitState cache;
  state.portraits = &cache;
  frame();
  EXPECT_EQ(cache.slots.size(), 1u);  // "Now" and "After" are the same looks
  portrait::sync_portraits(cache);
  portrait::sync_portraits(cache);
  frame();
  const std::uint64_t heads =
      tree::named_key(tree::named_key(tree::named_key(tree::kRootKey, "barber"), "body"), "heads");
  const auto& head = state.tree.node(state.tree.node(*state.tree.find(heads)).first_child);
  EXPECT_EQ(state.tree.node(head.first_child).kind, tree::NodeKind::Image);
  // Another hair style makes "After" differ from "Now", which needs a second slot. The ASSERT
  // stops the test before slots[1] could be read out of range.
  click(arrow(0, 2));
  frame();
  ASSERT_EQ(cache.slots.size(), 2u);  // the chosen looks are another portrait
  EXPECT_EQ(cache.slots[1].desc.appearance.helmet, 0);
}

}  // namespace
}  // namespace ov_app::ui::screens::barber
