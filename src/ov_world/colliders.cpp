#include "ov_world/colliders.hpp"

#include "ov_base/float_text.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/try.hpp"
#include "ov_world/chunk_cursor.hpp"
#include "ov_world/chunk_data.hpp"
#include "ov_world/internal/fixed_point.hpp"
#include "ov_world/shape_table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace ov_world::colliders {

using chunk_data::Collider;
using chunk_file::ChunkCursor;

namespace {

constexpr double kMaxRadius = 16.0;

// Wide enough for a running id plus any varint delta.
__extension__ typedef unsigned __int128 Wide;

std::string radius_over(std::uint32_t id, double radius) {
  return fmt::format("collider {}: radius {} over {}", id, ov_base::format_f64(radius),
                     ov_base::format_f64(kMaxRadius));
}

// `ground_height_at`, inlined into the collider readers, which ask it for most of their bases.
[[gnu::always_inline]] inline double ground_height(std::span<const float> heights, double x, double z) {
  if (heights.size() != chunk_data::kGridCells) return 0;
  constexpr double kHigh = 63.999999;
  // The centres come from integers, so they are numbers; a NaN is still kept off the grid's indices.
  x = x != x ? 0 : std::clamp(x, 0.0, kHigh);
  z = z != z ? 0 : std::clamp(z, 0.0, kHigh);
  // Both are at least 0 here, where truncating is flooring.
  const auto cx = static_cast<std::size_t>(x);
  const auto cz = static_cast<std::size_t>(z);
  const auto fx0 = static_cast<double>(cx);
  const auto fz0 = static_cast<double>(cz);
  const double fx = x - fx0;
  const double fz = z - fz0;
  auto v = [&](std::size_t c, std::size_t r) { return static_cast<double>(heights[r * chunk_data::kGridSide + c]); };
  const double top = v(cx, cz) + (v(cx + 1, cz) - v(cx, cz)) * fx;
  const double bottom = v(cx, cz + 1) + (v(cx + 1, cz + 1) - v(cx, cz + 1)) * fx;
  return top + (bottom - top) * fz;
}

// The readers below are written once for both cursors (chunk_cursor.hpp): `Status<In>` is what a step over
// cursor `In` gives.
template <class In>
using Status = std::expected<void, typename In::Error>;

template <class In>
[[gnu::always_inline]] inline Status<In> read_plain(In& cursor, std::uint32_t id, double origin_x, double origin_z,
                                                    std::span<const float> heights, std::vector<Collider>& out) {
  // Read into locals and made in its slot at the end from them: a value-initialised slot is cleared whole
  // first (a block fill, slow to start, for 96 bytes), and a record built on the stack and pushed is stored
  // twice. A failure drops the whole list, so nothing is made for a record that fails.
  OV_TRY(const std::int32_t x, cursor.zigzag_i32());
  OV_TRY(const std::int32_t z, cursor.zigzag_i32());
  const double local_x = internal::from_256ths(x);
  const double local_z = internal::from_256ths(z);
  OV_TRY(const std::uint64_t r, cursor.varint());
  const double radius = internal::from_256ths(static_cast<double>(r));
  if (radius > kMaxRadius) return std::unexpected(radius_over(id, radius));
  OV_TRY(const std::uint64_t t, cursor.varint());
  const double top =
      t == 0 ? std::numeric_limits<double>::infinity() : internal::from_256ths(static_cast<double>(t - 1));
  OV_TRY(const std::uint64_t flags, cursor.varint());
  double base;
  if (flags & (1u << 9)) {
    OV_TRY(const std::int32_t b, cursor.zigzag_i32());
    base = internal::from_256ths(b);
  } else {
    base = ground_height(heights, local_x, local_z);
  }
  // The link and the edge stay in plain locals and are written into the slot field by field: built as
  // optionals on the stack, they were copied in with wide loads over their narrow stores, which stall.
  std::uint32_t link = 0;
  if (flags & (1u << 7)) {
    OV_TRY(link, cursor.u32_varint());
  }
  std::int16_t edge_a = 0, edge_b = 0;
  std::uint64_t edge_length = 0;
  std::uint8_t edge_flag = 0;
  if (flags & (1u << 8)) {
    OV_TRY(edge_a, cursor.i16());
    OV_TRY(edge_b, cursor.i16());
    OV_TRY(edge_length, cursor.varint());
    OV_TRY(edge_flag, cursor.u8());
  }
  const auto material = static_cast<std::uint8_t>(flags & 3);
  const auto climb = static_cast<std::uint8_t>((flags >> 2) & 3);
  const auto base_kind = static_cast<std::uint8_t>((flags >> 5) & 3);
  // The three are checked at once; the checked conversions run only to give the first one's refusal.
  if (material >= chunk_data::ValueType<chunk_data::Material>::count ||
      climb >= chunk_data::ValueType<chunk_data::ClimbSurface>::count ||
      base_kind >= chunk_data::ValueType<chunk_data::BaseKind>::count) [[unlikely]] {
    OV_CHECK(chunk_data::value_from_byte<chunk_data::Material>(material));
    OV_CHECK(chunk_data::value_from_byte<chunk_data::ClimbSurface>(climb));
    OV_CHECK(chunk_data::value_from_byte<chunk_data::BaseKind>(base_kind));
  }
  Collider& c = out.emplace_back(std::nullopt, std::nullopt, local_x + origin_x, local_z + origin_z, radius, base, top,
                                 id, (flags & (1u << 4)) != 0, chunk_data::Material{material},
                                 chunk_data::ClimbSurface{climb}, chunk_data::BaseKind{base_kind});
  if (flags & (1u << 7)) c.link = link;
  if (flags & (1u << 8)) {
    chunk_data::ColliderEdge& edge = c.edge.emplace();
    edge.direction = {internal::from_32767ths(edge_a), internal::from_32767ths(edge_b)};
    edge.length = internal::from_4096ths(static_cast<double>(edge_length));
    edge.flag = edge_flag != 0;
  }
  return {};
}

// Expands one shaped entry into its circles; returns the id of the last circle.
template <class In>
std::expected<std::uint32_t, typename In::Error> read_shaped(In& cursor, std::uint32_t id, double origin_x,
                                                             double origin_z, std::span<const float> heights,
                                                             const shape_table::ShapeTable& table,
                                                             std::vector<Collider>& out) {
  OV_TRY(const std::uint64_t s, cursor.varint());
  if (s >= table.shapes.size()) return std::unexpected(fmt::format("collider {}: shape {} not in the table", id, s));
  const shape_table::Shape& shape = table.shapes[static_cast<std::size_t>(s)];
  OV_TRY(const std::int32_t xq, cursor.zigzag_i32());
  OV_TRY(const std::int32_t zq, cursor.zigzag_i32());
  OV_TRY(const std::int16_t cq, cursor.i16());
  OV_TRY(const std::int16_t nq, cursor.i16());
  OV_TRY(const std::uint32_t k, cursor.u32_varint());
  const double x = internal::from_4096ths(xq);
  const double z = internal::from_4096ths(zq);
  const double c = internal::from_32767ths(cq);
  const double n = internal::from_32767ths(nq);
  const double scale = internal::from_4096ths(k);
  const double radius_scale = shape.scale_cap ? std::min(scale, 1.1) : scale;
  const double min_top = internal::from_4096ths(shape.min_top);

  std::uint32_t current = id;
  bool emitted = false;
  for (const shape_table::ShapeCircle& circle : shape.circles) {
    const double top = internal::from_4096ths(circle.top) * scale;
    if (min_top > top) continue;
    const double radius = internal::from_4096ths(circle.radius) * radius_scale;
    if (radius > kMaxRadius) return std::unexpected(radius_over(current, radius));
    const double u = internal::from_4096ths(circle.cx) * scale;
    const double w = internal::from_4096ths(circle.cz) * scale;
    const double local_x = x + u * c + w * n;
    const double local_z = z - u * n + w * c;
    // Made in its slot from its fields, as in `read_plain`.
    out.emplace_back(std::nullopt, std::nullopt, local_x + origin_x, local_z + origin_z, radius,
                     ground_height(heights, local_x, local_z), top, current, false, shape.material,
                     chunk_data::ClimbSurface{}, chunk_data::BaseKind{});
    emitted = true;
    if (current == UINT32_MAX) return std::unexpected(fmt::format("collider id past {}", current));
    ++current;
  }
  if (!emitted) return std::unexpected(fmt::format("shaped prop at collider {}: no circles", id));
  return current - 1;
}

// The entry count, the entries and the end of the section, after the shape table's identity.
template <class In>
Status<In> read_entries(In& cursor, double origin_x, double origin_z, std::span<const float> heights,
                        const shape_table::ShapeTable* table, std::vector<Collider>& out) {
  const bool shaped = table != nullptr;
  OV_TRY(const std::uint64_t count, cursor.varint());
  // Every entry takes at least five bytes.
  if (count > cursor.remaining() / 5 + 1) {
    return std::unexpected(fmt::format("{} colliders: more than the section holds", count));
  }
  // A shaped entry stands for several circles: room for half as many again spares the list a move (the
  // sample chunks' sections of shaped entries hold about 1.2 circles an entry).
  out.reserve(static_cast<std::size_t>(shaped ? count + count / 2 : count));
  std::uint64_t running = 0;
  for (std::uint64_t entry = 0; entry < count; ++entry) {
    OV_TRY(const std::uint64_t v, cursor.varint());
    const std::uint64_t delta = shaped ? v >> 1 : v;
    const bool is_shaped = shaped && (v & 1) != 0;
    if (entry > 0 && delta == 0) return std::unexpected(fmt::format("collider {}: ids not ascending", entry));
    // Both terms are at most 2^64 − 1 and the running id at most 2^32 − 1, so the sum is checked first.
    if (delta > UINT32_MAX - running) {
      return std::unexpected(fmt::format("collider id {} is not a u32", static_cast<Wide>(running) + delta));
    }
    const auto id = static_cast<std::uint32_t>(running + delta);
    if (is_shaped) {
      OV_TRY(running, read_shaped(cursor, id, origin_x, origin_z, heights, *table, out));
    } else {
      OV_CHECK(read_plain(cursor, id, origin_x, origin_z, heights, out));
      running = id;
    }
  }
  if (!cursor.at_end()) return std::unexpected(fmt::format("colliders: {} bytes left over", cursor.remaining()));
  return {};
}

}  // namespace

