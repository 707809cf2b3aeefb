// This file defines the crop rule of the ground layers: which points of a chunk bear a field crop, which
// crop, along which rows and how far from the field's edge. Crop ground comes from ground classes 13, 14
// and 17 and from the "fields" region, which is cut into 72 m fields striped with 9 m bands of crops
// between 2 m paths. ground_layers.cpp calls `crop_at` for each point, then `crop_edges` once.
#pragma once

#include "ov_world/cover/ground_layers.hpp"

#include <cstdint>
#include <span>

namespace ov_world::cover {

// The crop of world point (x, z) of ground class `ground_class`; `in_fields` says whether the point's
// jittered region code is the fields region's. `seed` is the ground layers' seed.
CropCell crop_at(double x, double z, std::uint8_t ground_class, bool in_fields, std::uint32_t seed);

// The edge pass over a chunk's 4225 crop cells, after every point has its cell: a planted cell's edge
// shrinks to the distance (less half a metre) of ground class 7 or 16 within three points, and cells of
// plain crop ground take the distance to another class. `ground_class` may be short (class 0 beyond it).
void crop_edges(std::span<CropCell> crops, std::span<const std::uint8_t> ground_class);

}  // namespace ov_world::cover
