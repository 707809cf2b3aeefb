// This file defines `vertex_colour`, the colour the terrain presenter's mesh job gives each vertex of a
// chunk's solids: the baked base colour varied by fixed world noise, darkened by the material's shade level
// and, for most materials, blended toward moss green near the ground.
//
// The 8 m cell index over a chunk's solids is the colliders' grid (`chunk_data::ColliderGrid`, built by
// colliders.hpp); it is not repeated here.
#pragma once

#include <array>
#include <cstdint>

namespace ov_world::solid {

// A linear-light colour: red, green, blue.
using Colour = std::array<float, 3>;

// The colour of a solid's vertex at world (x, y, z) of material byte `material` (bits 0 to 2 the kind, 3 to 6
// the shade level), from its base colour. `reference_height` is the chunk's ground height at the vertex's
// nearest grid point: vertices less than 0.3 m below it (or above) get the full moss blend, 1.6 m below none.
// Kinds 0 and 3 never take moss. The caller converts the result to sRGB.
Colour vertex_colour(Colour base, std::uint8_t material, float x, float y, float z, float reference_height);

// The same lattice value noise as the colours use, in [0, 1), computed in f64 for the simulation (the cave
// walls roughen with it). Lattice coordinates are floor(u) and floor(v), saturated to i32 (NaN gives 0).
double lattice_noise(double u, double v, std::uint32_t salt);

}  // namespace ov_world::solid
