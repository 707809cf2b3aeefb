/*
 * Runs the label drawing against a bare quad list and checks the quads that come out. Bars are
 * recognised by their fill colour, so counting those quads tells how many plates or tags were
 * drawn with a bar, and their x positions tell which ones and in what order. Plates are given
 * unsorted, since `draw_plates` selects them itself, while the tags are built farthest first, as
 * `draw_tags` expects.
 */
#include "ov_app/hud/tags_draw.hpp"

#include "ov_app/ui/draw.hpp"
#include "ov_render/face/overlay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ov_app::play::hud {
namespace {

// A pixel scale of 1 makes units and pixels the same, and a width of 1280 selects the wide layout
// with bars of 44. `list` is declared before `ctx` because `ctx` is initialised from it.
struct LabelScene {
  ov_render::overlay::QuadList list;
  HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = list, .pixel_scale = 1}, 1280, 720};
  std::size_t quads_of(std::uint32_t rgb) const {
    return static_cast<std::size_t>(std::count_if(list.quads.begin(), list.quads.end(), [&](const auto& q) {
      // The mask removes alpha, so a faded bar counts like a full one.
      return (q.color & 0x00FFFFFFu) == ui::draw::rgba(rgb << 8);
    }));
  }
};

constexpr std::uint32_t kPlateFill = 0xD8433A;
constexpr std::uint32_t kReviveFill = 0x7AD06A;

TEST(PlateLevelColourTest, ColoursTheLevelByItsLeadOverThePlayers) {
  struct Case {
    std::uint32_t level, player, colour;
  };
  // The leads are 6, 5, 3, 2, -4, -5 and -10, which puts a case on each side of every threshold.
  const Case cases[] = {{16, 10, 0xFF5A48}, {15, 10, 0xFFD84A}, {13, 10, 0xFFD84A}, {12, 10, 0xF4F0E6},
                        {6, 10, 0xF4F0E6},  {5, 10, 0xA8A8A0},  {0, 10, 0xA8A8A0}};
  for (const Case& c : cases) EXPECT_EQ(plate_level_colour(c.level, c.player), c.colour) << c.level;
  EXPECT_EQ(tag_state_suffix(tags::kWell), "");
  EXPECT_EQ(tag_state_suffix(tags::kFallen), " \xC2\xB7 fallen");
}

TEST(DrawPlatesTest, TheEightNearestHurtFoesWithinReachGetBars) {
  LabelScene s;
  std::vector<FoePlate> plates;
  for (int i = 0; i < 10; ++i) {
    // Distances run from 3 to 12 m, all in reach, so it is the limit of eight that drops two of
    // them.
    plates.push_back({.x = 100.0f + 60.0f * i, .y = 300.0f, .distance = 3.0 + i, .health = 10, .max_health = 20,
                      .level = 2});
  }
  plates.push_back({.x = 600, .y = 200, .distance = 30.0, .health = 10, .max_health = 20, .level = 2});
  plates.push_back({.x = 600, .y = 100, .distance = NAN, .health = 10, .max_health = 20, .level = 2});
  draw_plates(s.ctx, plates, 1);
  EXPECT_EQ(s.quads_of(kPlateFill), 8u);

  struct Case {
    const char* name;
    double distance, health;
    std::size_t fills;
  };
  // At 26 m the fade is (26 - 26) / 5 = 0 and drawing stops before the fill; at 21 m it is exactly
  // 1. A dead foe has no health above zero, so it does not count as hurt.
  const Case cases[] = {{"full health: no bar", 5.0, 20.0, 0}, {"dead: no bar", 5.0, 0.0, 0},
                        {"at 26 m the fill has alpha 0", 26.0, 10.0, 0}, {"at 21 m full", 21.0, 10.0, 1}};
  for (const Case& c : cases) {
    LabelScene one;
    const FoePlate plate{.x = 640, .y = 300, .distance = c.distance, .health = c.health, .max_health = 20, .level = 1};
    draw_plates(one.ctx, {&plate, 1}, 1);
    EXPECT_EQ(one.quads_of(kPlateFill), c.fills) << c.name;
  }
}

// However many foes are in reach, the eight drawn are the nearest of them all, ties kept in list order: here
// seventy, farthest first, and two at the eighth distance.
TEST(DrawPlatesTest, TheEightNearestOfManyInReachAreDrawn) {
  LabelScene s;
  std::vector<FoePlate> plates;
  for (int i = 0; i < 70; ++i) {
    // The distances fall from 20 to 2.75 m, so the nearest come last and each new plate must
    // displace a kept one once eight are held.
    plates.push_back({.x = 100.0f + 15.0f * static_cast<float>(i), .y = 300.0f, .distance = 20.0 - 0.25 * i,
                      .health = 10, .max_health = 20, .level = 2});
  }
  // Shares the 4.5 m of plate 62 but comes later in the list, so it must lose the eighth place.
  plates.push_back({.x = 50.0f, .y = 300.0f, .distance = plates[62].distance, .health = 10, .max_health = 20,
                    .level = 2});
  draw_plates(s.ctx, plates, 1);
  std::vector<float> drawn;
  for (const auto& q : s.list.quads) {
    if ((q.color & 0x00FFFFFFu) == ui::draw::rgba(kPlateFill << 8)) drawn.push_back(q.rect[0]);
  }
  std::vector<float> nearest;
  // 22 is half the bar's width, which turns the anchor into the bar's left edge: plate 69 gives
  // 100 + 1035 - 22 = 1113.
  for (int i = 69; i >= 63; --i) nearest.push_back(std::round(100.0f + 15.0f * static_cast<float>(i) - 22.0f));
  nearest.push_back(std::round(100.0f + 15.0f * 62.0f - 22.0f));  // before the later plate as near
  std::reverse(nearest.begin(), nearest.end());                   // the nearest drawn last
  EXPECT_EQ(drawn, nearest);
}

TEST(DrawTagsTest, DrawsTheNearestSixteenWithTheirBarsAndSpeakingMarks) {
  LabelScene s;
  tags::NameTags list;
  for (int i = 0; i < 20; ++i) {
    tags::NameTag tag;
    tag.name = "Knight";
    tag.x = 30.0f + 60.0f * i;
    tag.y = 300.0f;
    tag.distance = 40.0 - i;
    tag.visibility = 1.0f;
    // The revive bar needs both a down or fallen state and progress above zero.
    tag.state = tags::kDown;
    tag.progress = 0.5f;
    list.list.push_back(tag);
  }
  // `draw_tags` goes by `count`, not by the size of the vector.
  list.count = 20;
  draw_tags(s.ctx, list);
  EXPECT_EQ(s.quads_of(kReviveFill), 16u);

  LabelScene quiet;
  list.list[19].speaking = 1;
  // Entry 18 is among the sixteen drawn (4 to 19), so hiding it leaves 15 bars; no farther tag
  // moves up to replace it.
  list.list[18].visibility = 0.0f;
  draw_tags(quiet.ctx, list);
  EXPECT_EQ(quiet.quads_of(kReviveFill), 15u);
  EXPECT_EQ(std::count_if(quiet.list.quads.begin(), quiet.list.quads.end(), [](const auto& q) {
              return q.kind == static_cast<std::uint32_t>(ov_render::overlay::QuadKind::Circle);
            }),
            1);
}

}  // namespace
}  // namespace ov_app::play::hud
