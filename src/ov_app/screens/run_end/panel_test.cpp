/*
 * Checks the wording of run times and the panel's structure by building it in bare trees, without
 * input or a surrounding screen. Nodes are looked up by rebuilding their keys from the panel's
 * key, so renaming a key in the panel breaks these lookups.
 */
#include "ov_app/screens/run_end/panel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ov_app::ui::screens::run_end {
namespace {

TEST(RunEndPanelTest, TimesReadAsMinutesAndSeconds) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Covers dropped fractions, minutes beyond an hour, and the inputs that need clamping: negative,
  // not a number and too large.
  for (const Case c : {Case{59.9, "0:59"}, Case{61, "1:01"}, Case{3725, "62:05"}, Case{-4, "0:00"},
                       Case{std::numeric_limits<double>::quiet_NaN(), "0:00"}, Case{1e12, "71582788:15"}}) {
    EXPECT_EQ(run_time_text(c.seconds), c.text) << c.seconds;
  }
}

TEST(RunEndPanelTest, SizesFollowTheWindow) {
  struct Case {
    std::array<float, 2> size;
    float pad, gap, width, limit, title;
  };
  // One window above both size thresholds and one below both; the large one's limit subtracts 8%
  // of 720, which is 57.6, and 16.
  for (const Case c : {Case{{1280, 720}, 24, 16, 480, 720 - 57.6f - 16, 34}, Case{{500, 400}, 12, 8, 468, 384, 24}}) {
    tree::UiTree t;
    tree::Builder b = t.begin(c.size, {});
    std::optional<std::uint64_t> menu;
    const std::uint32_t panel = run_end_panel(b, "Victory", {125, 7, 40}, menu);
    const tree::UiNode& n = t.node(panel);
    EXPECT_EQ(n.as<tree::UiStyle>().pad_left, c.pad);
    EXPECT_EQ(n.width.value, c.width);
    EXPECT_EQ(n.height.tag, tree::SizeTag::AtMost);
    EXPECT_NEAR(n.height.value, c.limit, 1e-3);
    const auto wave = t.find(tree::named_key(n.key, "Wave reached"));
    ASSERT_TRUE(wave);
    EXPECT_EQ(t.node(*wave).as<tree::UiStyle>().spacing, c.gap);
    const auto title = t.find(tree::named_key(n.key, "title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(t.node(*title).as<tree::HeadingData>().size, c.title);
    ASSERT_TRUE(menu);
    EXPECT_EQ(*menu, tree::named_key(tree::named_key(n.key, "main menu"), "main menu"));
    const auto time = t.find(tree::named_key(tree::named_key(n.key, "Time"), "control"));
    ASSERT_TRUE(time);
    // The time of 125 seconds is two minutes and five seconds.
    EXPECT_EQ(t.text_of(t.node(t.node(*time).first_child).as<tree::LabelData>().text), "2:05");
  }
  tree::UiTree t;
  tree::Builder b = t.begin({1280, 720}, {});
  std::optional<std::uint64_t> menu;
  // Without a title the heading node is absent, yet the button's key is still written.
  const std::uint32_t panel = run_end_panel(b, std::nullopt, {}, menu);
  EXPECT_FALSE(t.find(tree::named_key(t.node(panel).key, "title")));
  EXPECT_TRUE(menu);
}

}  // namespace
}  // namespace ov_app::ui::screens::run_end
