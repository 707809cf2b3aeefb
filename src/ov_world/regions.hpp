// This file defines `RegionMap`, the world's coarse grid of named regions read from the regions file
// (`chunks/regions.txt`), with the two operations every region-dependent feature uses: `weights_at`, the
// soft, distance-weighted share of each region around a point, and `blend_at`, the region look and air
// values at a point with their altitude and snow overlays.
//
// The map is built once per play world: `parse` reads the text, then the world loader fills `snow`, `glows`
// and `wood_shade` from their own files (`snow_line.hpp`, `cave_glow.hpp`, `wood_shade.hpp`) and shares the
// map read-only. The per-region values the blend mixes are in `region_tables.hpp`.
//
// The regions file, line by line: a header of seven words "OVREGIONS 1 size cell seed altitude_scale
// snow_line"; a line of region names, the name at index k belonging to cell code k; then one row of `side`
// base-36 digits per line (0-9, then a-z or A-Z for 10-35), blank lines skipped anywhere.
#pragma once

#include "ov_world/cave_glow.hpp"
#include "ov_world/region_tables.hpp"
#include "ov_world/snow_line.hpp"
#include "ov_world/wood_shade.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_world::regions {

// Cell codes are base-36 digits.
inline constexpr std::size_t kCodes = 36;

// The weight of each cell code around a point, and their sum; all 0 where no cell counts.
struct RegionWeights {
  std::array<double, kCodes> weights{};
  double sum = 0.0;
};

// The blended region values at a point.
struct RegionBlend {
  RegionLook look;
  RegionAir air;
};

// A look and its weight in a blend.
struct LookWeight {
  RegionLook look;
  float weight = 0.0f;
};

// The world's region grid. Cell (column c, row r) is cells[r × side + c] and covers world x from
// c × cell − size / 2 and z from r × cell − size / 2, one cell wide each way. Invariant: cells holds
// side × side codes, each below 36.
struct RegionMap {
  std::vector<std::string> names;   // region name of code k at index k (codes past the list have none)
  std::vector<std::uint8_t> cells;  // side × side codes, rows along world x, following each other along z
  snow::SnowLine snow;              // base = snow_line and seed = seed; the grid from the snow line file
  std::vector<CaveGlow> glows;      // from the cave glow file, empty after parsing
  std::optional<wood_shade::WoodShade> wood_shade;  // from the wood shade file, absent after parsing
  double size = 0.0;                // metres, side of the covered square centred on world (0, 0)
  double cell = 0.0;                // metres per cell (as written; nothing checks it against size / side)
  double altitude_scale = 0.0;      // metres that count as altitude 1
  double snow_line = 0.0;           // metres, base snow line height
  std::size_t side = 0;             // rows, and cells in each row
  std::uint32_t seed = 0;           // seed of the snow line noise and the ground layers

  // Reads the regions file's text, or gives the one-line reason it is not one. Pure.
  static std::expected<RegionMap, std::string> parse(std::string_view text);

  // The share of each region code around world point (x, z): every cell whose centre lies within K cells of
  // the point, K = max(1.5 cell, 96 m) / cell, weighs (1 − d² / K²)², cells outside the map repeating the
  // edge. A cell size that makes K not finite or above 64 (0, negative, tiny), and a point that is not
  // finite or lies beyond any real world, take no cells.
  RegionWeights weights_at(double x, double z) const;

  // The code of the one cell under world point (x, z), clamped onto the map (a NaN coordinate takes row or
  // column 0); code 0 for a map without rows. Blends use it where the weights sum to nothing.
  std::uint8_t code_at(double x, double z) const;

  // The region name of a code; the empty name when the names line has none for it.
  std::string_view name_of(std::size_t code) const;

  // The blended look and air values at world point (x, z) and height y, with the altitude and snow
  // overlays. Pure; safe from any thread sharing the map.
  RegionBlend blend_at(double x, double y, double z) const;
};

// The weighted blend of looks: every value is the sum of value × weight / total over the entries of
// positive weight. The default look for no entries; the first entry's look when no weight is positive.
RegionLook blend_looks(std::span<const LookWeight> entries);

}  // namespace ov_world::regions
