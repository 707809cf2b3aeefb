/*
 * Turns one frame's gate flags into open and closed screens by writing to the shared PlayScreens
 * record; nothing is drawn here. The items screen and the sheet are set up afresh by their own
 * open functions, which both a key press and a shoulder-button switch go through. An opening and a
 * closing read the same gate flags, so running close_screens straight after open_screens with one
 * gate would shut the bag screen just opened.
 */
#include "ov_app/game/flow/screens.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace ov_app::play::flow {

using ov_platform::input::InputDevice;

ui::screens::map::MapScreen first_map_screen() {
  ui::screens::map::MapScreen map;
  map.fit_pending = true;
  return map;
}

void reset_for_new_game(PlayScreens& screens) {
  // The tiles are moved out first because assigning a fresh map record would replace them along
  // with everything else.
  ui::screens::map::tiles::MapTiles tiles = std::move(screens.map.tiles);
  screens.map = first_map_screen();
  screens.map.tiles = std::move(tiles);
  screens.items = {};
  screens.sheet = {};
  screens.map_opened_at = 0.0;
}

void open_items_screen(ItemsScreen& items, std::string_view key_name, InputDevice device) {
  items.selected.reset();
  items.scroll = 0.0f;
  items.popup = false;
  items.open = true;
  items.changed = true;
  switch (device) {
    case InputDevice::KeyboardMouse:
      items.hint = fmt::format("Click to choose \u00b7 right-click or Enter to use \u00b7 {} or Esc to close", key_name);
      break;
    case InputDevice::Gamepad:
      items.hint.clear();
      break;
    default:
      items.hint = "Tap a place, then an action";
      break;
  }
}

void open_sheet_screen(SheetScreen& sheet, std::string_view key_name, InputDevice device) {
  sheet.dragging = false;
  sheet.clock = 0.0f;
  sheet.open = true;
  sheet.figure_turn = -0.35f;
  switch (device) {
    case InputDevice::KeyboardMouse:
      sheet.hint = fmt::format("{} or Esc to close \u00b7 drag the knight to turn him", key_name);
      break;
    case InputDevice::Gamepad:
      sheet.hint = "B: close \u00b7 LB/RB: the bag \u00b7 right stick: turn";
      break;
    default:
      sheet.hint.clear();
      break;
  }
}

bool open_screens(PlayScreens& screens, const OpeningGate& gate, std::string_view inventory_key,
                  std::string_view sheet_key, InputDevice device, double clock) {
  if (gate.blocked) return false;
  // Tested before the controls flag, so the map opens without control and over an open bag screen.
  // With the map already open, the press falls through to the checks below.
  if (gate.map && !screens.map.open) {
    screens.map.open = true;
    screens.map_opened_at = clock;
    return true;
  }
  if (!gate.controls || screens.sheet.open || screens.items.open) return false;
  if (gate.inventory) {
    open_items_screen(screens.items, inventory_key, device);
    return true;
  }
  if (gate.sheet) {
    open_sheet_screen(screens.sheet, sheet_key, device);
    return true;
  }
  return false;
}

void close_screens(PlayScreens& screens, const OpeningGate& gate) {
  if (screens.items.open && gate.inventory) screens.items.open = false;
  if (screens.sheet.open && gate.sheet) screens.sheet.open = false;
}

void switch_bag_screens(PlayScreens& screens, std::string_view inventory_key, std::string_view sheet_key,
                        InputDevice device) {
  if (screens.sheet.open) {
    screens.sheet.open = false;
    open_items_screen(screens.items, inventory_key, device);
  } else if (screens.items.open) {
    // This must stay an else branch: the one above has just set items.open, and a separate test
    // would switch straight back.
    screens.items.open = false;
    open_sheet_screen(screens.sheet, sheet_key, device);
  }
}

}  // namespace ov_app::play::flow
