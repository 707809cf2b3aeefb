#include "ov_app/game/flow/items_play.hpp"

#include "ov_devices/input/keys.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace ov_app::play::items_play {
namespace {

namespace items = ui::screens::items;
namespace rules = ov_rules::items;
using ov_platform::input::keys::Key;

rules::ItemStack carried(rules::ItemKind kind, std::uint32_t count = 1) {
  return {.state = rules::StackState::Loose, .count = count, .kind = kind};
}

// A knight with three loaves in the first bag place, a sword in the second and an Ice page in the third, a
// four-page book worn with a Fire bolt page in its second place.
rules::Gear knight() {
  rules::Gear gear;
  gear.bag = std::vector<rules::ItemStack>(12, rules::ItemStack::empty());
  gear.bag[0] = carried(rules::kBread, 3);
  gear.bag[1] = carried(rules::kSword1);
  gear.bag[2] = carried(rules::kPageIce);
  gear.worn[static_cast<std::size_t>(rules::WornPlace::Book)] = rules::kBook4;
  gear.book_places = {rules::kNoItem, rules::kPageFire};
  gear.gold = 12;
  return gear;
}

constexpr std::array<double, 6> kCosts = {8, 9, 11.5, 10, 14, 12};

// The open screen over a window of `root` units at pixel scale 1, driven frame by frame.
struct OpenBag {
  flow::ItemsScreen screen;
  std::array<float, 2> root{1280, 720};
  std::uint8_t method = items::kKeyboard;

