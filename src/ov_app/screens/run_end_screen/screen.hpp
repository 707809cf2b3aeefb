// This file defines the run end's frame: the result card of a finished run of attack waves ("Victory" or "Game
// over", the wave reached, the foes killed and the run's time) with its one button, "Main menu". The card is
// the run end panel (run_end/panel.hpp), which also words the run's time (`run_end::run_time_text`).
#pragma once

#include "ov_app/ui/input.hpp"
#include "ov_app/ui/tree.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace ov_app::ui::screens::run_end_screen {

struct RunCard {
  bool won = false;
  std::uint32_t wave = 0;
  std::uint32_t kills = 0;
  double seconds = 0;
};

struct RunEndResult {
  bool back = false;       // there was no run to show
  bool main_menu = false;  // "Main menu" was pressed
};

// One frame of the run end; with no `card` the screen builds nothing and asks to go back.
RunEndResult run_end(tree::UiTree& tree, const UiInput& input, std::array<float, 2> size,
                     const std::optional<RunCard>& card);

}  // namespace ov_app::ui::screens::run_end_screen
