// This file defines the law display, `draw_law`: where the player stands with the watch, drawn by the HUD build
// from the player's `LawView` every frame. From the top: whether the town's watch has the player in view, the
// standing and price clause there, the towns where he is wanted, what a watch keeps of his in its chest, the
// hunt, the "Seen!" flash, the body to search, the lock he works, the gaol cell's lines (or the sleeping
// notice) and the choice a watchman offers the caught player (`choice_layout`, which the play flow hit-tests
// with the same rectangles). It keeps no state: everything comes from the view and the tick.
//
// What the view's fields are called here: the town and standing are `here_name` and `here_standing`; the
// status is `watched` (absent 2 no status, false 0 unseen, true 1 watched); the dialog is the `demand_*`
// fields while `demand_by` is present (watchman, town, deadline tick, fine, stolen things, can pay); the cell
// the `cell_*` fields while `cell_label` is (its town, the escort as the guard, sentence, hours left, asleep,
// door open); the chest notice `kept_*`; the hunt `hunt_*` (watchers `hunt_seers`, in sight `hunt_seen_now`);
// the body `body_name` with `body_flag` as already searched. Negative counts of stolen or kept things or gold
// count as 0.
//
// Sizes are UI units × the pixel scale p (texts × the text scale too); colours are written 0xRRGGBBAA. A text
// of size f has a black shadow of rnd(min(0.07 f, 2) p) pixels unless said otherwise. Main thread.
#pragma once

#include "ov_app/hud/rows.hpp"
#include "ov_sim/records/law.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace ov_app::play::hud::law {

using ov_sim::systems::law::view::LawView;

// What the law display reads beside the view.
struct HudInput {
  const LawView& view;
  const std::array<std::string, 4>& keys;  // the four choices' keys; the first also the cell hint's
  std::int64_t tick = 0;                   // the simulation tick shown; 30 a second
  std::uint8_t input_kind = 0;             // 0 keyboard and mouse, 1 gamepad, 2 touch
};

// The texts the display formats each frame, kept so that a warm frame reuses their storage.
struct LawScratch {
  std::string standing, prompt, label, line, second;
};

// The standing text, "Harrowgate: standing +2 · prices ×1.1"; empty without a town, or with standing 0 and
// prices under ×1.05. The forms with `out` write the text there, in place of what it held.
std::string standing_text(const LawView& view);
void standing_text(const LawView& view, std::string& out);

// The choice dialog's texts: "You owe 25 gold to Harrowgate, and 3 stolen things back." and the four labels
// "Pay {} gold", "Go to the cell", "Run", "Fight" (an index above 3 stops the program).
std::string choice_prompt(const LawView& view);
void choice_prompt(const LawView& view, std::string& out);
std::string choice_label(std::size_t index, std::uint32_t fine);
void choice_label(std::size_t index, std::uint32_t fine, std::string& out);

// Where the choice dialog lies (units); not present without a dialog.
struct ChoiceLayout {
  bool present = false;
  std::array<std::array<float, 4>, 4> buttons{};  // x, y, w, h of choices 0 to 3
  std::array<float, 4> panel{};
  std::uint64_t lines = 1;  // the prompt's wrapped lines
  float wrap_width = 0;     // the panel's width − 32
};
ChoiceLayout choice_layout(const HudCtx& ctx, const LawView& view, bool touch);
ChoiceLayout choice_layout(const HudCtx& ctx, const LawView& view, bool touch, LawScratch& scratch);

// The cell's time text: "less than an hour", "1 hour", "2 hours"; `sleeping` rounds up first. The form with
// `out` appends it.
std::string cell_time(double hours_left, bool sleeping);
void cell_time(double hours_left, bool sleeping, std::string& out);

// Draws the law display; `touch` while the touch controls are shown.
void draw_law(HudCtx& ctx, const HudInput& input, bool touch);
void draw_law(HudCtx& ctx, const HudInput& input, bool touch, LawScratch& scratch);

}  // namespace ov_app::play::hud::law
