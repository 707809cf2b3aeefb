/*
 * Builds small UI trees by hand, draws them into a quad list and compares the rectangles, colours,
 * clips and counts that come out. No layout runs: `Sheet` sets each rectangle itself, and
 * `FieldSheet` adds the state of a field being edited. Expected text positions are computed from
 * the same font atlas and width function as the drawing, so they follow the font data, while
 * colours and box sizes are written out. Tests depend on the order of the quads, because a
 * background or shadow comes before what lies on it. Each draw empties the sheet's list first, so
 * quads kept across draws have to be copied.
 */
#include "ov_app/ui/draw.hpp"

#include "ov_app/ui/transition.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_rules/items.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ov_app::ui::draw {
namespace {

using namespace tree;
using overlay::OverlayQuad;
using overlay::QuadKind;

// A tree drawn without layout: every node is placed by hand under the root (a `Box` of the screen's size).
struct Sheet {
  // Must stay declared before `b`, which is initialised from `tree.begin()`; members are
  // constructed in declaration order.
  UiTree tree;
  Builder b;
  overlay::QuadList list;

  explicit Sheet(std::array<float, 2> screen = {1280, 720}, std::uint8_t root_style = 0)
      : b(tree.begin(screen, [&] {
          UiStyle s;
          s.panel = root_style;
          return s;
        }())) {
    // The root is node 0 and needs its rectangle set by hand like the others.
    tree.nodes[0].rect = {0, 0, screen[0], screen[1]};
  }
  // Adds a node under `parent` (the root by default) at `rect`; its key is named by `name`.
  std::uint32_t add(std::string_view name, NodeKind kind, const Payload& payload, Rect rect,
                    std::uint32_t parent = 0) {
    b.parent = parent;
    // The key is made from the root key and the name, whatever the parent is, so names must differ
    // within one sheet even under different parents. Otherwise hover and focus would match more
    // than one node.
    const std::uint32_t i = b.push(named_key(kRootKey, name), kind, payload);
    tree.nodes[i].rect = rect;
    return i;
  }
  TextRange text(std::string_view s) { return tree.append_text(s); }
  UiNode& node(std::uint32_t i) { return tree.nodes[i]; }
  std::uint64_t key(std::uint32_t i) const { return tree.nodes[i].key; }
  // The reference points into `list`, so the next call changes what an earlier result shows.
  // Changes to the tree between two calls are picked up, which several tests use.
  const std::vector<OverlayQuad>& draw(float scale = 1) {
    list.reset();
    draw_tree(tree, list, scale);
    return list.quads;
  }
};

// Alpha sits in the top byte of a packed quad colour, although the literals given to `rgba` end
// with it.
std::uint32_t alpha(const OverlayQuad& q) { return q.color >> 24; }
std::uint32_t alpha2(const OverlayQuad& q) { return q.color2 >> 24; }
std::vector<OverlayQuad> of_kind(const std::vector<OverlayQuad>& quads, QuadKind kind) {
  std::vector<OverlayQuad> out;
  for (const OverlayQuad& q : quads) {
    if (q.kind == static_cast<std::uint32_t>(kind)) out.push_back(q);
  }
  return out;
}
// The glyph quads of character `c` in font 0 (its atlas rectangle as texture coordinates).
std::size_t glyphs_of(const std::vector<OverlayQuad>& quads, char32_t c, std::uint8_t font = 0) {
  const overlay::Atlas& a = overlay::atlas();
  // The glyph is used without a test for null, so ask only for characters the font contains.
  const overlay::Glyph* g = a.fonts[font].lookup(c);
  std::size_t n = 0;
  for (const OverlayQuad& q : quads) {
    // Compares just the left and top texture coordinates, which tell glyphs apart by their place
    // in the atlas. A shadow uses the same glyph, so a shadowed character counts twice.
    if (q.kind == 2 && std::fabs(q.uv[0] - g->x / static_cast<float>(a.width)) < 1e-6f &&
        std::fabs(q.uv[1] - g->y / static_cast<float>(a.height)) < 1e-6f) {
      ++n;
    }
  }
  return n;
}
float width_of(std::string_view text, float size, std::uint8_t font = 0) {
  return overlay::text_width(font, size, text).first;
}

TEST(UiDraw, AnEmptyTreeDrawsNothingNotEvenATooltip) {
  UiTree t;
  // Pad navigation with a focus key is switched on so that a focus ring or tooltip would have its
  // chance, but no node exists to carry the key.
  t.keyboard_nav = true;
  t.focus = 1;
  overlay::QuadList list;
  draw_tree(t, list, 1);
  transition::draw_transition(t, list, 1);
  EXPECT_TRUE(list.quads.empty());
}

TEST(UiDraw, ARootBoxShowsItsBackdropOnlyThroughTheTransitionEntry) {
  Sheet s({1280, 720}, 3);
  s.add("swatch", NodeKind::Swatch, SwatchData{rgba(0x102030FF), false}, {10, 10, 20, 20});
  // A copy, because the list is reset and filled again below.
  const auto plain = s.draw();
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].rect, (std::array<float, 4>{10, 10, 20, 20}));
  s.list.reset();
  transition::draw_transition(s.tree, s.list, 1);
  // Style 3 gives two backdrop quads, which are the ones checked; the plain drawing above had the
  // swatch alone.
  ASSERT_EQ(s.list.quads.size(), 3u);
  EXPECT_EQ(s.list.quads[0].color, rgba(0x080A129E));
  EXPECT_EQ(s.list.quads[0].rect, (std::array<float, 4>{0, 0, 1280, 720}));
  EXPECT_EQ(s.list.quads[1].kind, 5u);
  EXPECT_FLOAT_EQ(s.list.quads[1].a, 0.8f);
  EXPECT_EQ(s.list.quads[1].uv, (std::array<float, 4>{0, 0, 1, 1}));
}

