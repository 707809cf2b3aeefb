#include "ov_app/sample/map_pictures.hpp"

#include "ov_app/sample/sample_kit.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_assets/sample/png_writer.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/utf8.hpp"
#include "ov_world/chunk_data.hpp"
#include "ov_world/map_tiles.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace ov_app::sample {

namespace {

constexpr std::uint32_t kTile = 256;
constexpr std::uint32_t kCell = 32;

// The glyph of each icon, in icon order: the 19 place kinds, the sack, the waystone not yet found.
constexpr std::array<char32_t, 21> kIconGlyphs = {
    U'\u26EA',      // shrine: church
    U'\U0001F3D8',  // village: houses
    U'\U0001F573',  // cave: hole
    U'\u26E9',      // arch: a gate
    U'\u2605',      // landmark: star
    U'\u26FA',      // camp: tent
    U'\u265C',      // city: castle tower
    U'\u26EB',      // town: castle
    U'\U0001F3E0',  // hamlet: house
    U'\u26E8',      // fort: shield
    U'\U0001F3DA',  // ruin: derelict house
    U'\U0001F30A',  // falls: wave
    U'\u26F0',      // pass: mountain
    U'\U0001F309',  // bridge
    U'\u2652',      // ford: waves
    U'\u26F4',      // ferry
    U'\u2699',      // mill: wheel
    U'\u2692',      // quarry: hammer and pick
    U'\u25C8',      // waystone
    U'\U0001F4B0',  // sack
    U'\u25C7',      // waystone not yet found
};

constexpr std::array<std::uint8_t, 3> kInk = {58, 38, 20};
constexpr std::array<std::uint8_t, 3> kCream = {244, 232, 200};

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> png_of(std::uint32_t side, std::vector<std::uint8_t> rgba) {
  ov_assets::sample::PngWriter writer{side, side, 8, ov_assets::sample::kRgba};
  writer.samples.assign(rgba.begin(), rgba.end());
  return writer.bytes();
}

struct FreeTypeLibrary {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FreeTypeLibrary() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

// Paints a coverage mask (cell-sized) into cell n of the sheet: ink where covered, a cream halo of two
// pixels around it.
void paint_icon(std::vector<std::uint8_t>& sheet, std::size_t n, const std::vector<std::uint8_t>& cover) {
  const std::uint32_t cx = static_cast<std::uint32_t>(n % 8) * kCell, cy = static_cast<std::uint32_t>(n / 8) * kCell;
  for (std::uint32_t y = 0; y < kCell; ++y) {
    for (std::uint32_t x = 0; x < kCell; ++x) {
      std::uint8_t halo = 0;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          const int sx = static_cast<int>(x) + dx, sy = static_cast<int>(y) + dy;
          if (sx < 0 || sy < 0 || sx >= static_cast<int>(kCell) || sy >= static_cast<int>(kCell)) continue;
          halo = std::max(halo, cover[static_cast<std::size_t>(sx + sy * static_cast<int>(kCell))]);
        }
      }
      const double ink = cover[x + y * kCell] / 255.0;
      std::uint8_t* p = sheet.data() + (std::size_t{cy + y} * kTile + cx + x) * 4;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::lround(kInk[c] * ink + kCream[c] * (1 - ink)));
      p[3] = halo;
    }
  }
}

std::array<std::uint8_t, 4> ground_colour(double h, double shade, double water_level) {
  if (h < water_level) return {118, 146, 150, 255};
  const double t = std::clamp((h - water_level) / 120.0, 0.0, 1.0);
  const double light = std::clamp(0.82 + 0.5 * shade, 0.55, 1.12);
  auto channel = [&](double low, double high) {
    return static_cast<std::uint8_t>(std::clamp(std::lround((low + (high - low) * t) * light), 0L, 255L));
  };
  return {channel(200, 150), channel(190, 128), channel(140, 96), 255};
}

