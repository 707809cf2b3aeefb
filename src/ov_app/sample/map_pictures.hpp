// This file defines `write_map_pictures`, which writes the map's pictures into a data folder for tests, the
// screenshot tool and `make_sample_world`: "map/index.txt", the icon sheet "map/icons.png" (the 21 place
// glyphs, drawn from the Symbola font in ink with a cream halo, 32-pixel cells eight to a row) and the tile
// pyramid "map/{level}/{i}_{j}.png", 256-pixel tiles of the ground shaded from its heights: level 0 is drawn
// from the heights, each coarser level is the one below it halved.
//
//   ov_app::sample::write_map_pictures(folder, {.origin = 0, .size = 4096, .mpp = 2, .levels = 4,
//                                               .height = [&](double x, double z) { return ...; }});
#pragma once

#include "ov_realm/realm.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::sample {

inline constexpr std::string_view kSymbolaPath = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";

// What stands on the ground at a point of the map: drawn over the shaded ground in its own colour.
enum class MapCover : std::uint8_t { Ground, Water, Building };

struct MapPicturesSource {
  double origin = 0;                                       // world x and z of the pyramid's corner, metres
  double size = 0;                                         // metres covered on each axis
  double mpp = 1;                                          // metres per pixel at level 0
  std::uint32_t levels = 1;                                // level 0 covers size / mpp pixels a side, in whole tiles
  std::function<double(double x, double z)> height;        // ground height, metres
  double water_level = 0;                                  // ground below it is drawn as water
  std::function<MapCover(double x, double z)> cover = {};  // none: bare ground everywhere
  // Where `height` and `cover` say anything (x0, z0, x1, z1): beyond it the ground is bare and flat at height
  // 0, drawn without asking them. All zero: they are asked everywhere.
  std::array<double, 4> detail = {};
};

// The 256 × 256 RGBA icon sheet: icon n at cell (n mod 8, n / 8) of 32 pixels. Fails when the font can't be
// read; a glyph the font lacks is drawn as a dot.
std::expected<std::vector<std::uint8_t>, std::string> map_icon_sheet(std::string_view font_path = kSymbolaPath);

// The RGBA pixels of one level's whole picture (side × side pixels, rows from low z).
std::vector<std::uint8_t> shade_ground(const MapPicturesSource& source, std::uint32_t side);

// Writes the index, the icon sheet and every tile. Fails with a text when the font can't be read or the
// source is not a whole number of tiles at level 0.
std::expected<void, std::string> write_map_pictures(const std::filesystem::path& folder,
                                                    const MapPicturesSource& source,
                                                    std::string_view font_path = kSymbolaPath);

// The sample world's map: the square of `realm` (the map's explored grid covers the same), drawn from the chunk
// block of `rings` rings around the world's zero (the program's sample world, ov_world/sample/sample_world.hpp):
// its heights and water those of the block's chunks (0 and dry elsewhere, as the terrain reads where no chunk
// is), the houses of its lights file (`sample_lights`) as buildings. A square of up to 1024 m is 512 pixels a
// side in two levels: over the block's own realm (`sample_world_realm`) 0.875 m a pixel, a house of 8 by 6 m
// 9 by 7 pixels. A larger one is 2 m a pixel (a house 4 by 3 pixels) in as many levels as halve it to one
// tile: the people's realm the program plays (8 km) is 4096 pixels in five levels.
MapPicturesSource sample_map_source(const ov_realm::RealmHeader& realm, std::int32_t rings = 3);

// Writes the map pictures of the program's sample world (ov_world/sample/sample_world.hpp) over the realm the
// program plays (`sample_people_realm`), `sample_map_source`: the land beyond the block is drawn once a tile
// and a level, so that it is cheap enough for every run of `make_sample_world`.
std::expected<void, std::string> write_sample_map(const std::filesystem::path& folder, std::int32_t rings = 3,
                                                  std::string_view font_path = kSymbolaPath);

}  // namespace ov_app::sample
