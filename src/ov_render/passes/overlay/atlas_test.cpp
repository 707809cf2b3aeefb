#include "ov_render/face/overlay/atlas.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace ov_render::overlay {
namespace {

TEST(OverlayAtlasTest, TheCarriedAtlasHoldsEveryFontSpriteAndPanel) {
  const Atlas& a = atlas();
  EXPECT_EQ(a.width, 2048u);
  EXPECT_EQ(a.height, 576u);
  for (const Font& f : a.fonts) {
    std::size_t count = f.glyphs.size();
    for (const Glyph& g : f.ascii) count += g.present ? 1 : 0;
    EXPECT_EQ(count, 345u);
    EXPECT_EQ(f.nominal_size, 40);
    EXPECT_EQ(f.spread, 6);
    EXPECT_FLOAT_EQ(f.metric_1, 40.64f);
    EXPECT_FLOAT_EQ(f.metric_2, 13.799999f);
    EXPECT_TRUE(std::is_sorted(f.glyphs.begin(), f.glyphs.end(),
                               [](const auto& x, const auto& y) { return x.first < y.first; }));
    // Every glyph with a picture lies inside the atlas, below the sprite rows' first line and above the panels.
    for (const auto& [code, g] : f.glyphs) {
      EXPECT_LE(g.x + g.w, 2048) << code;
      EXPECT_LE(g.y + g.h, 548) << code;
    }
  }
  // The marks the interface writes beyond ASCII have glyphs of their own in both fonts, not the "?" a missing
  // one is drawn as: the leaderboards' gap, ellipses, quotes, the steppers' arrows, the separator dot.
  for (const char32_t c : {U'\u22EF', U'\u2026', U'\u2019', U'\u2039', U'\u203A', U'\u00B7', U'\u2013'}) {
    for (const Font& f : a.fonts) {
      EXPECT_TRUE(std::ranges::any_of(f.glyphs, [c](const auto& g) { return g.first == c; }))
          << "U+" << std::hex << static_cast<std::uint32_t>(c);
    }
  }
  for (std::size_t i = 0; i < kSpriteCount; ++i) {
    EXPECT_EQ(a.sprites[i].w, 60) << kSpriteNames[i];
    EXPECT_EQ(a.sprites[i].padding, 6) << kSpriteNames[i];
  }
  EXPECT_EQ(a.sprites[32].x, 1955);  // marker, last of the first row
  EXPECT_EQ(a.sprites[38].x, 244);   // mic precedes pad_view in the second row
  EXPECT_EQ(a.sprites[38].y, 61);
  EXPECT_EQ(a.panels[8].x, 263);  // key
  EXPECT_EQ(a.panels[8].bottom, 3);
}

TEST(OverlayAtlasTest, TextWidthSumsAdvancesWithAQuestionMarkFallback) {
  const Atlas a = parse_atlas(
      "# a test atlas\r\n"
      "atlas 4 4\n"
      "font 0 regular 40 6 40.64 13.799999\n"
      "font 1 bold 20 6 1 1\n"
      "g 0 65 1742 358 38 40 -7 -33 24.119999\n"
      "g 0 63 525 358 24 41 -4 -34 14.559999\n"
      "g 0 233 0 0 1 1 0 0 10\n"
      "g 1 65 0 0 1 1 0 0 5\n"
      "unknown line here\n"
      "icon nothing 1 2 3 4 5\n"
      "icon sword 1 2 3 4 5\n");
  EXPECT_EQ(text_width(a, 0, 20, "").first, 0);
  EXPECT_EQ(text_width(a, 0, 20, "A").first, 24.119999f * 0.5f);
  EXPECT_EQ(text_width(a, 0, 20, "A").second, 0.5f);
  EXPECT_EQ(text_width(a, 0, 40, "é").first, 10);
  EXPECT_EQ(text_width(a, 0, 40, "Z").first, 14.559999f);   // missing: the question mark
  EXPECT_EQ(text_width(a, 1, 20, "AZ").first, 5);           // no question mark: nothing
  EXPECT_EQ(text_width(a, 0, 40, "\xFF").first, 14.559999f);  // an invalid byte reads as U+FFFD
  EXPECT_EQ(a.sprites[0].x, 1);
  EXPECT_EQ(a.sprites[0].padding, 5);
}

TEST(OverlayAtlasDeathTest, MalformedLinesStop) {
  EXPECT_DEATH(parse_atlas("atlas x 4\n"), "atlas.txt: a number");
  EXPECT_DEATH(parse_atlas("g 0 55296 0 0 0 0 0 0 1\n"), "atlas.txt: a character");
  EXPECT_DEATH(parse_atlas("font 2 x 40 6 1 1\n"), "font index");
  EXPECT_DEATH(parse_atlas("panel bar 1 2\n"), "too short");
}

TEST(OverlayAtlasTest, ItemIconsSitEightToARow) {
  EXPECT_EQ(item_icons().size(), 66u);
  const auto pack = item_icon("pack20");
  ASSERT_TRUE(pack.has_value());
  EXPECT_EQ(pack->u0, 0.0625f);
  EXPECT_EQ(pack->v0, 0.5f);
  EXPECT_EQ(pack->u1, 0.125f);
  EXPECT_EQ(pack->v1, 0.5625f);
  EXPECT_FALSE(item_icon("pack2").has_value());
  EXPECT_TRUE(item_icon("gold").has_value());
}

}  // namespace
}  // namespace ov_render::overlay