// The colour of what covers the ground; none for bare ground, which is shaded.
std::optional<std::array<std::uint8_t, 4>> cover_colour(MapCover cover) {
  switch (cover) {
    case MapCover::Ground:
      return std::nullopt;
    case MapCover::Water:
      return std::array<std::uint8_t, 4>{118, 146, 150, 255};
    case MapCover::Building:
      return std::array<std::uint8_t, 4>{132, 74, 58, 255};
  }
  ov_base::fatal("a map cover of code {}", static_cast<int>(cover));
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> map_icon_sheet(std::string_view font_path) {
  FreeTypeLibrary ft;
  if (FT_Init_FreeType(&ft.library) != 0) return std::unexpected("FreeType can't start");
  if (FT_New_Face(ft.library, std::string(font_path).c_str(), 0, &ft.face) != 0) {
    return std::unexpected(fmt::format("the font {} can't be read", font_path));
  }
  FT_Set_Pixel_Sizes(ft.face, 0, 26);
  std::vector<std::uint8_t> sheet(std::size_t{kTile} * kTile * 4, 0);
  for (std::size_t n = 0; n < kIconGlyphs.size(); ++n) {
    std::vector<std::uint8_t> cover(std::size_t{kCell} * kCell, 0);
    const FT_UInt glyph = FT_Get_Char_Index(ft.face, kIconGlyphs[n]);
    if (glyph != 0 && FT_Load_Glyph(ft.face, glyph, FT_LOAD_RENDER) == 0) {
      const FT_Bitmap& bitmap = ft.face->glyph->bitmap;
      // Centred in the cell whatever the glyph's own bearings.
      const int left = (static_cast<int>(kCell) - static_cast<int>(bitmap.width)) / 2;
      const int top = (static_cast<int>(kCell) - static_cast<int>(bitmap.rows)) / 2;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        for (unsigned col = 0; col < bitmap.width; ++col) {
          const int x = left + static_cast<int>(col), y = top + static_cast<int>(row);
          if (x < 0 || y < 0 || x >= static_cast<int>(kCell) || y >= static_cast<int>(kCell)) continue;
          cover[static_cast<std::size_t>(x + y * static_cast<int>(kCell))] =
              bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col];
        }
      }
    } else {
      for (std::uint32_t y = 0; y < kCell; ++y) {
        for (std::uint32_t x = 0; x < kCell; ++x) {
          const double dx = x + 0.5 - kCell / 2.0, dy = y + 0.5 - kCell / 2.0;
          cover[x + y * kCell] = dx * dx + dy * dy < 64 ? 255 : 0;
        }
      }
    }
    paint_icon(sheet, n, cover);
  }
  return sheet;
}

namespace {

// The pixels (cols x rows, RGBA, rows from low z) of the part of a level-0 picture `side` pixels wide whose first
// pixel is (left, top).
std::vector<std::uint8_t> shade_part(const MapPicturesSource& source, std::uint32_t side, std::uint32_t left,
                                     std::uint32_t top, std::uint32_t cols, std::uint32_t rows) {
  std::vector<std::uint8_t> pixels(std::size_t{cols} * rows * 4, 0);
  const double step = source.size / side;
  const std::array<double, 4>& d = source.detail;
  const bool everywhere = d == std::array<double, 4>{};
  // A sample point asks the source only inside the detail rectangle; a pixel whose corners all lie outside it is
  // bare flat ground, one colour.
  auto inside = [&](double x, double z) { return everywhere || (x >= d[0] && x <= d[2] && z >= d[1] && z <= d[3]); };
  const std::array<std::uint8_t, 4> flat = ground_colour(0, 0, source.water_level);
  // Two rows of corner heights at a time: the heights of row y and of row y + 1.
  std::vector<double> low(cols + 1), high(cols + 1);
  std::vector<std::uint8_t> low_in(cols + 1), high_in(cols + 1);
  auto sample_row = [&](std::uint32_t y, std::vector<double>& heights, std::vector<std::uint8_t>& in) {
    const double z = source.origin + (top + y) * step;
    for (std::uint32_t x = 0; x <= cols; ++x) {
      const double wx = source.origin + (left + x) * step;
      in[x] = inside(wx, z) ? 1 : 0;
      heights[x] = in[x] != 0 ? source.height(wx, z) : 0.0;
    }
  };
  sample_row(0, high, high_in);
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::swap(low, high);
    std::swap(low_in, high_in);
    sample_row(y + 1, high, high_in);
    for (std::uint32_t x = 0; x < cols; ++x) {
      std::array<std::uint8_t, 4> c = flat;
      if (low_in[x] != 0 || low_in[x + 1] != 0 || high_in[x] != 0 || high_in[x + 1] != 0) {
        const double h00 = low[x], h10 = low[x + 1], h01 = high[x], h11 = high[x + 1];
        const double h = (h00 + h10 + h01 + h11) / 4;
        // Light from the north-west (low x, low z): slopes facing it are lighter.
        const double gx = ((h10 + h11) - (h00 + h01)) / (2 * step);
        const double gz = ((h01 + h11) - (h00 + h10)) / (2 * step);
        const double cx = source.origin + (left + x + 0.5) * step, cz = source.origin + (top + y + 0.5) * step;
        const MapCover cover = source.cover && inside(cx, cz) ? source.cover(cx, cz) : MapCover::Ground;
        c = cover_colour(cover).value_or(ground_colour(h, (gx + gz) * 0.7, source.water_level));
      }
      std::copy(c.begin(), c.end(), pixels.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * cols + x) * 4));
    }
  }
  return pixels;
}

