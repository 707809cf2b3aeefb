// This file defines `SnowLine`, the height above which snow lies, varying over the world: a coarse grid of
// heights from the snow line file plus a fixed value noise of at most 20 m either way. The region map holds
// one (its base height and noise seed come from the regions file); `read_snow_line_file` decodes the file
// (`chunks/snowline.bin`) whose grid the world loader puts into it.
//
// The file, little-endian: "OVSN", u16 version 1, u16 cell size in whole metres, f32 origin x, f32 origin
// z, u32 side, then side × side i16 heights in whole metres, row-major with rows along world z; exactly
// 20 + 2 × side² bytes.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace ov_world::snow {

// The grid part of a snow line, as the snow line file gives it.
struct SnowGrid {
  std::vector<float> heights;  // side × side metres, point (c, r) at c + side × r
  double origin_x = 0.0;       // world metres of point (0, 0)
  double origin_z = 0.0;
  double cell = 1.0;           // metres between neighbouring points (0 as the file wrote it)
  std::uint64_t side = 0;      // points a row, and rows

  friend bool operator==(const SnowGrid&, const SnowGrid&) = default;
};

// The snow line of a world. Invariant: with side 2 or more, heights holds at least side × side values.
struct SnowLine {
  std::vector<float> heights;  // side × side metres, rows along world z
  double base = 0.0;           // metres, the line where there is no usable grid (side below 2)
  double origin_x = 0.0;       // world metres of grid point (0, 0)
  double origin_z = 0.0;
  double cell = 1.0;           // metres between neighbouring grid points
  std::uint64_t side = 0;      // points a row, and rows
  std::uint32_t seed = 0;      // seed of the edge noise

  // Puts a file's grid in place of this line's grid, keeping base and seed.
  void set_grid(SnowGrid grid);

  // The height of the snow line at world point (x, z), in metres: the grid's bilinear height (the point
  // clamped onto the grid) or base, plus the edge noise. Pure and allocation-free.
  double line_at(double x, double z) const;
};

// Decodes a snow line file, or gives the one-line reason it is not one.
std::expected<SnowGrid, std::string> read_snow_line_file(std::span<const std::uint8_t> bytes);

}  // namespace ov_world::snow
