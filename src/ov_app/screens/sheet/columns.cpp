/*
 * Builds the body of the character sheet as nodes under the builder's parent. A caller takes the
 * sizes from `column_sizes`, fills the texts into the same record and hands it to `columns`. Each
 * box is pushed, entered while its children are added, then left in reverse order. Sizes are set
 * through `last_node`, so such a line must directly follow the push it is meant for.
 */
#include "ov_app/screens/sheet/columns.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::ui::screens::sheet {
namespace {

using tree::Align;
using tree::Direction;
using tree::NodeKind;
using tree::SizeRule;
using tree::UiStyle;

// Index i here names `in.skills[i]`, so a change of order or length must be matched in
// `SheetColumns` and by whoever fills it; the attributes below work the same way.
constexpr std::array<std::string_view, 4> kSkills = {"Melee", "Ranged", "Nature Magic", "Combat Magic"};
constexpr std::array<std::string_view, 3> kAttributes = {"Strength", "Dexterity", "Intelligence"};
// Packed as alpha, blue, green, red from the top byte down.
constexpr std::uint32_t kBarGold = 0xff60c0f0u;    // #F0C060
constexpr std::uint32_t kEffectMuted = 0xff88a8b8u;  // #B8A888

void name_label(tree::Builder& b, std::string_view text, const SheetColumns& in) {
  b.label(text, in.name_size, 0);
  b.last_node().width = SizeRule::fixed(in.name_width);
}

}  // namespace

// Sets the sizes and leaves the texts empty. With 600 free, a small screen gets columns of 600 / 2
// - 18 = 282, so two of them and a gap of 18 take 582; a large screen gets 600 for each.
SheetColumns column_sizes(bool small, float free_width) {
  SheetColumns c;
  c.small = small;
  c.name_size = small ? 14 : 15;
  c.name_width = small ? 96 : 118;
  c.value_width = small ? 24 : 32;
  c.progress_width = small ? 80 : 100;
  c.column_width = small ? free_width / 2 - 18 : free_width;
  return c;
}

void section(tree::Builder& b, std::string_view title, std::string_view subtitle) {
  UiStyle style = tree::box_style(Direction::Row, 8, Align::Center);
  style.pad_top = style.pad_bottom = 4;
  const std::uint64_t k = tree::named_key(b.key, "section");
  const std::uint32_t head = b.push(k, NodeKind::Box, style);
  b.last_node().width = SizeRule::fill();
  const auto saved = b.enter(head, k);
  b.label(title, 16, 1);
  // The empty node takes the row's spare width and so pushes the subtitle to the right edge; its
  // height of 0 keeps it from making the row taller.
  b.push(tree::named_key(b.key, "gap"), NodeKind::Space, tree::SpaceData{});
  b.last_node().width = SizeRule::fill();
  b.last_node().height = SizeRule::fixed(0);
  if (!subtitle.empty()) b.label(subtitle, 13, 4);
  b.leave(saved, head);
}

// The label is still the last node on return, and `columns` relies on that to set its width
// straight after the call.
void value_label(tree::Builder& b, std::string_view text, float size, std::uint8_t tone) {
  b.label(text, size, tone);
  b.last_node().as<tree::LabelData>().align = 2;
}