// One tile of the pyramid: its pixels, or one colour (no pixels kept) when every pixel is that colour.
struct PyramidTile {
  std::array<std::uint8_t, 4> colour{};
  std::vector<std::uint8_t> rgba;  // empty when of one colour
};

PyramidTile make_tile(std::vector<std::uint8_t> rgba) {
  const std::array<std::uint8_t, 4> first{rgba[0], rgba[1], rgba[2], rgba[3]};
  for (std::size_t k = 4; k < rgba.size(); k += 4) {
    if (std::memcmp(rgba.data() + k, first.data(), 4) != 0) return {first, std::move(rgba)};
  }
  return {first, {}};
}

// The tile of the next level up from its four children (low x low z, high x low z, low x high z, high x high z),
// each pixel the rounded mean of the 2 x 2 pixels below it.
PyramidTile parent_tile(const std::array<const PyramidTile*, 4>& children) {
  const bool one_colour = std::ranges::all_of(
      children, [&](const PyramidTile* t) { return t->rgba.empty() && t->colour == children[0]->colour; });
  if (one_colour) return {children[0]->colour, {}};
  constexpr std::uint32_t kHalf = kTile / 2;
  std::vector<std::uint8_t> rgba(std::size_t{kTile} * kTile * 4);
  for (std::size_t q = 0; q < 4; ++q) {
    const PyramidTile& child = *children[q];
    const std::uint32_t ox = (q % 2) * kHalf, oy = (q / 2) * kHalf;
    for (std::uint32_t y = 0; y < kHalf; ++y) {
      std::uint8_t* out = rgba.data() + (std::size_t{oy + y} * kTile + ox) * 4;
      if (child.rgba.empty()) {
        for (std::uint32_t x = 0; x < kHalf; ++x) std::memcpy(out + std::size_t{x} * 4, child.colour.data(), 4);
        continue;
      }
      const std::uint8_t* row0 = child.rgba.data() + std::size_t{2 * y} * kTile * 4;
      const std::uint8_t* row1 = row0 + std::size_t{kTile} * 4;
      for (std::uint32_t k = 0; k < kHalf * 4; ++k) {
        const std::uint32_t x = k / 4 * 8 + k % 4;
        out[k] = static_cast<std::uint8_t>((row0[x] + row0[x + 4] + row1[x] + row1[x + 4] + 2u) / 4);
      }
    }
  }
  return make_tile(std::move(rgba));
}

}  // namespace

std::vector<std::uint8_t> shade_ground(const MapPicturesSource& source, std::uint32_t side) {
  return shade_part(source, side, 0, 0, side, side);
}

