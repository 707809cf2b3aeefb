// This file defines the opening of the world map, the items screen and the character sheet from play by
// their keys (`open_screens`), with the screens' states as the play flow keeps them until their own trees
// draw them: open flags, the hints under them, and what an opening resets. A pad's shoulder button switches
// between the sheet and the items screen (`switch_bag_screens`).
//
//   open_items_screen(items, "Tab", InputDevice::KeyboardMouse);
//   items.hint == "Click to choose · right-click or Enter to use · Tab or Esc to close"
#pragma once

#include "ov_app/game/flow/flow.hpp"
#include "ov_app/play/map_opening.hpp"
#include "ov_app/ui/portrait.hpp"
#include "ov_app/screens/items.hpp"
#include "ov_app/screens/map/fog.hpp"
#include "ov_app/screens/map/screen.hpp"
#include "ov_app/screens/map/tiles_frame.hpp"
#include "ov_app/screens/sheet/figure.hpp"
#include "ov_app/screens/sheet/texts.hpp"
#include "ov_app/ui/tree.hpp"
#include "ov_devices/input.hpp"
#include "ov_rules/looks.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app::play::flow {

struct ItemsScreen {
  bool open = false;
  bool changed = false;  // its contents are to be rebuilt
  std::optional<std::uint32_t> selected{};
  float scroll = 0.0f;
  bool popup = false;
  std::string hint{};
  ui::screens::items::ItemsState view{};  // the screen's copy of the belongings, its texts and trees
};

// The character sheet as the play flow keeps it (`sheet_play.hpp` runs it a frame at a time). The texts, the
// looks last seen and the knight's look outlive the closing; the turn, the clock and the drag are set anew at
// each opening.
struct SheetScreen {
  bool open = false;
  float figure_turn = 0.0f;  // radians, the knight's turn from facing the viewer (the sheet's `yaw`)
  float clock = 0.0f;        // seconds the sheet has been open
  bool dragging = false;     // the knight is being turned by the pointer
  std::array<float, 2> drag_from{};  // the pointer, in interface units, seen last while dragging
  std::string hint{};
  ui::tree::UiTree tree{};
  std::uint64_t close_key = 0, helmet_key = 0, picture_key = 0;  // as built last
  bool show_helmet = false;
  std::optional<ov_rules::looks::Looks> looks_seen{};  // the knight's looks as last read
  ui::screens::sheet::FigureLook figure{};             // the turning knight: his looks, worn tiers, held items
  std::optional<std::uint8_t> weapon_seen{};           // the selection his held items were made for
  std::uint8_t figure_result = ui::screens::sheet::kFigureWaiting;  // what the picture showed last frame
  ui::screens::sheet::SheetTexts texts{};
  // The played knight's name, over his title; empty while no name is known (a game of no account's knight).
  std::string knight_name{};
};

// The map record a game starts with: its first opening fits the zoom to the map area (about 1100 m over the
// area's height), and later openings keep the zoom the player left it at.
ui::screens::map::MapScreen first_map_screen();

// The screens the play flow opens and closes.
struct PlayScreens {
  ui::screens::map::MapScreen map = first_map_screen();
  ItemsScreen items{};
  SheetScreen sheet{};
  double map_opened_at = 0.0;  // play clock seconds
  ui::screens::map::tiles::MapPictures map_pictures{};  // the readers and lane of the map's pictures
  bool map_started = false;  // the map's pictures were asked for in this run
  map_opening::MapSource map_source{};  // the realm the map's places come from
  std::shared_ptr<ui::screens::map::fog::FogLane> map_fog_lane;  // made on the first open frame
};

// A new game's screens: the map as a game starts it, over the pictures this run already holds (their index,
// atlas slots and requests, the readers and the fog lane stay); the items screen and the sheet closed and
// empty. The new-game set-up and the online join call it.
void reset_for_new_game(PlayScreens& screens);

// Opens the items screen with its selection, scroll and popup reset and its hint for `device`.
void open_items_screen(ItemsScreen& items, std::string_view key_name, ov_platform::input::InputDevice device);

// Opens the character sheet with its interface reset, no drag and the figure turned to −0.35.
void open_sheet_screen(SheetScreen& sheet, std::string_view key_name, ov_platform::input::InputDevice device);

// What decides whether a screen may open this frame.
struct OpeningGate {
  bool map = false;        // the map action was pressed (key or touch)
  bool inventory = false;  // the inventory action
  bool sheet = false;      // the sheet action
  bool blocked = false;    // a panel is open, the fallen sequence runs or the travel caption shows
  bool controls = false;   // the player is in control
};

// Opens the map, else the items screen, else the sheet, as their actions were pressed. True when one
// opened: the player's held input is then to be cleared.
bool open_screens(PlayScreens& screens, const OpeningGate& gate, std::string_view inventory_key,
                  std::string_view sheet_key, ov_platform::input::InputDevice device, double clock);

// Until the screens' own trees take their keys: the action that opened the items screen or the sheet closes
// it again. The map closes itself.
void close_screens(PlayScreens& screens, const OpeningGate& gate);

// A pad shoulder button pressed with the sheet or the items screen open closes it and opens the other.
void switch_bag_screens(PlayScreens& screens, std::string_view inventory_key, std::string_view sheet_key,
                        ov_platform::input::InputDevice device);

}  // namespace ov_app::play::flow