TEST(UiDraw, PixelsRoundHalvesAwayAndKeepOnePixel) {
  // The two edges are rounded separately and the size is their difference, at least 1. At scale 2,
  // x 10.2 with width 30.1 runs from 20.4 to 80.6, so 20 to 81 and 61 wide, where rounding the
  // width alone would give 60. At scale 1.5, y 3 with height 0.2 rounds to 5 at both ends and is
  // widened to 1.
  const struct {
    const char* name;
    float scale;
    Rect r;
    std::array<float, 4> px;
  } cases[] = {
      {"zero width", 1, {10, 10, 0, 5}, {10, 10, 1, 5}},
      {"halves away from zero", 1.5f, {1, 3, 1, 0.2f}, {2, 5, 1, 1}},
      {"negative half", 1, {-2.5f, 0, 5, 1}, {-3, 0, 6, 1}},
      {"scaled", 2, {10.2f, 4.3f, 30.1f, 7.7f}, {20, 9, 61, 15}},
  };
  for (const auto& c : cases) {
    overlay::QuadList list;
    push_solid(list, c.scale, c.r[0], c.r[1], c.r[2], c.r[3], rgba(0xFFFFFFFF));
    ASSERT_EQ(list.quads.size(), 1u) << c.name;
    EXPECT_EQ(list.quads[0].rect, c.px) << c.name;
  }
  overlay::QuadList list;
  // A colour with zero alpha adds no quad at all, so the list is still empty when the clip is set.
  push_solid(list, 1, 0, 0, 10, 10, rgba(0xFFFFFF00));
  list.clip = {100, 100, 200, 200};
  push_solid(list, 1, 0, 0, 100, 100, rgba(0xFFFFFFFF));  // touches the clip's corner only
  EXPECT_TRUE(list.quads.empty());
}

TEST(UiDraw, BackdropStylesDrawTheirQuads) {
  // Style 0 draws nothing, and the unknown style 200 gives the same result as style 1.
  const struct {
    std::uint8_t style;
    std::size_t quads;
    std::uint32_t first_colour;  // fill of the first quad (edge for outlines)
  } cases[] = {
      {0, 0, 0}, {1, 3, rgba(0x0A0806FF)}, {2, 3, rgba(0x0A0806FF)}, {3, 2, rgba(0x080A129E)},
      {4, 1, rgba(0x04050AFF)}, {5, 1, rgba(0x5A463059)}, {6, 1, rgba(0x3A2C1EFF)}, {7, 1, rgba(0x05060AFF)},
      {8, 1, rgba(0x0A08068C)}, {200, 3, rgba(0x0A0806FF)},
  };
  for (const auto& c : cases) {
    overlay::QuadList list;
    draw_backdrop(list, 1, c.style, {100, 100, 200, 100});
    ASSERT_EQ(list.quads.size(), c.quads) << int(c.style);
    if (c.quads == 0) continue;
    // Styles 1 and 200 begin with an outline, whose colour is in `color2` while its fill is 0.
    EXPECT_EQ(c.style == 1 || c.style == 200 ? list.quads[0].color2 : list.quads[0].color, c.first_colour)
        << int(c.style);
  }
  overlay::QuadList framed;
  draw_backdrop(framed, 1, 1, {100, 100, 200, 100});
  EXPECT_EQ(framed.quads[0].color, 0u) << "the outer rim is an outline";
  EXPECT_FLOAT_EQ(framed.quads[1].a, 4);
  // The third quad lies 4 units inside the 200 by 100 panel on each side.
  EXPECT_EQ(framed.quads[2].rect, (std::array<float, 4>{104, 104, 192, 92}));
}

TEST(UiDraw, ScrollBarsFollowTheLayoutsContentHeight) {
  // The box is 100 high and starts at y 50. Content of 1000 asks for a thumb of 10, raised to 16,
  // so the lowest place for it is 50 + 100 - 16 = 134. Content of 200 gives a thumb of 50, and an
  // offset of 50 out of 100 moves it half of the free 50, to 75.
  const struct {
    const char* name;
    float content, offset;
    bool bar;
    float thumb_y, thumb_h;
  } cases[] = {
      {"content h + 0.5 shows no bar", 100.5f, 0, false, 0, 0},
      {"thumb 16 at 1000 over 100", 1000, 0, true, 50, 16},
      {"an offset past the end puts the thumb at the bottom", 1000, 5000, true, 134, 16},
      {"half way", 200, 50, true, 75, 50},
  };
  for (const auto& c : cases) {
    Sheet s;
    const std::uint32_t box = s.add("scroll", NodeKind::Scroll, UiStyle{}, {100, 50, 200, 100});
    // With no layout run, the scroll record with its offset and content height has to be added by
    // hand, under the box's key.
    s.tree.scrolls.push_back({s.key(box), c.offset, 0, c.content, 100, true});
    const auto& q = s.draw();
    ASSERT_EQ(q.size(), c.bar ? 2u : 0u) << c.name;
    if (!c.bar) continue;
    // The bar is 4 wide against the right edge: 100 + 200 - 4 = 296.
    EXPECT_EQ(q[0].rect, (std::array<float, 4>{296, 50, 4, 100})) << c.name;
    EXPECT_EQ(q[0].color, rgba(0x14100C99));
    EXPECT_EQ(q[1].rect, (std::array<float, 4>{296, c.thumb_y, 4, c.thumb_h})) << c.name;
    EXPECT_EQ(q[1].clip, overlay::kNoClip) << "the bar is drawn after the clip is restored";
  }
}

TEST(UiDraw, NestedScrollBoxesClipToBothAndRestoreTheClip) {
  Sheet s;
  const std::uint32_t outer = s.add("outer", NodeKind::Scroll, UiStyle{}, {100, 100, 300, 200});
  const std::uint32_t inner = s.add("inner", NodeKind::Scroll, UiStyle{}, {250, 50, 300, 100}, outer);
  s.add("a", NodeKind::Swatch, SwatchData{rgba(0xFFFFFFFF), false}, {260, 110, 20, 20}, inner);
  s.add("b", NodeKind::Swatch, SwatchData{rgba(0xFFFFFFFF), false}, {120, 250, 20, 20}, outer);
  const auto& q = s.draw();
  ASSERT_EQ(q.size(), 2u);
  // Clips are stored as left, top, right and bottom, not as a size. The outer box spans 100 to 400
  // by 100 to 300 and the inner 250 to 550 by 50 to 150, so their overlap is 250 to 400 by 100 to
  // 150.
  EXPECT_EQ(q[0].clip, (std::array<float, 4>{250, 100, 400, 150}));
  // The second swatch follows the inner box in the outer one, so it shows that leaving the inner
  // box brings back the outer clip and not the unclipped state.
  EXPECT_EQ(q[1].clip, (std::array<float, 4>{100, 100, 400, 300}));
  EXPECT_EQ(s.list.clip, overlay::kNoClip);
}

