// This file defines the run end panel: the run's numbers (wave reached, foes killed, time) and the "Main menu"
// button, built into the menus' tree once a frame while the run's end is shown. The menus pass the title
// ("Victory" or "Game over") and act on the button's key.
#pragma once

#include "ov_app/ui/tree.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app::ui::screens::run_end {

struct RunStats {
  double time = 0;  // seconds
  std::uint32_t wave = 0;
  std::uint32_t foes = 0;
};

// "{minutes}:{seconds:02}" of a time clamped to 0..4294967295 whole seconds (not a number reads 0); minutes are
// not wrapped into hours.
std::string run_time_text(double seconds);

// Builds the panel under the builder's parent (the screen's root, whose size is the window's), writes the
// "Main menu" button's key into `main_menu` and returns the panel's node index.
std::uint32_t run_end_panel(tree::Builder& b, const std::optional<std::string_view>& title, const RunStats& stats,
                            std::optional<std::uint64_t>& main_menu);

}  // namespace ov_app::ui::screens::run_end
