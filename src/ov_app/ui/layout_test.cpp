/*
 * Builds small trees, runs `layout_tree` on them and compares the resulting `measured`, `rect`,
 * `clip` and scroll state with numbers worked out by hand. `Fixture` covers the container tests:
 * it makes one box with children of known sizes, whose rules a test can change before the layout
 * runs. Text tests derive their limits from `text_width`, so they do not depend on particular
 * glyph widths.
 */
#include "ov_app/ui/layout.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ov_app::ui::layout {
namespace {

using namespace tree;

// A tree whose root holds one container of the given style with children of the given intrinsic sizes
// (empty boxes padded to them, so that their size rules stay `Auto` and can be changed).
struct Fixture {
  UiTree tree;
  // Initialised from `tree`, so it has to be declared after it.
  Builder b = tree.begin({1000, 1000}, {});
  std::uint32_t box = 0;
  std::vector<std::uint32_t> kids;

  // An empty box measures as its padding, so left and top padding alone give a child exactly the
  // wanted width and height. The children are pushed between `enter` and `leave`, which makes them
  // children of the box and not of the root.
  Fixture(const UiStyle& style, const std::vector<std::array<float, 2>>& sizes, NodeKind kind = NodeKind::Box) {
    box = b.push(named_key(kRootKey, "box"), kind, style);
    const auto saved = b.enter(box, named_key(kRootKey, "box"));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      UiStyle padded;
      padded.pad_left = sizes[i][0];
      padded.pad_top = sizes[i][1];
      kids.push_back(b.push(index_key(b.key, i), NodeKind::Box, padded));
    }
    b.leave(saved, box);
  }
  UiNode& node(std::uint32_t i) { return tree.nodes[i]; }
  UiNode& kid(std::size_t i) { return tree.nodes[kids[i]]; }
};

// Leaves the other style members at their defaults, so a test sets just what it is about.
UiStyle style(Direction d, float spacing = 0, std::uint8_t columns = 0) {
  UiStyle s;
  s.direction = d;
  s.spacing = spacing;
  s.columns = columns;
  return s;
}

TEST(LayoutTest, ContainersMeasureFromTheirChildren) {
  // The equal row expects 3 * 30 + 2 * 4 = 98, the widest child three times over. The grid of 5
  // with two children counts two columns and one gap, 22, not five columns. The padded box adds 1
  // + 2 to the width and 3 + 4 to the height.
  const struct {
    const char* name;
    UiStyle style;
    std::vector<std::array<float, 2>> sizes;
    std::array<float, 2> measured;
  } cases[] = {
      {"row", style(Direction::Row, 4), {{10, 5}, {20, 7}, {30, 3}}, {68, 7}},
      {"equal row", [] { auto s = style(Direction::Row, 4); s.equal = true; return s; }(),
       {{10, 5}, {20, 7}, {30, 3}}, {98, 7}},
      {"column", style(Direction::Column, 2), {{10, 5}, {20, 7}}, {20, 14}},
      {"grid of 3", style(Direction::Grid, 2, 3), {{10, 10}, {10, 10}, {10, 10}, {10, 10}}, {34, 22}},
      {"grid of 5 with 2", style(Direction::Grid, 2, 5), {{10, 10}, {10, 10}}, {22, 10}},
      {"padded", [] { auto s = style(Direction::Column); s.pad_left = 1; s.pad_right = 2; s.pad_top = 3; s.pad_bottom = 4; return s; }(),
       {{10, 10}}, {13, 17}},
  };
  for (const auto& c : cases) {
    Fixture f(c.style, c.sizes);
    layout_tree(f.tree);
    EXPECT_EQ(f.node(f.box).measured, c.measured) << c.name;
  }
}

