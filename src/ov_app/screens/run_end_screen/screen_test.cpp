/*
 * Checks the result card through whole frames: its texts, its size against a panel built alone,
 * and a mouse click on its button. One tree serves all frames of the card test, since a click
 * spans two of them: the press in one and the release in the next.
 */
#include "ov_app/screens/run_end_screen/screen.hpp"

#include "ov_app/screens/run_end/panel.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

namespace ov_app::ui::screens::run_end_screen {
namespace {

TEST(RunEndScreenTest, RunTimesShowWholeMinutesAndSeconds) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Fractions are cut, not rounded, so 59.99 stays at 0:59 and the minute turns at exactly 60.
  const Case cases[] = {
      {3725.9, "62:05"}, {0, "0:00"}, {59.99, "0:59"}, {60, "1:00"}, {-5, "0:00"},
      {std::numeric_limits<double>::quiet_NaN(), "0:00"}, {1e12, "71582788:15"},
  };
  for (const Case& c : cases) EXPECT_EQ(run_end::run_time_text(c.seconds), c.text) << c.seconds;
}

// The screen's card is the run end panel, built under the screen's root.
TEST(RunEndScreenTest, TheCardShowsTheRunAndMainMenuLeaves) {
  tree::UiTree tree;
  ov_platform::input::InputFrame frame;
  const RunCard card{true, 7, 31, 3725.0};
  run_end(tree, UiInput{frame, 1.0f, 0.016f}, {1280, 720}, card);
  const std::uint64_t card_key = tree::named_key(tree::kRootKey, "run end");
  ASSERT_TRUE(tree.find(card_key).has_value());
  // The same panel is built under a plain root. Its width and height rules depend on the window's
  // size and not on the root's style, so both trees must agree.
  tree::UiTree alone;
  tree::Builder b = alone.begin({1280, 720}, {});
  std::optional<std::uint64_t> alone_menu;
  run_end::run_end_panel(b, "Victory", {.time = 3725.0, .wave = 7, .foes = 31}, alone_menu);
  EXPECT_EQ(tree.node(*tree.find(card_key)).width.value, alone.node(*alone.find(card_key)).width.value);
  EXPECT_EQ(tree.node(*tree.find(card_key)).height.value, alone.node(*alone.find(card_key)).height.value);

  const tree::UiNode& title = tree.node(*tree.find(tree::named_key(card_key, "title")));
  EXPECT_EQ(tree.text_of(title.as<tree::HeadingData>().text), "Victory");
  // Follows the key path from card to row to the row's "control" box, whose first child is the
  // value's label. The text is copied into a string, so the result does not depend on the tree's
  // later frames.
  const auto value_of = [&](std::string_view row) {
    const tree::UiNode& box = tree.node(*tree.find(tree::named_key(tree::named_key(card_key, row), "control")));
    return std::string(tree.text_of(tree.node(box.first_child).as<tree::LabelData>().text));
  };
  EXPECT_EQ(value_of("Wave reached"), "7");
  EXPECT_EQ(value_of("Foes killed"), "31");
  EXPECT_EQ(value_of("Time"), "62:05");
  const tree::UiNode& box = tree.node(*tree.find(card_key));
  EXPECT_FLOAT_EQ(box.rect[2], 480);

  const std::uint64_t menu = tree::named_key(tree::named_key(card_key, "main menu"), "main menu");
  EXPECT_EQ(alone_menu, menu);
  EXPECT_EQ(tree.default_focus, menu);
  const auto& r = tree.node(*tree.find(menu)).rect;
  // The rectangle holds left, top, width and height, so this is the button's centre.
  frame.pointer = std::array<float, 2>{r[0] + r[2] / 2, r[1] + r[3] / 2};
  frame.buttons_held = frame.buttons_pressed = ov_platform::input::kLeftButton;
  // The press alone must not leave the screen; the release in the next frame, with the pointer
  // still over the button, does.
  EXPECT_FALSE(run_end(tree, UiInput{frame, 1.0f, 0.016f}, {1280, 720}, card).main_menu);
  frame.buttons_held = frame.buttons_pressed = 0;
  EXPECT_TRUE(run_end(tree, UiInput{frame, 1.0f, 0.016f}, {1280, 720}, card).main_menu);

  const RunCard lost{false, 2, 0, 61.0};
  // Reusing the tree shows that a new card replaces the old title.
  run_end(tree, UiInput{frame, 1.0f, 0.016f}, {1280, 720}, lost);
  EXPECT_EQ(tree.text_of(tree.node(*tree.find(tree::named_key(card_key, "title"))).as<tree::HeadingData>().text),
            "Game over");

  const RunEndResult none = run_end(tree, UiInput{frame, 1.0f, 0.016f}, {1280, 720}, std::nullopt);
  EXPECT_TRUE(none.back);
  EXPECT_FALSE(none.main_menu);
}

}  // namespace
}  // namespace ov_app::ui::screens::run_end_screen
