/*
 * Checks the quads that the push functions leave in a `QuadList`, on the CPU alone, against a
 * small atlas whose numbers can be worked out by hand. Each test starts from a fresh list on that
 * shared atlas, pushes a few items and compares count, place, texture coordinates and clip. The
 * tables of cases cover the edges: broken floats, missing glyphs, panels too narrow for their
 * borders and quads appended from the list itself.
 */
#include "ov_render/face/overlay/quads.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

namespace ov_render::overlay {
namespace {

// A small atlas of 200 × 100: "A", "?", the space and "é" in the regular font, "A" alone in the bold one,
// the sword sprite and two panels.
const Atlas& test_atlas() {
  // Static, because the lists keep only a pointer to it. A `g` line gives font, code point, x, y,
  // width, height, the two offsets and the advance; a font line has nominal size 40 and spread 6.
  // The icon line ends in its padding and a panel line in its bottom border.
  static const Atlas a = parse_atlas(
      "atlas 200 100\n"
      "font 0 regular 40 6 40.64 13.799999\n"
      "font 1 bold 40 6 40.64 13.799999\n"
      "g 0 32 0 0 0 0 0 0 7.48\n"
      "g 0 63 40 0 24 41 -4 -34 14.559999\n"
      "g 0 65 0 0 38 40 -7 -33 24.119999\n"
      "g 0 233 70 0 20 30 -2 -30 20\n"
      "g 1 65 100 0 39 40 -7 -33 25\n"
      "icon sword 140 0 60 60 6\n"
      "panel bar 0 50 10 10 4 4 4 4\n"
      "panel key 20 50 3 5 1 1 1 3\n");
  return a;
}

QuadList list_on_test_atlas() {
  QuadList list;
  list.tables = &test_atlas();
  return list;
}

constexpr std::uint32_t kWhite = 0xFFFFFFFF;

TEST(OverlayQuadsTest, TextQuadsFollowThePenAndAlwaysReturnTheAdvance) {
  struct Case {
    const char* name;
    std::uint32_t fill;
    TextStyle style;
    const char* text;
    float advance;  // at size 20, scale 0.5
    std::size_t quads;
  };
  const TextStyle plain{};
  // The style's fields in order are outline width, outline colour, shadow offset and shadow
  // colour.
  const TextStyle outline_only{1.5f, 0xFF000000};
  const TextStyle shadowed{0, 0, 2.0f, 0x80000000};
  // Advances are the atlas's numbers times 20 / 40: "A A" gives (24.12 + 7.48 + 24.12) × 0.5 =
  // 27.86. The shadowed row has twice the quads but the plain advance, since the shadow's own is
  // not added.
  const Case cases[] = {
      {"empty", kWhite, plain, "", 0, 0},
      {"one glyph", kWhite, plain, "A", 24.119999f * 0.5f, 1},
      {"a space advances without a quad", kWhite, plain, "A A", (24.119999f * 2 + 7.48f) * 0.5f, 2},
      {"no alpha anywhere: nothing drawn, full advance", 0x00FFFFFF, plain, "AA", 24.119999f, 0},
      {"a transparent fill with an outline still draws", 0x00FFFFFF, outline_only, "A", 24.119999f * 0.5f, 1},
      {"missing glyph: the question mark", kWhite, plain, "Z", 14.559999f * 0.5f, 1},
      {"not UTF-8: one question mark", kWhite, plain, "\xC3", 14.559999f * 0.5f, 1},
      {"two bytes: one glyph", kWhite, plain, "\xC3\xA9", 10.0f, 1},
      {"shadowed: twice the quads", kWhite, shadowed, "AA", 24.119999f, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuadList list = list_on_test_atlas();
    EXPECT_FLOAT_EQ(push_text(list, 10, 50, 20, c.fill, c.style, c.text), c.advance);
    EXPECT_EQ(list.quads.size(), c.quads);
  }
}

TEST(OverlayQuadsTest, AGlyphQuadCarriesItsPlaceTextureAndSharpness) {
  QuadList list = list_on_test_atlas();
  // Wide enough to hold every glyph here, yet different from the default, so the check of `q.clip`
  // proves that the clip was stamped.
  list.clip = {0, 0, 500, 500};
  const TextStyle style{1.5f, 0xFF102030, 3.0f, 0x80000000, 0};
  push_text(list, 10, 50, 20, 0xFF00FF00, style, "AA");
  ASSERT_EQ(list.quads.size(), 4u);
  // The shadow comes first, in the shadow colour for fill and outline, moved by the offset.
  const OverlayQuad& shadow = list.quads[0];
  EXPECT_EQ(shadow.color, 0x80000000u);
  EXPECT_EQ(shadow.color2, 0x80000000u);
  // The pen starts at 10 + 3 = 13, and A's offset of -7 is halved to -3.5.
  EXPECT_FLOAT_EQ(shadow.rect[0], 13 - 3.5f);
  // Two shadow glyphs come before it, so index 2 is the first letter of the text proper.
  const OverlayQuad& q = list.quads[2];
  EXPECT_FLOAT_EQ(q.rect[0], 10 - 3.5f);
  EXPECT_FLOAT_EQ(q.rect[1], 50 - 16.5f);
  EXPECT_FLOAT_EQ(q.rect[2], 19);
  EXPECT_FLOAT_EQ(q.rect[3], 20);
  EXPECT_FLOAT_EQ(q.uv[0], 0);
  EXPECT_FLOAT_EQ(q.uv[2], 38.0f / 200);
  EXPECT_FLOAT_EQ(q.uv[3], 0.4f);
  EXPECT_EQ(q.kind, 2u);
  EXPECT_EQ(q.color, 0xFF00FF00u);
  EXPECT_EQ(q.color2, 0xFF102030u);
  EXPECT_FLOAT_EQ(q.a, 6);  // scale × 2 × spread
  EXPECT_FLOAT_EQ(q.b, 1.5f);
  EXPECT_EQ(q.clip, list.clip);
  // The second A starts one advance of 24.12 × 0.5 = 12.06 further on.
  EXPECT_FLOAT_EQ(list.quads[3].rect[0], 10 + 24.119999f * 0.5f - 3.5f);
  // The bold font reads its own glyphs.
  QuadList bold = list_on_test_atlas();
  // At size 40 the scale is 1, so the bold A's advance comes back unchanged; the regular A would
  // give 24.12. Its picture starts at 100 of 200 texels, hence the 0.5 below.
  EXPECT_FLOAT_EQ(push_text(bold, 0, 0, 40, kWhite, {.font = 1}, "A"), 25);
  EXPECT_FLOAT_EQ(bold.quads[0].uv[0], 0.5f);
}

TEST(OverlayQuadsTest, QuadsThatCannotShowAreLeftOut) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float x, y, w, h;
    std::uint32_t color;
    bool kept;
  };
  // The clip rectangle is [100, 200) × [100, 200).
  const Case cases[] = {
      {"inside", 120, 120, 10, 10, kWhite, true},
      {"straddling the left edge", 95, 120, 10, 10, kWhite, true},
      {"alpha 0", 120, 120, 10, 10, 0x00FFFFFF, false},
      {"zero width", 120, 120, 0, 10, kWhite, false},
      {"negative height", 120, 120, 10, -1, kWhite, false},
      {"left edge at x1", 200, 120, 10, 10, kWhite, false},
      {"top at y1", 120, 200, 10, 10, kWhite, false},
      {"right edge at x0", 90, 120, 10, 10, kWhite, false},
      {"bottom at y0", 120, 90, 10, 10, kWhite, false},
      {"x not a number", nan, 120, 10, 10, kWhite, false},
      {"width not a number", 120, 120, nan, 10, kWhite, false},
      {"height infinite", 120, 120, 10, inf, kWhite, false},
      {"y infinite", 120, -inf, 10, 10, kWhite, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuadList list = list_on_test_atlas();
    list.clip = {100, 100, 200, 200};
    // A rectangle takes the shortest way into `push_quad`, so these rows test the shared
    // visibility rule and not the layout of text or panels.
    push_rect(list, c.x, c.y, c.w, c.h, c.color);
    ASSERT_EQ(list.quads.size(), c.kept ? 1u : 0u);
    if (c.kept) {
      EXPECT_EQ(list.quads[0].kind, 0u);
      EXPECT_EQ(list.quads[0].color2, c.color);
      EXPECT_EQ(list.quads[0].clip, list.clip);
    }
  }
  // A glyph placed at a broken pen is dropped, the rest of the text still advances.
  QuadList list = list_on_test_atlas();
  // The returned advance is pen minus start, and both are NaN. Nothing is drawn, because NaN fails
  // the comparisons with the clip.
  EXPECT_TRUE(std::isnan(push_text(list, nan, 0, 20, kWhite, {}, "AA")));
  EXPECT_TRUE(list.quads.empty());
}

TEST(OverlayQuadsTest, SpritesScaleTheirPictureWithoutThePadding) {
  QuadList list = list_on_test_atlas();
  push_sprite(list, 0, 100, 50, 48, 0xFF3366FF);
  ASSERT_EQ(list.quads.size(), 1u);
  const OverlayQuad& q = list.quads[0];
  // The side of 60 is centred on (100, 50), so the corner lies 30 to the left and above, at (70,
  // 20).
  EXPECT_EQ(q.rect, (std::array<float, 4>{70, 20, 60, 60}));
  EXPECT_FLOAT_EQ(q.uv[0], 0.7f);
  EXPECT_FLOAT_EQ(q.uv[3], 0.6f);
  EXPECT_EQ(q.kind, 2u);
  EXPECT_EQ(q.color2, 0xFF3366FFu);
  EXPECT_FLOAT_EQ(q.a, 12);
  EXPECT_FLOAT_EQ(q.b, 0);
  push_sprite(list, 0, 100, 50, 24, 0xFF3366FF);
  // Half the size halves the scale, padding included: 60 × 0.5 = 30.
  EXPECT_FLOAT_EQ(list.quads[1].rect[2], 30);
}

TEST(OverlayQuadsTest, PanelsCutInNineWithBordersOfAtLeastOnePixel) {
  struct Case {
    const char* name;
    std::size_t panel;
    float w, h, scale;
    std::vector<std::array<float, 4>> rects;
  };
  // Rectangles are listed row by row from the top left, the order in which `push_panel` adds them.
  // The rows use the first panel, with borders of 4, and the last one, index 8, whose bottom
  // border of 3 differs from its others.
  const Case cases[] = {
      {"scale 2",
       0,
       40,
       30,
       2,
       {{0, 0, 8, 8}, {8, 0, 24, 8}, {32, 0, 8, 8}, {0, 8, 8, 14}, {8, 8, 24, 14}, {32, 8, 8, 14},
        {0, 22, 8, 8}, {8, 22, 24, 8}, {32, 22, 8, 8}}},
      {"scale 0.1: one-pixel borders",
       0,
       10,
       10,
       0.1f,
       {{0, 0, 1, 1}, {1, 0, 8, 1}, {9, 0, 1, 1}, {0, 1, 1, 8}, {1, 1, 8, 8}, {9, 1, 1, 8},
        {0, 9, 1, 1}, {1, 9, 8, 1}, {9, 9, 1, 1}}},
      {"narrower than both borders: no middle column",
       0,
       6,
       20,
       1,
       {{0, 0, 4, 4}, {2, 0, 4, 4}, {0, 4, 4, 12}, {2, 4, 4, 12}, {0, 16, 4, 4}, {2, 16, 4, 4}}},
      {"halves round away from zero: 1.5 → 2, bottom 4.5 → 5",
       8,
       20,
       20,
       1.5f,
       {{0, 0, 2, 2}, {2, 0, 16, 2}, {18, 0, 2, 2}, {0, 2, 2, 13}, {2, 2, 16, 13}, {18, 2, 2, 13},
        {0, 15, 2, 5}, {2, 15, 16, 5}, {18, 15, 2, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuadList list = list_on_test_atlas();
    push_panel(list, c.panel, 0, 0, c.w, c.h, c.scale, kWhite);
    ASSERT_EQ(list.quads.size(), c.rects.size());
    for (std::size_t i = 0; i < c.rects.size(); ++i) {
      EXPECT_EQ(list.quads[i].rect, c.rects[i]) << i;
      EXPECT_EQ(list.quads[i].kind, 3u);
    }
  }
  // The texture is cut at the unscaled borders.
  QuadList list = list_on_test_atlas();
  push_panel(list, 0, 0, 0, 40, 30, 2, kWhite);
  // Index 4 is the middle of the nine. Its texture runs from 0 + 4 to 0 + 10 - 4 across and from
  // 50 + 4 to 50 + 10 - 4 down, although the borders on screen are 8 pixels.
  EXPECT_EQ(list.quads[4].uv, (std::array<float, 4>{4.0f / 200, 54.0f / 100, 6.0f / 200, 56.0f / 100}));
  push_panel(list, 0, 0, 0, 40, 30, 2, 0x00FFFFFF);
  // Still the nine quads of the first panel: the transparent one added none.
  EXPECT_EQ(list.quads.size(), 9u);
}

TEST(OverlayQuadsTest, ResetEmptiesTheListAndOpensTheClip) {
  QuadList list = list_on_test_atlas();
  list.clip = {0, 0, 1, 1};
  // Lies just inside the one-pixel clip, so there is a quad for `reset` to remove.
  push_rect(list, 0, 0, 1, 1, kWhite);
  list.reset();
  EXPECT_TRUE(list.quads.empty());
  EXPECT_EQ(list.clip, kNoClip);
}

TEST(OverlayQuadsTest, AppendedQuadsKeepTheirOwnClipAndMayBeTheListsOwn) {
  QuadList kept = list_on_test_atlas();
  kept.clip = {0, 0, 50, 50};
  push_rect(kept, 1, 2, 3, 4, kWhite);
  push_rect(kept, 5, 6, 7, 8, 0x80FF00FFu);
  QuadList list = list_on_test_atlas();
  push_rect(list, 9, 9, 9, 9, kWhite);
  list.clip = {0, 0, 1, 1};  // a later clip does not touch appended quads
  append_quads(list, kept.quads);
  ASSERT_EQ(list.quads.size(), 3u);
  for (std::size_t k = 0; k < 2; ++k) {
    // Compares whole records byte by byte, the clip included, which would differ if the append had
    // stamped the list's own.
    EXPECT_EQ(std::memcmp(&list.quads[k + 1], &kept.quads[k], sizeof(OverlayQuad)), 0) << k;
  }
  EXPECT_EQ(list.quads[0].clip, kNoClip);

  // The list's own quads, also when the append moves its storage.
  list.quads.shrink_to_fit();
  const std::vector<OverlayQuad> before = list.quads;
  // Quads 1 and 2 of three are appended again as 3 and 4; the copy in `before` shows that the
  // originals are untouched as well.
  append_quads(list, std::span<const OverlayQuad>(list.quads).subspan(1));
  ASSERT_EQ(list.quads.size(), 5u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(std::memcmp(&list.quads[k], &before[k], sizeof(OverlayQuad)), 0);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(std::memcmp(&list.quads[3 + k], &before[1 + k], sizeof(OverlayQuad)), 0) << k;
  }
  // An empty span returns early and leaves the list as it was.
  append_quads(list, {});
  EXPECT_EQ(list.quads.size(), 5u);
}

// The counts themselves are the first invalid indices: sprites run from 0 to 38 and panels from 0
// to 8.
TEST(OverlayQuadsDeathTest, UnknownSpritesAndPanelsStop) {
  QuadList list = list_on_test_atlas();
  EXPECT_DEATH(push_sprite(list, kSpriteCount, 0, 0, 1, kWhite), "sprite 39 of 39");
  EXPECT_DEATH(push_panel(list, kPanelCount, 0, 0, 1, 1, 1, kWhite), "panel 9 of 9");
}

}  // namespace
}  // namespace ov_render::overlay