TEST(LayoutTest, ParagraphsWrapAtSpaces) {
  const float a = text_width(1, 0, 14, "a");
  const float ab = text_width(1, 0, 14, "a b");
  ASSERT_GT(a, 0);
  // The limit lies halfway between the widths of "a" and "a b", so the first fits and the second
  // does not.
  EXPECT_EQ(wrap_line_count(1, 0, 14, "a b", (a + ab) / 2), 2u);
  EXPECT_EQ(wrap_line_count(1, 0, 14, "a b", ab), 1u);
  // A single word has no break to use and stays one line, however narrow the wrap.
  EXPECT_EQ(wrap_line_count(1, 0, 14, "unbreakable", 1), 1u);
  EXPECT_EQ(wrap_line_count(1, 0, 14, "", 10), 1u);
  EXPECT_EQ(wrap_line_count(1, 0, 14, "aa aa aa", text_width(1, 0, 14, "aa aa") + 0.01f), 2u);
  // The running sum gives the bits of measuring the line afresh: a line exactly as wide as the wrap fits.
  for (const float scale : {1.0f, 1.3f}) {
    for (const char* line : {"aa aa", "Wide words wrap", "élan vital"}) {
      const std::string twice = std::string(line) + " " + line;
      // The wrap is exactly the width of one copy, so any rounding difference between the running
      // sum and `text_width` could give a different count from 2.
      EXPECT_EQ(wrap_line_count(scale, 0, 13, twice, text_width(scale, 0, 13, line)), 2u) << line << " " << scale;
    }
  }
  // Spaces after a break start no line of their own.
  EXPECT_EQ(wrap_line_count(1, 0, 14, "a    b", a * 1.5f), 2u);

  UiTree tree;
  Builder b = tree.begin({500, 500}, {});
  // "word" has nowhere to break, so it is one line of 10 * 1.3 = 13 high and reports the wrap, 5,
  // as its width. The next one breaks once and is 26 high; the last has wrap 0 and keeps its
  // natural width.
  const auto one = b.para("word", 10, 0, 5);
  const auto two = b.para("a b", 10, 0, (text_width(1, 0, 10, "a") + text_width(1, 0, 10, "a b")) / 2);
  const auto flat = b.para("a b", 10, 0, 0);
  layout_tree(tree);
  EXPECT_FLOAT_EQ(tree.nodes[one].measured[1], 13);
  EXPECT_EQ(tree.nodes[one].measured[0], 5);
  EXPECT_FLOAT_EQ(tree.nodes[two].measured[1], 26);
  EXPECT_EQ(tree.nodes[flat].measured[0], text_width(1, 0, 10, "a b"));
}

TEST(LayoutTest, TextScaleWidensTextButNotHeights) {
  UiTree tree;
  tree.text_scale = 2;
  Builder b = tree.begin({500, 500}, {});
  b.label("Hello", 10, 0);
  layout_tree(tree);
  // Size 10 at scale 2 has to be as wide as size 20 at scale 1, while the height stays 1.2 * 10 =
  // 12.
  EXPECT_EQ(b.last_node().measured[0], text_width(1, 0, 20, "Hello"));
  EXPECT_FLOAT_EQ(b.last_node().measured[1], 12);
}

TEST(LayoutTest, ScrollBoxesClampAndNarrow) {
  // Content 60 fits in the fixed height of 100, content 300 does not; the expectations below
  // choose between the two cases.
  for (const float content : {60.0f, 300.0f}) {
    UiStyle stretch = style(Direction::Column);
    // Stretching makes the child as wide as the inner width, so its rectangle shows whether the 12
    // was taken off.
    stretch.cross = Align::Stretch;
    Fixture f(stretch, {{50, content}}, NodeKind::Scroll);
    f.node(f.box).height = SizeRule::fixed(100);
    f.node(f.box).width = SizeRule::fixed(200);
    // Put in beforehand under the box's key with an offset far too large. The layout has to find
    // this entry and clamp it, to 300 - 100 = 200 or to 0, and not add a second one.
    f.tree.scrolls.push_back({f.node(f.box).key, 1000});
    layout_tree(f.tree);
    ASSERT_EQ(f.tree.scrolls.size(), 1u);
    const ScrollState& s = f.tree.scrolls[0];
    EXPECT_EQ(f.node(f.box).measured[1], std::min(content, 100.0f));
    EXPECT_EQ(s.content, content);
    EXPECT_EQ(s.offset, content > 100 ? 200 : 0);
    EXPECT_TRUE(s.seen);
    // The child sits offset up, clipped to the box; a too-tall content leaves 12 for the bar.
    EXPECT_EQ(f.kid(0).rect[1], -s.offset);
    EXPECT_EQ(f.kid(0).clip[3], f.node(f.box).rect[1] + f.node(f.box).rect[3]);
    EXPECT_EQ(f.kid(0).rect[2], content > 100 ? 188 : 200);
  }
}