std::expected<void, std::string> write_map_pictures(const std::filesystem::path& folder,
                                                    const MapPicturesSource& source, std::string_view font_path) {
  const double pixels = source.size / source.mpp;
  const std::uint32_t top_tiles = std::uint32_t{1} << (std::clamp(source.levels, 1u, 16u) - 1);
  if (source.levels < 1 || source.levels > 16 || !source.height || !(pixels >= kTile) || pixels != std::floor(pixels) ||
      static_cast<std::uint64_t>(pixels) % (std::uint64_t{kTile} * top_tiles) != 0) {
    return std::unexpected(fmt::format("{} m at {} m a pixel is not a whole pyramid of {} levels", source.size,
                                       source.mpp, source.levels));
  }
  auto sheet = map_icon_sheet(font_path);
  if (!sheet) return std::unexpected(sheet.error());
  write_file(folder / ov_world::kMapIconsPath, png_of(kTile, std::move(*sheet)));
  const std::string index = fmt::format(
      "# the map pictures: a pyramid of {} levels of {}-pixel tiles\norigin {}\nsize {}\nmpp {}\nlevels {}\ntile {}\n",
      source.levels, kTile, source.origin, source.size, source.mpp, source.levels, kTile);
  write_file(folder / ov_world::kMapIndexPath,
             std::span(reinterpret_cast<const std::uint8_t*>(index.data()), index.size()));

  // Level 0 tile by tile, shading only the tiles that reach into the detail rectangle; each coarser level from
  // the four tiles below each of its tiles. Most of a large map's tiles are one colour (the bare land around a
  // small block): each such colour is encoded once.
  const auto side = static_cast<std::uint32_t>(pixels);
  std::uint32_t count = side / kTile;
  const std::array<double, 4>& d = source.detail;
  const bool everywhere = d == std::array<double, 4>{};
  const double tile_metres = source.mpp * kTile;
  const PyramidTile flat{ground_colour(0, 0, source.water_level), {}};
  std::vector<PyramidTile> level(std::size_t{count} * count);
  for (std::uint32_t j = 0; j < count; ++j) {
    for (std::uint32_t i = 0; i < count; ++i) {
      // One pixel's margin: a pixel's corners reach the next tile's first samples.
      const double x0 = source.origin + i * tile_metres - source.mpp, z0 = source.origin + j * tile_metres - source.mpp;
      const double x1 = x0 + tile_metres + 2 * source.mpp, z1 = z0 + tile_metres + 2 * source.mpp;
      const bool reaches = everywhere || (x1 >= d[0] && x0 <= d[2] && z1 >= d[1] && z0 <= d[3]);
      level[std::size_t{j} * count + i] =
          reaches ? make_tile(shade_part(source, side, i * kTile, j * kTile, kTile, kTile)) : flat;
    }
  }
  std::map<std::array<std::uint8_t, 4>, std::vector<std::uint8_t>> one_colour;
  for (std::uint32_t l = 0; l < source.levels; ++l) {
    for (std::uint32_t j = 0; j < count; ++j) {
      for (std::uint32_t i = 0; i < count; ++i) {
        const PyramidTile& tile = level[std::size_t{j} * count + i];
        const std::filesystem::path path = folder / ov_world::map_tile_path(l, i, j);
        if (!tile.rgba.empty()) {
          write_file(path, png_of(kTile, tile.rgba));
          continue;
        }
        auto [png, added] = one_colour.try_emplace(tile.colour);
        if (added) {
          std::vector<std::uint8_t> rgba(std::size_t{kTile} * kTile * 4);
          for (std::size_t k = 0; k < rgba.size(); k += 4) std::memcpy(rgba.data() + k, tile.colour.data(), 4);
          png->second = png_of(kTile, std::move(rgba));
        }
        write_file(path, png->second);
      }
    }
    if (l + 1 == source.levels) break;
    const std::uint32_t half = count / 2;
    std::vector<PyramidTile> coarser(std::size_t{half} * half);
    for (std::uint32_t j = 0; j < half; ++j) {
      for (std::uint32_t i = 0; i < half; ++i) {
        auto at = [&](std::uint32_t ci, std::uint32_t cj) { return &level[std::size_t{cj} * count + ci]; };
        coarser[std::size_t{j} * half + i] =
            parent_tile({at(2 * i, 2 * j), at(2 * i + 1, 2 * j), at(2 * i, 2 * j + 1), at(2 * i + 1, 2 * j + 1)});
      }
    }
    level = std::move(coarser);
    count = half;
  }
  return {};
}

