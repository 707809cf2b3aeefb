// This file defines the two lookup tables of the morphological anti-aliasing, built from their geometric
// construction: the area table, which gives how much of a pixel next to an edge the anti-aliasing line covers
// for each pair of crossing-edge codes and distances to the edge's ends, and the search table, which gives
// how many texels of the last fetched pair of a search still carry the edge. `tools/aa_tables` writes them as
// the PNG files kept beside this file and as the byte arrays the program embeds (`smaa_lookup.inc`); the
// tests rebuild them and compare.
//
// Conventions both tables and the weights pass share:
// - A crossing-edge code is 4 × the crossing value read at an edge's end, rounded: 0 no crossing, 1 a
//   crossing in the row (column) before the edge only, 3 one in the row after it only, 4 both; 2 never
//   occurs. The row before a top edge is the one above it.
// - The anti-aliasing line runs from an end with one crossing (at height ±1/2, toward the row holding the
//   crossing) to the middle of the edge, or, with crossings on opposite sides at both ends, from end to end.
//   An end with no crossing or with both bends nothing.
// - Red is the part of the pixel after the edge (the current pixel) the line gives to the colour before it;
//   green the part of the pixel before the edge given to the current pixel's colour. Each is at most 1/2.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace ov_render::post {

inline constexpr std::uint32_t kAreaWidth = 160;
inline constexpr std::uint32_t kAreaHeight = 560;
// The orthogonal part: 5 × 5 blocks of 16 × 16 texels per sub-table; texel i of a block is the distance i².
inline constexpr std::uint32_t kAreaBlock = 16;
inline constexpr std::uint32_t kAreaSubTables = 7;
inline constexpr std::uint32_t kSearchWidth = 66;
inline constexpr std::uint32_t kSearchHeight = 33;

// The vertical offsets of the line in the seven sub-tables (in pixels); the single-sample weights read
// sub-table 0.
inline constexpr std::array<double, kAreaSubTables> kSubTableOffsets = {0.0,    -0.25, 0.25, -0.125,
                                                                         0.125, -0.375, 0.375};

// The parts of the current pixel (red) and of the pixel before the edge (green) the line covers, for the
// crossing codes at the left and right ends, the distances from the pixel to them (in pixels, the pixel
// itself not counted) and a sub-table's offset. Codes other than 0..4 stop the program.
std::pair<double, double> edge_area(std::uint32_t left_code, std::uint32_t right_code, double left_distance,
                                    double right_distance, double offset);

// The area table, 160 × 560 RGB, rows top to bottom: texel (16 × e1 + i, 80 × s + 16 × e2 + j) holds
// `edge_area(e1, e2, i², j², offset s)` in red and green as bytes (× 255 rounded half away from zero), blue
// 0; the right half (the diagonal patterns, which the weights pass does not search) is 0.
std::vector<std::uint8_t> area_table();

// The four edge flags a bilinear fetch at a quarter texel along and an eighth across packs into one value
// (n / 32): flags 0 and 1 the row before (farther, nearer texel), 2 and 3 the edge's own row (farther,
// nearer). n = (flag0 + 3 flag1) + 7 (flag2 + 3 flag3); every n of 0..32 that no flags give is none.
std::array<bool, 4> unpack_edge_flags(std::uint32_t n, bool& found);

// How many texels of the last fetched pair still carry the edge (0, 1 or 2), from the packed crossing edges
// (`crossing`, the fetch's other component) and the packed edges along the search (`along`), for a search
// toward lower coordinates (`toward_end` false: left or up) or higher ones (right or down).
std::uint8_t search_steps(std::uint32_t crossing, std::uint32_t along, bool toward_end);

// The search table, 66 × 33 grey, rows top to bottom: texel (x, y) holds `search_steps(x, y, false)` for
// x < 33 and `search_steps(x − 33, y, true)` otherwise, as the raw values 0, 1, 2.
std::vector<std::uint8_t> search_table();

}  // namespace ov_render::post
