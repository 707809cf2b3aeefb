/*
 * Builds item states by hand and checks the texts, tree nodes and acts that come out of them.
 * Tests of the panel or sheet run `model` first, because the tree is built from its texts, and
 * call `layout_tree` before they read a rectangle. `action` and `free_page_place` work from the
 * state directly and are tested without `model`. A test that changes a state after its first
 * `model` call must set `dirty` again to see new texts.
 */
#include "ov_app/screens/items.hpp"

#include "ov_app/ui/layout.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ov_app::ui::screens::items {
namespace {

namespace rules = ov_rules::items;

// The initialisers must keep the order in which `ItemStack` declares its fields, as C++ requires.
// `Loose` matters as well: a `Bound` stack would put a "Stolen" line first on its card.
rules::ItemStack carried(rules::ItemKind kind, std::uint32_t count = 1) {
  return {.state = rules::StackState::Loose, .count = count, .kind = kind};
}

// Sets nothing but the bag. Tests call `model` on the result without touching `dirty`, so they
// rely on a new state starting with that flag set.
ItemsState bag_of(std::size_t places) {
  ItemsState s;
  s.bag.assign(places, rules::ItemStack::empty());
  return s;
}

// Keeps the order of the card, so comparing the result also checks the order of the buttons.
std::vector<std::string> action_labels(const ItemsState& s) {
  std::vector<std::string> out;
  for (const ItemAction& a : s.details.actions) out.push_back(a.label);
  return out;
}

// A knight with a book of four pages; a Fire bolt page in the second place.
ItemsState with_book() {
  ItemsState s = bag_of(12);
  s.worn[static_cast<std::size_t>(rules::WornPlace::Book)] = rules::kBook4;
  // Two entries for a book of four pages: the last two places are missing from the list and must
  // count as empty.
  s.pages = {kNothing, rules::kPageFire};
  // The experience at which each level starts, level 0 first: 70 points lie between 64 and 205 and
  // give level 2.
  s.progress = std::vector<double>{0, 18, 64, 205, 487, 952, 1600, 2500, 3600};
  // Indexed by spell, with 0 to 2 Combat Magic and 3 to 5 Nature Magic. The 11.5 entries show the
  // rounding, as they must read "12 mana".
  s.mana_costs = {11.5, 8, 11.5, 10, 14, 12};
  return s;
}

// The bag's grid sets the width: 16 places make four columns in 776 units, and 20 places make a
// fifth column, 52 units wider. On a window 480 wide the panel takes 464, which leaves 16 units
// over, and still has four columns.
TEST(ItemsPanel, ThePanelWidthFollowsTheScreenAndTheBag) {
  const struct {
    std::size_t places;
    std::array<float, 2> root;
    float width;
    std::size_t columns;
  } cases[] = {
      {16, {1280, 720}, 776, 4},
      {20, {1280, 720}, 776 + 52, 5},
      {16, {480, 720}, 464, 4},
  };
  for (const auto& c : cases) {
    ItemsState s = bag_of(c.places);
    model(s);
    panel(s, c.root, kKeyboard);
    layout::layout_tree(s.tree);
    const auto& box = s.tree.node(*s.tree.find(tree::named_key(tree::kRootKey, "panel")));
    EXPECT_FLOAT_EQ(box.rect[2], c.width) << c.places << " " << c.root[0];
    // The key is built from the names on the path to the grid, so renaming or moving any box on
    // that path breaks this lookup.
    const std::uint64_t grid =
        tree::named_key(tree::named_key(tree::named_key(tree::named_key(tree::kRootKey, "panel"), "body"), "bag"),
                        "grid");
    EXPECT_EQ(s.tree.node(*s.tree.find(grid)).as<tree::UiStyle>().columns, c.columns);
  }
}

// On a narrow window the three columns do not fit side by side: a column that does not fit goes under the
// others, so every place of the worn gear, the pack and the spellbook lies across inside the panel, and the
// panel inside the window (the rows scroll when they are taller than it).
TEST(ItemsPanel, EveryPlaceLiesInsideThePanelOnANarrowWindow) {
  // The case 700 wide is close to the limit: it is narrower than the 776 that four bag columns
  // need side by side, so it must stack like the phone sizes.
  const struct {
    std::size_t places;
    std::array<float, 2> root;
    bool side_by_side;
  } cases[] = {
      {16, {480, 720}, false}, {20, {480, 720}, false}, {16, {480, 480}, false}, {16, {480, 400}, false}, {20, {360, 640}, false},
      {16, {700, 720}, false}, {16, {1280, 720}, true},  {20, {1280, 720}, true},
  };
  for (const auto& c : cases) {
    // A knight with a book is needed here, since without one there would be no page places to
    // check.
    ItemsState s = with_book();
    s.bag.assign(c.places, rules::ItemStack::empty());
    model(s);
    panel(s, c.root, kKeyboard);
    layout::layout_tree(s.tree);
    const std::string name = fmt::format("{} places at {} x {}", c.places, c.root[0], c.root[1]);
    const auto& box = s.tree.node(*s.tree.find(tree::named_key(tree::kRootKey, "panel")));
    // The slots must keep 16 units clear of the panel's edges on both sides, not merely lie inside
    // it.
    const float left = box.rect[0] + 16;
    const float right = box.rect[0] + box.rect[2] - 16;
    EXPECT_GE(box.rect[0], 0.0f) << name;
    EXPECT_LE(box.rect[0] + box.rect[2], c.root[0]) << name;
    EXPECT_GE(box.rect[1], 0.0f) << name;
    EXPECT_LE(box.rect[1] + box.rect[3], c.root[1]) << name;
    // Nine worn places, the bag, the book and its four pages: 30 slots for a bag of 16. Checked
    // before the loop, so that a missing slot cannot pass unnoticed.
    ASSERT_EQ(s.slot_keys.size(), 9 + c.places + 1 + 4) << name;
    // Only the left and right edges are compared, because in a scrolling body a slot may well lie
    // below the visible part.
    for (const SlotKey& k : s.slot_keys) {
      const auto& slot = s.tree.node(*s.tree.find(k.key));
      EXPECT_GE(slot.rect[0], left) << name << " group " << int(k.group) << " place " << int(k.index);
      EXPECT_LE(slot.rect[0] + slot.rect[2], right) << name << " group " << int(k.group) << " place " << int(k.index);
    }
    const std::uint64_t body = tree::named_key(tree::named_key(tree::kRootKey, "panel"), "body");
    const tree::UiNode& body_node = s.tree.node(*s.tree.find(body));
    // The same body node changes its kind with the window: a plain row when the columns fit, a
    // scrolling column when they do not.
    EXPECT_EQ(body_node.kind, c.side_by_side ? tree::NodeKind::Box : tree::NodeKind::Scroll) << name;
    EXPECT_EQ(body_node.as<tree::UiStyle>().direction, c.side_by_side ? tree::Direction::Row : tree::Direction::Column)
        << name;
    // The spellbook's column is found under its usual key whichever way the body is laid out.
    EXPECT_TRUE(s.tree.find(tree::named_key(body, "book")).has_value()) << name;
  }
}

TEST(ItemsPanel, TheSelectedSlotIsTheFocusAndSlotsAreRecorded) {
  ItemsState s = with_book();
  // The marked quick item and the selection are put on the same place, so one slot must show the
  // selection, the mark and the count together.
  s.bag[3] = carried(rules::kBread, 3);
  s.quick_marked = 3;
  s.selected_group = kBag;
  s.selected_index = 3;
  model(s);
  const std::uint64_t focus = panel(s, {1280, 720}, kKeyboard);
  EXPECT_EQ(s.tree.default_focus, focus);
  // `slot_keys` is the way back from a tree key to a group and index; the focus returned by
  // `panel` must be found there.
  const auto it = std::find_if(s.slot_keys.begin(), s.slot_keys.end(), [&](const SlotKey& k) { return k.key == focus; });
  ASSERT_NE(it, s.slot_keys.end());
  EXPECT_EQ(it->group, kBag);
  EXPECT_EQ(it->index, 3);
  const auto& slot = s.tree.node(*s.tree.find(focus)).as<tree::SlotData>();
  EXPECT_TRUE(slot.selected);
  EXPECT_TRUE(slot.mark);
  EXPECT_EQ(slot.count, 3u);
  // 9 worn places, 12 bag places, the book and its 4 page places.
  EXPECT_EQ(s.slot_keys.size(), 9u + 12u + 1u + 4u);
}

// Builds the panel twice from one state. The second call must replace the first tree, or the five
// pad buttons would still be counted for the keyboard.
TEST(ItemsPanel, APadShowsItsFiveHintsAndKeysTheHintLine) {
  ItemsState s = bag_of(4);
  s.hint = "Click a place to see it";
  model(s);
  // Both helpers refer to `s` and read its tree when called, so they can be used again after each
  // `panel` call.
  const auto count = [&](tree::NodeKind kind) {
    return std::count_if(s.tree.nodes.begin(), s.tree.nodes.end(), [&](const tree::UiNode& n) { return n.kind == kind; });
  };
  const auto shows = [&](std::string_view text) {
    return std::any_of(s.tree.nodes.begin(), s.tree.nodes.end(), [&](const tree::UiNode& n) {
      return n.kind == tree::NodeKind::Label && s.tree.text_of(n.as<tree::LabelData>().text) == text;
    });
  };
  panel(s, {1280, 720}, kPad);
  EXPECT_EQ(count(tree::NodeKind::PadButton), 5);
  EXPECT_FALSE(shows(s.hint));
  panel(s, {1280, 720}, kKeyboard);
  EXPECT_EQ(count(tree::NodeKind::PadButton), 0);
  EXPECT_TRUE(shows(s.hint));
}

// One state serves all cases, because `action` is asked what a press would do and the loop changes
// nothing but the selection. The expected values hold the act's number, the place acted on and an
// argument: dropping the whole stack at place 0 is {7, 0, 1}, dropping one of it {7, 0, 0}.
TEST(ItemsActions, CardActionsBecomeActs) {
  ItemsState s = with_book();
  s.bag[0] = carried(rules::kBread, 3);
  s.bag[1] = carried(rules::kSword1);
  s.bag[2] = carried(rules::kPageIce);
  s.bag[4] = carried(rules::kLantern);
  // The page at bag place 2 goes to page place 0, the first free one, while the swap names place
  // 1, where the Fire bolt page lies. The cases without an act cover an empty place, an index past
  // the bag, a code that does not suit the group, and the worn and book groups.
  const struct {
    std::uint8_t group, index, code, argument;
    std::optional<ItemAct> act;
  } cases[] = {
      {kBag, 0, kFirstAction, 0, ItemAct{0, 0, 0}},  // use
      {kBag, 0, kQuickItem, 0, ItemAct{3, 0, 0}},
      {kBag, 0, kDropOne, 0, ItemAct{7, 0, 0}},
      {kBag, 0, kDropAll, 0, ItemAct{7, 0, 1}},
      {kBag, 1, kFirstAction, 0, ItemAct{4, 1, 0}},  // equip
      {kBag, 2, kFirstAction, 0, ItemAct{13, 2, 0}},  // the first free page place
      {kBag, 2, kSwapPage, 1, ItemAct{13, 2, 1}},
      {kBag, 4, kFirstAction, 0, ItemAct{4, 4, 0}},  // an item with an equip place
      {kBag, 3, kFirstAction, 0, std::nullopt},      // an empty place
      {kBag, 40, kDropOne, 0, std::nullopt},         // past the bag
      {kPage, 1, kFirstAction, 0, ItemAct{14, 1, 0}},
      {kPage, 0, kFirstAction, 0, std::nullopt},
      {kPage, 1, kDropOne, 0, std::nullopt},
      {kWorn, 0, kFirstAction, 0, std::nullopt},
      {kBook, 0, kFirstAction, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    s.selected_group = c.group;
    s.selected_index = c.index;
    EXPECT_EQ(action(s, c.code, c.argument), c.act) << int{c.group} << "/" << int{c.index} << " code " << int{c.code};
  }
  // With the book full a page from the bag has no first action.
  s.pages = {rules::kPageFire, rules::kPageMend, rules::kPageWind, rules::kPageBrambles};
  // The loop left the selection on its last case, so the page must be selected again.
  s.selected_group = kBag;
  s.selected_index = 2;
  EXPECT_EQ(action(s, kFirstAction, 0), std::nullopt);
}

// The answer depends on both the list and the worn book. With four pages, a gap inside the list
// comes first, then the place just past its end, and four filled entries leave none.
TEST(ItemsActions, TheFirstFreePagePlace) {
  ItemsState s = with_book();
  const struct {
    std::vector<std::uint8_t> pages;
    std::optional<std::uint8_t> free;
  } cases[] = {
      {{rules::kPageFire, kNothing, rules::kPageIce}, 1},
      {{rules::kPageFire, rules::kPageIce}, 2},  // past the end of the list
      {{}, 0},
      {{rules::kPageFire, rules::kPageIce, rules::kPageMend, rules::kPageWind}, std::nullopt},
  };
  for (const auto& c : cases) {
    s.pages = c.pages;
    EXPECT_EQ(free_page_place(s), c.free) << c.pages.size();
  }
  // Without a book even an empty list has no free place, where the same list gave 0 with the book
  // worn.
  s.worn[static_cast<std::size_t>(rules::WornPlace::Book)] = kNothing;
  s.pages.clear();
  EXPECT_EQ(free_page_place(s), std::nullopt);
}

TEST(ItemDetails, HeadFiguresAndPageLabels) {
  ItemsState s = with_book();
  s.gold = 37;
  // Five stacks of the same item still fill five places: the figure counts places, not kinds.
  for (std::size_t p = 0; p < 5; ++p) s.bag[p] = carried(rules::kCheese);
  model(s);
  EXPECT_EQ(s.gold_text, "37 gold");
  EXPECT_EQ(s.places_text, "5 of 12 places");
  // Labels start at key 3, so the page in the second place stands under 4. All four pages of the
  // book are labelled although the list has two entries.
  EXPECT_EQ(s.page_labels, (std::vector<std::string>{"3 empty", "4 Fire bolt", "5 empty", "6 empty"}));
  // Only a set flag rebuilds the texts.
  s.gold = 1;
  // The gold has changed but the flag is clear, so this call must do nothing; the build count of 1
  // confirms it.
  model(s);
  EXPECT_EQ(s.gold_text, "37 gold");
  EXPECT_EQ(s.model_builds, 1u);
}

// An empty title in a case means that the title is not checked. Expected lines must be present but
// others may stand beside them, while the actions must match exactly, in number and order.
TEST(ItemDetails, CardsOfTheSelection) {
  ItemsState s = with_book();
  // Lightning is both in the book and in the bag. The bag's page therefore cannot be slotted for
  // two reasons, being there already and needing level 6, and its card must offer nothing but
  // "Drop one".
  s.pages = {rules::kPageFire, rules::kPageLightning};
  s.bag[0] = carried(rules::kBread, 3);
  s.bag[1] = carried(rules::kPageLightning);
  s.bag[2] = carried(rules::kRingVigour);
  s.bag[3] = carried(rules::kPageIce);
  s.worn[5] = rules::kEmberCharm;
  s.xp[3] = 70;  // Combat Magic level 2
  struct Case {
    const char* name;
    std::uint8_t group, index;
    std::string_view title;
    std::vector<std::string> lines;
    std::vector<std::string> actions;
  } cases[] = {
      {"bread", kBag, 0, "Bread \u00d7 3", {}, {"Use", "Quick item", "Drop one", "Drop all"}},
      {"lightning in the book", kPage, 1, "Lightning", {"Combat Magic 6 \u00b7 12 mana \u00b7 key 4 \u00b7 hold to charge"},
       {"Take out"}},
      {"lightning page, too low", kBag, 1, "", {}, {"Drop one"}},
      {"a trinket", kBag, 2, "", {"Worn: Ember Charm"}, {"Equip", "Drop one"}},
      {"an empty page place", kPage, 3, "Place 4 of your book: empty", {}, {}},
      {"the empty pack place", kWorn, 9, "Knapsack", {}, {}},
      {"an empty bag place", kBag, 7, "Empty", {}, {}},
      {"an empty sword place", kWorn, 0, "Sword: nothing", {}, {}},
  };
  for (const Case& c : cases) {
    s.selected_group = c.group;
    s.selected_index = c.index;
    // The state is shared by the cases and `model` clears the flag, so without this line every
    // card after the first would be the first one again.
    s.dirty = true;
    model(s);
    if (!c.title.empty()) {
      EXPECT_EQ(s.details.name, c.title) << c.name;
    }
    for (const std::string& line : c.lines) {
      const bool found = std::any_of(s.details.lines.begin(), s.details.lines.end(),
                                     [&](const auto& l) { return l.first == line; });
      EXPECT_TRUE(found) << c.name << ": " << line;
    }
    EXPECT_EQ(action_labels(s), c.actions) << c.name;
  }
  // Looks at the bag's Lightning page once more for what the table cannot express: the colour of
  // the requirement line.
  s.selected_group = kBag;
  s.selected_index = 1;
  s.dirty = true;
  model(s);
  const auto needs = std::find_if(s.details.lines.begin(), s.details.lines.end(),
                                  [](const auto& l) { return l.first == "Needs Combat Magic 6 to slot (you have 2)"; });
  ASSERT_NE(needs, s.details.lines.end());
  EXPECT_EQ(needs->second, kWarnText);
  // Worn place 9 is the pack. Left empty it still stands for the knapsack, so its name is gold and
  // not muted like other empty places.
  s.selected_group = kWorn;
  s.selected_index = 9;
  s.dirty = true;
  model(s);
  EXPECT_EQ(s.details.name_colour, kGoldText);
  EXPECT_EQ(s.details.description,
            "The pack you set out with: 12 places. The leatherworkers in the cities sell bigger ones.");
}

TEST(ItemDetails, ABookFromTheBagSaysWhichPagesWouldGoBack) {
  ItemsState s = with_book();
  // The knight wears the six-page book and the four-page one lies in the bag, so places 4 and 5
  // are the ones that would be lost.
  s.worn[static_cast<std::size_t>(rules::WornPlace::Book)] = rules::kBook6;
  s.bag[0] = carried(rules::kBook4);
  s.selected_group = kBag;
  s.selected_index = 0;
  const std::string now = fmt::format("Now: {}, 6 pages", rules::item_def(rules::kBook6).name);
  // In the first case two pages lie past the fourth place and two gaps lie before it, so all fit
  // and the line ends after the page count. In the second the first four places are full, and both
  // surplus pages must be announced.
  const struct {
    std::vector<std::uint8_t> pages;
    std::string line;
  } cases[] = {
      {{rules::kPageFire, rules::kPageIce, kNothing, kNothing, rules::kPageMend, rules::kPageWind}, now},
      {{rules::kPageFire, rules::kPageIce, rules::kPageLightning, rules::kPageMend, rules::kPageWind,
        rules::kPageBrambles},
       now + " \u00b7 2 pages would go back to your pack"},
  };
  for (const auto& c : cases) {
    s.pages = c.pages;
    s.dirty = true;
    model(s);
    // Stops the test before an empty list is indexed on the next line.
    ASSERT_FALSE(s.details.lines.empty());
    EXPECT_EQ(s.details.lines[0].first, c.line);
  }
}

// Relies on a new state having the first bag place selected: the bread there must yield four
// buttons. With a count of 2 "Drop all" is among them.
TEST(ItemDetails, TheSmallScreenSheetFocusesTheFirstActionOrClose) {
  ItemsState s = bag_of(4);
  s.bag[0] = carried(rules::kBread, 2);
  model(s);
  const std::uint64_t first = sheet(s, {480, 400}, kTouch);
  ASSERT_EQ(s.action_keys.size(), 4u);  // use, quick item, drop one, drop all
  EXPECT_EQ(first, s.action_keys.front());
  // An empty place has no actions, so the focus has to fall back to the Close button.
  s.selected_index = 1;
  s.dirty = true;
  model(s);
  const std::uint64_t close = sheet(s, {480, 400}, kTouch);
  EXPECT_EQ(close, s.sheet_close_key);
  // The sheet has a tree of its own, which needs its own layout before the button's height can be
  // read; for touch it must be 44 units.
  layout::layout_tree(s.sheet_tree);
  EXPECT_FLOAT_EQ(s.sheet_tree.node(*s.sheet_tree.find(s.sheet_close_key)).rect[3], 44);
}

}  // namespace
}  // namespace ov_app::ui::screens::items