MapPicturesSource sample_map_source(const ov_realm::RealmHeader& realm, std::int32_t rings) {
  constexpr auto kSide = static_cast<std::int32_t>(ov_world::chunk_data::kGridSide);
  // The block's heights and water in flat tables, chunk after chunk row by row (the writer asks for a quarter
  // of a million points); water is NaN where dry.
  struct Block {
    std::vector<double> heights;
    std::vector<double> water;
    // By chunk, as the heights: x, z, cos, sin, half width, half depth (each house stands inside its chunk).
    std::vector<std::vector<std::array<double, 6>>> houses;
  };
  const std::int32_t chunks = 2 * rings + 1;
  auto block = std::make_shared<Block>();
  const std::size_t cells =
      static_cast<std::size_t>(chunks) * static_cast<std::size_t>(chunks) * ov_world::chunk_data::kGridCells;
  block->heights.assign(cells, 0.0);
  block->water.assign(cells, std::numeric_limits<double>::quiet_NaN());
  block->houses.resize(static_cast<std::size_t>(chunks) * static_cast<std::size_t>(chunks));
  for (std::int32_t j = -rings; j <= rings; ++j) {
    for (std::int32_t i = -rings; i <= rings; ++i) {
      const auto chunk = ov_world::sample::sample_chunk_file({i, j}, ov_world::sample::kProgramSampleWorld);
      const auto at = static_cast<std::size_t>((j + rings) * chunks + (i + rings)) * ov_world::chunk_data::kGridCells;
      for (std::size_t k = 0; k < ov_world::chunk_data::kGridCells; ++k) {
        if (chunk.heights) block->heights[at + k] = (*chunk.heights)[k] / 256.0;
        if (chunk.water && (*chunk.water)[k]) block->water[at + k] = *(*chunk.water)[k] / 256.0;
      }
    }
  }
  // The block's chunk holding (x, z), or none outside it.
  auto chunk_of = [rings, chunks](double x, double z) -> std::optional<std::size_t> {
    const double ci = std::floor(x / 64), cj = std::floor(z / 64);
    if (!(ci >= -rings && ci <= rings && cj >= -rings && cj <= rings)) return std::nullopt;
    return static_cast<std::size_t>((static_cast<std::int32_t>(cj) + rings) * chunks +
                                    (static_cast<std::int32_t>(ci) + rings));
  };
  // The lights file's houses: "b x z cos sin width depth ...".
  const std::string lights = sample_lights(rings);
  for (const std::string_view line : ov_base::split_lines(lights)) {
    const std::vector<std::string_view> words = ov_base::split_whitespace(line);
    if (words.size() < 7 || words[0] != "b") continue;
    std::array<double, 6> house{};
    for (std::size_t k = 0; k < 6; ++k) house[k] = ov_base::parse_f64(words[k + 1]).value_or(0.0);
    house[4] /= 2;
    house[5] /= 2;
    if (const auto c = chunk_of(house[0], house[1])) block->houses[*c].push_back(house);
  }
  // The grid point nearest (x, z), or none outside the block.
  auto cell = [chunk_of](double x, double z) -> std::optional<std::size_t> {
    const auto chunk = chunk_of(x, z);
    if (!chunk) return std::nullopt;
    const int c = std::clamp(static_cast<int>(std::lround(x - std::floor(x / 64) * 64.0)), 0, kSide - 1);
    const int r = std::clamp(static_cast<int>(std::lround(z - std::floor(z / 64) * 64.0)), 0, kSide - 1);
    return *chunk * ov_world::chunk_data::kGridCells + static_cast<std::size_t>(r * kSide + c);
  };
  auto height = [block, cell](double x, double z) {
    const auto k = cell(x, z);
    return k ? block->heights[*k] : 0.0;
  };
  auto cover = [block, cell, chunk_of](double x, double z) {
    const auto k = cell(x, z);
    if (!k) return MapCover::Ground;
    for (const auto& [hx, hz, c, s, hw, hd] : block->houses[*chunk_of(x, z)]) {
      const double u = (x - hx) * c + (z - hz) * s, v = (z - hz) * c - (x - hx) * s;
      if (std::abs(u) < hw && std::abs(v) < hd) return MapCover::Building;
    }
    return k && block->water[*k] > block->heights[*k] ? MapCover::Water : MapCover::Ground;
  };
  const double size = 2 * realm.half_extent;
  // Level 0 is 512 pixels up to 1024 m, and above that the power of two times 256 pixels that keeps within 2 m a
  // pixel; the levels halve it down to one tile.
  std::uint32_t pixels = 512;
  while (size / pixels > 2.0 && pixels < (std::uint32_t{1} << 20)) pixels *= 2;
  std::uint32_t levels = 1;
  while ((kTile << (levels - 1)) < pixels) ++levels;
  const double block_low = -64.0 * rings, block_high = 64.0 * (rings + 1);
  return {.origin = realm.centre - realm.half_extent,
          .size = size,
          .mpp = size / pixels,
          .levels = levels,
          .height = height,
          .water_level = 0,
          .cover = cover,
          .detail = {block_low, block_low, block_high, block_high}};
}

std::expected<void, std::string> write_sample_map(const std::filesystem::path& folder, std::int32_t rings,
                                                  std::string_view font_path) {
  return write_map_pictures(folder, sample_map_source(sample_people_realm().header, rings), font_path);
}

}  // namespace ov_app::sample
