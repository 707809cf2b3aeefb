// This file defines the two columns of the character sheet: `SheetColumns` (the texts and sizes the play flow
// prepares), `columns`, which pushes the skills with their bars, the attributes with what they do and the
// titles within reach under a builder's parent, its two pieces `section` and `value_label`, and
// `sort_titles`, which orders the titles within reach nearest first. The sheet's texts themselves are
// texts.hpp's.
#pragma once

#include "ov_app/screens/sheet/texts.hpp"
#include "ov_app/ui/tree.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::ui::screens::sheet {

// One skill row: its level, the "to the next · xp" figures and the bar's progress towards the next level.
struct SkillColumn {
  std::string level;
  std::string progress;
  float fraction = 0;  // drawn clamped to 0 .. 1
};

// What the play flow hands to `columns`.
struct SheetColumns {
  std::array<SkillColumn, 4> skills;  // "Melee", "Ranged", "Nature Magic", "Combat Magic"
  std::array<std::string, 3> attribute_values;   // "Strength", "Dexterity", "Intelligence"
  std::array<std::string, 3> attribute_effects;  // one sentence each on what it does
  std::vector<std::pair<std::string, std::string>> next_titles;  // title, requirement; nearest first
  float name_size = 15;       // 14 on a small screen
  float name_width = 118;     // 96 on a small screen
  float value_width = 32;     // 24 on a small screen
  float progress_width = 100; // 80 on a small screen
  float column_width = 0;     // each of the two columns
  bool small = false;         // the screen is at most 480 high
};

// The sizes of the columns for a small or a large screen, with `column_width` the sheet's free width when
// large and half of it less 18 when small.
SheetColumns column_sizes(bool small, float free_width);

// Pushes a section head: the title in gold, and the subtitle (when not empty) faint at the right.
void section(tree::Builder& b, std::string_view title, std::string_view subtitle);
// Pushes a right-aligned label.
void value_label(tree::Builder& b, std::string_view text, float size, std::uint8_t tone);
// Pushes the box "cols" with `style` and the two columns under the builder's parent; returns its index.
std::uint32_t columns(tree::Builder& b, const tree::UiStyle& style, const SheetColumns& in);

// Sorts the gathered titles within reach by the amount still needed, smallest first (the floats' total
// order; equal amounts keep their order).
void sort_titles(std::span<SheetTexts::Candidate> titles);

}  // namespace ov_app::ui::screens::sheet
