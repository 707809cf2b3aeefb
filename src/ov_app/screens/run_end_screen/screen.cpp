/*
 * Runs one frame of the result card: it rebuilds the tree around the panel, makes the button the
 * default focus, feeds the input in, and then searches the resulting events for the button's
 * activation. The events are read after handle_input, so a click counts in the frame that
 * completes it.
 */
#include "ov_app/screens/run_end_screen/screen.hpp"

#include "ov_app/screens/run_end/panel.hpp"

#include <algorithm>

namespace ov_app::ui::screens::run_end_screen {

RunEndResult run_end(tree::UiTree& tree, const UiInput& input, std::array<float, 2> size,
                     const std::optional<RunCard>& card) {
  RunEndResult out;
  // Returns before the tree is touched, so its earlier contents stay.
  if (!card) {
    out.back = true;
    return out;
  }
  tree::UiStyle root;
  root.cross = tree::Align::Center;
  root.justify = tree::Justify::Center;
  root.panel = 3;
  tree::Builder b = tree.begin(size, root);
  std::optional<std::uint64_t> menu;
  run_end::run_end_panel(b, card->won ? "Victory" : "Game over",
                         {.time = card->seconds, .wave = card->wave, .foes = card->kills}, menu);
  tree.default_focus = menu;
  handle_input(tree, input);
  out.main_menu = menu && std::ranges::any_of(tree.events, [&](const tree::UiEvent& e) {
    return e.key == *menu && e.kind == tree::EventKind::Activated;
  });
  return out;
}

}  // namespace ov_app::ui::screens::run_end_screen
