/*
 * Checks the sheet's columns by building a real UI tree, laying it out and reading the nodes back.
 * `filled` makes the input for either screen size, and `Built` runs the builder and the layout
 * once in its constructor, after which the tests only read its tree. The cases cover the bars'
 * limits, how many titles are shown, the sizes and positions on both screens, and the order of the
 * titles.
 */
#include "ov_app/screens/sheet/columns.hpp"

#include "ov_app/ui/layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ov_app::ui::screens::sheet {
namespace {

// The free width is 600 throughout, which the expected sizes below are worked out from. The levels
// read "3" to "6" and the bars stand at 0.25. `titles` may be at most 4, the length of `names`.
SheetColumns filled(bool small, std::size_t titles) {
  SheetColumns c = column_sizes(small, 600);
  for (std::size_t i = 0; i < 4; ++i) c.skills[i] = {std::to_string(i + 3), "40 \u00b7 120", 0.25f};
  c.attribute_values = {"12", "9", "7"};
  c.attribute_effects = {"+6% melee damage and +12 health; heavier blows break guards sooner.", "+4% bow damage",
                         "+3 mana"};
  const char* names[] = {"Squire", "Bowman", "Hedge witch", "Battle mage"};
  for (std::size_t i = 0; i < titles; ++i) c.next_titles.push_back({names[i], "Melee to level 6"});
  return c;
}

struct Built {
  tree::UiTree tree;
  std::uint32_t cols = 0;
  explicit Built(const SheetColumns& c) {
    tree::Builder b = tree.begin({800, c.small ? 480.0f : 720.0f}, {});
    // The style is the caller's part of the arrangement: a row with a gap of 18 on a small screen,
    // the same 18 that `column_sizes` takes off each column, and a stack on a large one.
    tree::UiStyle style;
    style.direction = c.small ? tree::Direction::Row : tree::Direction::Column;
    style.spacing = c.small ? 18.0f : 4.0f;
    style.cross = c.small ? tree::Align::Start : tree::Align::Stretch;
    cols = columns(b, style, c);
    layout::layout_tree(tree);
  }
  std::size_t count(tree::NodeKind kind) const {
    return static_cast<std::size_t>(
        std::count_if(tree.nodes.begin(), tree.nodes.end(), [&](const tree::UiNode& n) { return n.kind == kind; }));
  }
  std::vector<std::string_view> labels() const {
    std::vector<std::string_view> out;
    for (const tree::UiNode& n : tree.nodes) {
      if (n.kind == tree::NodeKind::Label) out.push_back(tree.text_of(n.as<tree::LabelData>().text));
    }
    return out;
  }
  // Matches a whole label, not a part of one, and looks at labels only, so the attribute
  // sentences, which are paragraphs, are not found.
  bool shows(std::string_view text) const {
    const auto all = labels();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
};

TEST(SheetColumns, BarsAreClampedToTheirEnds) {
  // One value past each end, one inside, and one that is not a number, which must draw an empty
  // bar.
  const struct {
    float fraction, drawn;
  } cases[] = {{1.3f, 1.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (const auto& c : cases) {
    SheetColumns in = filled(false, 0);
    // Only the third skill is changed; the check of `bars[0]` below shows that its neighbour keeps
    // 0.25.
    in.skills[2].fraction = c.fraction;
    const Built built(in);
    std::vector<float> bars;
    for (const tree::UiNode& n : built.tree.nodes) {
      if (n.kind == tree::NodeKind::Bar) bars.push_back(n.as<tree::BarData>().fraction);
    }
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars[2], c.drawn) << c.fraction;
    EXPECT_EQ(bars[0], 0.25f);
  }
}

TEST(SheetColumns, TitlesWithinReachShowAllOnALargeScreenAndTwoOnASmallOne) {
  // The small screen is tried above and below its limit of two, and both screens with no titles,
  // where the heading must be missing too.
  const struct {
    bool small;
    std::size_t titles, shown;
  } cases[] = {{false, 4, 4}, {true, 4, 2}, {true, 1, 1}, {false, 0, 0}, {true, 0, 0}};
  for (const auto& c : cases) {
    const Built built(filled(c.small, c.titles));
    EXPECT_EQ(built.shows("Next title"), c.titles > 0) << c.small << c.titles;
    std::size_t shown = 0;
    for (const char* name : {"Squire", "Bowman", "Hedge witch", "Battle mage"}) shown += built.shows(name) ? 1 : 0;
    EXPECT_EQ(shown, c.shown) << c.small << c.titles;
  }
}

TEST(SheetColumns, SizesFollowTheScreen) {
  const Built large(filled(false, 2));
  const Built small(filled(true, 2));
  const auto para_wrap = [](const Built& b) {
    for (const tree::UiNode& n : b.tree.nodes) {
      if (n.kind == tree::NodeKind::Para) return n.as<tree::ParaData>().wrap;
    }
    // No wrap width is negative here, so -1 makes the comparison fail if no paragraph was built.
    return -1.0f;
  };
  EXPECT_FLOAT_EQ(para_wrap(large), 600 - 118 - 32 - 16);
  // The small column is 600 / 2 - 18 = 282 wide, which leaves 146 for the sentence.
  EXPECT_FLOAT_EQ(para_wrap(small), 600.0f / 2 - 18 - 96 - 24 - 16);
  // Side by side on a small screen, one under the other on a large one.
  const auto& s = small.tree.node(small.cols);
  const auto& a = small.tree.node(s.first_child);
  const auto& b = small.tree.node(a.next_sibling);
  // A rect holds x, y, width and height. The second column starts where the first ends plus the
  // gap of 18, and both share the same top.
  EXPECT_FLOAT_EQ(b.rect[0], a.rect[0] + a.rect[2] + 18);
  EXPECT_FLOAT_EQ(b.rect[1], a.rect[1]);
  const auto& l = large.tree.node(large.cols);
  const auto& la = large.tree.node(l.first_child);
  EXPECT_GT(large.tree.node(la.next_sibling).rect[1], la.rect[1] + la.rect[3]);
  // The first next title stands out; the level values sit right.
  for (const tree::UiNode& n : large.tree.nodes) {
    if (n.kind != tree::NodeKind::Label) continue;
    const auto& d = n.as<tree::LabelData>();
    const std::string_view text = large.tree.text_of(d.text);
    if (text == "Squire") {
      EXPECT_EQ(d.size, 17) << "first title";
    } else if (text == "Bowman") {
      EXPECT_EQ(d.tone, 0);
    } else if (text == "12") {
      EXPECT_EQ(d.align, 2);
    }
  }
}

TEST(SheetColumns, TitlesSortNearestFirst) {
  // "b" and "d" need +0 and -0, which `<` treats as equal. A stable sort by `<` would keep "b"
  // first, so finding "d" first proves that the total order is used.
  std::vector<SheetTexts::Candidate> titles = {{"a", 30, 0, 0}, {"b", 0, 1, 0}, {"c", 12.5, 2, 0}, {"d", -0.0, 3, 0}};
  sort_titles(titles);
  EXPECT_EQ(titles[0].name, "d");  // -0 before +0 in the total order
  EXPECT_EQ(titles[1].name, "b");
  EXPECT_EQ(titles[2].name, "c");
  EXPECT_EQ(titles[3].name, "a");
}

}  // namespace
}  // namespace ov_app::ui::screens::sheet