TEST(UiDraw, TooltipsAvoidTheScreenEdgesAndFollowPadFocusAtOnce) {
  // The two hover rows sit on either side of the 0.5 s threshold. A node at y 690 with height 30
  // would put its tip at 728, below the 720 screen, so the tip moves above it; the pad row has no
  // hover time and still shows its tip.
  const struct {
    const char* name;
    Rect node;
    bool pad;
    float hover_time;
    bool shown;
    bool right_edge, above;
  } cases[] = {
      {"below and centred", {600, 300, 80, 30}, false, 0.5f, true, false, false},
      {"too short a hover", {600, 300, 80, 30}, false, 0.49f, false, false, false},
      {"near the right edge", {1250, 300, 30, 30}, false, 1, true, true, false},
      {"near the bottom", {600, 690, 80, 30}, false, 1, true, false, true},
      {"pad focus at once", {600, 300, 80, 30}, true, 0, true, false, false},
  };
  for (const auto& c : cases) {
    Sheet s;
    const std::uint32_t i = s.add("tipped", NodeKind::Space, SpaceData{}, c.node);
    s.node(i).tip = s.text("Press again");
    if (c.pad) {
      s.tree.keyboard_nav = true;
      s.tree.focus = s.key(i);
    } else {
      s.tree.hover = s.key(i);
      s.tree.hover_time = c.hover_time;
    }
    const auto& q = s.draw();
    if (!c.shown) {
      EXPECT_TRUE(q.empty()) << c.name;
      continue;
    }
    ASSERT_GE(q.size(), 3u) << c.name;
    // The box is the text at size 13 plus 16 in all, and is centred on the node unless the screen
    // edge pushes it back.
    const float m = width_of("Press again", 13) + 16;
    const std::size_t at = c.pad ? 1 : 0;  // after the focus ring
    const OverlayQuad& box = q[at + 1];
    EXPECT_EQ(q[at].color, rgba(0x0A0806FF)) << c.name;
    EXPECT_EQ(box.color, rgba(0x1A1410FF)) << c.name;
    float x = c.node[0] + c.node[2] / 2 - m / 2;
    if (c.right_edge) x = 1280 - m - 4;
    // The tip is 25.6 high with a gap of 8 on either side of the node: above a node at 690 it
    // starts at 656.4, rounded to 656.
    const float y = c.above ? c.node[1] - 25.6f - 8 : c.node[1] + c.node[3] + 8;
    EXPECT_EQ(box.rect[0], std::round(x)) << c.name;
    EXPECT_EQ(box.rect[1], std::round(y)) << c.name;
    if (c.right_edge) {
      // The box should end 4 units before 1280; the extra half allows for rounding to whole
      // pixels.
      EXPECT_LE(box.rect[0] + box.rect[2], 1276.5f) << c.name;
    }
    EXPECT_EQ(glyphs_of(q, 'P'), 1u) << "no shadow: " << c.name;
  }
}

TEST(UiDraw, FocusRingsShowOnlyUnderPadNavigation) {
  for (const bool pad : {false, true}) {
    Sheet s;
    const std::uint32_t i = s.add("space", NodeKind::Space, SpaceData{}, {100, 100, 50, 20});
    s.tree.focus = s.key(i);
    s.tree.keyboard_nav = pad;
    const auto& q = s.draw();
    ASSERT_EQ(q.size(), pad ? 1u : 0u);
    if (!pad) continue;
    // The ring stands 5 units outside the node on every side, so 50 by 20 becomes 60 by 30.
    EXPECT_EQ(q[0].rect, (std::array<float, 4>{95, 95, 60, 30}));
    EXPECT_EQ(q[0].color2, rgba(0xF0C060FF));
    EXPECT_FLOAT_EQ(q[0].a, 3);
  }
}

TEST(UiDraw, LabelsTakeTheirToneAndTheDisabledAlpha) {
  Sheet s;
  const std::uint32_t i = s.add("label", NodeKind::Label, LabelData{4, 2, s.text("Settings"), 20}, {100, 100, 50, 30});
  // Flags of 0 leave the node disabled, which multiplies the label's own alpha by 0.55.
  s.node(i).flags = 0;
  const auto& q = s.draw();
  // One quad for each letter of "Settings"; a shadow would double the count.
  ASSERT_EQ(q.size(), 8u) << "no shadow";
  EXPECT_EQ(alpha(q[0]), 91u) << "rnd(0.55 × 0xA6)";
  EXPECT_EQ(q[0].color & 0xFFFFFFu, rgba(0xE8DCC0FF) & 0xFFFFFFu);
  // Right-aligned and wider than the node: it starts left of the node.
  const float w = width_of("Settings", 20);
  const overlay::Glyph* g = overlay::atlas().fonts[0].lookup('S');
  // 150 is the node's right edge. Glyph offsets are stored for size 40, so text of size 20 takes
  // half of them.
  EXPECT_NEAR(q[0].rect[0], 150 - w + g->offset_x * 0.5f, 1e-3f);
}

TEST(UiDraw, HeadingShadowsFollowTheirSize) {
  const struct {
    float size, shadow;
  } cases[] = {{40, 2}, {10, 1}};
  // The shadow quad comes first, so subtracting the second quad's position gives the shadow's
  // offset. A small heading still gets a whole unit.
  for (const auto& c : cases) {
    Sheet s;
    s.add("h", NodeKind::Heading, HeadingData{c.size, s.text("A")}, {100, 100, 300, 60});
    const auto& q = s.draw();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].color, rgba(0x3A1E10FF));
    EXPECT_FLOAT_EQ(q[0].rect[0] - q[1].rect[0], c.shadow) << c.size;
    EXPECT_FLOAT_EQ(q[0].rect[1] - q[1].rect[1], c.shadow) << c.size;
    EXPECT_EQ(q[1].color, rgba(0xF0C060FF));
  }
}

// The baselines (pen y of the main copy) of the paragraph's glyphs, with their colours.
struct Glyphs {
  std::vector<float> tops;
  std::vector<std::uint32_t> colours;
};
Glyphs main_glyphs(const std::vector<OverlayQuad>& q) {
  Glyphs g;
  for (const OverlayQuad& x : q) {
    if (x.color == rgba(0x000000FF)) continue;  // shadows
    // These are the tops of the glyphs' rectangles. They can stand for lines because the texts
    // used contain only the letter "a" and spaces, so glyphs on one line have equal tops.
    g.tops.push_back(x.rect[1]);
    g.colours.push_back(x.color);
  }
  return g;
}

