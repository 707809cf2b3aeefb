// This file defines `compass_tint`, the colour multiplier that gives the outer lands of a large world a cast
// depending on the compass side they lie on. The ground mesh builder multiplies each vertex colour by it.
// (Other code calls the same helper `edge_tint`.)
#pragma once

#include <array>

namespace ov_world::ground {

// A colour multiplier: red, green and blue factors, each 1.0 where no tint applies.
using Tint = std::array<double, 3>;

// The tint at world point (x, z) in a world whose region map reaches `s` metres from the origin on each
// axis (half the map's side; 0 without a region map). Worlds smaller than 4000 m each way, and the inner 27.5 %
// of larger ones, are not tinted; from 87.5 % outwards the side colour applies fully, blended between
// neighbouring sides across the diagonals, and a coarse value noise lets the boundary wander.
Tint compass_tint(double s, double x, double z);

}  // namespace ov_world::ground
