#include "ov_app/play/prompt.hpp"

#include "ov_app/controls/action_input.hpp"

namespace ov_app::play::prompt {
namespace {

namespace bits = ov_app::controls::pad_bits;

}  // namespace

Prompt law_prompt(const ov_sim::systems::law::view::LawView* view) {
  Prompt prompt;
  if (view == nullptr) return prompt;
  if (view->demand_by) {
    prompt.shown = true;
    prompt.answers = true;
    prompt.allow_zero = view->demand_affordable;
    return prompt;
  }
  // Locked in with time left, the first answer's key lies him down on the straw, as the cell's hint says under
  // that key, and asleep the same key gets him up again: its one answer is the watch's wait.
  const bool locked_in = view->cell_label && !view->cell_escort && !view->cell_door_open;
  if (locked_in && (view->cell_hours_left > 0.0 || view->cell_asleep)) {
    prompt.shown = true;
    prompt.single = true;
  }
  return prompt;
}

hud_layout::Rect touch_bar_rect(float width) { return {8.0f, 121.0f, width - 270.0f, 60.0f}; }

std::optional<std::uint8_t> prompt_choice(const Prompt& prompt, const PromptFrame& frame) {
  if (!prompt.shown) return std::nullopt;
  std::optional<std::uint8_t> code;
  if (prompt.takes_numbers()) {
    // Rising priority: number keys, the D-pad (without View), a press in an answer box.
    std::optional<std::uint8_t> choice = frame.numbered;
    if ((frame.pad_held & bits::kView) == 0) {
      if ((frame.pad_pressed & bits::kUp) != 0) choice = 0;
      if ((frame.pad_pressed & bits::kRight) != 0) choice = 1;
      if ((frame.pad_pressed & bits::kDown) != 0) choice = 2;
      if ((frame.pad_pressed & bits::kLeft) != 0) choice = 3;
    }
    if (frame.press) {
      for (std::size_t i = 0; i < frame.boxes.size() && i < 4; ++i) {
        if (frame.boxes[i].contains((*frame.press)[0], (*frame.press)[1])) {
          choice = static_cast<std::uint8_t>(i);
          break;
        }
      }
    }
    if (choice) {
      if (prompt.answers) {
        if (*choice < 4 && (*choice != 0 || prompt.allow_zero)) code = *choice;
      } else if (*choice == 0) {
        code = 4;
      }
    }
  }
  if (prompt.bar_shown()) {
    const hud_layout::Rect area = frame.touch ? touch_bar_rect(frame.width)
                                              : hud_layout::Rect{0.0f, 150.0f, frame.width, 50.0f};
    if (frame.tap && area.contains((*frame.tap)[0], (*frame.tap)[1])) {
      code = 5;
    } else if (frame.key_y) {
      code = 5;
    }
  }
  return code;
}

}  // namespace ov_app::play::prompt
