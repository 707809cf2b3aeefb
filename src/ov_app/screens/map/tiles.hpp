// This file defines the map's picture tiles: `Key`, the name of one tile of the picture pyramid, and
// `MapPicture`, the kind of one picture file read for the map, with the file paths and the text forms that
// log lines write them in; and `MapTiles`, the map screen's share of the pyramid (its index, the 31 atlas
// slots, the pictures asked for), with the two steps run each frame while the map is open: choosing the
// level and listing what to draw (`plan_tiles`), then asking the asset readers for the nearest missing tiles
// (`request_tiles`).
//
// Tiles are 256-pixel squares; level 0 is the finest and each level up halves the resolution. Slot k holds
// its tile in atlas page 1 + (k + 1) / 16 at cell (k + 1) mod 16 of a 4 × 4 grid of 256-pixel cells in a
// 1024-pixel page; cell 0 of page 1 holds the icon sheet.
#pragma once

#include "ov_world/map_tiles.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ov_app::ui::screens::map::tiles {

// One tile of the pyramid.
struct Key {
  std::uint32_t level = 0;
  std::uint32_t i = 0;  // column within the level
  std::uint32_t j = 0;  // row within the level

  bool operator==(const Key&) const = default;
};

// The three kinds of picture file read for the map.
struct Index {
  bool operator==(const Index&) const = default;
};
struct Icons {
  bool operator==(const Icons&) const = default;
};
struct Tile {
  Key key;
  bool operator==(const Tile&) const = default;
};
using MapPicture = std::variant<Index, Icons, Tile>;

// The file of a tile (`ov_world::map_tile_path`); the index and the icon sheet are `ov_world::kMapIndexPath` and
// `kMapIconsPath`.
std::string tile_path(const Key& key);
// The file a picture is read from.
std::string picture_path(const MapPicture& picture);

// "Key { level: 3, i: 0, j: 12 }"; the alternate form puts each field on its own line, indented by four
// blanks and ending in a comma.
std::string key_text(const Key& key, bool alternate = false);
// "Index", "Icons" or "Tile(Key { level: 3, i: 0, j: 12 })"; the alternate form puts the key on its own
// indented lines, followed by a comma, between the parentheses.
std::string picture_text(const MapPicture& picture, bool alternate = false);

inline constexpr std::size_t kSlotCount = 31;
inline constexpr std::size_t kMaxInFlight = 6;
inline constexpr std::uint32_t kPagePixels = 1024;
inline constexpr std::uint32_t kCellPixels = 256;

// One atlas slot: the tile it holds (none while free) and the frame stamp it was last drawn at.
struct Slot {
  std::optional<Key> key;
  std::uint64_t last_used = 0;
};

// One picture for the atlas: RGBA rows top to bottom at (x, y) of page 1 or 2.
struct TileUpload {
  std::vector<std::uint8_t> rgba;
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  std::int32_t page = 1;
};

// A picture asked for: the asset reader's request number and what was asked.
struct PendingPicture {
  std::uint64_t request = 0;
  MapPicture picture;
};

// One rectangle of map picture to draw: world corners (metres), texture rectangle in the page (0 to 1)
// and the picture page (1 or 2).
struct TileDraw {
  double x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  float tx0 = 0, ty0 = 0, tx1 = 0, ty1 = 0;
  std::int32_t page = 1;
};

struct MapTiles {
  bool loaded = false;  // the index is present
  double origin = 0;    // world x and z of the pyramid's corner, metres
  double size = 0;      // metres covered along each axis
  double mpp = 0;       // metres per pixel at level 0
  std::uint32_t levels = 0;
  std::uint32_t tile = 256;  // pixels per tile side
  bool reader = false;       // the asset readers are there to ask
  std::array<Slot, kSlotCount> slots{};
  std::uint64_t frame = 0;  // the stamp drawing writes into a slot's `last_used`
  std::vector<PendingPicture> requests;  // asked for, not yet arrived
  std::vector<PendingPicture> arrived;   // received, being decoded: `request` is the decode's job number
  std::vector<Key> wanted;               // tiles to ask for this frame; emptied at the end of each frame
  bool warned_oversize = false;          // the warning for an index too fine for the view was logged
  bool index_bad = false;                // the index is missing or does not read
  std::optional<Key> root;               // the coarsest tile, never evicted
  std::vector<TileUpload> uploads;       // taken by the frame sync
  bool icons_requested = false;
  bool icons_ready = false;
};

// Atlas page (1 or 2) and pixel corner of slot `slot`'s cell.
std::int32_t slot_page(std::size_t slot);
std::array<std::uint32_t, 2> slot_cell(std::size_t slot);

// The index's description of the pyramid.
ov_world::MapIndex index_of(const MapTiles& tiles);

// The view the tiles are chosen for: the map area (interface units), the world point at its middle, the
// zoom (interface units per metre) and the device pixels per interface unit (ui scale × pixel density).
struct TileView {
  float area_x = 0, area_y = 0, area_w = 0, area_h = 0;
  double centre_x = 0, centre_z = 0;
  double zoom = 1;
  double device_scale = 1;
};

// The level drawn at `view`: the finest whose texels cover at least 1.5 device pixels, then coarser while
// it would take 25 tiles or more to cover the area. 0 when the index is not loaded or has one level.
std::uint32_t choose_level(const MapTiles& tiles, const TileView& view);

// Lists the rectangles to draw into `draws` (emptied first) from the tiles in the slots, coarser resident
// tiles standing in for missing ones, stamps the slots used, and adds missing tiles not already asked for
// to `wanted`. Does nothing but empty `draws` while the index is not loaded. An index whose coarsest level
// still needs more than 64 tiles over the area draws and wants nothing.
void plan_tiles(MapTiles& tiles, const TileView& view, std::vector<TileDraw>& draws);

// Asks `ask` (a path in, a request number out) for the wanted tiles nearest the view's centre first while
// fewer than 6 pictures are asked for or arrived, records them in `requests`, then empties `wanted`. Asks
// nothing when the index is not loaded or there is no reader.
void request_tiles(MapTiles& tiles, double centre_x, double centre_z,
                   const std::function<std::uint64_t(std::string_view)>& ask);

}  // namespace ov_app::ui::screens::map::tiles