TEST(LayoutTest, RowsShareFreeSpace) {
  {
    Fixture f(style(Direction::Row), {{20, 10}, {20, 10}});
    f.node(f.box).width = SizeRule::fixed(100);
    // Of the 100, 40 are used, so the filling child grows by 60 to 80 and pushes its neighbour to
    // x = 80.
    f.kid(0).width = SizeRule::fill();
    layout_tree(f.tree);
    EXPECT_EQ(f.kid(0).rect[2], 80);
    EXPECT_EQ(f.kid(1).rect[0], 80);
  }
  {
    // With weight 0 nothing grows and `justify` places the children.
    Fixture f(style(Direction::Row), {{20, 10}, {20, 10}});
    f.node(f.box).width = SizeRule::fixed(100);
    f.node(f.box).as<UiStyle>().justify = Justify::End;
    f.kid(0).width = SizeRule::fill();
    f.kid(0).weight = 0;
    layout_tree(f.tree);
    EXPECT_EQ(f.kid(0).rect[2], 20);
    // The 60 left over goes in front of both children, as neither grows.
    EXPECT_EQ(f.kid(0).rect[0], 60);
  }
  {
    // In a column a Fill child takes the whole width across.
    Fixture f(style(Direction::Column), {{20, 10}});
    f.node(f.box).width = SizeRule::fixed(100);
    f.kid(0).width = SizeRule::fill();
    layout_tree(f.tree);
    EXPECT_EQ(f.kid(0).rect[2], 100);
  }
}

TEST(LayoutTest, ShrinkChildrenGiveUpTheirShare) {
  Fixture f(style(Direction::Row), {{30, 10}, {10, 10}});
  // The children need 40 and get 30. The missing 10 is split 30 to 10, so they lose 7.5 and 2.5
  // and the second one starts right after the reduced first.
  f.node(f.box).width = SizeRule::fixed(30);
  f.kid(0).width = SizeRule::shrink();
  f.kid(1).width = SizeRule::shrink();
  layout_tree(f.tree);
  EXPECT_FLOAT_EQ(f.kid(0).rect[2], 22.5f);
  EXPECT_FLOAT_EQ(f.kid(1).rect[2], 7.5f);
  EXPECT_FLOAT_EQ(f.kid(1).rect[0], 22.5f);
}