TEST(UiDraw, ParagraphsWrapAtSpacesAndSplitTheirSelection) {
  const float one = width_of("aaaa", 20);
  const float space = width_of(" ", 20);
  // Widths are built from measured words so that each case falls just on one side of a break.
  // Spaces yield no quads, which is why nine characters give 8 glyphs. In the last row the
  // selection covers bytes 2 to 6 with the end left out: two letters on the first line, the space,
  // and two letters on the second.
  const struct {
    const char* name;
    std::string text;
    float width;
    std::uint32_t sel_start, sel_end;
    std::size_t lines;
    std::size_t glyphs;
  } cases[] = {
      {"two words on a line", "aaaa aaaa", 2 * one + space + 1, 0, 0, 1, 8},
      {"the second word breaks", "aaaa aaaa", one + space, 0, 0, 2, 8},
      {"two spaces at a break are skipped", "aaaa  aaaa", one + 2, 0, 0, 2, 8},
      {"a word wider than the line stands alone", "aaaaaaaa aa", one, 0, 0, 2, 10},
      {"selection over a break", "aaaa aaaa", one + space, 2, 7, 2, 8},
  };
  const std::uint32_t text = rgba(0xE8DCC0FF), chosen = rgba(0xF0C060FF);
  for (const auto& c : cases) {
    Sheet s;
    ParaData d{20, text, chosen, 1, s.text(c.text), c.sel_start, c.sel_end};
    s.add("p", NodeKind::Para, d, {10, 10, c.width, 100});
    const Glyphs g = main_glyphs(s.draw());
    ASSERT_EQ(g.tops.size(), c.glyphs) << c.name;
    std::vector<float> rows;
    for (const float t : g.tops) {
      // A top more than 5 away from the previous row's starts a new row.
      if (rows.empty() || std::fabs(rows.back() - t) > 5) rows.push_back(t);
    }
    EXPECT_EQ(rows.size(), c.lines) << c.name;
    if (c.lines == 2 && c.glyphs == 8) {
      EXPECT_NEAR(rows[1] - rows[0], 26, 1e-3f) << "1.3 × 20: " << c.name;
    }
    if (c.sel_end > c.sel_start) {
      const std::vector<std::uint32_t> want = {text, text, chosen, chosen, chosen, chosen, text, text};
      EXPECT_EQ(g.colours, want) << c.name;
    }
  }
  Sheet lead;
  lead.add("p", NodeKind::Para, ParaData{20, text, chosen, 1, lead.text("  aaaa"), 0, 0}, {10, 10, 500, 100});
  const auto& q = lead.draw();
  // Four letters with their shadows make 8 quads. The shadows come first, so index 4 is the first
  // letter in its own colour.
  ASSERT_EQ(q.size(), 8u);
  const overlay::Glyph* a = overlay::atlas().fonts[0].lookup('a');
  EXPECT_NEAR(q[4].rect[0], 10 + 2 * space + a->offset_x * 0.5f, 1e-3f) << "the leading spaces stay";
}

TEST(UiDraw, KeyCapsStretchTheKeyPanel) {
  Sheet s;
  s.add("key", NodeKind::KeyCap, KeyCapData{s.text("E")}, {100, 100, 22, 22});
  const auto& q = s.draw();
  // The stretched panel accounts for nine sprite quads; the letter is a text quad drawn last, over
  // them.
  ASSERT_EQ(of_kind(q, QuadKind::Sprite).size(), 9u);
  EXPECT_EQ(glyphs_of(q, 'E'), 1u);
  EXPECT_EQ(q.back().color, rgba(0x1A1410FF));
}

// A button's quads: the box, the band, the label's glyphs.
struct ButtonShot {
  OverlayQuad box, band;
  std::size_t glyphs = 0;
};
ButtonShot shoot_button(Sheet& s) {
  const auto& q = s.draw();
  ButtonShot b;
  // With fewer than two quads the shot keeps its defaults, so the test fails on a comparison and
  // does not read past the end.
  if (q.size() < 2) return b;
  // Relies on the button drawing its box first and its band second.
  b.box = q[0];
  b.band = q[1];
  b.glyphs = of_kind(q, QuadKind::Text).size();
  return b;
}

TEST(UiDraw, ButtonsShowTheirLooksAndPressFlash) {
  const struct {
    const char* name;
    std::uint8_t look;
    bool enabled;
    float flash_age;  // seconds since activation; negative for none
    bool armed;
    std::uint32_t alpha;
    bool pressed;
    std::uint32_t fill;
  } cases[] = {
      {"resting standard", 0, true, -1, false, 255, false, rgba(0x2A2218FF)},
      {"disabled primary", 1, false, -1, false, 140, false, with_alpha(rgba(0x4A3618FF), 140)},
      {"disabled primary right after activation", 1, false, 0.01f, false, 140, false, with_alpha(rgba(0x4A3618FF), 140)},
      {"pressed after a key activation", 0, true, 0.11f, false, 255, true, 0},
      {"not pressed after 0.12 s", 0, true, 0.125f, false, 255, false, rgba(0x2A2218FF)},
      {"small dimmed", 3, true, -1, false, 140, false, with_alpha(rgba(0x2A2218FF), 140)},
      {"armed look 3 at full alpha", 3, true, -1, true, 255, false, rgba(0x5A2418FF)},
  };
  for (const auto& c : cases) {
    Sheet s;
    const std::uint32_t i =
        s.add("button", NodeKind::Button, ButtonData{c.look, s.text("Play"), s.text("Press again")}, {100, 100, 120, 40});
    s.node(i).flags = c.enabled ? kEnabled : 0;
    // The clock is set to 10 so that a flash age can be turned into an activation time by
    // subtraction. Ages 0.11 and 0.125 lie on either side of the 0.12 s limit, and a disabled
    // button ignores a recent activation.
    s.tree.clock = 10;
    if (c.flash_age >= 0) s.tree.flash = TimedKey{s.key(i), 10 - c.flash_age};
    if (c.armed) s.tree.armed = TimedKey{s.key(i), 9};
    const ButtonShot b = shoot_button(s);
    EXPECT_EQ(alpha(b.box), c.alpha) << c.name;
    // The band moves from near the bottom of the button to 3 units below its top while pressed,
    // which tells the two states apart without comparing the blended fill.
    EXPECT_EQ(b.band.rect[1], c.pressed ? 103.0f : 134.0f) << c.name;
    if (!c.pressed) {
      EXPECT_EQ(b.box.color, c.fill) << c.name;
    }
    // "Press again" has 10 letters besides its space and replaces the 4 of "Play" while the button
    // is armed.
    EXPECT_EQ(b.glyphs, c.armed ? 10u : 4u) << c.name;
  }
  Sheet s;
  const std::uint32_t i = s.add("button", NodeKind::Button, ButtonData{0, s.text("Play"), {}}, {100, 100, 120, 40});
  s.tree.flash = TimedKey{s.key(i), 0};
  const ButtonShot b = shoot_button(s);
  // c → rnd((255 − c) × 0.12 + c): 0x2A → 68, 0x22 → 61, 0x18 → 52.
  EXPECT_EQ(b.box.color, rgba(0x443D34FF));
}

