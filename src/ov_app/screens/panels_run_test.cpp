/*
 * Drives the panel host frame by frame with made-up input and checks the records it returns, the
 * stack, the focus and the laid-out tree. A small fixture owns the panel state and the input, runs
 * one frame per call and clears the presses afterwards, so that a key counts once. Tests fill the
 * state directly, run a frame to get node keys and rectangles, and only then press or click. The
 * last two tests cover the kept tree: how often it is rebuilt, and that drawing from it gives the
 * same bytes as a fresh build.
 */
#include "ov_app/screens/panels.hpp"
#include "ov_app/ui/draw.hpp"
#include "ov_devices/input/keys.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace ov_app::ui::screens::panels {
namespace {

namespace items = ov_rules::items;
using ov_platform::input::keys::Key;
using ov_sim::resources::PlayerInput;
constexpr std::uint32_t kRunMe = 9;

// A host and its frames: each `frame` runs the panels once and clears the one-frame input.
struct Host {
  PanelState state;
  ov_platform::input::InputFrame input;
  std::array<float, 2> root{800, 600};

  // Returns a copy, because the span from `run` views a vector that the next frame clears. Held
  // keys, held and released buttons, the pointer and the wheel stay set until a test changes them.
  std::vector<PlayerInput> frame(bool interact = false) {
    const auto out = run(state, kRunMe, UiInput{input, 1.0f, 0.016f}, root, interact);
    input.keys_pressed.clear();
    input.buttons_pressed = 0;
    return {out.begin(), out.end()};
  }
  std::vector<PlayerInput> press(Key key) {
    input.keys_pressed.push_back(static_cast<std::uint8_t>(key));
    return frame();
  }
  // A click on the node `key` laid out in the last frame: down in one frame, up in the next.
  std::vector<PlayerInput> click(std::uint64_t key) {
    // Needs a frame that has laid out `key`; `value()` throws when the node is not in the tree.
    const auto& r = state.tree.node(state.tree.find(key).value()).rect;
    input.pointer = ov_platform::input::Vec2{r[0] + r[2] / 2, r[1] + r[3] / 2};
    input.buttons_pressed = input.buttons_held = ov_platform::input::kLeftButton;
    // The records of the press frame are dropped; the click is expected to act on the release.
    frame();
    input.buttons_held = 0;
    input.buttons_released = ov_platform::input::kLeftButton;
    auto out = frame();
    // `frame` does not clear releases, so without this the next frame would see the button go up
    // again.
    input.buttons_released = 0;
    return out;
  }
  const tree::UiNode& node(std::uint64_t key) const { return state.tree.node(state.tree.find(key).value()); }
};

// Twelve goods, three more than the digits 1 to 9 can reach. Their kinds run on from `kBread`, so
// row i sells `kBread` + i.
ov_sim::view::ShopView twelve_goods() {
  ov_sim::view::ShopView shop;
  shop.title = "Stall";
  shop.served = true;
  for (items::ItemKind k = items::kBread; k < items::kBread + 12; ++k) shop.goods.push_back({1, 1, k});
  return shop;
}

// Opening a shop that is already in the stack cuts off what lies above it, while the trader and
// the talk replace the whole stack. A board alone gives way to a shop, but over a talk it is
// stacked.
TEST(PanelStack, OpeningFollowsTheKindsRules) {
  struct Case {
    std::vector<PanelKind> before;
    PanelKind open;
    std::vector<PanelKind> after;
  } cases[] = {
      {{kTalk, kShop, kStash}, kShop, {kTalk, kShop}},
      {{}, kShop, {kShop}},
      {{kWatch}, kShop, {kShop}},
      {{kTalk, kShop}, kBarber, {kTalk, kShop, kBarber}},
      {{kTalk, kShop, kBarber}, kBarber, {kTalk, kShop, kBarber}},
      {{kTalk, kShop}, kTrader, {kTrader}},
      {{kTrader}, kTrader, {kTrader}},
      {{kShop, kStash}, kTalk, {kTalk}},
      {{kTalk, kShop, kStash}, kTalk, {kTalk}},
      {{kTalk}, kWatch, {kTalk, kWatch}},
  };
  for (const Case& c : cases) {
    PanelState s;
    s.stack = c.before;
    // A marker value: opening on an empty stack must reset it to 0, and opening over other panels
    // must leave it at 2.
    s.closed = 2;
    open(s, c.open);
    // The kind is a byte, which would print as a character; `int` makes a failure show its number.
    EXPECT_EQ(s.stack, c.after) << int{c.open};
    EXPECT_TRUE(s.refresh);
    EXPECT_EQ(s.closed, c.before.empty() ? 0 : 2);
  }
}

TEST(PanelStack, ACoveredPanelGetsItsFocusBack) {
  Host h;
  PanelState& s = h.state;
  open(s, kShop);
  // 77 is an arbitrary key that only has to come back unchanged.
  s.tree.focus = 77;
  open(s, kStash);
  EXPECT_FALSE(s.tree.focus);
  back_to_talk(s);  // no talk: all close
  EXPECT_TRUE(s.stack.empty());
  EXPECT_EQ(s.closed, 1);
  open(s, kShop);
  s.tree.focus = 77;
  open(s, kStash);
  // Lays out the stash before Escape is pressed, so the press is handled by the panel on top.
  h.frame();
  h.press(Key::Escape);  // the stash pops
  EXPECT_EQ(h.state.stack, (std::vector<PanelKind>{kShop}));
  EXPECT_EQ(h.state.tree.focus, 77u);
}

// Each case closes the top panel by Escape or by the interact key and checks both the record sent
// and what is left of the stack. A trader closes without a record, and a shop ignores the interact
// key.
TEST(PanelRun, ClosingByKind) {
  struct Case {
    std::vector<PanelKind> stack;
    bool interact;
    std::optional<std::uint8_t> act;  // the act sent; none: a farewell or nothing
    bool farewell;
    std::vector<PanelKind> after;
  } cases[] = {
      {{kShop}, false, 12, false, {}},
      {{kTalk, kShop}, false, 12, false, {kTalk}},
      {{kTalk, kShop}, true, std::nullopt, false, {kTalk, kShop}},  // the use key leaves a shop open
      {{kTalk}, true, std::nullopt, true, {}},
      {{kTalk, kWatch}, true, 21, false, {kTalk}},
      {{kTrader}, false, std::nullopt, false, {}},
  };
  for (const Case& c : cases) {
    Host h;
    h.state.stack = c.stack;
    h.state.talking = 1;
    h.state.partner = 4;
    h.state.choices = {1, 7};
    // One frame without input first, so that the closing key meets a panel already laid out.
    h.frame();
    std::vector<PlayerInput> out;
    if (c.interact) {
      out = h.frame(true);
    } else {
      out = h.press(Key::Escape);
    }
    EXPECT_EQ(h.state.stack, c.after) << c.stack.size() << c.interact;
    if (c.act) {
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0].command, *c.act);
      EXPECT_EQ(out[0].player, kRunMe);
    } else if (c.farewell) {
      ASSERT_EQ(out.size(), 1u);
      // The farewell is topic 7, addressed to the partner set above.
      EXPECT_EQ(out[0].talk, (ov_sim::resources::TalkInput{.person = 4, .ask = 7}));
    } else {
      EXPECT_TRUE(out.empty());
    }
  }
}

