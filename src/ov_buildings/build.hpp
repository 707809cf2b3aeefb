// This file defines building construction: turning one kit draw (draws.hpp) into flat triangles of
// `BuildingVertex`, three vertices a triangle. It covers the six shape kinds, the texture-coordinate rules,
// the cutting of holes and the courses of a `Path`. Construction works on one draw at a time, appends to a
// caller-owned list and keeps no state; `build_meshes` (build_meshes.hpp) is the entry that runs it over a
// whole list and bends settled buildings.
//
// All geometry is computed in 64-bit floats; the output vertex stores 32-bit floats. The draw list is
// trusted: an index outside its list stops the program.
#pragma once

#include "ov_buildings/draws.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_buildings::build {

// One corner of a built triangle. Consumers rely on three vertices a triangle, the face normal repeated on
// all three corners, and `frame` and `surface` on every vertex.
struct BuildingVertex {
  std::array<float, 2> uv{};
  std::array<float, 3> position{};  // after the shape's transform and the building's frame
  std::array<float, 3> normal{};    // unit face normal of the triangle
  std::array<float, 3> colour{};    // the draw's factors times the corner's shade weight
  float level = 0;
  std::uint32_t frame = 0;
  std::uint8_t surface = 0;
  friend bool operator==(const BuildingVertex&, const BuildingVertex&) = default;
};

using Point3 = std::array<double, 3>;
using Uv = std::array<double, 2>;

// How texture coordinates are found when a shape brings none of its own.
enum class Mapping : std::uint8_t {
  World,     // from the building-space position and the face's orientation
  LocalBox,  // from the untransformed corners, plus the template's texture offset
};

// What the emitter needs to know of the draw it builds.
struct DrawContext {
  Mapping mapping = Mapping::World;
  Uv pair{};                                                            // texture offset of local box mapping
  std::span<const draws::Cut> cuts;                                     // holes to cut, in order
  std::array<double, 12> shape{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};     // shape space to building space
  std::array<double, 12> building{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};  // building space to chunk space
  std::array<float, 3> factors{};
  float level = 0;
  std::uint32_t frame = 0;
  std::uint8_t surface = 0;
  std::optional<std::vector<Uv>> uvs;         // three per triangle, replacing the mapping
  std::optional<std::vector<double>> shades;  // three per triangle, for uncut geometry
};

// A triangle corner in building space with its texture coordinates.
struct Corner {
  Point3 position{};
  Uv uv{};
};

// The 36 points (12 triangles) of the unit cube from -0.5 to 0.5, every face counter-clockwise seen from
// outside.
std::vector<Point3> unit_box_triangles();

// Appends the triangles of one draw to `out`. `override`, when given, replaces a `Template`'s own geometry
// (three points a triangle, in shape space); other kinds ignore it.
void build_part(const draws::KitDraws& list, const draws::KitDraw& draw, std::span<const Point3> unit_box,
                std::optional<std::span<const Point3>> override, std::vector<BuildingVertex>& out);

// The emitter of every kind but `Mesh`: maps texture coordinates, moves the corners by the shape matrix,
// cuts holes and pushes the triangles. Points beyond the last whole triangle are ignored.
void emit_triangles(std::span<const Point3> points, const DrawContext& context, std::vector<BuildingVertex>& out);

// Clips a closed polygon of 2D points (u, v) at the line v = level, keeping v >= level when `keep_above`,
// else v <= level (one Sutherland–Hodgman pass).
std::vector<Uv> clip_at_line(std::span<const Uv> polygon, double level, bool keep_above);

// Moves a building-space triangle by the building matrix and appends its three vertices, colours being the
// draw's factors times `weights`.
void push_triangle(const DrawContext& context, std::vector<BuildingVertex>& out, const std::array<Corner, 3>& corners,
                   const std::array<double, 3>& weights);

}  // namespace ov_buildings::build
