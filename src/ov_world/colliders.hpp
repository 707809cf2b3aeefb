// This file defines the readers of a chunk file's collider sections and the 8 m grid index over colliders.
// Section 8 lists plain cylinders; section 10 starts with the identity of the shape table it was exported
// against and lists plain cylinders and shaped obstacles, each expanded into the circles of a shape of the
// built-in table (shape_table.hpp).
#pragma once

#include "ov_world/chunk_solids.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace ov_world::colliders {

// The most cells a chunk's collider grid may span (a square of 2 km of 8 m cells). The colliders of one
// chunk lie in and around its 64 m, so only a damaged file comes near it.
inline constexpr std::int64_t kMaxGridCells = 65536;

// Reads one collider section whole. `origin_x` and `origin_z` are the chunk's corner in world metres;
// `heights` is the chunk's height list (4225 values, or empty), used for the bases the file leaves out.
// `shaped` is false for section 8 and true for section 10.
std::expected<std::vector<chunk_data::Collider>, std::string> read_colliders(std::span<const std::uint8_t> bytes,
                                                                             double origin_x, double origin_z,
                                                                             std::span<const float> heights,
                                                                             bool shaped);

// Builds the grid of the colliders: every 8 m cell touched by a collider's bounding square lists the
// collider's index, in ascending order. Refuses colliders spread over more than `kMaxGridCells` cells or
// outside the i32 range of cells.
std::expected<chunk_data::ColliderGrid, std::string> build_collider_grid(
    std::span<const chunk_data::Collider> colliders);

// The bilinear ground height of a 65 × 65 height list at a chunk-local point, each coordinate clamped to
// 0 .. 63.999999, in double precision; 0 when the list is not a full grid.
double ground_height_at(std::span<const float> heights, double x, double z);

}  // namespace ov_world::colliders