TEST(PanelRun, DigitsPickTheFirstNineRowsButNotOnTheBoard) {
  Host h;
  h.state.stack = {kShop};
  h.state.gold = 100;
  h.state.shop = twelve_goods();
  h.frame();
  ASSERT_EQ(h.state.row_keys.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    const auto& e = h.state.tree.entry(h.node(h.state.row_keys[i]).as<tree::EntryData>().entry);
    // Rows 0 to 8 show 1 to 9, and the three after them show 0, for no digit.
    EXPECT_EQ(e.hotkey, i < 9 ? i + 1 : 0) << i;
  }
  auto out = h.press(Key::Digit9);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].command, 8);
  // Digit 9 picks row 8, whose kind is `kBread` + 8; command 8 is the purchase.
  EXPECT_EQ(out[0].p1, items::kBread + 8);
  h.frame();
  // The purchase asked for a new model, so this frame built the tree again. The row keys come from
  // the row's position, so the focus still finds row 8.
  EXPECT_EQ(h.state.tree.focus, h.state.row_keys[8]);

  h.state.board_view = ov_sim::systems::postings::BoardView{};
  h.state.board_view->entries.resize(3);
  open(h.state, kWatch);
  h.frame();
  ASSERT_EQ(h.state.row_keys.size(), 3u);
  EXPECT_EQ(h.state.tree.entry(h.node(h.state.row_keys[0]).as<tree::EntryData>().entry).hotkey, 0);
  // The board's rows have no digits, and pressing one must not send anything either.
  EXPECT_TRUE(h.press(Key::Digit1).empty());
}

