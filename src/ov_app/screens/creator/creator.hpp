// This file defines the knight creator, the front-end screen where the player makes a new knight for the
// account or chooses the looks of a knight that has none yet: the knight's live, turning picture, the helmet
// switch, "Surprise me" and "Undo", the name field (a new knight only), five steps of choices over the 17 looks
// fields with their notes and swatches, the check of the two arms colours, and the request that makes the
// knight or keeps its looks.
//
//   reset_new(state, knight_count);                  // the play screen's "New knight"
//   const CreatorResult r = creator_screen(state, tree, input, size, account, now_ms);
//   if (r.made) ...;  if (r.back) ...;  if (r.hear) play the voice of *r.hear;
#pragma once

#include "ov_app/account/state.hpp"
#include "ov_app/ui/portrait.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/ui/tree.hpp"
#include "ov_rules/looks.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ov_app::ui::screens::creator {

using ov_rules::looks::Looks;

// The most looks the undo history keeps; a newer one drops the oldest.
inline constexpr std::size_t kHistory = 50;
// The large portrait slot the creator's turning figure is painted in: the second, so that it never meets the
// character sheet's.
inline constexpr std::size_t kCreatorSlot = 1;
// The creator's five steps.
inline constexpr std::size_t kSteps = 5;

struct CreatorState {
  std::uint32_t mode = 0;  // 0 makes a new knight; 1 chooses the looks of `knight_id`
  std::string knight_id;
  Looks looks;
  std::deque<Looks> history;  // oldest first
  std::string name;
  std::optional<std::string> message;  // under the name field
  std::uint8_t step = 0;
  double turn = 0.35;  // the figure's angle in [0, 2π)
  // The pointer's last x (interface units) while a press on the figure drags it round; none: no drag.
  std::optional<float> drag_x;
  float clock = 0.0f;  // seconds; the figure's idle motion and the seed of "Surprise me"
  std::uint32_t surprises = 0;
  // This frame's keys, for the test driver and the next frame's reading.
  std::uint64_t picture_key = 0, turn_key = 0, helmet_key = 0, surprise_key = 0, undo_key = 0, tabs_key = 0, name_key = 0,
                hear_key = 0, done_key = 0, back_key = 0;
  std::array<std::uint64_t, 5> step_keys{};    // the steppers of the step's fields, in order
  std::array<std::uint64_t, 5> swatch_grids{};  // their swatch grids (0: none)
  std::array<std::uint8_t, 5> step_fields{};
  std::uint8_t step_count = 0;
};

// The resets: a new knight's looks drawn from "account knight {count}", or an existing knight's from its id.
void reset_new(CreatorState& state, std::size_t knight_count);
void reset_existing(CreatorState& state, std::string knight_id);

// What one frame of the screen asks for.
struct CreatorResult {
  bool back = false;        // "Back", or the looks were kept
  bool made = false;        // the knight was made
  std::optional<Looks> hear;  // "Hear it": the knight's voice with these looks
};

// The labels of the five steps, the 17 fields' names and a field's option label for the looks (Face has
// other words for a slighter body).
std::span<const std::string_view> step_labels();
std::string_view field_name(std::size_t field);
std::string_view option_label(const Looks& looks, std::size_t field);
// The side of the figure's square picture for a viewport, within 120 to 340.
float picture_side(std::array<float, 2> size, float control_height);
// The swatch grid's columns for `n` swatches in a free width, rows made as even as possible.
std::size_t swatch_columns(std::size_t n, float free_width);

// The turn a frame's pointer, touches and pad give the figure whose picture has rectangle `picture` (x, y,
// width, height in interface units): a press inside starts a drag that follows the pointer's horizontal motion
// while the button is held, each touch inside adds its own, the right stick beyond 0.2 turns with time. The
// angle stays in [0, 2π).
void turn_figure(CreatorState& state, const UiInput& input, const std::array<float, 4>& picture);

// One frame: builds the tree, applies the input (with the name field focused first when `focus_name`, as on
// entering the page), reads this page's request answer. With `portraits` the figure is a live one in large
// slot `kCreatorSlot`: the knight's looks, no gear, turned by `turn` and idling with `clock`, set to be painted
// again whenever one of them changed; the picture shows the whole slot once it has been painted.
CreatorResult creator_screen(CreatorState& state, tree::UiTree& tree, const UiInput& input, std::array<float, 2> size,
                             account::Account& account, double now_ms, bool focus_name = false,
                             portrait::PortraitState* portraits = nullptr);

}  // namespace ov_app::ui::screens::creator
