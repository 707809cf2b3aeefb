/*
 * Turns a finished run's numbers into a column of tree nodes: an optional heading, three label and
 * value rows, and a button row. Containers are pushed, entered and left in pairs; entering makes
 * the container's key the base for the keys below it, so children must be pushed between those two
 * calls. Padding, gaps, heading size and the panel's limits follow from the root's size.
 */
#include "ov_app/screens/run_end/panel.hpp"

#include "ov_app/ui/kit.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ov_app::ui::screens::run_end {

// The not-a-number test comes first because clamping would let that value through, and converting
// it to an integer is undefined. The cast drops the fraction, so 59.9 gives 0:59, while 1e12 stops
// at the upper bound and gives 71582788:15.
std::string run_time_text(double seconds) {
  const double clamped = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, 4294967295.0);
  const auto whole = static_cast<std::uint32_t>(clamped);
  return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

std::uint32_t run_end_panel(tree::Builder& b, const std::optional<std::string_view>& title, const RunStats& stats,
                            std::optional<std::uint64_t>& main_menu) {
  const float w = b.root_size[0], h = b.root_size[1];
  const bool small = w <= 520 || h <= 480;
  tree::UiStyle column;
  column.pad_left = column.pad_top = column.pad_right = column.pad_bottom = small ? 12.0f : 24.0f;
  column.spacing = 8;
  const std::uint64_t panel_key = tree::named_key(b.key, "run end");
  const std::uint32_t panel = b.push(panel_key, tree::NodeKind::Box, column);
  const auto outer = b.enter(panel, panel_key);
  if (title) {
    b.push(tree::named_key(b.key, "title"), tree::NodeKind::Heading,
           tree::HeadingData{h <= 480 ? 24.0f : 34.0f, b.tree->append_text(*title)});
  }
  const std::pair<std::string_view, std::string> rows[] = {
      {"Wave reached", std::to_string(stats.wave)},
      {"Foes killed", std::to_string(stats.foes)},
      {"Time", run_time_text(stats.time)},
  };
  for (const auto& [label, value] : rows) {
    tree::UiStyle row;
    row.direction = tree::Direction::Row;
    row.cross = tree::Align::Center;
    row.justify = tree::Justify::SpaceBetween;
    row.spacing = w <= 520 ? 8.0f : 16.0f;
    // The builder keeps no safe-area inset, so the rows keep their margin on short screens too.
    row.pad_top = row.pad_bottom = 4.0f;
    // The label doubles as the row's key, so two rows with the same label would share one key.
    const std::uint64_t row_key = tree::named_key(b.key, label);
    const std::uint32_t index = b.push(row_key, tree::NodeKind::Box, row);
    // Has to run before the next push, while the row is still the last node.
    b.last_node().width = tree::SizeRule::fill();
    const auto in_row = b.enter(index, row_key);
    kit::left_label(b, label, 16, 0);
    tree::UiStyle control;
    control.direction = tree::Direction::Row;
    const std::uint64_t control_key = tree::named_key(b.key, "control");
    const std::uint32_t control_index = b.push(control_key, tree::NodeKind::Box, control);
    const auto in_control = b.enter(control_index, control_key);
    kit::left_label(b, value, 16, 2);
    b.leave(in_control, control_index);
    b.leave(in_row, index);
  }
  {
    tree::UiStyle row;
    row.direction = tree::Direction::Row;
    row.cross = tree::Align::Center;
    const std::uint64_t row_key = tree::named_key(b.key, "main menu");
    const std::uint32_t index = b.push(row_key, tree::NodeKind::Box, row);
    const auto in_row = b.enter(index, row_key);
    main_menu = b.confirm_button("main menu", "Main menu", "", 1);
    b.leave(in_row, index);
  }
  b.leave(outer, panel);
  // A 1280x720 window leaves 57.6 above and 16 below, so the panel is 480 wide and at most 646.4
  // high; 500x400 leaves 8 and 8, giving 468 and at most 384.
  const float top = h <= 480 ? 8.0f : std::clamp(h * 0.08f, 16.0f, 80.0f);
  const float bottom = h <= 480 ? 8.0f : 16.0f;
  tree::UiNode& node = b.tree->node(panel);
  node.width = tree::SizeRule::fixed(std::min(w - 32, 480.0f));
  node.height = tree::SizeRule::at_most(h - top - bottom);
  return panel;
}

}  // namespace ov_app::ui::screens::run_end
