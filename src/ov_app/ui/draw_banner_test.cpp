#include "ov_app/ui/draw_banner.hpp"

#include "ov_app/ui/draw.hpp"
#include "ov_render/overlay/atlas.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_app::ui::draw {
namespace {

namespace overlay = ov_render::overlay;

BannerFrame frame_of(float w, float h, float scale = 1) {
  BannerFrame f;
  f.width = w;
  f.height = h;
  f.scale = scale;
  return f;
}

// The quads of the bar: boxes that are not the full-screen backdrop.
std::vector<overlay::OverlayQuad> bar_quads(const overlay::QuadList& list) {
  std::vector<overlay::OverlayQuad> out;
  for (const auto& q : list.quads) {
    if (q.kind == 0 && q.color != rgba(0x05060AFF)) out.push_back(q);
  }
  return out;
}

TEST(TitleBanner, TitleSizesFollowTheScreen) {
  const struct {
    float w, h, size;
  } cases[] = {{1280, 720, 115.2f}, {2000, 1000, 120}, {300, 800, 48}, {2000, 400, 48}, {1000, 300, 36}, {1000, 350, 42}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(title_size(c.w, c.h), c.size) << c.w << " x " << c.h;
}

TEST(TitleBanner, AtTheDefaultWindowTheBarAndTitleSitWhereMeasured) {
  overlay::QuadList list;
  draw_title_banner(list, frame_of(1280, 720), "Downloading", 0.5f);
  ASSERT_FALSE(list.quads.empty());
  EXPECT_EQ(list.quads[0].rect, (std::array<float, 4>{0, 0, 1280, 720}));
  EXPECT_EQ(list.quads[0].color, rgba(0x05060AFF));
  // The title's shadow copy comes first, 7 pixels down and right (115.2 × 0.06 = 6.9).
  const auto& shadow = list.quads[1];
  EXPECT_EQ(shadow.color, rgba(0x3A1E10FF));
  const std::size_t letters = 8;
  EXPECT_FLOAT_EQ(shadow.rect[0] - list.quads[1 + letters].rect[0], 7);
  EXPECT_EQ(list.quads[1 + letters].color, rgba(0xF0C060FF));
  const auto bar = bar_quads(list);
  ASSERT_EQ(bar.size(), 2u);
  EXPECT_EQ(bar[0].rect, (std::array<float, 4>{458, 602, 364, 14}));
  EXPECT_EQ(bar[0].color, rgba(0x14100CFF));
  EXPECT_EQ(bar[0].color2, rgba(0x5A4630FF));
  EXPECT_FLOAT_EQ(bar[0].a, 2);
  EXPECT_EQ(bar[1].rect, (std::array<float, 4>{460, 604, 180, 10}));
  EXPECT_EQ(bar[1].color, rgba(0xD8A848FF));
}

TEST(TitleBanner, OverlayTextCases) {
  const struct {
    const char* name;
    float w, progress, opacity;
    const char* caption;
    std::size_t bars;
    float fill_w;        // 0: no fill
    float frame_x;
    std::uint32_t alpha;
  } cases[] = {
      {"a narrow window keeps the bar at 80", 120, 1, 1, "", 2, 80, 18, 255},
      {"below 0 is empty", 1280, -0.2f, 1, "", 1, 0, 458, 255},
      {"above 1 is full", 1280, 1.3f, 1, "", 2, 360, 458, 255},
      {"half opacity is byte 128", 1280, 0.5f, 0.5f, "", 2, 180, 458, 128},
      {"nothing at opacity 0", 1280, 0.5f, 0, "Hello", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    overlay::QuadList list;
    draw_overlay_text(list, frame_of(c.w, 720), c.caption, c.progress, c.opacity);
    const auto bar = bar_quads(list);
    ASSERT_EQ(bar.size(), c.bars) << c.name;
    if (c.bars == 0) {
      EXPECT_TRUE(list.quads.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(bar[0].rect[0], c.frame_x) << c.name;
    EXPECT_EQ(bar[0].color >> 24, c.alpha) << c.name;
    if (c.bars == 2) {
      EXPECT_EQ(bar[1].rect[2], c.fill_w) << c.name;
    }
    EXPECT_EQ(list.quads.size(), c.bars) << "an empty caption draws the bar only: " << c.name;
  }
  overlay::QuadList caption;
  draw_overlay_text(caption, frame_of(1280, 720, 2), "Hi", std::nullopt, 1);
  ASSERT_EQ(caption.quads.size(), 4u) << "two letters and their shadows";
  EXPECT_FLOAT_EQ(caption.quads[0].rect[0] - caption.quads[2].rect[0], 2) << "rnd(0.98 × 2)";
  EXPECT_EQ(caption.quads[2].color, rgba(0xB8A888FF));
}

}  // namespace
}  // namespace ov_app::ui::draw
