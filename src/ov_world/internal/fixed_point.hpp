// This file defines the fixed-point steps of the chunk format, said once for all its readers: positions,
// heights and radii count 1/256 m, collider shapes and their scales 1/4096 m, and the parts of a unit
// vector 1/32767. Each helper divides (rather than multiplies by the inverse) so a reader gives exactly the
// values the format's own tools computed.
#pragma once

namespace ov_world::internal {

// A stored count of 1/256 m, in metres.
constexpr double from_256ths(double stored) { return stored / 256.0; }
// The same step in single precision, for the height grids and meshes kept as floats.
constexpr float from_256ths_f(float stored) { return stored / 256.0f; }
// A stored count of 1/4096 m (or of 1/4096 of a shape's size), in metres (or as a factor).
constexpr double from_4096ths(double stored) { return stored / 4096.0; }
// A stored part of a unit vector, -32767 to 32767, as a number from -1 to 1.
constexpr double from_32767ths(double stored) { return stored / 32767.0; }

}  // namespace ov_world::internal