std::uint32_t columns(tree::Builder& b, const UiStyle& style, const SheetColumns& in) {
  const std::uint64_t cols_key = tree::named_key(b.key, "cols");
  const std::uint32_t cols = b.push(cols_key, NodeKind::Box, style);
  const auto saved_cols = b.enter(cols, cols_key);

  const std::uint64_t skills_key = tree::named_key(b.key, "skills");
  const std::uint32_t skills = b.push(skills_key, NodeKind::Box, tree::box_style(Direction::Column, 3, Align::Stretch));
  b.last_node().width = SizeRule::fixed(in.column_width);
  const auto saved_skills = b.enter(skills, skills_key);
  section(b, "Skills", "level \u00b7 to the next \u00b7 xp");
  for (std::size_t i = 0; i < kSkills.size(); ++i) {
    const SkillColumn& skill = in.skills[i];
    const std::uint64_t row_key = tree::index_key(tree::named_key(b.key, "row"), i);
    const std::uint32_t row = b.push(row_key, NodeKind::Box, tree::box_style(Direction::Row, 8, Align::Center));
    b.last_node().width = SizeRule::fill();
    const auto saved_row = b.enter(row, row_key);
    name_label(b, kSkills[i], in);
    value_label(b, skill.level, in.name_size + 2, 1);
    b.last_node().width = SizeRule::fixed(in.value_width);
    // A fraction past either end draws a full or an empty bar; one that is not a number an empty one.
    const float fraction = std::isnan(skill.fraction) ? 0.0f : ov_base::clamp(skill.fraction, 0.0f, 1.0f);
    b.push(tree::tag_key(b.key, "bar"), NodeKind::Bar, tree::BarData{fraction, kBarGold});
    b.last_node().height = SizeRule::fixed(10);
    b.fill();
    value_label(b, skill.progress, 14, 2);
    b.last_node().width = SizeRule::fixed(in.progress_width);
    b.leave(saved_row, row);
  }
  b.leave(saved_skills, skills);

  const std::uint64_t right_key = tree::named_key(b.key, "right");
  const std::uint32_t right = b.push(right_key, NodeKind::Box, tree::box_style(Direction::Column, 3, Align::Stretch));
  b.last_node().width = SizeRule::fixed(in.column_width);
  const auto saved_right = b.enter(right, right_key);
  section(b, "Attributes", "");
  // What is left for the sentence beside the name and the value, less the row's two gaps of 8.
  // With 600 free this is 600 - 118 - 32 - 16 = 434 on a large screen and 282 - 96 - 24 - 16 = 146
  // on a small one.
  const float wrap = in.column_width - in.name_width - in.value_width - 16;
  for (std::size_t j = 0; j < kAttributes.size(); ++j) {
    const std::uint64_t row_key = tree::index_key(tree::named_key(b.key, "row"), j);
    // Aligned to the start, so that the name and the value stay level with the first line of a
    // sentence that wraps.
    const std::uint32_t row = b.push(row_key, NodeKind::Box, tree::box_style(Direction::Row, 8, Align::Start));
    const auto saved_row = b.enter(row, row_key);
    name_label(b, kAttributes[j], in);
    value_label(b, in.attribute_values[j], in.name_size + 2, 1);
    b.last_node().width = SizeRule::fixed(in.value_width);
    b.para(in.attribute_effects[j], in.small ? 13.0f : 14.0f, kEffectMuted, wrap);
    b.leave(saved_row, row);
  }
  if (!in.next_titles.empty()) {
    section(b, "Next title", "");
    // The list comes nearest first, so cutting it to two on a small screen drops the farthest
    // titles.
    const std::size_t shown = in.small ? std::min<std::size_t>(2, in.next_titles.size()) : in.next_titles.size();
    for (std::size_t i = 0; i < shown; ++i) {
      const UiStyle style_next = in.small ? tree::box_style(Direction::Column, 0, Align::Start)
                                          : tree::box_style(Direction::Row, 10, Align::Center);
      const std::uint64_t next_key = tree::index_key(tree::named_key(b.key, "next"), i);
      const std::uint32_t next = b.push(next_key, NodeKind::Box, style_next);
      const auto saved_next = b.enter(next, next_key);
      b.label(in.next_titles[i].first, i == 0 ? 17.0f : 15.0f, i == 0 ? 1 : 0);
      b.label(in.next_titles[i].second, 14, 2);
      b.leave(saved_next, next);
    }
  }
  b.leave(saved_right, right);
  b.leave(saved_cols, cols);
  return cols;
}

void sort_titles(std::span<SheetTexts::Candidate> titles) {
  // A total order gives even a need that is not a number a fixed place, where a plain `<` would
  // break the ordering the sort requires. Being stable, it leaves equal needs in the order they
  // were gathered.
  std::stable_sort(titles.begin(), titles.end(), [](const SheetTexts::Candidate& a, const SheetTexts::Candidate& b) {
    return ov_base::total_cmp(a.need, b.need) < 0;
  });
}

}  // namespace ov_app::ui::screens::sheet
