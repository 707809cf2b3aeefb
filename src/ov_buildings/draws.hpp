// This file defines kit draw lists, the building pieces of one chunk or of one building interior, and
// `read_draws`, the decoder of the compact coding in which chunk files store them. The fixed-width coding of
// the same types, used for job messages, is in draws_wire.hpp.
//
// A decoded list is trusted by everything that reads it: `read_draws` checks every index once, so settling
// and construction index without testing again.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace ov_buildings::draws {

// A point (x, y, z) in 32-bit floats.
using Point = std::array<float, 3>;
// A point (x, y, z) in 64-bit floats (the outline of a `Path`).
using Point64 = std::array<double, 3>;
// A 3×4 row-major affine transform: three rows of x, y, z coefficients and a translation (entries 3, 7, 11).
using Matrix = std::array<float, 12>;

// A hole box in building space: x from `x0` to `x1`, z from `z0` to `z1`, heights `y_min` to `y_max`.
struct Cut {
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0, y_min = 0, y_max = 0;
  friend bool operator==(const Cut&, const Cut&) = default;
};

// A box given by its sizes (x, y, z) followed by its centre (x, y, z).
using Box = std::array<float, 6>;

// A piece built from a template triangle list, from its own box, or from the unit cube.
struct Template {
  // Index into `KitDraws::templates`: the shape's `template`, renamed because that is a C++ keyword.
  std::optional<std::uint32_t> template_index;
  std::optional<Box> box;
  std::optional<std::array<float, 2>> pair;  // texture offset; its presence selects local box mapping
  std::uint32_t transform = 0;
  friend bool operator==(const Template&, const Template&) = default;
};

// An outline extruded by `width` against its normal.
struct Strip {
  std::uint32_t transform = 0;
  std::vector<Point> points;
  float width = 0;
  friend bool operator==(const Strip&, const Strip&) = default;
};

// A four-cornered face, two-sided when `flag` is set.
struct Quad {
  std::uint32_t transform = 0;
  std::array<Point, 4> corners{};
  bool flag = false;
  friend bool operator==(const Quad&, const Quad&) = default;
};

// A four-cornered face shaded `a` at corners 0 and 1 and `b` at corners 2 and 3.
struct Slab {
  std::uint32_t transform = 0;
  std::array<Point, 4> corners{};
  float a = 0;
  float b = 0;
  friend bool operator==(const Slab&, const Slab&) = default;
};

// Courses of boards, shingles or tiles laid over a flat outline.
struct Path {
  std::uint32_t transform = 0;
  std::vector<Point64> points;
  double course_height = 0;
  double lip = 0;
  double spare = 0;  // carried through the codings, never read by construction
  double v_offset = 0;
  double u_offset = 0;
  friend bool operator==(const Path&, const Path&) = default;
};

// One vertex of a `Mesh`, already in building space. Its layout (36 bytes, no padding) is its wire layout.
struct KitVertex {
  Point position{};
  float a = 0;  // texture u
  float b = 0;  // texture v
  std::array<float, 3> factors{};
  float level = 0;
  friend bool operator==(const KitVertex&, const KitVertex&) = default;
};

// Ready-made triangles in building space, three vertices a triangle, one surface code per whole triangle.
struct Mesh {
  std::vector<KitVertex> vertices;
  std::vector<std::uint8_t> triangle_codes;
  friend bool operator==(const Mesh&, const Mesh&) = default;
};

// A piece's geometry. The alternative's index is the draw kind number of both codings (0 `Template` …
// 5 `Mesh`).
using KitShape = std::variant<Template, Strip, Quad, Slab, Path, Mesh>;

// One shape of one building.
struct KitDraw {
  std::uint32_t frame = 0;    // index into `KitDraws::frames`
  std::uint32_t cut_set = 0;  // 0: no cuts; k >= 1: `KitDraws::cut_sets[k - 1]`
  std::uint8_t surface = 0;   // kit surface code, passed through to the built vertices
  std::array<float, 3> factors{};
  float level = 0;
  KitShape shape;
  friend bool operator==(const KitDraw&, const KitDraw&) = default;
};

// The building pieces of one chunk or one interior.
struct KitDraws {
  std::vector<Matrix> frames;                 // one per building: building space to chunk space
  std::vector<Matrix> transforms;             // shape space to building space
  std::vector<std::vector<Point>> templates;  // three points a triangle
  std::vector<std::vector<Cut>> cut_sets;
  std::vector<KitDraw> draws;  // in build order
  friend bool operator==(const KitDraws&, const KitDraws&) = default;
};

// Decodes one whole kit-draws body of a chunk file. The error text names the fault and, where it has one,
// the byte position within the body; the caller adds its own prefix ("kit draws: ").
std::expected<KitDraws, std::string> read_draws(std::span<const std::uint8_t> bytes);

}  // namespace ov_buildings::draws
