// This file defines `MapScreen`, the map screen's state as the play flow keeps it for as long as a game runs:
// the model of the moment the map opened (places, discovery, lists, labels), the view (zoom, centre, the map
// area), the map pictures and the fog of war, and this frame's marks. The model survives from one opening to
// the next where its inputs stay the same (the places, the fog copy, the zoom).
#pragma once

#include "ov_app/screens/map/fog.hpp"
#include "ov_app/screens/map/math.hpp"
#include "ov_app/screens/map/model.hpp"
#include "ov_app/screens/map/tiles.hpp"
#include "ov_app/ui/tree.hpp"
#include "ov_devices/input.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::ui::screens::map {

// A sack of the player's belongings.
struct MapSack {
  double x = 0, z = 0;
  bool carried = false;
};

// The player at the opening: position, and the camera yaw as the heading (radians).
struct MapPlayer {
  double x = 0, z = 0, heading = 0;
};

// The realm's square as the map needs it when no map pictures are there: its world origin and its width in
// 64 m chunks.
struct MapRealm {
  std::int32_t origin = 0;
  std::uint32_t chunks = 0;
};

// A touch the map follows for panning and pinching, in interface units.
struct MapTouch {
  std::uint64_t id = 0;
  std::array<float, 2> position{}, start{};
};

struct MapScreen {
  // The two interface trees: the header (title, status, travel row, help line, the map area as "body") and
  // the side (the "Heard of" and "Work" lists and the zoom tools), with the keys of this frame's controls.
  tree::UiTree header_tree, side_tree;
  ov_platform::input::InputFrame tree_input;  // the frame's pointer and touches only, as the trees get them
  std::optional<std::uint64_t> go_button;
  std::vector<std::uint64_t> heard_keys, work_keys, drop_keys;
  std::uint64_t body_key = 0, close_button = 0, zoom_in_button = 0, zoom_out_button = 0, centre_button = 0;
  std::string help_line;
  std::optional<std::uint8_t> help_device;  // the device `help_line` was built for
  std::uint8_t device = 0;  // 0 keyboard and mouse, 1 pad, 2 touch
  bool open = false;
  bool skip_input = false;   // the first open frame ignores the map's own input
  bool fit_pending = false;  // fit the zoom to the area at the next layout
  // The waystone picked on the map, the hint about it and whether "Travel" can go there now.
  std::string waystone_hint;
  bool can_travel = false;
  std::string hover_line;  // the hovered place's name and description
  // The side lists' entry focused by pad: heard entries first, then work entries.
  bool list_focus = false;
  std::size_t list_index = 0;
  // Gestures.
  bool dragging = false;
  std::array<float, 2> drag_start{}, drag_last{};
  float drag_max = 0;
  std::vector<MapTouch> touches;
  std::vector<std::uint64_t> ignored_touches;
  bool tap_track = false;
  std::array<float, 2> tap_start{};
  float tap_max = 0;
  bool pinching = false;
  float pinch_distance0 = 0, pinch_zoom0 = 0;
  // The view.
  double zoom = 0.25;  // interface units per metre
  std::array<double, 2> centre{};  // world x, z at the middle of the map area
  std::array<float, 2> area_origin{};
  std::array<float, 2> area_size{};
  bool following = true;
  float clock = 0;  // seconds the map has been open in all
  // The realm and its places; none before the first opening over a realm.
  std::optional<MapRealm> realm;
  std::string realm_name;
  std::vector<math::MapPlace> places;
  std::vector<model::NamedPoint> waystones;  // the realm's waystones, for their names in the hint
  // The model of the opening.
  model::MapModel model;
  std::optional<MapPlayer> player;
  std::optional<std::array<double, 2>> horse;  // the player's own horse, when not ridden
  std::vector<MapSack> sacks;
  std::optional<std::uint32_t> selected_waystone;
  std::optional<std::size_t> hovered_place;
  // Pictures and fog.
  tiles::MapTiles tiles;
  std::vector<tiles::TileDraw> tile_draws;
  fog::MapFog fog;
  // This frame's marks, in drawing order.
  std::vector<math::MapMark> marks;
  // The text scale and font of the map's texts.
  float text_scale = 1;
  std::uint8_t font = 0;
};

// The world square the map covers: the pictures' when their index is loaded, else the realm's, else
// 16384 m from −8192.
struct Extent {
  double origin = 0, size = 0;
};
Extent world_extent(const MapScreen& map);

// The view of the map area as the geometry helpers take it.
math::View view_of(const MapScreen& map);

// What the open map still waits for, which the loading count holds play back for: the picture files asked for
// and not yet come (the index, the icons and the tiles), the tiles being decoded, the decoded tiles the frame
// sync has not yet handed on, and 1 while the fog picture is not idle (one being made, one waiting to be
// written, or a new one due). 0 while the map is closed.
std::uint64_t pending_work(const MapScreen& map);

}  // namespace ov_app::ui::screens::map
