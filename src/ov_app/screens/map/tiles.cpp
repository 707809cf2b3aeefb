/*
 * Works out which picture tiles cover the map area, turns those already in the atlas into textured
 * rectangles and asks for the missing ones. plan_tiles chooses a level and fills both the draw
 * list and `wanted`; request_tiles comes after it, turning `wanted` into numbered requests and
 * emptying it. Both work on the MapTiles state shared with the code that fills the slots, where
 * the `last_used` stamps written here decide which slot is given up for a new tile.
 */
#include "ov_app/screens/map/tiles.hpp"

#include "ov_base/log.hpp"
#include "ov_base/numeric.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ov_app::ui::screens::map::tiles {

namespace {

constexpr std::string_view kLogTarget = "ov_app::ui::screens::map";

// Tiles covering the area at one level, with the most the map ever draws.
constexpr std::uint64_t kRaiseAt = 25;
constexpr std::uint64_t kMostTiles = 64;

// Side of one tile in metres: at 1 m per pixel and 256 pixels a tile, level 3 gives 8 × 256 = 2048
// m.
double tile_world(const MapTiles& tiles, std::uint32_t level) {
  return std::ldexp(1.0, static_cast<int>(level % 32)) * tiles.mpp * static_cast<double>(tiles.tile);
}

struct Visible {
  double x0, z0, x1, z1;
};

// World rectangle on show, half the area to each side of the centre: 800 units at zoom 0.25 reach
// 1600 m each way. The lower bound on the zoom avoids a division by 0.
Visible visible_of(const TileView& view) {
  const double zoom = std::max(view.zoom, 1e-6);
  const double half_w = static_cast<double>(view.area_w) * 0.5 / zoom;
  const double half_h = static_cast<double>(view.area_h) * 0.5 / zoom;
  return {view.centre_x - half_w, view.centre_z - half_h, view.centre_x + half_w, view.centre_z + half_h};
}

// Both ends of a range are inclusive: columns 2 to 4 in a single row make 3 tiles. The widening
// comes before the sums so that they are done in 64 bits.
std::uint64_t count_of(const std::array<std::uint32_t, 4>& range) {
  return (std::uint64_t{range[1]} - range[0] + 1) * (std::uint64_t{range[3]} - range[2] + 1);
}

std::array<std::uint32_t, 4> range_at(const MapTiles& tiles, std::uint32_t level, const Visible& v) {
  return ov_world::map_tile_range(index_of(tiles), level, v.x0, v.z0, v.x1, v.z1);
}

// A tile moves from `wanted` to `requests` to `arrived`, so all three are searched; leaving one
// out would let the same file be asked for twice.
bool asked_for(const MapTiles& tiles, const Key& key) {
  auto holds = [&](const PendingPicture& pending) {
    const auto* tile = std::get_if<Tile>(&pending.picture);
    return tile != nullptr && tile->key == key;
  };
  return std::ranges::any_of(tiles.requests, holds) || std::ranges::any_of(tiles.arrived, holds) ||
         std::ranges::find(tiles.wanted, key) != tiles.wanted.end();
}

std::optional<std::size_t> slot_of(const MapTiles& tiles, const Key& key) {
  for (std::size_t k = 0; k < kSlotCount; ++k) {
    if (tiles.slots[k].key == key) return k;
  }
  return std::nullopt;
}

}  // namespace

std::string tile_path(const Key& key) { return ov_world::map_tile_path(key.level, key.i, key.j); }

std::string picture_path(const MapPicture& picture) {
  if (std::holds_alternative<Index>(picture)) return std::string(ov_world::kMapIndexPath);
  if (std::holds_alternative<Icons>(picture)) return std::string(ov_world::kMapIconsPath);
  return tile_path(std::get<Tile>(picture).key);
}

std::string key_text(const Key& key, bool alternate) {
  if (!alternate) return fmt::format("Key {{ level: {}, i: {}, j: {} }}", key.level, key.i, key.j);
  return fmt::format("Key {{\n    level: {},\n    i: {},\n    j: {},\n}}", key.level, key.i, key.j);
}

std::string picture_text(const MapPicture& picture, bool alternate) {
  if (std::holds_alternative<Index>(picture)) return "Index";
  if (std::holds_alternative<Icons>(picture)) return "Icons";
  const Key& key = std::get<Tile>(picture).key;
  if (!alternate) return fmt::format("Tile({})", key_text(key));
  std::string inner = key_text(key, true);
  std::string indented = "    ";
  for (const char c : inner) {
    indented += c;
    if (c == '\n') indented += "    ";
  }
  return fmt::format("Tile(\n{},\n)", indented);
}

// The added 1 skips the icon sheet's cell: slot 14 is the last cell of page 1, slot 15 the first
// of page 2 and slot 30 its last.
std::int32_t slot_page(std::size_t slot) { return static_cast<std::int32_t>(1 + (slot + 1) / 16); }

// Slot 5 is cell 6, which is column 2 of row 1, with its corner at (512, 256).
std::array<std::uint32_t, 2> slot_cell(std::size_t slot) {
  const auto cell = static_cast<std::uint32_t>((slot + 1) % 16);
  return {(cell % 4) * kCellPixels, (cell / 4) * kCellPixels};
}

ov_world::MapIndex index_of(const MapTiles& tiles) {
  return {.origin = tiles.origin, .size = tiles.size, .mpp = tiles.mpp, .levels = tiles.levels, .tile = tiles.tile};
}

