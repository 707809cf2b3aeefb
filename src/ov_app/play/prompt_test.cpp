/*
 * Checks how a frame's input and a prompt's state become a choice code. The answer and bar tests
 * build their prompts by hand, while the cell test derives one from a law view with law_prompt and
 * passes it to prompt_choice, so both steps are covered together.
 */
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

// Codes count from 0, so the key labelled 2 arrives as 1. Up and left together give 3 because
// prompt_choice tests left last and a later match overwrites an earlier one. The press at x 45
// falls in the third box, which spans 40 to 50, hence 2.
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
  // A single answer takes choice 0 alone and turns it into code 4, apart from answer 0 of a list.
  EXPECT_EQ(prompt_choice(single, {.numbered = 0}), 4);
  single.single_blocked = true;
  EXPECT_EQ(prompt_choice(single, {.numbered = 0}), std::nullopt);
}

// The cell's hint puts the sleep under the first answer's key: locked in with time left, or asleep, that key is
// the watch's wait (code 4); on the way in, at an open door, with the time served, or under a demand, it is not.
TEST(PromptTest, LockedInACellTheFirstKeySleepsOnTheStraw) {
  using ov_sim::systems::law::view::LawView;
  const auto cell = [](auto change) {
    LawView v;
    v.cell_label = "Konungsheim";
    v.cell_sentence_hours = 5.0;
    v.cell_hours_left = 4.5;
    change(v);
    return v;
  };
  const struct {
    const char* name;
    LawView view;
    std::optional<std::uint8_t> expect;
  } cases[] = {
      {"locked in, time left", cell([](LawView&) {}), 4},
      {"asleep, to get up", cell([](LawView& v) { v.cell_asleep = true; }), 4},
      {"led to the cell", cell([](LawView& v) { v.cell_escort = "Ivar"; }), std::nullopt},
      {"the door open", cell([](LawView& v) { v.cell_door_open = true; }), std::nullopt},
      {"the time served", cell([](LawView& v) { v.cell_hours_left = 0.0; }), std::nullopt},
      {"no cell", LawView{}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(prompt_choice(law_prompt(&c.view), {.numbered = 0}), c.expect) << c.name;
  }
  // A demand's dialog answers with its own four, the first its payment.
  LawView demand = cell([](LawView& v) { v.demand_by = "Ivar"; });
  // The cell fields are still set here, yet the result is 0 and not 4, because law_prompt looks at
  // the demand first; affordability is what lets answer 0 through.
  demand.demand_affordable = true;
  EXPECT_EQ(prompt_choice(law_prompt(&demand), {.numbered = 0}), 0);
}

TEST(PromptTest, TheActionBarAnswersToATapOrKeyY) {
  Prompt p;
  p.shown = true;
  p.bar = p.bar_enabled = true;
  EXPECT_EQ(prompt_choice(p, {.key_y = true}), 5);
  EXPECT_EQ(prompt_choice(p, {.tap = std::array{100.0f, 160.0f}}), 5);
  // At width 1280 the touch bar is 1280 - 270 = 1010 wide, so it spans x 8 to 1018 and y 121 to
  // 181: y 130 hits, x 1200 misses. Without touch the bar starts at y 150.
  EXPECT_EQ(prompt_choice(p, {.tap = std::array{100.0f, 130.0f}, .touch = true}), 5);
  EXPECT_EQ(prompt_choice(p, {.tap = std::array{1200.0f, 130.0f}, .touch = true}), std::nullopt);
  p.bar_done = true;
  EXPECT_EQ(prompt_choice(p, {.key_y = true}), std::nullopt);
}

}  // namespace
}  // namespace ov_app::play::prompt
