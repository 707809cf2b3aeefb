/*
 * Draws banners into a plain `QuadList` and checks the quads that come out, by position, size,
 * colour and order. The order matters because the tests pick quads by index: the backdrop comes
 * first, then the title's shadow letters, then its letters, then the bar and the caption. The last
 * test draws each step twice, once directly and once through a shared memo, and expects identical
 * quads. At scale 1 a layout unit is a pixel, so most expected numbers can be worked out straight
 * from the layout arithmetic.
 */
#include "ov_app/ui/draw_banner.hpp"

#include "ov_app/ui/draw.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_render/passes/overlay/card.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::ui::draw {
namespace {

namespace overlay = ov_render::overlay;

// The text factor and caption font keep their defaults of 1 and 0.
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
    // The backdrop is a box too, so only its colour tells it from the bar. The frame is pushed
    // before the fill, so it is element 0 of the result and the fill, if there is one, element 1.
    if (q.kind == 0 && q.color != rgba(0x05060AFF)) out.push_back(q);
  }
  return out;
}

TEST(TitleBanner, TitleSizesFollowTheScreen) {
  // Each case reaches a different limit. 1280 × 0.09 is 115.2 as it stands, 180 is cut to 120, and
  // 27 is raised to 48. At heights up to 480 the second rule applies: 400 × 0.12 gives 48, 300 ×
  // 0.12 gives 36, and 350 × 0.12 gives 42.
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
  // One quad per letter of "Ombrevel". All the shadow letters precede the letters proper, so quad
  // 1 + 8 is the letter whose shadow is quad 1.
  const std::size_t letters = 8;
  EXPECT_FLOAT_EQ(shadow.rect[0] - list.quads[1 + letters].rect[0], 7);
  EXPECT_EQ(list.quads[1 + letters].color, rgba(0xF0C060FF));
  const auto bar = bar_quads(list);
  ASSERT_EQ(bar.size(), 2u);
  // The bar is 360 wide and starts at (1280 − 360) / 2 = 460, with its top at 720 × 0.82 + 14 =
  // 604.4. The frame reaches 2 units further out: 458 to 822 across, and 602.4 to 616.4 down,
  // which rounds to 602 and 616.
  EXPECT_EQ(bar[0].rect, (std::array<float, 4>{458, 602, 364, 14}));
  EXPECT_EQ(bar[0].color, rgba(0x14100CFF));
  EXPECT_EQ(bar[0].color2, rgba(0x5A4630FF));
  EXPECT_FLOAT_EQ(bar[0].a, 2);
  EXPECT_EQ(bar[1].rect, (std::array<float, 4>{460, 604, 180, 10}));
  EXPECT_EQ(bar[1].color, rgba(0xD8A848FF));
}

TEST(TitleBanner, OverlayTextCases) {
  // `bars` counts the boxes expected: 2 for frame and fill, 1 for an empty bar with its frame
  // only, 0 when nothing is drawn. In the narrow case 120 − 64 = 56 is raised to 80, so the bar
  // starts at 20 and its frame at 18.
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
      // This case has a caption as well, so an empty list shows that opacity 0 stops the text
      // along with the bar.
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

// A banner kept in a memo is the banner drawn afresh: after each change of one input (the frame, the caption,
// the progress, the clip rectangle, the atlas tables) and when nothing changed, on a list that already holds
// quads of its own.
TEST(TitleBanner, AKeptBannerIsTheBannerDrawnAfresh) {
  struct Step {
    const char* name;
    BannerFrame frame;
    std::string caption;
    std::optional<float> progress;
    std::array<float, 4> clip;
    bool card_tables;
  };
  const BannerFrame base = frame_of(1280, 720);
  BannerFrame larger = base;
  larger.scale = 2;
  BannerFrame narrower = base;
  narrower.width = 1000;
  BannerFrame bigger_text = base;
  bigger_text.text_factor = 1.25f;
  BannerFrame other_font = base;
  other_font.caption_font = 1;
  // The order of the steps is part of the test: all share one memo, so each meets the banner kept
  // by the step before it. The two "same" steps repeat their predecessor's inputs and take the
  // copying path; the others must be drawn again.
  const std::vector<Step> steps{
      {"first", base, "Loading", 0.5f, overlay::kNoClip, false},
      {"the same", base, "Loading", 0.5f, overlay::kNoClip, false},
      {"another caption", base, "Loading the land", 0.5f, overlay::kNoClip, false},
      {"more progress", base, "Loading the land", 0.75f, overlay::kNoClip, false},
      {"no bar", base, "Loading the land", std::nullopt, overlay::kNoClip, false},
      {"the same again", base, "Loading the land", std::nullopt, overlay::kNoClip, false},
      {"a larger scale", larger, "Loading the land", std::nullopt, overlay::kNoClip, false},
      {"a narrower screen", narrower, "Loading the land", std::nullopt, overlay::kNoClip, false},
      {"bigger text", bigger_text, "Loading the land", std::nullopt, overlay::kNoClip, false},
      {"another caption font", other_font, "Loading the land", std::nullopt, overlay::kNoClip, false},
      {"a clip rectangle", other_font, "Loading the land", std::nullopt, {0, 0, 640, 400}, false},
      {"other tables", other_font, "Loading the land", std::nullopt, {0, 0, 640, 400}, true},
  };
  BannerMemo memo;
  for (const Step& step : steps) {
    overlay::QuadList fresh, kept;
    // Both lists start with the same rectangle. Had the memo kept the whole list and not just the
    // banner's own quads, a copying step would add that rectangle a second time and the size check
    // would fail.
    for (overlay::QuadList* list : {&fresh, &kept}) {
      list->clip = step.clip;
      if (step.card_tables) list->tables = &overlay::card_atlas();
      overlay::push_rect(*list, 1, 2, 3, 4, rgba(0x102030FF));
    }
    draw_title_banner(fresh, step.frame, step.caption, step.progress);
    draw_title_banner(kept, step.frame, step.caption, step.progress, memo);
    ASSERT_EQ(kept.quads.size(), fresh.quads.size()) << step.name;
    for (std::size_t k = 0; k < fresh.quads.size(); ++k) {
      // Comparing bytes covers every field of the quad, including those its kind may not use.
      EXPECT_EQ(std::memcmp(&kept.quads[k], &fresh.quads[k], sizeof(overlay::OverlayQuad)), 0) << step.name << " " << k;
    }
  }
}

}  // namespace
}  // namespace ov_app::ui::draw
