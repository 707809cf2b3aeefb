// This file defines `build_meshes`, the entry that turns a whole kit draw list into the triangle list the
// walls presenter draws. It runs construction (build.hpp) over every draw and reshapes the draws of settled
// buildings (settle.hpp): thin timber boxes become chamfered beams, roof strips get thicker, and every face
// is subdivided as far as its bend needs and moved by the building's settle offset.
//
// The settle records are those of the chunk's own list; a frame finds its record by value, so an interior's
// list bends with the building whose frame it shares. Calls keep no state and may run on several threads.
#pragma once

#include "ov_buildings/build.hpp"
#include "ov_buildings/draws.hpp"
#include "ov_buildings/settle.hpp"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace ov_buildings::build {

// Builds the triangles of the whole list, bending those of settled buildings.
std::vector<BuildingVertex> build_meshes(const draws::KitDraws& list,
                                         std::span<const std::optional<settle::BuildingSettle>> settles);

// The settle record that frame `frame` of a list bends with: record `index` when it is present and its
// stored frame matches, else the first present record that matches, else nullptr (a record of `settles`).
// Frames match when the rotation and scale entries differ by at most 0.0001 and the translation entries by
// at most 0.001, as 32-bit floats; NaN never matches.
const settle::BuildingSettle* match_settle(const draws::Matrix& frame, std::size_t index,
                                           std::span<const std::optional<settle::BuildingSettle>> settles);

// The chamfered beam drawn in place of a box of sizes and centre `box`, as triangles in the box's shape
// space (84 points), or nothing when the box is not a beam: its two thin sizes below 0.35 and at least 0.01,
// and its length more than 2.5 times the thicker of them.
std::optional<std::vector<Point3>> beam_triangles(const draws::Box& box);

// Appends one triangle moved by `offset`, wound so that its normal points away from the local origin.
void push_outward_triangle(std::vector<Point3>& points, const Point3& offset, const std::array<Point3, 3>& triangle);

// A point of a face being bent: texture u, v; position along, lateral, height in the ridge frame; colour.
using BendPoint = std::array<double, 8>;

// The reusable lists of `bend_polygon`; emptied before each use.
struct BendScratch {
  std::vector<BendPoint> points;
  std::vector<Point3> offsets;
  std::vector<std::vector<BendPoint>> polygons;
  std::vector<std::vector<BendPoint>> next;
  std::vector<BendPoint> rest;
  std::vector<BendPoint> below;
  std::vector<BendPoint> above;
  std::vector<Point3> moved;
};

// The cell size in which a face is subdivided for its bend error: the largest deviation of an edge's bent
// midpoint from the mean of its bent ends, and the longest edge. 0 when the face is not subdivided (its
// longest edge below 1 m or its deviation at most 0.03 m); else 8, 4 or 2, the largest cell whose scaled
// deviation stays below 0.03.
double bend_cell(double deviation, double longest);

// Subdivides one convex face, given as the triangle list of a fan, as far as the building's bend needs,
// moves it by the settle offset and appends the triangles to `output`. Degenerate triangles are dropped.
void bend_polygon(BendScratch& scratch, const settle::BuildingSettle& settle, std::span<const BuildingVertex> vertices,
                  std::vector<BuildingVertex>& output);

}  // namespace ov_buildings::build
