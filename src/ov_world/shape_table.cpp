#include "ov_world/shape_table.hpp"

#include "ov_base/try.hpp"
#include "ov_world/chunk_cursor.hpp"

#include <fmt/format.h>

#include <array>

namespace ov_world::shape_table {

namespace {

// The engine's shapes in their encoded form (identity 2220f6c2). Units are 1/4096 m.
constexpr std::array<std::uint8_t, 110> kBuiltin = {
    // 6 shapes
    0x06,
    // post: material 0, minimum top 0, 1 circle
    0x00, 0x00, 0x01, 0x00, 0x00, 0xCD, 0x09, 0x80, 0x40,  // (0, 0) r 1229 top 8192
    // wall run: material 1, minimum top 0, 4 circles
    0x01, 0x00, 0x04, 0xFF, 0x5F, 0x00, 0xCD, 0x11, 0x80, 0x30,  // (-6144, 0) r 2253 top 6144
    0xFF, 0x1F, 0x00, 0xCD, 0x11, 0x80, 0x30,                    // (-2048, 0) r 2253 top 6144
    0x80, 0x20, 0x00, 0xCD, 0x11, 0x80, 0x30,                    // (2048, 0) r 2253 top 6144
    0x80, 0x60, 0x00, 0xCD, 0x11, 0x80, 0x30,                    // (6144, 0) r 2253 top 6144
    // tree trunk: material 0, minimum top 4096, 2 circles (the root flare only counts on large trees)
    0x00, 0x80, 0x20, 0x02, 0x00, 0x00, 0x80, 0x10, 0x80, 0xC0, 0x02,  // (0, 0) r 2048 top 40960
    0x00, 0x00, 0xCD, 0x21, 0x9A, 0x0B,                                // (0, 0) r 4301 top 1434
    // boulder cluster: material 1, minimum top 0, 3 circles
    0x01, 0x00, 0x03, 0x00, 0x00, 0xCD, 0x21, 0x80, 0x30,  // (0, 0) r 4301 top 6144
    0xE6, 0x4C, 0xCC, 0x19, 0xB3, 0x16, 0x80, 0x20,        // (4915, 1638) r 2867 top 4096
    0x99, 0x33, 0x9A, 0x33, 0xAE, 0x0F, 0x9A, 0x13,        // (-3277, 3277) r 1966 top 2458
    // bench: material 0, scale cap, minimum top 0, 2 circles
    0x04, 0x00, 0x02, 0xFF, 0x1F, 0x00, 0xE6, 0x0C, 0xE6, 0x1C,  // (-2048, 0) r 1638 top 3686
    0x80, 0x20, 0x00, 0xE6, 0x0C, 0xE6, 0x1C,                    // (2048, 0) r 1638 top 3686
    // tower: material 1, minimum top 0, 1 circle
    0x01, 0x00, 0x01, 0x00, 0x00, 0xCD, 0x21, 0x80, 0xE0, 0x05,  // (0, 0) r 4301 top 94208
};

// A varint that must fit a non-negative i32, with the cursor's range message.
std::expected<std::int32_t, std::string> non_negative_i32(chunk_file::ChunkCursor& cursor) {
  OV_TRY(const std::uint64_t v, cursor.varint());
  if (v > static_cast<std::uint64_t>(INT32_MAX)) {
    return std::unexpected(fmt::format("value {} out of range at byte {}", v, cursor.pos()));
  }
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::uint32_t fnv1a32(std::span<const std::uint8_t> bytes) {
  std::uint32_t h = 0x811C9DC5u;
  for (const std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

std::expected<ShapeTable, std::string> decode_shape_table(std::span<const std::uint8_t> bytes) {
  chunk_file::ChunkCursor cursor(bytes);
  ShapeTable table;
  OV_TRY(const std::uint64_t count, cursor.varint());
  // A shape takes at least seven bytes; the count cannot reserve more than the encoding holds.
  table.shapes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, cursor.remaining() / 7)));
  for (std::uint64_t s = 0; s < count; ++s) {
    Shape shape;
    OV_TRY(const std::uint8_t bits, cursor.u8());
    OV_TRY(shape.material, chunk_data::value_from_byte<chunk_data::Material>(bits & 3));
    shape.scale_cap = (bits & 4) != 0;
    OV_TRY(shape.min_top, cursor.u32_varint());
    OV_TRY(const std::uint64_t circles, cursor.varint());
    if (circles == 0 || circles > cursor.remaining() / 4) {
      return std::unexpected(fmt::format("shape of {} circles", circles));
    }
    shape.circles.reserve(static_cast<std::size_t>(circles));
    for (std::uint64_t c = 0; c < circles; ++c) {
      ShapeCircle circle;
      OV_TRY(circle.cx, cursor.zigzag_i32());
      OV_TRY(circle.cz, cursor.zigzag_i32());
      OV_TRY(circle.radius, non_negative_i32(cursor));
      OV_TRY(circle.top, non_negative_i32(cursor));
      shape.circles.push_back(circle);
    }
    table.shapes.push_back(std::move(shape));
  }
  if (!cursor.at_end()) return std::unexpected("shape table: bytes left over");
  table.identity = fnv1a32(bytes);
  return table;
}

std::span<const std::uint8_t> builtin_shape_table_bytes() { return kBuiltin; }

const std::expected<ShapeTable, std::string>& shape_table() {
  // A function-local static is initialised by exactly one thread; the others wait for it.
  static const std::expected<ShapeTable, std::string> table = decode_shape_table(kBuiltin);
  return table;
}

}  // namespace ov_world::shape_table
