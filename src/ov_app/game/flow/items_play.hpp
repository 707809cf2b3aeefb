// This file defines the items screen's place in the play frame. While the screen is open (the play flow's
// screen toggles open and close it by the inventory key), `items_frame` keeps the screen's copy of the
// knight's belongings in step with his `Gear`, builds the screen's trees over the window, hands the frame's
// input to them, keeps the selection, turns the chosen action into the simulation's command (sent at once
// through `issue_command`) and closes the screen on its close button, Escape or the pad's back and View
// buttons. The frame sync draws the trees over the HUD (`draw_items`). Main thread only.
//
// `refresh_view` and `step_items` are the step's two halves over plain records, so that tests drive them
// without a game:
//
//   refresh_view(screen.view, gear, &curve.thresholds, mana_costs);   // changed gear marks the texts dirty
//   const ItemsStep step = step_items(screen, ui::UiInput{input, 1.0f, dt}, {1280, 720}, kKeyboard);
//   if (step.act) { /* command step.act->act with payload a, b */ }
#pragma once

#include "ov_app/game/flow/screens.hpp"
#include "ov_app/screens/items.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_devices/input.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_rules/items.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::play::sim_host {
struct SimHost;
}  // namespace ov_app::play::sim_host

namespace ov_app::play::items_play {

// Copies the knight's belongings into the screen's views: bag, book pages, gold, quick item, worn places and
// experience, the level thresholds (none without the rules) and the spells' mana costs. Any difference from
// what the views held marks the texts to be made again (`dirty`); an unchanged gear leaves them alone.
void refresh_view(ui::screens::items::ItemsState& view, const ov_rules::items::Gear& gear,
                  const std::vector<double>* thresholds, const std::array<double, 6>& mana_costs);

// Whether the items screen lays out for a small window (`root` in interface units): at most 520 wide or
// 480 high. Its details card then shows as a sheet over the bag.
bool compact(std::array<float, 2> root);

// What one frame of the open screen chose.
struct ItemsStep {
  std::optional<ui::screens::items::ItemAct> act;  // the command for the simulation
  bool close = false;                                // the screen closes
};

// One frame of the open items screen over a window of `root` interface units with input method `method`
// (`ui::screens::items::kKeyboard`, `kPad`, `kTouch`): builds the trees, handles the input, moves the
// selection and picks the action. Clicking a place selects it; a second click with Enter or Space, a
// right-click with the mouse, or Enter on the focused place does the place's first action; a card's button
// does its own; Delete or the pad's X drops one, the pad's Y makes it the quick item. On a small window a
// click on the selected place shows the card as a sheet, whose buttons act and close it.
ItemsStep step_items(flow::ItemsScreen& screen, const ui::UiInput& input, std::array<float, 2> root,
                     std::uint8_t method);

// One frame of the items screen in play; nothing while it is closed, outside play or without input.
// `pixel_scale` is the window pixels per interface unit; `window` the window size in pixels.
void items_frame(GameState& game, sim_host::SimHost& host, const ov_platform::input::InputFrame* input,
                 std::array<float, 2> window, float pixel_scale);

// Draws the open items screen's trees laid out by the last `items_frame` onto `overlay`.
void draw_items(const GameState& game, ov_render::overlay::QuadList& overlay, float pixel_scale);

}  // namespace ov_app::play::items_play