TEST(PanelRun, ShiftTakesTheStackOnlyWhereARowHasOne) {
  Host h;
  h.state.stack = {kShop};
  // Side 1 lists what the player can sell, so the rows come from the bag: a single bread and a
  // stack of three cheeses.
  h.state.shop_side = 1;
  h.state.shop = twelve_goods();
  h.state.shop->offers = {ov_sim::view::offer_taken(2), ov_sim::view::offer_taken(2)};
  h.state.bag = {{.state = items::StackState::Loose, .count = 1, .kind = items::kBread},
                 {.state = items::StackState::Loose, .count = 3, .kind = items::kCheese}};
  h.frame();
  ASSERT_EQ(h.state.row_keys.size(), 2u);
  // Held keys survive `frame`, so Shift stays down through both clicks below.
  h.input.keys_held = {static_cast<std::uint8_t>(Key::ShiftLeft)};
  auto one = h.click(h.state.row_keys[0]);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].command, 9);
  // A single item has no Shift command, so the click falls back to the plain sale with p2 at 0.
  EXPECT_EQ(one[0].p2, 0);  // no Shift command: one
  auto all = h.click(h.state.row_keys[1]);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].p1, 1);
  EXPECT_EQ(all[0].p2, 1);  // the whole stack
  h.input.keys_held.clear();
  ASSERT_TRUE(h.state.row_buttons[1].present);
  // With Shift released, the row's own button sends the same whole-stack sale.
  auto button = h.click(h.state.row_buttons[1].key);
  ASSERT_EQ(button.size(), 1u);
  EXPECT_EQ(button[0].p2, 1);
}

TEST(PanelRun, ASmallScreenPutsTheSwitchAndBackInTheHead) {
  // 480 is the largest height that still counts as small; 600 gets the full layout.
  for (const float height : {480.0f, 600.0f}) {
    Host h;
    h.root = {800, height};
    h.state.stack = {kShop};
    h.state.shop = twelve_goods();
    h.frame();
    ASSERT_TRUE(h.state.tabs_shown);
    const auto& panel = h.node(h.state.panel_key);
    const auto head = panel.first_child;
    const bool small = height <= 480;
    // Compared with `small` so that both directions are checked: in the head when small, elsewhere
    // when not.
    EXPECT_EQ(h.node(h.state.tabs_key).parent == head, small) << height;
    EXPECT_EQ(h.node(h.state.back_key).parent == head, small) << height;
    const auto list = h.state.tree.find(tree::named_key(h.state.panel_key, "list")).value();
    const float list_h = h.state.tree.node(list).height.value;
    // Head, paddings and subtitle; large screens add the switch, the heading and the foot.
    const float lines = 13.0f * 1.3f + 6.0f;
    // The line of size 13 takes 22.9, so the list gets 480 - 12 - 82.9 = 385.1 on the small screen
    // and 600 - 24 - 183.1 = 392.9 on the large one. Changing a size in the layout means changing
    // these terms too.
    const float want = small ? 480 - 12 - (36 + 18 + lines + 6) : 600 - 24 - (30 + 26 + lines + 38 + 24.2f + 36 + 6);
    EXPECT_NEAR(list_h, want, 0.01f) << height;
    EXPECT_EQ(h.state.tree.find(tree::named_key(h.state.panel_key, "foot")).has_value(), !small);
  }
}

