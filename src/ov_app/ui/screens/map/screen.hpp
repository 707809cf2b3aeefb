// This file defines `MapScreen`, the map screen's state as the play flow keeps it for as long as a game runs:
// the model of the moment the map opened (places, discovery, lists, labels), the view (zoom, centre, the map
// area), the map pictures and the fog of war, and this frame's marks. The model survives from one opening to
// the next where its inputs stay the same (the places, the fog copy, the zoom).
#pragma once

#include "ov_app/ui/screens/map/fog.hpp"
#include "ov_app/ui/screens/map/math.hpp"
#include "ov_app/ui/screens/map/model.hpp"
#include "ov_app/ui/screens/map/tiles.hpp"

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

struct MapScreen {
  bool open = false;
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

}  // namespace ov_app::ui::screens::map