TEST(UiDraw, LinkButtonsUnderlineTheirLabel) {
  for (const bool hovered : {false, true}) {
    Sheet s;
    const std::uint32_t i = s.add("link", NodeKind::Button, ButtonData{4, s.text("Back"), {}}, {100, 100, 80, 22});
    if (hovered) s.tree.hover = s.key(i);
    const auto& q = s.draw();
    const auto boxes = of_kind(q, QuadKind::Box);
    // The underline is the one box quad, so a link draws no frame or fill of its own.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rect[3], hovered ? 2.0f : 1.0f);
    // The underline hangs from the middle of the node: 100 + 11 + 7.5 = 118.5, which rounds to
    // 119.
    EXPECT_EQ(boxes[0].rect[1], std::round(100 + 11 + 7.5f));
    EXPECT_EQ(boxes[0].color, rgba(hovered ? 0xFFF0C4FF : 0xF0C060FF));
  }
}

TEST(UiDraw, TogglesDrawASwitchOrACheckMarkOfDots) {
  Sheet s;
  s.add("check", NodeKind::Toggle, ToggleData{true, true}, {100, 100, 22, 22});
  const auto& q = s.draw();
  // One box and 18 dots: the mark is two strokes of nine dots each.
  ASSERT_EQ(q.size(), 19u);
  EXPECT_EQ(q[0].color2, rgba(0x5A4630FF)) << "not hovered";
  const auto dots = of_kind(q, QuadKind::Circle);
  ASSERT_EQ(dots.size(), 18u);
  EXPECT_EQ(dots[0].color, rgba(0xF0C060FF));
  EXPECT_NEAR(dots[0].rect[0] + dots[0].rect[2] / 2, 100 + 0.24f * 22, 1e-4f);
  EXPECT_NEAR(dots[0].rect[2], 3.8f, 1e-6f);
  // The first stroke ends where the second begins, so both place a dot there.
  EXPECT_EQ(dots[8].rect, dots[9].rect) << "the middle point twice";

  Sheet sw;
  const std::uint32_t i = sw.add("switch", NodeKind::Toggle, ToggleData{false, false}, {100, 100, 70, 30});
  sw.tree.hover = sw.key(i);
  const auto& w = sw.draw();
  EXPECT_EQ(w[0].color, rgba(0x3A3020FF));
  EXPECT_EQ(glyphs_of(w, 'O'), 1u);
  EXPECT_EQ(glyphs_of(w, 'f'), 2u);
}

TEST(UiDraw, SliderKnobsStayOnTheTrack) {
  // The knob is 12 wide and its centre travels 118 units from x 108. Values are clamped to the
  // range first: 50 of 100 lands at 108 + 59 - 6 = 161, and 500 stops at 108 + 118 - 6 = 220.
  const struct {
    float value;
    float knob_x;
  } cases[] = {{-5, 100 + 8 - 6}, {50, 100 + 8 + 59 - 6}, {500, 100 + 8 + 118 - 6}};
  for (const auto& c : cases) {
    Sheet s;
    s.add("slider", NodeKind::Slider, SliderData{c.value, 0, 100, 1, s.text("50")}, {100, 100, 200, 24});
    const auto& q = s.draw();
    ASSERT_GE(q.size(), 3u);
    EXPECT_EQ(q[0].rect, (std::array<float, 4>{106, 107, 122, 10}));
    EXPECT_EQ(q[2].rect[0], std::round(c.knob_x)) << c.value;
  }
  Sheet empty;
  // Minimum and maximum are equal, so a position cannot be worked out by dividing by the range.
  empty.add("slider", NodeKind::Slider, SliderData{3, 5, 5, 1, {}}, {100, 100, 200, 24});
  const auto& q = empty.draw();
  EXPECT_EQ(q[2].rect[0], 102) << "no range: the knob at the left";
}

TEST(UiDraw, ChoiceItemsHoverOnlyUnderThePointer) {
  Sheet s;
  const std::uint32_t group = s.add("choice", NodeKind::Choice, ChoiceData{1, 3}, {100, 100, 300, 30});
  for (std::uint64_t k = 0; k < 3; ++k) {
    s.add(std::string("o") + char('0' + k), NodeKind::ChoiceItem, ChoiceItemData{0, s.text("Opt"), k},
          {100 + 100.0f * static_cast<float>(k), 100, 100, 30}, group);
  }
  // The hover key belongs to the whole group; the pointer's position decides which option is lit.
  s.tree.hover = s.key(group);
  s.tree.last_pointer = std::array<float, 2>{250, 110};  // over option 1, the selected one
  const std::uint32_t selected_fill = rgba(0x5A4630FF), resting = rgba(0x2A2218FF), hover = rgba(0x3A3020FF);
  auto fills = [&] {
    // Draws afresh on each call, so pointer changes take effect. The height of 30 picks out the
    // options' fills from other boxes.
    std::vector<std::uint32_t> f;
    for (const OverlayQuad& q : of_kind(s.draw(), QuadKind::Box)) {
      if (q.rect[3] == 30) f.push_back(q.color);
    }
    return f;
  };
  // The pointer is over the selected option, and its selected fill wins over the hover fill.
  EXPECT_EQ(fills(), (std::vector<std::uint32_t>{resting, selected_fill, resting}));
  s.tree.last_pointer = std::array<float, 2>{50 + 300, 110};
  EXPECT_EQ(fills(), (std::vector<std::uint32_t>{resting, selected_fill, hover}));
  // The group is disabled here, not the options, yet the options' quads come out at 0.55 × 255 =
  // 140.
  s.node(group).flags = 0;
  EXPECT_EQ(alpha(s.draw()[0]), 140u) << "a disabled choice dims its items";
}

