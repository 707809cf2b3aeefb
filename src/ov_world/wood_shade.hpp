// This file defines `WoodShade`, the baked grid of woodland canopy shade over the whole world that the
// ground layers sample to darken and thin the ground under trees, and its file reader.
//
// The file (`chunks/woodshade.bin`), little-endian: "OVWS", u16 version 2, u16 cell size in metres (0 reads
// as 1), f32 x and f32 z of the first grid point, u32 side n, then a raw DEFLATE stream of n × n u16 values,
// row-major with rows along world z. Value v is shade v / 65535. The region map holds the parsed grid.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace ov_world::wood_shade {

// The canopy shade grid. Point (i, j) is values[j × side + i] and lies at world
// (origin_x + i × cell, origin_z + j × cell).
struct WoodShade {
  std::vector<std::uint16_t> values;  // side × side shades, 65535 = full shade
  double origin_x = 0.0;              // world metres of point (0, 0)
  double origin_z = 0.0;
  double cell = 1.0;                  // metres between neighbouring points, at least 1
  std::uint64_t side = 0;             // points a row, and rows

  // Reads a wood shade file, or gives the one-line reason it is not one.
  static std::expected<WoodShade, std::string> parse(std::span<const std::uint8_t> bytes);

  // The shade at world point (x, z), 0 to 1: bilinear between the four grid points around it, the point
  // first clamped onto the grid (so the grid's edge values reach outwards). 0 everywhere without points.
  double sample(double x, double z) const;
};

}  // namespace ov_world::wood_shade
