/*
 * Builds the row as a box with the button inside it: `enter` and `leave` must pair up, or later
 * nodes would land in the row.
 */
#include "ov_app/ui/back_footer.hpp"

namespace ov_app::ui::screens {

std::uint64_t back_footer(tree::Builder& b, std::string_view label) {
  tree::UiStyle style;
  style.spacing = 8;
  style.direction = tree::Direction::Row;
  style.cross = tree::Align::Center;
  const std::uint64_t foot = tree::named_key(b.key, "foot");
  const std::uint32_t index = b.push(foot, tree::NodeKind::Box, style);
  const tree::Builder::Saved saved = b.enter(index, foot);
  const std::uint64_t back = b.confirm_button("back", label, "", 0);
  b.leave(saved, index);
  // Set after `leave`, where the last node is the row and not its button.
  b.last_node().width = tree::SizeRule::fill();
  return back;
}

}  // namespace ov_app::ui::screens