TEST(UiDraw, RowCaptionsAreCutBeforeTheirValue) {
  for (const bool with_value : {true, false}) {
    Sheet s;
    s.add("row", NodeKind::Row,
          RowData{false, s.text("A caption far too long for the row"), with_value ? s.text("On") : TextRange{}},
          {100, 100, 200, 28});
    const auto& q = s.draw();
    const float v = with_value ? width_of("On", 13) + 12 : 0.0f;
    // The caption's clip ends 8 units before the row's right edge, less the value's width and a
    // gap of 12 when there is a value.
    const float right = std::round(100 + 200 - 8 - v);
    std::size_t cut = 0;
    for (const OverlayQuad& x : of_kind(q, QuadKind::Text)) {
      // Counts the glyphs that carry the caption's clip; the value's own glyphs are not under it.
      if (x.clip[2] == right) ++cut;
    }
    EXPECT_GT(cut, 20u);
    EXPECT_EQ(s.list.clip, overlay::kNoClip);
    if (with_value) {
      EXPECT_EQ(glyphs_of(q, 'O'), 2u) << "the value with its shadow";
    }
  }
}

TEST(UiDraw, BarsAreNotClampedAndANaNFractionDrawsNothing) {
  // The bar fills 96 units, the width of 100 less 2 on each side: 0.5 gives 48 and 1.5 gives 144,
  // running past the node. Zero and NaN leave just the backing quad.
  const struct {
    float fraction;
    std::size_t quads;
    float bar_w;
  } cases[] = {{0.5f, 2, 48}, {1.5f, 2, 144}, {0, 1, 0}, {std::nanf(""), 1, 0}};
  for (const auto& c : cases) {
    Sheet s;
    s.add("bar", NodeKind::Bar, BarData{c.fraction, rgba(0xD8A848FF)}, {100, 100, 100, 10});
    const auto& q = s.draw();
    ASSERT_EQ(q.size(), c.quads) << c.fraction;
    if (c.quads == 2) {
      EXPECT_EQ(q[1].rect, (std::array<float, 4>{102, 102, c.bar_w, 6}));
    }
  }
}

TEST(UiDraw, SwatchesIconsAndImages) {
  Sheet s;
  const std::uint32_t sw = s.add("swatch", NodeKind::Swatch, SwatchData{rgba(0x80402080), true}, {100, 100, 28, 28});
  // Disabling the swatch shows which of its quads fade: the ring keeps full alpha, while the fill
  // and its edge take 0.55.
  s.node(sw).flags = 0;
  s.add("icon", NodeKind::Icon, IconData{rgba(0xF0C060FF), 31}, {200, 100, 30, 20});
  s.add("image", NodeKind::Image, ImageData{9, {0.1f, 0.2f, 0.3f, 0.4f}}, {300, 100, 64, 32});
  const auto& q = s.draw();
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].color2, rgba(0xF0C060FF)) << "the selection ring is not faded";
  EXPECT_EQ(alpha(q[1]), 70u) << "rnd(0.55 × 128)";
  EXPECT_EQ(alpha2(q[1]), 140u);
  EXPECT_EQ(q[2].kind, 2u);
  EXPECT_EQ(q[3].kind, 6u);
  EXPECT_EQ(q[3].layer, 4u);
  EXPECT_EQ(q[3].uv, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
}

// A field under edit with `text`, the caret at `cursor`.
struct FieldSheet : Sheet {
  std::uint32_t field;
  FieldSheet(std::string_view text, std::uint64_t cursor, bool masked, float width = 150) {
    // `Sheet::text` is qualified because the constructor's parameter named `text` hides the
    // method.
    field = add("field", NodeKind::TextField, TextFieldData{masked, 64, {}, Sheet::text("Name")}, {100, 100, width, 40});
    // Both keys must name this field, or it would be drawn as a resting field without a caret.
    tree.editing = key(field);
    tree.focus = key(field);
    tree.edit.text = std::string(text);
    tree.edit.cursor = cursor;
    // An anchor equal to the cursor means no selection; tests that need one move it afterwards.
    tree.edit.anchor = cursor;
    tree.edit.mode = 0;
  }
  // The caret: the last solid box of the caret's colour.
  std::optional<OverlayQuad> caret() {
    std::optional<OverlayQuad> c;
    for (const OverlayQuad& q : draw()) {
      // The width of 2 separates the caret from the field's frame, which has the same colour while
      // editing. An empty result means the caret is hidden.
      if (q.kind == 0 && q.color == rgba(0xF0C060FF) && q.rect[2] == 2) c = q;
    }
    return c;
  }
};

TEST(UiDraw, TextFieldsScrollToKeepTheCaretInView) {
  std::string long_text;
  while (width_of(long_text, 18) < 200) long_text += 'm';
  // The text is at least 200 wide where 124 fit, with the caret at its end, so the field has to
  // scroll.
  FieldSheet f(long_text, long_text.size(), false);
  const auto caret = f.caret();
  ASSERT_TRUE(caret.has_value());
  EXPECT_EQ(caret->rect[0], 100 + 135) << "13 + 124 − 2";
  EXPECT_EQ(caret->rect[1], 107);
  // The caret starts 7 units below the top and ends 7 above the bottom: 40 - 14 = 26.
  EXPECT_EQ(caret->rect[3], 26);

  FieldSheet fits("abc", 1, false);
  // The caret sits after one letter and the text fits, so there is no scrolling and the position
  // is just the margin plus that letter.
  EXPECT_EQ(fits.caret()->rect[0], std::round(100 + 13 + width_of("a", 18)));
  fits.tree.caret_clock = 0.6f;
  EXPECT_FALSE(fits.caret().has_value()) << "hidden in the second half-period";
  fits.tree.caret_clock = 1.1f;
  EXPECT_TRUE(fits.caret().has_value());
}

TEST(UiDraw, MaskedFieldsShowOneDotPerCharacter) {
  const std::string word = "p\xC3\xA9tal";  // five letters, one of two bytes
  // The cursor is a byte position, 6 here, though the field shows five dots.
  FieldSheet f(word, word.size(), true);
  const auto dots = of_kind(f.draw(), QuadKind::Circle);
  ASSERT_EQ(dots.size(), 5u);
  EXPECT_FLOAT_EQ(dots[0].rect[2], 7);
  const float m = width_of("*", 18);
  EXPECT_EQ(f.caret()->rect[0], std::round(100 + 13 + 5 * m)) << "after the fifth dot";
  // No letter of the masked text may reach the quad list.
  EXPECT_EQ(glyphs_of(f.draw(), 'p'), 0u);
}

