// This file defines the water and floor queries that presentation code asks of one loaded chunk's content,
// at points in chunk-local metres (x along the grid's columns, z along its rows, 0 to 64 across the chunk),
// without the terrain map. They belong to the chunk_data module; the chunk content component answers its
// `water_at` and `floor_at` through them.
#pragma once

#include "ov_world/chunk_data.hpp"

#include <optional>
#include <span>

namespace ov_world::chunk_data {

// The bilinear sample of a 65 × 65 grid at (x, z), each clamped to 0 .. 64; none unless the grid holds
// exactly 4225 values.
std::optional<float> sample_grid(std::span<const float> grid, float x, float z);

// The walkable floor at (x, z): the ground, or a cave floor below it where the cave layer covers the cell;
// none when the chunk has no heights.
std::optional<float> floor_at(const ChunkData& data, float x, float z);

// The water surface at (x, z) when it lies above the ground (and, inside a cave cell, when the ground is not
// above the cave floor); none elsewhere and outside 0 ≤ x, z < 64.
std::optional<float> water_at(const ChunkData& data, float x, float z);

}  // namespace ov_world::chunk_data
