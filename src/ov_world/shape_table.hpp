// This file defines the engine's built-in collider shape table: the shapes that shaped obstacles of a chunk
// file (colliders section 10) name by index, each a set of circles that the collider reader expands into
// cylinders. The table is carried in its encoded form and decoded once per process on first use; its
// identity, the FNV-1a hash of the encoding, must equal the identity a chunk file was exported against.
//
// The table shipped here is the engine's own small table. Chunks exported against another table are refused
// with a message that says how to recover (see colliders.cpp).
#pragma once

#include "ov_world/chunk_solids.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace ov_world::shape_table {

// One circle of a shape, in 1/4096 m, relative to the shape's origin.
struct ShapeCircle {
  std::int32_t cx = 0;
  std::int32_t cz = 0;
  std::int32_t radius = 0;  // non-negative
  std::int32_t top = 0;     // non-negative
  friend bool operator==(const ShapeCircle&, const ShapeCircle&) = default;
};

// One shape: its material, whether its radii stop growing past scale 1.1, the lowest top (1/4096 m) a
// scaled circle must reach to be kept, and its circles (at least one).
struct Shape {
  chunk_data::Material material{};
  bool scale_cap = false;
  std::uint32_t min_top = 0;
  std::vector<ShapeCircle> circles;
  friend bool operator==(const Shape&, const Shape&) = default;
};

// A decoded shape table and its identity.
struct ShapeTable {
  std::vector<Shape> shapes;
  std::uint32_t identity = 0;
};

// The 32-bit FNV-1a hash (offset basis 0x811C9DC5, prime 16,777,619) of a byte run.
std::uint32_t fnv1a32(std::span<const std::uint8_t> bytes);

// Decodes an encoded table: a varint shape count; per shape a byte (bits 0–1 material, bit 2 scale cap), a
// varint minimum top, a varint circle count and the circles (zigzag cx, zigzag cz, varint radius, varint
// top). The whole encoding must be consumed.
std::expected<ShapeTable, std::string> decode_shape_table(std::span<const std::uint8_t> bytes);

// The encoded form of the table built into the engine.
std::span<const std::uint8_t> builtin_shape_table_bytes();

// The built-in table, decoded on the first call by exactly one thread (others wait) and shared read-only
// afterwards; a failed decode is remembered and returned to every caller.
const std::expected<ShapeTable, std::string>& shape_table();

}  // namespace ov_world::shape_table