std::uint32_t choose_level(const MapTiles& tiles, const TileView& view) {
  if (!tiles.loaded || tiles.levels <= 1) return 0;
  const std::uint32_t top = tiles.levels - 1;
  const double pixels_per_metre = view.device_scale * view.zoom;
  // The coarsest level stands when no finer one reaches 1.5. With 1 m per pixel and 0.5 device
  // pixels per metre, levels 0, 1 and 2 give 0.5, 1 and 2, so level 2 is taken if a coarser one
  // exists.
  std::uint32_t level = top;
  for (std::uint32_t t = 0; t < top; ++t) {
    if (std::ldexp(1.0, static_cast<int>(t % 32)) * tiles.mpp * pixels_per_metre >= 1.5) {
      level = t;
      break;
    }
  }
  // A large area can need many tiles even at that level. Stopping below 25 lets them fit the 31
  // slots together; at the coarsest level the loop ends whatever the count.
  const Visible visible = visible_of(view);
  while (level < top && count_of(range_at(tiles, level, visible)) >= kRaiseAt) ++level;
  return level;
}

void plan_tiles(MapTiles& tiles, const TileView& view, std::vector<TileDraw>& draws) {
  draws.clear();
  if (!tiles.loaded) return;
  const std::uint32_t level = choose_level(tiles, view);
  const auto range = range_at(tiles, level, visible_of(view));
  // Just the coarsest level can still have 25 tiles or more here, so there is nothing coarser to
  // try. The flag is read and set in one step, which logs the warning once instead of every frame.
  if (count_of(range) > kMostTiles) {
    if (!std::exchange(tiles.warned_oversize, true)) {
      ov_base::log(ov_base::LogLevel::Warn, kLogTarget,
                   "the map pictures' coarsest level needs {} tiles over the map: no pictures are drawn",
                   count_of(range));
    }
    return;
  }
  const double w = tile_world(tiles, level);
  constexpr float kPage = static_cast<float>(kPagePixels);
  for (std::uint32_t j = range[2]; j <= range[3]; ++j) {
    for (std::uint32_t i = range[0]; i <= range[1]; ++i) {
      TileDraw draw;
      draw.x0 = tiles.origin + i * w;
      draw.z0 = tiles.origin + j * w;
      draw.x1 = draw.x0 + w;
      draw.z1 = draw.z0 + w;
      const Key key{level, i, j};
      if (const auto slot = slot_of(tiles, key)) {
        tiles.slots[*slot].last_used = tiles.frame;
        const auto [cx, cy] = slot_cell(*slot);
        // The rectangle runs from the middle of the cell's first texel to the middle of its last,
        // so that linear filtering does not blend in the neighbouring cell.
        draw.tx0 = (static_cast<float>(cx) + 0.5f) / kPage;
        draw.ty0 = (static_cast<float>(cy) + 0.5f) / kPage;
        draw.tx1 = (static_cast<float>(cx) + 255.5f) / kPage;
        draw.ty1 = (static_cast<float>(cy) + 255.5f) / kPage;
        draw.page = slot_page(*slot);
        draws.push_back(draw);
        continue;
      }
      if (!asked_for(tiles, key)) tiles.wanted.push_back(key);
      // The nearest coarser tile in a slot covers the gap; with none there, nothing is drawn for
      // this tile.
      for (std::uint32_t coarser = level + 1; coarser < tiles.levels; ++coarser) {
        const std::uint32_t d = coarser - level;
        // Shifting a 32-bit value by 32 or more is undefined.
        if (d >= 32) break;
        const auto slot = slot_of(tiles, Key{coarser, i >> d, j >> d});
        if (!slot) continue;
        tiles.slots[*slot].last_used = tiles.frame;
        const auto [cx, cy] = slot_cell(*slot);
        const double parts = std::ldexp(1.0, static_cast<int>(d));
        // Column 5 seen two levels up lies in column 1, at part 5 mod 4 = 1 of 4, so fi is 0.25
        // and its texels run from 64.25 to 128 within the cell.
        const double fi = static_cast<double>(i % (std::uint32_t{1} << d)) / parts;
        const double fj = static_cast<double>(j % (std::uint32_t{1} << d)) / parts;
        draw.tx0 = static_cast<float>((cx + fi * 255.0 + 0.5) / kPage);
        draw.ty0 = static_cast<float>((cy + fj * 255.0 + 0.5) / kPage);
        draw.tx1 = static_cast<float>((cx + (fi + 1.0 / parts) * 255.0 + 0.5) / kPage);
        draw.ty1 = static_cast<float>((cy + (fj + 1.0 / parts) * 255.0 + 0.5) / kPage);
        draw.page = slot_page(*slot);
        draws.push_back(draw);
        break;
      }
    }
  }
}

void request_tiles(MapTiles& tiles, double centre_x, double centre_z,
                   const std::function<std::uint64_t(std::string_view)>& ask) {
  if (tiles.loaded && tiles.reader && ask) {
    auto distance = [&](const Key& key) {
      const double w = tile_world(tiles, key.level);
      const double dx = (key.i + 0.5) * w + tiles.origin - centre_x;
      const double dz = (key.j + 0.5) * w + tiles.origin - centre_z;
      return dx * dx + dz * dz;
    };
    std::ranges::stable_sort(tiles.wanted, [&](const Key& a, const Key& b) { return distance(a) < distance(b); });
    for (const Key& key : tiles.wanted) {
      // Pictures being decoded count towards the limit as well, and so do the index and the icons.
      if (tiles.requests.size() + tiles.arrived.size() >= kMaxInFlight) break;
      tiles.requests.push_back({ask(tile_path(key)), Tile{key}});
    }
  }
  // Keys left over are dropped, as the next plan_tiles lists whatever is missing then; tiles the
  // view has moved away from do not pile up.
  tiles.wanted.clear();
}

}  // namespace ov_app::ui::screens::map::tiles