TEST(LayoutTest, JustifyAndCrossPlaceChildren) {
  const struct {
    Justify justify;
    Align cross;
    std::size_t count;
    float first_x, second_x, first_y, first_h;
  } cases[] = {
      {Justify::SpaceBetween, Align::Start, 1, 0, 0, 0, 10},
      {Justify::SpaceBetween, Align::Start, 2, 0, 90, 0, 10},
      {Justify::Center, Align::Center, 2, 40, 50, 45, 10},
      {Justify::End, Align::End, 2, 80, 90, 90, 10},
      {Justify::Start, Align::Stretch, 2, 0, 10, 0, 100},
  };
  for (const auto& c : cases) {
    std::vector<std::array<float, 2>> sizes(c.count, {10, 10});
    UiStyle s = style(Direction::Row);
    s.justify = c.justify;
    s.cross = c.cross;
    Fixture f(s, sizes);
    f.node(f.box).width = SizeRule::fixed(100);
    f.node(f.box).height = SizeRule::fixed(100);
    layout_tree(f.tree);
    EXPECT_EQ(f.kid(0).rect[0], c.first_x) << static_cast<int>(c.justify) << " " << c.count;
    EXPECT_EQ(f.kid(0).rect[1], c.first_y) << static_cast<int>(c.justify) << " " << c.count;
    EXPECT_EQ(f.kid(0).rect[3], c.first_h) << static_cast<int>(c.justify) << " " << c.count;
    // The single child case has no second child to look at.
    if (c.count > 1) {
      EXPECT_EQ(f.kid(1).rect[0], c.second_x) << static_cast<int>(c.justify);
    }
  }
}

TEST(LayoutTest, GridCentresInCellsAndNonContainersKeepChildrenUnplaced) {
  Fixture f(style(Direction::Grid, 0, 2), {{10, 10}, {10, 20}, {10, 10}});
  f.node(f.box).width = SizeRule::fixed(100);
  layout_tree(f.tree);
  // The cells are 50 wide and both rows are 20 high, after the tallest child. The 10 high children
  // are therefore 5 down in their rows, the third at 20 + 5 = 25.
  EXPECT_EQ(f.kid(0).rect, (std::array<float, 4>{20, 5, 10, 10}));
  EXPECT_EQ(f.kid(1).rect, (std::array<float, 4>{70, 0, 10, 20}));
  EXPECT_EQ(f.kid(2).rect, (std::array<float, 4>{20, 25, 10, 10}));

  UiTree tree;
  Builder b = tree.begin({100, 100}, {});
  // A label is not a container, so `place` stops there and the node inside keeps its zero
  // rectangle.
  const auto label = b.push(1, NodeKind::Label, LabelData{});
  const auto saved = b.enter(label, 1);
  const auto inner = b.push(2, NodeKind::Space, SpaceData{});
  b.leave(saved, label);
  layout_tree(tree);
  EXPECT_EQ(tree.nodes[inner].rect, (std::array<float, 4>{}));
}

TEST(LayoutTest, ControlsMeasureByKind) {
  UiTree tree;
  Builder b = tree.begin({1000, 1000}, {});
  b.push(1, NodeKind::Slider, SliderData{});
  // `last` changes with the next push, so the index is saved at once.
  const auto slider = b.last;
  b.push(2, NodeKind::TextField, TextFieldData{});
  const auto field = b.last;
  // The second member makes the toggle compact, which measures 22 by 22 without looking at its
  // words.
  b.push(3, NodeKind::Toggle, ToggleData{false, true});
  const auto check = b.last;
  b.tabs("tabs", {"A"}, 0, 1);
  // The container is the last node after `tabs`, so the item is reached as its first child. It is
  // expected to be a large one, 1.2 * 16 + 14 = 33.2 high.
  const auto large_item = tree.nodes[b.last].first_child;
  EntrySpec spec;
  // Text in slot 2 alone raises the height to 50 and adds no width, so the entry is just its fixed
  // 40 wide.
  spec.texts = {"", "", "detail", "", ""};
  b.entry(spec);
  const auto entry = b.last;
  layout_tree(tree);
  EXPECT_EQ(tree.nodes[slider].measured, (std::array<float, 2>{286, 24}));
  EXPECT_EQ(tree.nodes[field].measured, (std::array<float, 2>{260, 40}));
  EXPECT_EQ(tree.nodes[check].measured, (std::array<float, 2>{22, 22}));
  EXPECT_FLOAT_EQ(tree.nodes[large_item].measured[1], 33.2f);
  EXPECT_EQ(tree.nodes[entry].measured, (std::array<float, 2>{40, 50}));
}

}  // namespace
}  // namespace ov_app::ui::layout