TEST(UiDraw, ACaretInsideALetterIsDrawnBeforeIt) {
  const std::string word = "a\xC3\xA9z";
  // The accented letter takes bytes 1 and 2, so position 2 falls in its middle and must be drawn
  // like position 1.
  FieldSheet inside(word, 2, false), before(word, 1, false);
  EXPECT_EQ(inside.caret()->rect[0], before.caret()->rect[0]);
}

TEST(UiDraw, TextFieldSelectionAndCompositionUnderline) {
  FieldSheet f("hello world", 2, false);
  // The anchor lies after the cursor here; swapping the two below gives the same range in the
  // other direction.
  f.tree.edit.anchor = 8;
  auto selection = [&] {
    for (const OverlayQuad& q : f.draw()) {
      if (q.kind == 0 && (q.color & 0xFFFFFFu) == (rgba(0xD8A848FF) & 0xFFFFFFu)) return q;
    }
    // If no selection is drawn, the default quad comes back and the alpha check fails.
    return OverlayQuad{};
  };
  const OverlayQuad a = selection();
  EXPECT_EQ(alpha(a), 110u);
  EXPECT_EQ(a.rect[1], 106);
  std::swap(f.tree.edit.cursor, f.tree.edit.anchor);
  const OverlayQuad b = selection();
  EXPECT_EQ(a.rect, b.rect) << "right to left as left to right";

  FieldSheet ime("abcdef", 6, false);
  ime.tree.edit.mode = 1;
  // Underlines bytes 2 to 4, counted by colour and by a height of 2; the caret shares neither.
  ime.tree.edit.marked = {2, 4};
  std::size_t underlines = 0;
  for (const OverlayQuad& q : ime.draw()) {
    if (q.kind == 0 && q.rect[3] == 2 && q.color == rgba(0xE8DCC0FF)) ++underlines;
  }
  EXPECT_EQ(underlines, 1u);

  FieldSheet empty("", 0, false);
  const auto& q = empty.draw();
  EXPECT_EQ(glyphs_of(q, 'N'), 1u) << "the placeholder";
  // An empty field still shows its caret at the margin, 100 + 13, while the placeholder is
  // visible.
  EXPECT_EQ(empty.caret()->rect[0], 113);
}

TEST(UiDraw, SlotsShowCountsAndTheirBadge) {
  const struct {
    const char* name;
    std::uint8_t item;
    std::uint32_t count;
    float side;
    bool mark;
    // Each digit appears twice because the count has a shadow. The value 255 stands for an empty
    // slot, so its count of 12 must leave no digits.
    std::size_t ones, twos;  // glyph quads of '1' and '2' (shadow included)
    float badge;
  } cases[] = {
      {"count 1 shows no number", ov_rules::items::kHealthPotion, 1, 46, false, 0, 0, 0},
      {"count 12", ov_rules::items::kHealthPotion, 12, 46, false, 2, 2, 0},
      {"an empty slot with a count", 255, 12, 46, false, 0, 0, 0},
      {"badge of a 64 slot", 255, 0, 64, true, 0, 0, 18},
      {"badge of a 20 slot", 255, 0, 20, true, 0, 0, 10},
  };
  for (const auto& c : cases) {
    Sheet s;
    s.add("slot", NodeKind::Slot, SlotData{c.item, false, c.mark, c.count}, {100, 100, c.side, c.side});
    const auto& q = s.draw();
    // The frame is the same nine-part panel whatever the slot holds.
    EXPECT_EQ(of_kind(q, QuadKind::Sprite).size(), 9u) << c.name;
    EXPECT_EQ(glyphs_of(q, '1'), c.ones) << c.name;
    EXPECT_EQ(glyphs_of(q, '2'), c.twos) << c.name;
    const auto circles = of_kind(q, QuadKind::Circle);
    EXPECT_EQ(circles.size(), c.mark ? 1u : 0u) << c.name;
    if (c.mark) {
      EXPECT_FLOAT_EQ(circles[0].rect[2], c.badge) << c.name;
    }
    if (c.item != 255) {
      EXPECT_EQ(of_kind(q, QuadKind::Layer).size(), 1u) << c.name;
    }
  }
}

TEST(UiDraw, ItemIconsFindEveryKindAndTintByTier) {
  const auto& table = item_icon_table();
  for (std::size_t k = 0; k < table.size(); ++k) EXPECT_TRUE(table[k].present) << k;
  // Repeated calls must return the same table, not a rebuilt one.
  EXPECT_EQ(&table, &item_icon_table());
  const struct {
    std::uint8_t item;
    std::uint32_t tint;  // 0 for none
  } cases[] = {{ov_rules::items::kSword2, rgba(0x5A9CF0FF)},
               {ov_rules::items::kRingVigour, rgba(0xF0B050FF)},
               {ov_rules::items::kOldSword, 0},
               {ov_rules::items::kBread, 0}};
  for (const auto& c : cases) {
    overlay::QuadList list;
    draw_item_icon(list, c.item, {10, 10, 50, 50}, 1);
    // The tint comes first and the picture second; an item without a tint leaves the picture alone
    // in the list.
    ASSERT_EQ(list.quads.size(), c.tint != 0 ? 2u : 1u) << int(c.item);
    if (c.tint == 0) continue;
    // At full fade the fill is 0.14 × 255, rounded to 36, and the edge 0.85 × 255, rounded to 217.
    EXPECT_EQ(list.quads[0].color, with_alpha(c.tint, 36));
    EXPECT_EQ(list.quads[0].color2, with_alpha(c.tint, 217));
    EXPECT_FLOAT_EQ(list.quads[0].a, 3);
  }
  std::array<char, 10> digits{};
  EXPECT_EQ(format_count(0, digits), "0");
  // The largest value fills the ten-character buffer exactly.
  EXPECT_EQ(format_count(4294967295u, digits), "4294967295");
}