double ground_height_at(std::span<const float> heights, double x, double z) { return ground_height(heights, x, z); }

std::expected<std::vector<Collider>, std::string> read_colliders(std::span<const std::uint8_t> bytes, double origin_x,
                                                                 double origin_z, std::span<const float> heights,
                                                                 bool shaped) {
  ChunkCursor cursor(bytes);
  const shape_table::ShapeTable* table = nullptr;
  if (shaped) {
    OV_TRY(const std::uint32_t identity, cursor.u32());
    const auto& builtin = shape_table::shape_table();
    if (!builtin) return std::unexpected(fmt::format("shape table: {}", builtin.error()));
    if (identity != builtin->identity) {
      return std::unexpected(fmt::format(
          "exported against shape table {:08x}, this engine has {:08x}: export the chunks again with the world "
          "export command, or build the engine with the shape table they were exported against",
          identity, builtin->identity));
    }
    table = &*builtin;
  }

  std::vector<Collider> out;
  auto read_list = [&](auto& in) { return read_entries(in, origin_x, origin_z, heights, table, out); };
  OV_CHECK(chunk_file::read_quickly_or_checked(cursor, read_list, [&] { out.clear(); }));
  return out;
}

std::expected<chunk_data::ColliderGrid, std::string> build_collider_grid(std::span<const Collider> colliders) {
  chunk_data::ColliderGrid grid;
  if (colliders.empty()) return grid;

  struct Range {
    std::int64_t x0, x1, z0, z1;
  };
  auto cell = [](double v) {
    const double q = v / 8.0;
    // Within ±2^52 a truncation, one down for a negative fraction, is the floor exactly; NaN and the far
    // values take the saturating floor.
    if (q > -0x1p52 && q < 0x1p52) [[likely]] {
      const auto t = static_cast<std::int64_t>(q);
      return static_cast<double>(t) > q ? t - 1 : t;
    }
    return ov_base::saturating_cast<std::int64_t>(std::floor(q));
  };
  std::vector<Range> ranges;
  ranges.reserve(colliders.size());
  std::int64_t min_x = INT64_MAX, max_x = INT64_MIN, min_z = INT64_MAX, max_z = INT64_MIN;
  for (const Collider& c : colliders) {
    const Range r{cell(c.x - c.radius), cell(c.x + c.radius), cell(c.z - c.radius), cell(c.z + c.radius)};
    min_x = std::min(min_x, r.x0);
    max_x = std::max(max_x, r.x1);
    min_z = std::min(min_z, r.z0);
    max_z = std::max(max_z, r.z1);
    ranges.push_back(r);
  }
  // Cells are far inside the i64 range (centres are i32 / 256 plus a chunk corner), so these spans are exact.
  const auto fits = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  const std::int64_t width = max_x - min_x + 1;
  const std::int64_t height = max_z - min_z + 1;
  if (!fits(min_x) || !fits(max_x) || !fits(min_z) || !fits(max_z) || width > kMaxGridCells || height > kMaxGridCells ||
      width * height > kMaxGridCells) {
    return std::unexpected(
        fmt::format("collider grid of {} by {} cells from ({}, {}): too large", width, height, min_x, min_z));
  }
  grid.min_x = static_cast<std::int32_t>(min_x);
  grid.min_z = static_cast<std::int32_t>(min_z);
  grid.width = static_cast<std::int32_t>(width);
  grid.height = static_cast<std::int32_t>(height);

  const auto cells = static_cast<std::size_t>(width * height);
  auto index = [&](std::int64_t cx, std::int64_t cz) {
    return static_cast<std::size_t>((cz - min_z) * width + (cx - min_x));
  };
  // Each cell's count goes into the offset after it, and the running sum makes the offsets. While filing,
  // offsets[k] is where cell k's next item goes; once all are filed it is the end of cell k, and moving
  // every offset up one place makes it the start again.
  std::vector<std::uint32_t>& offsets = grid.offsets;
  // Most colliders lie in one cell (the sample chunks' average is 1.25), which skips the loops' set-up.
  offsets.assign(cells + 1, 0);
  for (const Range& r : ranges) {
    if (r.x0 == r.x1 && r.z0 == r.z1) [[likely]] {
      ++offsets[index(r.x0, r.z0) + 1];
      continue;
    }
    for (std::int64_t cz = r.z0; cz <= r.z1; ++cz) {
      for (std::int64_t cx = r.x0; cx <= r.x1; ++cx) ++offsets[index(cx, cz) + 1];
    }
  }
  for (std::size_t k = 0; k < cells; ++k) offsets[k + 1] += offsets[k];
  grid.items.resize(offsets[cells]);
  for (std::size_t n = 0; n < ranges.size(); ++n) {
    const Range& r = ranges[n];
    if (r.x0 == r.x1 && r.z0 == r.z1) [[likely]] {
      grid.items[offsets[index(r.x0, r.z0)]++] = static_cast<std::uint32_t>(n);
      continue;
    }
    for (std::int64_t cz = r.z0; cz <= r.z1; ++cz) {
      for (std::int64_t cx = r.x0; cx <= r.x1; ++cx) grid.items[offsets[index(cx, cz)]++] = static_cast<std::uint32_t>(n);
    }
  }
  for (std::size_t k = cells; k > 0; --k) offsets[k] = offsets[k - 1];
  offsets[0] = 0;
  return grid;
}

}  // namespace ov_world::colliders
