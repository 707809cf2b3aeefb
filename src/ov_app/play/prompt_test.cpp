#include "ov_app/play/prompt.hpp"

#include "ov_app/controls/action_input.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_app::play::prompt {
namespace {

namespace bits = ov_app::controls::pad_bits;

Prompt answers() {
  Prompt p;
  p.shown = true;
  p.answers = true;
  return p;
}

TEST(PromptTest, AnswersFromKeysPadAndBoxes) {
  const std::vector<hud_layout::Rect> boxes = {{0, 0, 10, 10}, {20, 0, 10, 10}, {40, 0, 10, 10}, {60, 0, 10, 10}};
  const struct {
    const char* name;
    PromptFrame frame;
    bool allow_zero;
    std::optional<std::uint8_t> expect;
  } cases[] = {
      {"number key 2", {.numbered = 1}, true, 1},
      {"number key 7 is no answer", {.numbered = 6}, true, std::nullopt},
      {"D-pad up and left", {.pad_pressed = bits::kUp | bits::kLeft}, true, 3},
      {"D-pad with View", {.pad_pressed = bits::kUp, .pad_held = bits::kView}, true, std::nullopt},
      {"box 0 without answer 0", {.press = std::array{5.0f, 5.0f}, .boxes = boxes}, false, std::nullopt},
      {"box 2", {.press = std::array{45.0f, 5.0f}, .boxes = boxes}, false, 2},
      {"a box beats the keys", {.numbered = 0, .press = std::array{65.0f, 5.0f}, .boxes = boxes}, true, 3},
  };
  for (const auto& c : cases) {
    Prompt p = answers();
    p.allow_zero = c.allow_zero;
    EXPECT_EQ(prompt_choice(p, c.frame), c.expect) << c.name;
  }
  Prompt single;
  single.shown = true;
  single.single = true;
  EXPECT_EQ(prompt_choice(single, {.numbered = 0}), 4);
  single.single_blocked = true;
  EXPECT_EQ(prompt_choice(single, {.numbered = 0}), std::nullopt);
}

TEST(PromptTest, TheActionBarAnswersToATapOrKeyY) {
  Prompt p;
  p.shown = true;
  p.bar = p.bar_enabled = true;
  EXPECT_EQ(prompt_choice(p, {.key_y = true}), 5);
  EXPECT_EQ(prompt_choice(p, {.tap = std::array{100.0f, 160.0f}}), 5);
  EXPECT_EQ(prompt_choice(p, {.tap = std::array{100.0f, 130.0f}, .touch = true}), 5);
  EXPECT_EQ(prompt_choice(p, {.tap = std::array{1200.0f, 130.0f}, .touch = true}), std::nullopt);
  p.bar_done = true;
  EXPECT_EQ(prompt_choice(p, {.key_y = true}), std::nullopt);
}

}  // namespace
}  // namespace ov_app::play::prompt