  explicit OpenBag(std::array<float, 2> size = {1280, 720}) : root(size) {
    screen.open = true;
    refresh_view(screen.view, knight(), nullptr, kCosts);
    frame({});  // lays the trees out once, as the first open frame does
  }
  ItemsStep frame(const ov_platform::input::InputFrame& in) {
    return step_items(screen, ui::UiInput{in, 1.0f, 0.016f}, root, method);
  }
  std::array<float, 2> centre_of(std::uint64_t key, const ui::tree::UiTree& tree) const {
    const auto index = tree.find(key);
    EXPECT_TRUE(index.has_value());
    const auto& r = tree.node(index.value_or(0)).rect;
    return {r[0] + r[2] / 2, r[1] + r[3] / 2};
  }
  std::uint64_t place(std::uint8_t group, std::uint8_t index) const {
    for (const items::SlotKey& k : screen.view.slot_keys) {
      if (k.group == group && k.index == index) return k.key;
    }
    ADD_FAILURE() << "no place " << int{group} << "/" << int{index};
    return 0;
  }
  // A press and a release of `button` over node `key` of `tree`, `keys` pressed in the release frame; the
  // release frame's step.
  ItemsStep click(std::uint64_t key, const ui::tree::UiTree& tree, std::vector<Key> keys = {},
                  std::uint8_t button = ov_platform::input::kLeftButton) {
    const std::array<float, 2> at = centre_of(key, tree);
    ov_platform::input::InputFrame down;
    down.pointer = ov_platform::input::Vec2{at[0], at[1]};
    down.buttons_pressed = down.buttons_held = button;
    const ItemsStep first = frame(down);
    if (button != ov_platform::input::kLeftButton) return first;
    ov_platform::input::InputFrame up;
    up.pointer = down.pointer;
    up.buttons_released = button;
    for (const Key k : keys) up.keys_pressed.push_back(ov_platform::input::keys::code(k));
    return frame(up);
  }
  ItemsStep keys(std::vector<Key> pressed) {
    ov_platform::input::InputFrame in;
    for (const Key k : pressed) in.keys_pressed.push_back(ov_platform::input::keys::code(k));
    return frame(in);
  }
};

TEST(ItemsInPlay, TheViewIsRemadeOnlyWhenTheGearChanges) {
  items::ItemsState view;
  refresh_view(view, knight(), nullptr, kCosts);
  ASSERT_TRUE(view.dirty);
  EXPECT_EQ(view.bag[0].count, 3u);
  EXPECT_EQ(view.pages, (std::vector<std::uint8_t>{items::kNothing, rules::kPageFire}));
  EXPECT_EQ(view.worn[static_cast<std::size_t>(rules::WornPlace::Book)], rules::kBook4);
  EXPECT_EQ(view.worn[0], items::kNothing);
  items::model(view);
  const std::uint32_t builds = view.model_builds;

  refresh_view(view, knight(), nullptr, kCosts);
  items::model(view);
  EXPECT_EQ(view.model_builds, builds) << "the same gear";

  const std::vector<double> thresholds = {0, 18, 64, 205};
  struct Case {
    const char* what;
    void (*change)(rules::Gear&);
  } cases[] = {
      {"a count", [](rules::Gear& g) { g.bag[0].count = 2; }},
      {"a bound stack's owner", [](rules::Gear& g) { g.bag[1].state = rules::StackState::Bound, g.bag[1].owner = 7; }},
      {"the quick item", [](rules::Gear& g) { g.quick_item = 0; }},
      {"a page", [](rules::Gear& g) { g.book_places[0] = rules::kPageIce; }},
      {"the gold", [](rules::Gear& g) { g.gold = 13; }},
      {"a total that is no number", [](rules::Gear& g) { g.experience[2] = std::numeric_limits<double>::quiet_NaN(); }},
  };
  for (const Case& c : cases) {
    rules::Gear gear = knight();
    c.change(gear);
    refresh_view(view, knight(), &thresholds, kCosts);
    items::model(view);
    refresh_view(view, gear, &thresholds, kCosts);
    EXPECT_TRUE(view.dirty) << c.what;
  }
  // A quick item on an empty place marks nothing.
  rules::Gear gear = knight();
  gear.quick_item = 5;
  refresh_view(view, gear, &thresholds, kCosts);
  EXPECT_FALSE(view.quick_marked);
}

TEST(ItemsInPlay, ASmallWindowIsAtMost520WideOr480High) {
  EXPECT_TRUE(compact({520, 720}));
  EXPECT_TRUE(compact({1280, 480}));
  EXPECT_FALSE(compact({521, 481}));
}

// On a large window: a click selects, a second click acts only with Enter, a right-click acts at once, the
// card's buttons act, Delete drops one (nothing on an empty place, nothing while the focus rests on a button)
// and Escape closes.
TEST(ItemsInPlay, ClicksSelectAndActionsBecomeCommands) {
  OpenBag bag;
  const auto act = [](std::uint8_t code, std::uint8_t a, std::uint8_t b) {
    return std::optional<items::ItemAct>(items::ItemAct{code, a, b});
  };
  EXPECT_FALSE(bag.click(bag.place(items::kBag, 1), bag.screen.view.tree).act) << "selects the sword";
  EXPECT_EQ(bag.screen.view.selected_index, 1);
  EXPECT_FALSE(bag.click(bag.place(items::kBag, 1), bag.screen.view.tree).act) << "a second click alone";
  EXPECT_EQ(bag.click(bag.place(items::kBag, 1), bag.screen.view.tree, {Key::Enter}).act, act(4, 1, 0)) << "equip";
  EXPECT_EQ(bag.click(bag.place(items::kBag, 0), bag.screen.view.tree, {}, ov_platform::input::kRightButton).act,
            act(0, 0, 0))
      << "a right-click uses the bread at once";
  EXPECT_EQ(bag.screen.view.selected_index, 0);

  // The card's "Drop all" button.
  bag.frame({});
  const std::vector<items::ItemAction>& actions = bag.screen.view.details.actions;
  const auto drop_all = std::find_if(actions.begin(), actions.end(), [](const auto& a) { return a.code == items::kDropAll; });
  ASSERT_NE(drop_all, actions.end());
  const std::uint64_t button = bag.screen.view.action_keys[static_cast<std::size_t>(drop_all - actions.begin())];
  EXPECT_EQ(bag.click(button, bag.screen.view.tree).act, act(7, 0, 1));

  EXPECT_FALSE(bag.keys({Key::Delete}).act) << "the focus rests on the card's button";
  EXPECT_FALSE(bag.click(bag.place(items::kBag, 0), bag.screen.view.tree).act);  // the bread's place again
  EXPECT_EQ(bag.keys({Key::Delete}).act, act(7, 0, 0)) << "Delete drops one loaf";
  EXPECT_FALSE(bag.click(bag.place(items::kBag, 5), bag.screen.view.tree).act);
  EXPECT_FALSE(bag.keys({Key::Delete}).act) << "nothing on an empty place";
  EXPECT_TRUE(bag.screen.open);

  const ItemsStep closed = bag.keys({Key::Escape});
  EXPECT_TRUE(closed.close);
  EXPECT_FALSE(bag.screen.open);
}

// On a small window a click on the selected place shows the card as a sheet over the bag; its buttons act
// and hide it, and a click on an empty selected place shows none.
TEST(ItemsInPlay, ASmallWindowShowsTheCardAsASheet) {
  OpenBag bag({520, 400});
  ASSERT_EQ(bag.screen.view.selected_index, 0);
  EXPECT_FALSE(bag.click(bag.place(items::kBag, 0), bag.screen.view.tree).act);
  ASSERT_TRUE(bag.screen.popup);
  bag.frame({});
  ASSERT_FALSE(bag.screen.view.sheet_tree.nodes.empty());
  ASSERT_EQ(bag.screen.view.action_keys.size(), 4u);  // use, quick item, drop one, drop all
  const std::uint64_t quick = bag.screen.view.action_keys[1];
  EXPECT_EQ(bag.click(quick, bag.screen.view.sheet_tree).act, (items::ItemAct{3, 0, 0}));
  EXPECT_FALSE(bag.screen.popup);

  EXPECT_FALSE(bag.click(bag.place(items::kBag, 6), bag.screen.view.tree).act);  // selects the empty place
  bag.click(bag.place(items::kBag, 6), bag.screen.view.tree);
  EXPECT_FALSE(bag.screen.popup) << "nothing to act on";
}

}  // namespace
}  // namespace ov_app::play::items_play