TEST(PanelRun, AnEmptyListFocusesBackAndTabFlipsTheSide) {
  Host h;
  h.state.stack = {kShop};
  h.state.shop = ov_sim::view::ShopView{};
  h.state.shop->served = true;
  h.frame();
  EXPECT_TRUE(h.state.row_keys.empty());
  EXPECT_EQ(h.state.tree.default_focus, h.state.back_key);
  h.press(Key::Tab);
  EXPECT_EQ(h.state.shop_side, 1);
  // Tab only asks for the new model; the next frame builds it, which is why the count is taken
  // here.
  EXPECT_TRUE(h.state.refresh);
  const auto builds = h.state.model_builds;
  h.frame();
  h.frame();
  EXPECT_EQ(h.state.model_builds, builds + 1);  // rebuilt once, on the refresh
  // The heading belongs to side 1, which shows that the new model was built from the flipped side.
  EXPECT_EQ(h.state.model.list_heading, "What they give for one");
}

// `builds` is the number of tree builds expected on top of the first one. Hover, wheel and focus
// cost none. A refresh costs one even with the same goods, because the build count of the model is
// compared and not its content.
TEST(PanelRun, AFrameBuildsTheTreeOnlyWhenWhatItShowsChanged) {
  struct Case {
    std::string name;
    std::function<void(Host&)> change;
    std::uint32_t builds;
  } cases[] = {
      {"nothing", [](Host&) {}, 0},
      {"the pointer over a row, a wheel turn", [](Host& h) {
         const auto& r = h.node(h.state.row_keys[2]).rect;
         h.input.pointer = ov_platform::input::Vec2{r[0] + 4, r[1] + 4};
         h.input.wheel = -1;
       }, 0},
      {"the focus moved down", [](Host& h) { h.input.keys_pressed.push_back(static_cast<std::uint8_t>(Key::ArrowDown)); }, 0},
      {"the window's size", [](Host& h) { h.root = {1024, 600}; }, 1},
      {"a pad", [](Host& h) { h.input.last_device = ov_platform::input::InputDevice::Gamepad; }, 1},
      {"the text scale", [](Host& h) { h.state.tree.text_scale = 1.25f; }, 1},
      {"a refresh of the model", [](Host& h) { h.state.refresh = true; }, 1},
      {"the other side", [](Host& h) { h.input.keys_pressed.push_back(static_cast<std::uint8_t>(Key::Tab)); }, 1},
      {"the stash over the shop", [](Host& h) { open(h.state, kStash); }, 1},
  };
  for (const Case& c : cases) {
    Host h;
    h.state.stack = {kShop};
    h.state.shop = twelve_goods();
    h.frame();
    h.frame();
    // Two frames and a single build: the second already came from the kept copy.
    ASSERT_EQ(h.state.tree_builds, 1u) << c.name;
    c.change(h);
    h.frame();  // the frame that reads the change (a switch or a stack change shows in the next)
    h.frame();
    h.frame();
    EXPECT_EQ(h.state.tree_builds, 1u + c.builds) << c.name;
  }
}

