// This file defines the character sheet's texts of progress: the title line, one row per skill (level,
// experience towards the next level, the bar's fraction), the three attributes, the bonus lines they give
// and up to three next titles with the skill to raise for each. `refresh_texts` rebuilds them only when an
// experience total changed since the last build; every other frame it compares four numbers.
//
//   Level 12 · Melee, Ranged          title line
//   340 / 612                         a skill row's amount
//   +6% melee damage · +12 health     the melee bonus line
//   Ranged to level 14 · 210 xp to go a next title
#pragma once

#include "ov_rules/progress.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::ui::screens::sheet {

struct SkillRow {
  std::string level_text;
  std::string amount_text;
  float fraction = 0.0f;  // 0 to 1
};

struct NextTitle {
  std::string_view name;
  std::string line;
};

struct SheetTexts {
  bool seen = false;
  ov_rules::progress::Experience seen_xp{};  // the totals the texts were made from
  std::string_view title_name;
  std::string title_line;
  std::array<SkillRow, 4> skill_rows;
  std::array<std::string, 3> attribute_texts;
  std::array<std::string, 3> bonus_lines;  // melee, bow, spells
  std::vector<NextTitle> next_titles;      // at most 3
  struct Candidate {
    std::string_view name;
    double need = 0.0;
    std::uint32_t level = 0;
    std::uint8_t skill = 0;
  };
  std::vector<Candidate> candidates;  // scratch
};

// Rebuilds `texts` from the four experience totals when they differ from the last build's. `curve` holds the
// 1,001 thresholds and the progress parameters; `base_health` and `base_mana` come from the tuning table.
void refresh_texts(const ov_rules::progress::Experience& totals, const ov_rules::progress::ProgressTable& curve,
                   double base_health, double base_mana, SheetTexts& texts);

}  // namespace ov_app::ui::screens::sheet
