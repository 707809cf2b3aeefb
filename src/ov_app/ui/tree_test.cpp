/*
 * Builds small trees through `Builder` and reads the resulting nodes back, checking keys, links,
 * size rules, payloads and texts. Each test makes its own `UiTree` and calls `begin` first, since
 * that call pushes the root box and returns the builder the later pushes go through. No test runs
 * layout, so the pointer test writes its rectangles by hand. The last test covers broken
 * invariants, which end the process and so need death tests.
 */
#include "ov_app/ui/tree.hpp"

#include "ov_app/ui/kit.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ov_app::ui::tree {
namespace {

// FNV-1a by hand over a byte list, to check the keys against the rule rather than the code.
std::uint64_t fnv(std::uint64_t h, std::initializer_list<std::uint8_t> bytes) {
  // The xor comes before the multiplication, which makes this FNV-1a rather than FNV-1; swapping
  // the two would give other keys for the same bytes.
  for (const std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// A default `UiStyle` runs its children in a column, so a row has to be asked for.
UiStyle row_style() {
  UiStyle s;
  s.direction = Direction::Row;
  return s;
}

TEST(UiTreeTest, KeysFollowTheHashRule) {
  // The 0xFF before a name, 0xFF 0x01 before a tag and 0xFE before an index keep the three sorts
  // of child key apart under one parent.
  EXPECT_EQ(named_key(kRootKey, "row"), fnv(kRootKey, {0xFF, 'r', 'o', 'w'}));
  EXPECT_EQ(tag_key(kRootKey, "para"), fnv(kRootKey, {0xFF, 0x01, 'p', 'a', 'r', 'a'}));
  const std::uint64_t group = 0x1234;
  EXPECT_EQ(index_key(group, 0), fnv(group, {0xFE, 0, 0, 0, 0, 0, 0, 0, 0}));
  // 0x0102 has two different low bytes, so it shows the order: 2 comes first, then 1, then six
  // zeros. Index 0 alone could not tell little-endian from big-endian.
  EXPECT_EQ(index_key(group, 0x0102), fnv(group, {0xFE, 2, 1, 0, 0, 0, 0, 0, 0}));

  UiTree tree;
  Builder b = tree.begin({800, 600}, {});
  EXPECT_EQ(tree.nodes[0].key, kRootKey);
  EXPECT_EQ(tree.nodes[0].width.tag, SizeTag::Fixed);
  EXPECT_EQ(tree.nodes[0].height.value, 600);
  // The row's key comes from the fixed name "row" and not from its caption, so a caption may
  // change without the control losing its identity.
  EXPECT_EQ(b.row("Caption", "Value", false), named_key(kRootKey, "row"));
  EXPECT_EQ(tree.nodes[b.para("x", 14, 0, 0)].key, tag_key(kRootKey, "para"));
}

// Follows the links in both directions: the parent's first and last child, the sibling chain and
// its `kNone` end. The keys 1 to 3 are arbitrary, because linking goes by index.
TEST(UiTreeTest, ChildrenAreLinkedInPushOrder) {
  UiTree tree;
  Builder b = tree.begin({100, 100}, {});
  const auto c1 = b.push(1, NodeKind::Space, SpaceData{});
  const auto c2 = b.push(2, NodeKind::Space, SpaceData{});
  const auto c3 = b.push(3, NodeKind::Space, SpaceData{});
  EXPECT_EQ(tree.nodes[0].first_child, c1);
  EXPECT_EQ(tree.nodes[c1].next_sibling, c2);
  EXPECT_EQ(tree.nodes[c2].next_sibling, c3);
  EXPECT_EQ(tree.nodes[0].last_child, c3);
  EXPECT_EQ(tree.nodes[c3].next_sibling, kNone);
  EXPECT_EQ(tree.nodes[c3].parent, 0u);
  EXPECT_EQ(b.last, c3);
}

TEST(UiTreeTest, ControlHeightFixesControlsOnly) {
  UiTree tree;
  Builder b = tree.begin({100, 100}, {});
  // The height applies to nodes pushed after this assignment; the root already exists and keeps
  // its own size.
  b.control_height = 44;
  b.confirm_button("ok", "OK", "", 0);
  EXPECT_EQ(b.last_node().height.tag, SizeTag::Fixed);
  EXPECT_EQ(b.last_node().height.value, 44);
  // A label is not among the kinds `is_control` lists, so it stays `Auto` while the 44 is still in
  // force.
  b.push(named_key(b.key, "l"), NodeKind::Label, LabelData{});
  EXPECT_EQ(b.last_node().height.tag, SizeTag::Auto);
}

// A row's main axis is its width, while a column and a grid both fill by height. The other side
// must stay `Auto`.
TEST(UiTreeTest, FillFollowsTheParentsMainAxis) {
  const struct {
    Direction direction;
    SizeTag width, height;
  } cases[] = {{Direction::Row, SizeTag::Fill, SizeTag::Auto},
               {Direction::Column, SizeTag::Auto, SizeTag::Fill},
               {Direction::Grid, SizeTag::Auto, SizeTag::Fill}};
  for (const auto& c : cases) {
    UiTree tree;
    UiStyle style;
    style.direction = c.direction;
    Builder b = tree.begin({100, 100}, style);
    b.push(1, NodeKind::Space, SpaceData{});
    // Set away from the default first, so that the check for 1 below proves `fill` resets the
    // weight.
    b.last_node().weight = 3;
    b.fill();
    EXPECT_EQ(b.last_node().width.tag, c.width) << static_cast<int>(c.direction);
    EXPECT_EQ(b.last_node().height.tag, c.height) << static_cast<int>(c.direction);
    EXPECT_EQ(b.last_node().weight, 1.0f);
  }
}

TEST(UiTreeTest, TabsClampTheSelectionAndKeyItemsByIndex) {
  UiTree tree;
  Builder b = tree.begin({100, 100}, {});
  // Selection 7 is past the last of three options, so the group must store index 2.
  const std::uint64_t k = b.tabs("tabs", {"One", "Two", "Three"}, 7, 0);
  const UiNode& group = tree.node(tree.find(k).value());
  EXPECT_EQ(group.kind, NodeKind::Choice);
  EXPECT_EQ(group.as<ChoiceData>().selected, 2u);
  EXPECT_EQ(group.as<ChoiceData>().count, 3u);
  const UiNode& item0 = tree.node(group.first_child);
  EXPECT_EQ(item0.key, index_key(k, 0));
  EXPECT_EQ(tree.text_of(item0.as<ChoiceItemData>().text), "One");
  // The builder must be back at the root with `last` on the group, or the screen's next push would
  // land inside the tabs.
  EXPECT_EQ(b.key, kRootKey);
  EXPECT_EQ(b.parent, 0u);
  EXPECT_EQ(b.last, tree.find(k).value());

  // Renaming an option keeps its key; no options gives an empty group.
  UiTree other;
  Builder ob = other.begin({100, 100}, {});
  const std::uint64_t k2 = ob.tabs("tabs", {"Uno"}, 0, 1);
  // Both groups are named "tabs" under the root key, so `k` from the first tree also predicts the
  // item key in this one, even though the label and the group kind differ.
  EXPECT_EQ(other.node(other.node(other.find(k2).value()).first_child).key, index_key(k, 0));
  EXPECT_EQ(other.node(other.find(k2).value()).kind, NodeKind::ChoiceLarge);
  const std::uint64_t k3 = ob.tabs("none", {}, 5, 0);
  const UiNode& empty = other.node(other.find(k3).value());
  // With no options there is no last index to clamp to, so selection 5 becomes 0.
  EXPECT_EQ(empty.as<ChoiceData>().selected, 0u);
  EXPECT_EQ(empty.as<ChoiceData>().count, 0u);
  EXPECT_EQ(empty.first_child, kNone);
}

// A stepper is a choice group whose middle item, index 1, shows the value and is the selected one.
// Its key comes from that index, so it survives a change from "50 %" to another text.
TEST(UiTreeTest, StepperKeepsItsValueKeyWhateverTheText) {
  UiTree tree;
  Builder b = tree.begin({100, 100}, {});
  const std::uint64_t k = b.stepper("volume", "50 %", 60);
  const UiNode& group = tree.node(tree.find(k).value());
  EXPECT_EQ(group.as<ChoiceData>().selected, 1u);
  const UiNode& value = tree.node(tree.node(group.first_child).next_sibling);
  EXPECT_EQ(value.key, index_key(k, 1));
  EXPECT_EQ(value.width.tag, SizeTag::Fixed);
  EXPECT_EQ(value.width.value, 60);
  EXPECT_EQ(tree.text_of(tree.node(group.first_child).as<ChoiceItemData>().text), "‹");
}

// "hello" has five bytes, so 1 to 3 fits. An end of 9 runs past the text, 3 to 3 is empty and 4 to
// 2 is reversed; these three fall back to the text's own colour and an empty range.
TEST(UiTreeTest, ParaHighlightOnlyInsideTheText) {
  const struct {
    std::uint32_t start, end;
    bool shown;
  } cases[] = {{1, 3, true}, {1, 9, false}, {3, 3, false}, {4, 2, false}};
  for (const auto& c : cases) {
    UiTree tree;
    Builder b = tree.begin({100, 100}, {});
    const auto i = b.para("hello", 14, 0x11, 0, Builder::Highlight{c.start, c.end, 0x22});
    const ParaData& p = tree.nodes[i].as<ParaData>();
    EXPECT_EQ(p.highlight_colour, c.shown ? 0x22u : 0x11u) << c.start << " " << c.end;
    EXPECT_EQ(p.highlight_end - p.highlight_start, c.shown ? c.end - c.start : 0u);
  }
}

TEST(UiTreeTest, BuildersCopyTheirTextsAndSizes) {
  UiTree tree;
  Builder b = tree.begin({100, 100}, {});
  b.label("Title", 20, 1);
  // `label` centres its text, and `kit::label_end` is the variant that aligns it right.
  EXPECT_EQ(b.last_node().as<LabelData>().align, 1);
  kit::label_end(b, "Right", 14, 2);
  EXPECT_EQ(b.last_node().as<LabelData>().align, 2);
  b.image(std::nullopt, 64, 48);
  // Without picture coordinates a blank node of the same size is pushed, so the surroundings keep
  // their places.
  EXPECT_EQ(b.last_node().kind, NodeKind::Space);
  EXPECT_EQ(b.last_node().width.value, 64);
  EXPECT_EQ(b.last_node().height.value, 48);
  const std::uint64_t field = b.text_field("name", "", "Your name", false, 20);
  // This reference points into `tree.nodes`, and a later push may move the nodes, so it is read
  // before the next builder call.
  const auto& f = tree.node(tree.find(field).value()).as<TextFieldData>();
  EXPECT_EQ(f.text.length, 0u);
  EXPECT_EQ(tree.text_of(f.placeholder), "Your name");
  EntrySpec spec;
  spec.texts = {"You", "Sword", "", "12", ""};
  const std::uint64_t e = b.entry(spec);
  // An entry takes the same fixed name as `row`, so the two share a key under one parent.
  EXPECT_EQ(e, named_key(kRootKey, "row"));
  EXPECT_EQ(tree.text_of(tree.entry(b.last_node().as<EntryData>().entry).texts[1]), "Sword");
  b.icon_text(NodeKind::Box, row_style(), {"12", 0xffffffffu, true});
  const UiNode& box = b.last_node();
  EXPECT_EQ(box.key, named_key(kRootKey, "right"));
  EXPECT_EQ(tree.node(box.first_child).kind, NodeKind::Icon);
  EXPECT_EQ(tree.node(box.last_child).kind, NodeKind::Para);
}

TEST(UiTreeTest, OutsideTextIsMadeFit) {
  UiTree tree;
  Builder b = tree.begin({100, 100}, {});
  // The literal is split because a hex escape takes in every hex digit after it, and "b" is one.
  b.label("a\xFF" "b", 14, 0);
  EXPECT_EQ(tree.text_of(b.last_node().as<LabelData>().text), "a\xEF\xBF\xBD" "b");
  // 4,095 bytes plus the two of "é" make 4,097, and byte 4,096 falls inside that character. The
  // cut must drop it whole and still leave room for the three bytes of "…".
  std::string long_text(4095, 'x');
  long_text += "é";  // crosses the 4,096-byte limit
  b.label(long_text, 14, 0);
  const std::string_view cut = tree.text_of(b.last_node().as<LabelData>().text);
  EXPECT_LE(cut.size(), 4096u);
  EXPECT_TRUE(cut.ends_with("…"));
}

TEST(UiTreeTest, PointerOutsideCountsTheLeftAndTopEdgesInside) {
  UiTree tree;
  Builder b = tree.begin({400, 300}, {});
  const std::uint64_t box = named_key(b.key, "box");
  b.push(box, NodeKind::Box, UiStyle{});
  // Left 100 plus width 200 puts the right edge at x 300, and top 50 plus height 80 puts the
  // bottom edge at y 130; the edge cases below use these numbers.
  b.last_node().rect = {100, 50, 200, 80};
  const std::uint64_t twin = named_key(b.key, "twin");  // a second node under the key, elsewhere: not read
  b.push(twin, NodeKind::Box, UiStyle{});
  // Giving the second node the first one's key makes a duplicate, and the lookup must stop at the
  // first match.
  b.last_node().key = box;
  b.last_node().rect = {0, 0, 10, 10};
  struct Case {
    const char* name;
    std::optional<std::array<float, 2>> pointer;
    std::uint64_t key;
    bool outside;
  } cases[] = {
      {"inside", std::array<float, 2>{150, 90}, box, false},
      {"on the left edge", std::array<float, 2>{100, 90}, box, false},
      {"on the top edge", std::array<float, 2>{150, 50}, box, false},
      {"on the right edge", std::array<float, 2>{300, 90}, box, true},
      {"on the bottom edge", std::array<float, 2>{150, 130}, box, true},
      {"left of it", std::array<float, 2>{99.5f, 90}, box, true},
      {"above it", std::array<float, 2>{150, 49.5f}, box, true},
      {"inside the second node only", std::array<float, 2>{5, 5}, box, true},
      {"no pointer", std::nullopt, box, false},
      {"a key no node has", std::array<float, 2>{5, 5}, named_key(kRootKey, "none"), false},
  };
  for (const Case& c : cases) {
    tree.last_pointer = c.pointer;
    EXPECT_EQ(pointer_outside(tree, c.key), c.outside) << c.name;
  }
}

TEST(UiTreeDeathTest, RangesOffBoundariesStop) {
  UiTree tree;
  Builder b = tree.begin({100, 100}, {});
  b.label("é", 14, 0);
  // "é" takes two bytes, so a range starting at 1 begins in the middle of it.
  EXPECT_DEATH(tree.text_of({1, 1}), "off a character boundary");
  EXPECT_DEATH(tree.text_of({0, 9}), "outside the tree's text");
  EXPECT_DEATH(tree.node(99), "node index outside");
}

}  // namespace
}  // namespace ov_app::ui::tree
