// This file defines how the player answers the HUD's prompt (`prompt_choice`): the number keys, the D-pad, a
// press in an answer box, a tap on the action bar, or the physical key KeyY for the bar. The answer becomes the
// HUD choice code the next tick carries (0 to 3 an answer, 4 the single answer, 5 the action bar). What the HUD
// asks comes from the player's law view (`law_prompt`): the watch's demand dialog, or the cell's sleep.
#pragma once

#include "ov_app/controls/hud_layout.hpp"
#include "ov_sim/records/law.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ov_app::play::prompt {

// What the HUD feed's prompt shows.
struct Prompt {
  bool shown = false;
  bool answers = false;       // a list of up to four answers
  bool single = false;        // one answer
  bool single_blocked = false;
  bool allow_zero = true;     // answer 0 may be chosen
  bool bar = false;           // an action bar text is present
  bool bar_enabled = false;
  bool bar_done = false;
  bool bar_shown() const { return bar && bar_enabled && !bar_done; }
  // Whether the number keys answer it.
  bool takes_numbers() const { return shown && (answers || (single && !single_blocked)); }
};

// The prompt of the player's law view (null without one): while a watchman waits for his answer, the four
// answers of the demand dialog (pay, the cell, run, fight), paying only when his gold covers the fine; locked in
// a cell with time left, or asleep there, the one answer that lies him down on the straw or gets him up (the
// watch's wait); else nothing is shown.
Prompt law_prompt(const ov_sim::systems::law::view::LawView* view);

struct PromptFrame {
  std::optional<std::uint8_t> numbered{};      // the frame's number-key choice, 0 to 7
  std::uint32_t pad_pressed = 0;             // the pad's buttons that went down
  std::uint32_t pad_held = 0;
  std::optional<std::array<float, 2>> press{};  // a left click at the cursor or a tap the interface took (units)
  std::optional<std::array<float, 2>> tap{};  // a tap the interface took (units)
  std::span<const hud_layout::Rect> boxes{};  // the answer boxes the HUD laid out
  bool touch = false;                         // the input device in use is touch
  bool key_y = false;                         // the physical key KeyY went down
  float width = 1280.0f;                      // interface units
};

// The HUD choice code of this frame, if the player answered.
std::optional<std::uint8_t> prompt_choice(const Prompt& prompt, const PromptFrame& frame);

// The action bar's rectangle on a touch device (interface units), added to the interface rectangles.
hud_layout::Rect touch_bar_rect(float width);

}  // namespace ov_app::play::prompt
