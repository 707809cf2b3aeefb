// This file defines cliff pieces: the separate rock geometry laid over steep ground, where the surface is
// pushed outward, downhill, by a deterministic relief so that crags stand out of the smooth height field.
// `build_cliff_pieces` builds one 64 m square from a `CliffField` (the ground's height and kind at a world
// point); `cliff_normals` gives the finished triangle soup its vertex normals; `cliff_sample` is the pushed
// point of one grid position.
//
// Everything here is a pure function of its inputs. The build lays a jittered grid fixed in world space
// over the square: a grid point or edge on the border of two squares is sampled the same from both sides,
// so squares built apart meet without cracks. The build's steps (`edge_samples`, `stitch_strip`,
// `emit_triangle`) work on its own scratch and live in cliffs.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ov_world::cliffs {

// The ground a build reads: height in metres and kind byte at world point (x, z). The kind decides how steep
// a point may be before it pushes (4, 9, 10: slope 1.0; 8: 1.2 and no ledges; 7 and 16: never, and they
// keep nearby points from pushing; any other: 1.5). Both are called many times and from a job thread.
struct CliffField {
  std::function<double(double x, double z)> height;
  std::function<std::uint8_t(double x, double z)> kind;
};

// The pushed point of one grid position.
struct CliffSample {
  double grid_x = 0;  // where the sample was taken
  double grid_z = 0;
  double x = 0;  // the pushed position; y is the ground height at the grid position
  double y = 0;
  double z = 0;
  double push = 0;     // metres pushed, 0 where the ground is not steep
  double shade = 0.5;  // 0 to 1; 0.5 where nothing pushes
  friend bool operator==(const CliffSample&, const CliffSample&) = default;
};

// A flat spot on top of a crag where cliff dressing may stand.
struct Ledge {
  double x = 0;
  double y = 0;
  double z = 0;
  double size = 0;  // metres
  friend bool operator==(const Ledge&, const Ledge&) = default;
};

// The result of one build: a triangle soup, three positions a triangle, each facing up over its samples'
// grid positions, with a shade per position; and the ledges found when asked for.
struct CliffPieces {
  std::vector<std::array<double, 3>> positions;
  std::vector<float> shades;
  std::vector<Ledge> ledges;
  friend bool operator==(const CliffPieces&, const CliffPieces&) = default;
};

// The pushed point of grid position (x, z): pushed downhill by the rock relief where the ground is steeper
// than its kind allows, as far as the room to the nearest ground that never pushes leaves.
CliffSample cliff_sample(const CliffField& field, double x, double z);

// Builds the cliff pieces of the 64 m square with corner (x0, z0), with grid cells of `cell` metres and
// edges split into segments of about `target` metres of profile; with `ledges`, at most one ledge a cell.
// A cell size that is not positive, or so small that the square would hold more than 256 cells a side,
// builds nothing.
CliffPieces build_cliff_pieces(const CliffField& field, double x0, double z0, double cell, double target, bool ledges);

// One unit normal per position of every complete triangle of `positions`: the face's normal bent a tenth of
// the way toward the sum of the faces that share the vertex's position (to 1/256 m). Positions after the
// last complete triangle get none.
std::vector<std::array<float, 3>> cliff_normals(const std::vector<std::array<double, 3>>& positions);

}  // namespace ov_world::cliffs