// Every frame of a run of inputs twice, from the same state: once as it is (taking its kept tree where it
// can) and once with the kept tree dropped. Both must hand back the same records and draw the same quads.
TEST(PanelRun, AFrameFromTheKeptTreeDrawsAndActsAsABuiltOne) {
  Host h;
  h.state.stack = {kTalk, kShop};
  h.state.talking = 1;
  h.state.partner = 4;
  h.state.choices = {0, 1};
  h.state.shop = twelve_goods();
  h.state.gold = 5;
  h.state.bag = {{.state = items::StackState::Loose, .count = 3, .kind = items::kBread}};
  h.frame();
  // The centre of a row as last laid out, so it must be called after a frame that shows that row.
  const auto at = [&](std::size_t row) {
    const auto& r = h.node(h.state.row_keys[row]).rect;
    return ov_platform::input::Vec2{r[0] + r[2] / 2, r[1] + r[3] / 2};
  };
  const auto key = [&](Key k) { h.input.keys_pressed.push_back(static_cast<std::uint8_t>(k)); };
  // The steps build on each other: a click, a digit, a switch, a pad, then a small window, and at
  // the end Escape uncovers the talk. Each starts from the state the one before left.
  const std::function<void()> steps[] = {
      [] {},
      [&] { h.input.pointer = at(1); },
      [&] { h.input.wheel = -2; },
      [&] { h.input.wheel = 0; key(Key::ArrowDown); },
      [&] { key(Key::ArrowDown); },
      [&] { key(Key::ArrowUp); },
      [&] { h.input.buttons_pressed = h.input.buttons_held = ov_platform::input::kLeftButton; },
      [&] { h.input.buttons_held = 0; h.input.buttons_released = ov_platform::input::kLeftButton; },
      [&] { h.input.buttons_released = 0; key(Key::Digit3); },
      [&] { key(Key::Tab); },
      [] {},
      [&] { h.input.pointer = at(0); },
      [&] { h.input.last_device = ov_platform::input::InputDevice::Gamepad; },
      [&] { h.input.last_device = ov_platform::input::InputDevice::KeyboardMouse; h.root = {640, 480}; },
      [&] { key(Key::ArrowRight); },
      [] {},
      [&] { key(Key::Escape); },
      [] {},
  };
  std::size_t step = 0;
  for (const auto& change : steps) {
    change();
    PanelState fresh = h.state;
    // An empty copy forces a build, while everything else is the same state.
    fresh.kept = {};
    // Runs before `h.frame()`, which would clear the presses that both runs must see.
    const auto want = run(fresh, kRunMe, UiInput{h.input, 1.0f, 0.016f}, h.root, false);
    const std::vector<PlayerInput> wanted(want.begin(), want.end());
    const auto got = h.frame();
    EXPECT_EQ(got, wanted) << "step " << step;
    EXPECT_EQ(h.state.tree.text, fresh.tree.text) << "step " << step;
    EXPECT_EQ(h.state.tree.focus, fresh.tree.focus) << "step " << step;
    EXPECT_EQ(h.state.stack, fresh.stack) << "step " << step;
    ov_render::overlay::QuadList kept_quads, built_quads;
    draw::draw_tree(h.state.tree, kept_quads, 1.0f);
    draw::draw_tree(fresh.tree, built_quads, 1.0f);
    // The sizes must match before the byte comparison, which reads the same length from both
    // lists.
    ASSERT_EQ(kept_quads.quads.size(), built_quads.quads.size()) << "step " << step;
    EXPECT_EQ(std::memcmp(kept_quads.quads.data(), built_quads.quads.data(),
                          kept_quads.quads.size() * sizeof(ov_render::overlay::OverlayQuad)),
              0)
        << "step " << step;
    ++step;
  }
  // Guards the test itself: if every step built its tree, the comparisons above would say nothing
  // about the kept copy.
  EXPECT_LT(h.state.tree_builds, step) << "every frame built its tree";
}

}  // namespace
}  // namespace ov_app::ui::screens::panels
