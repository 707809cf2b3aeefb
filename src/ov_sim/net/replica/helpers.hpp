// This file defines the small pieces the snapshot application is built from: the people of a snapshot
// (`PersonRecord`, each owning a run of route points, `RoutePoints`; how states hold and share them is
// people_list.hpp), `spawn_replicated`, which brings an entity in under a simulation id the server chose, and
// two field readers of the remote-being records (`read_zigzag_i32`, `read_u16_le`).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_net/codec/read.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_sim/records/people_path.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace ov_sim::net::replica {

// The height of a route point that carries none.
inline constexpr std::int64_t kNoHeight = std::numeric_limits<std::int64_t>::min();

// One point of a person's route: ground position and height in centimetres.
struct RoutePoint {
  std::int64_t x = 0;
  std::int64_t z = 0;
  std::int64_t height = kNoHeight;  // kNoHeight: the server sent none
  friend bool operator==(const RoutePoint&, const RoutePoint&) = default;
};

// The route points of a state's people in the form the people views read them: ground positions x, z in
// metres and, beside them, one height per point in metres (NaN where the server sent none). Converted once,
// when a route arrives; a person carried into a later state shares the same points (people_list.hpp).
struct RoutePoints {
  std::vector<systems::people::path::Point> xz;
  std::vector<double> heights;  // as long as `xz`

  std::size_t size() const { return xz.size(); }
  void clear() {
    xz.clear();
    heights.clear();
  }
  // Appends `point` (centimetres, as the wire gives it) in metres.
  void push_back(const RoutePoint& point);

  // Equal when both lists hold the same values; heights compare by their bits, so that NaN equals NaN.
  friend bool operator==(const RoutePoints& a, const RoutePoints& b);
};

// Bits of `PersonRecord::flags` the replica reads itself; the rest belong to the person view builder.
inline constexpr std::int64_t kPersonMoves = 0x01;          // walks along its route
inline constexpr std::int64_t kPersonRouteHeights = 0x10;   // its route points carry heights
inline constexpr std::int64_t kPersonHasHeight = 0x20;      // `height` holds its height
inline constexpr std::int64_t kPersonCoarseSteps = 0x40;    // route steps are sent in units of 100

// One person walking a route, as section 20 of a snapshot gives it. The eleven values are the wire's fields 1
// to 11 (`field`); a state keeps its people ascending by id and each person's points contiguous.
struct PersonRecord {
  std::uint32_t id = 0;
  std::int64_t flags = 0;        // field 1, the bits above
  std::int64_t x = 0;            // field 2, centimetres; also the first point of a newly sent route
  std::int64_t z = 0;            // field 3, centimetres
  std::int64_t heading = 0;      // field 4, units of 2π/65536 radians
  std::int64_t route_start = 0;  // field 5, thousandths of a tick
  std::int64_t speed = 0;        // field 6, millimetres per second
  std::int64_t value_7 = 0;      // field 7, the person view's `busy_with` plus 1; 0 for none
  std::int64_t value_8 = 0;      // field 8, the person view's `act`
  std::int64_t height = 0;       // field 9, centimetres, when flags bit 5 is set
  std::int64_t value_10 = 0;     // field 10, the person view's `look_at`
  std::int64_t value_11 = 0;     // field 11, the person view's `talk_with`
  std::uint32_t first_point = 0;  // the run of this person's points in the state's point list
  std::uint32_t point_count = 0;
  // Working values of the replica's own systems: zero in every person a snapshot sends, copied along with
  // a carried person.
  std::array<std::uint8_t, 8> local_bytes{};
  float local_value = 0.0F;
  std::uint8_t local_flag = 0;

  friend bool operator==(const PersonRecord&, const PersonRecord&) = default;
};

// Field `k` (1 to 11) of the wire; any other `k` stops the program.
std::int64_t& person_field(PersonRecord& person, unsigned k);

// A walk over a sorted list whose next element may be looked at without being used: the element at `next`
// is the look-ahead, and `next == items.size()` is the end mark.
template <class T>
struct LookAhead {
  std::span<const T> items;
  std::size_t next = 0;

  const T* peek() const { return next < items.size() ? &items[next] : nullptr; }
  void take() { ++next; }
};

using RemovedCursor = LookAhead<std::uint32_t>;

// Spawns an entity with `components::Id` (`id`) and `components::Kind` (`kind`) and maps `id` to it in
// `ids::Ids`, replacing any older entry (whose entity is left alone). Returns the new entity.
ov_ecs::Entity spawn_replicated(ov_ecs::World& world, std::uint32_t id, std::uint8_t kind);

// A zigzag varint that must fit an i32: `BadValue` past it; the varint reader's faults pass through.
ov_net::codec::Decoded<std::int32_t> read_zigzag_i32(ov_net::codec::Cursor& c);

// Two bytes, little-endian; with fewer than two left, `Truncated` and nothing taken.
ov_net::codec::Decoded<std::uint16_t> read_u16_le(ov_net::codec::Cursor& c);

// A real as the own records carry it: its eight bytes as two fixed u32s, the low half first.
void write_f64_halves(ov_net::codec::Bytes& out, double value);
// The same read back: `BadValue` for one that is not finite; the u32 reader's faults pass through.
ov_net::codec::Decoded<double> read_finite_f64(ov_net::codec::Cursor& c);

}  // namespace ov_sim::net::replica