// Dimming and disabling multiply: 0.55 × 0.55 × 255 gives 77 for the texts, while the background
// stops at half, 128.
TEST(UiDraw, EntriesFadeTheirTextsButKeepHalfTheirBackground) {
  const struct {
    const char* name;
    bool dimmed, enabled;
    std::uint32_t text_alpha, back_alpha;
  } cases[] = {
      {"plain", false, true, 255, 255},
      {"dimmed", true, true, 140, 140},
      {"dimmed and disabled", true, false, 77, 128},
  };
  for (const auto& c : cases) {
    Sheet s;
    EntrySpec spec;
    spec.texts = {"", "Bread", "", "", ""};
    spec.title_colour = rgba(0xE8DCC0FF);
    spec.dimmed = c.dimmed;
    spec.hotkey = 12;
    // Entries go through the builder directly and not through `add`, so the parent, the rectangle
    // and the flags are set by hand around the call.
    s.b.parent = 0;
    s.b.entry(spec);
    s.tree.nodes.back().rect = {100, 100, 300, 28};
    s.tree.nodes.back().flags = c.enabled ? kEnabled : 0;
    const auto& q = s.draw();
    EXPECT_EQ(alpha(q[0]), c.back_alpha) << c.name;
    EXPECT_EQ(glyphs_of(q, '9'), 2u) << "a hotkey of 12 shows 9: " << c.name;
    const auto texts = of_kind(q, QuadKind::Text);
    // The last text quad is the title's final letter, drawn after its shadow.
    EXPECT_EQ(alpha(texts.back()), c.text_alpha) << c.name;
  }
}

TEST(UiDraw, EntrySubtitlesEndInAnEllipsisWithoutASpace) {
  for (const bool fits : {true, false}) {
    Sheet s;
    EntrySpec spec;
    spec.texts = {"", "Title", fits ? "Short words" : "Words that run on and on well past the row", "", ""};
    spec.title_colour = rgba(0xE8DCC0FF);
    s.b.parent = 0;
    s.b.entry(spec);
    // The margins of 8 on both sides leave room for "Words that run", half a space and the
    // ellipsis. That reaches the end of "run" but not a whole further space.
    const float w = 8 + width_of("Words that run", 14) + 8 + width_of(" ", 14) / 2;
    s.tree.nodes.back().rect = {0, 100, fits ? 400.0f : w + width_of("\xE2\x80\xA6", 14), 50};
    const auto& q = s.draw();
    // The ellipsis has a shadow, so it counts twice when the subtitle is cut.
    EXPECT_EQ(glyphs_of(q, U'\u2026'), fits ? 0u : 2u);
    if (fits) continue;
    // The cut falls after "run"; the space before the ellipsis is dropped, so the ellipsis starts where "run" ends.
    const overlay::Glyph* dots = overlay::atlas().fonts[0].lookup(U'\u2026');
    float dots_x = 0;
    for (const OverlayQuad& x : q) {
      // Multiplying by 2048 turns the texture coordinate back into atlas pixels, so this depends
      // on the atlas having that width. Black quads are the shadows and are left out.
      if (x.kind == 2 && x.color != rgba(0x000000FF) && std::fabs(x.uv[0] * 2048 - dots->x) < 0.01f) dots_x = x.rect[0];
    }
    // The ellipsis must start exactly where "run" ends. The glyph's offset is scaled from size 40
    // to 14.
    EXPECT_NEAR(dots_x, 8 + width_of("Words that run", 14) + dots->offset_x * 14 / 40, 1e-3f);
  }
}

TEST(UiDraw, PadGlyphsFitTheShorterSideAndNeverFade) {
  for (const bool enabled : {true, false}) {
    Sheet s;
    const std::uint32_t i = s.add("pad", NodeKind::PadButton, PadButtonData{0}, {100, 100, 60, 20});
    s.node(i).flags = enabled ? kEnabled : 0;
    const auto& q = s.draw(1.5f);
    ASSERT_GE(q.size(), 2u);
    // The node is 60 by 20, so the circle takes the 20; its centre is (100 + 30) × 1.5 = 195.
    EXPECT_FLOAT_EQ(q[0].rect[2], 30) << "20 across at scale 1.5";
    EXPECT_FLOAT_EQ(q[0].rect[0] + q[0].rect[2] / 2, 195);
    EXPECT_FLOAT_EQ(q[0].a, 3) << "2 × s, not rounded";
    // The alpha stays at 255 in the disabled round too.
    EXPECT_EQ(alpha(q[0]), 255u);
    EXPECT_EQ(q[0].color2, rgba(0x7AB050FF));
  }
  for (std::uint8_t b = 0; b <= 16; ++b) {
    Sheet s;
    s.add("pad", NodeKind::PadButton, PadButtonData{b}, {100, 100, 24, 24});
    EXPECT_FALSE(s.draw().empty()) << int(b);
    s.list.reset();
    // This clip is far from the glyph, so a push that went into the list without being tested
    // against it would show up here.
    s.list.clip = {0, 0, 50, 50};
    UiDrawCtx ctx{1, 0, s.list, 1};
    // Called directly with a context of its own, so the clip set above is the one in force.
    draw_pad_glyph(ctx, {100, 100, 24, 24}, b);
    EXPECT_TRUE(s.list.quads.empty()) << "outside the clip: " << int(b);
  }
}

}  // namespace
}  // namespace ov_app::ui::draw

namespace ov_app::ui::draw {
namespace {

TEST(UiDraw, ARecordingReplaysToTheSameQuads) {
  Sheet s;
  const std::uint32_t scroll = s.add("scroll", NodeKind::Scroll, tree::UiStyle{}, {100, 100, 200, 60});
  // The row starts 10 units above its scroll box, so the recording includes clipped drawing as
  // well as clip changes.
  s.add("row", NodeKind::Row, RowData{false, s.text("Caption"), s.text("On")}, {100, 90, 200, 28}, scroll);
  s.add("slot", NodeKind::Slot, SlotData{3, true, true, 7}, {400, 100, 46, 46});
  s.add("pad", NodeKind::PadButton, PadButtonData{6}, {500, 100, 24, 24});
  PushRecording recording;
  // The recorder keeps a pointer to this local, so recording has to be stopped before the test
  // ends.
  set_recording(&recording);
  // Copied because the second `s.draw()` below resets the list it would refer to.
  const std::vector<overlay::OverlayQuad> drawn = s.draw();
  set_recording(nullptr);
  ASSERT_FALSE(recording.calls.empty());
  overlay::QuadList again;
  replay(recording, again);
  ASSERT_EQ(again.quads.size(), drawn.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(again.quads[i].rect, drawn[i].rect) << i;
    EXPECT_EQ(again.quads[i].clip, drawn[i].clip) << i;
    EXPECT_EQ(again.quads[i].color, drawn[i].color) << i;
  }
  // Replaying must also restore the clip, or later drawing into the same list would be cut.
  EXPECT_EQ(again.clip, overlay::kNoClip);
  // Drawing again after the stop must leave the recorded call count unchanged.
  const std::size_t calls = recording.calls.size();
  s.draw();
  EXPECT_EQ(recording.calls.size(), calls) << "nothing recorded once stopped";
}

}  // namespace
}  // namespace ov_app::ui::draw
