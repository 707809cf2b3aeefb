// This file defines the small pieces the snapshot application is built from: the people of a snapshot
// (`PersonRecord`, each owning a run of points in one shared list, `RoutePoints`), `spawn_replicated`, which
// brings an entity in under a simulation id the server chose, `carry_forward`, which copies the people a
// snapshot leaves unchanged from the baseline into the new state while the changed ones are merged in, and two
// field readers of the remote-being records (`read_zigzag_i32`, `read_u16_le`).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_net/codec/read.hpp"
#include "ov_sim/records/people_path.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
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
// when a route arrives; a person carried into a later state takes its points along as a plain copy.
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

// A state's route points, held so that states can share them: a state whose people kept every point of its
// baseline, in place, reads the baseline's points instead of a copy (routes change far less often than the
// people walking them). What a state writes itself goes into a buffer of its own, which it keeps for the next
// time while it shares another's, and which is never written while another state reads it.
class SharedRoutePoints {
 public:
  const RoutePoints& get() const { return shared_ ? *shared_ : empty_points(); }
  std::size_t size() const { return get().size(); }
  // Reads `other`'s points from now on.
  void share(const SharedRoutePoints& other) { shared_ = other.shared_; }
  // Reads no points; the buffer of its own is kept.
  void clear() { shared_.reset(); }
  // The buffer to write this state's points into, as it was last left (its content is storage to write
  // over): the buffer of its own when no other state reads it, else a new one. Read from then on.
  RoutePoints& writable();
  // Reads a copy of `points` (set-ups and tests).
  void assign(RoutePoints points);

 private:
  static const RoutePoints& empty_points();

  std::shared_ptr<const RoutePoints> shared_;  // what the state reads; null for none
  std::shared_ptr<RoutePoints> own_;           // what it writes into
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
using PeopleCursor = LookAhead<PersonRecord>;

// Spawns an entity with `components::Id` (`id`) and `components::Kind` (`kind`) and maps `id` to it in
// `ids::Ids`, replacing any older entry (whose entity is left alone). Returns the new entity.
ov_ecs::Entity spawn_replicated(ov_ecs::World& world, std::uint32_t id, std::uint8_t kind);

// Writes the people of a new state and their route points, in order, into the state's lists. The storage is
// written in place by index: a ring slot's lists keep the size of the state they held, so a new state is
// written over memory that needs no constructing first, and a list grows only when a state holds more than
// any the slot held before. Baseline points that people take along unchanged wait as one run and are copied
// as one block when something else must follow them; when that run turns out to be all of the baseline's
// points, in place, the state shares them instead (`SharedRoutePoints`). Once the state must write points of
// its own, the baseline's are first copied into its buffer whole, and so are the baseline's people when asked
// (`copy_baseline_people`): what keeps its index is then in place already. `finish` settles what waits and
// trims the lists to what was written.
class PeopleWriter {
 public:
  PeopleWriter(std::vector<PersonRecord>& people, SharedRoutePoints& points, const SharedRoutePoints& prev_points)
      : people_(people), points_(points), prev_shared_(prev_points), prev_(prev_points.get()) {}

  std::size_t people_written() const { return people_count_; }
  std::size_t points_written() const { return points_count_; }
  const RoutePoints& prev_points() const { return prev_; }

  // Copies all of `prev_people`, the baseline's people, into the people list ahead of the writing, as one
  // block: a record carried later to the very index it had in the baseline is then already in place. One
  // large copy writes memory that has left the caches far faster than many small ones.
  void copy_baseline_people(std::span<const PersonRecord> prev_people);
  // Appends copies of `records`, baseline records from index `source` on, which carry the baseline's points
  // [start, start + count) between them in order (the caller checked the run lies inside the baseline's
  // list), each record's run moved along.
  void carry_block(std::span<const PersonRecord> records, std::size_t source, std::uint64_t start,
                   std::uint64_t count);
  // Appends `person` without points: an empty run at the end of the points written.
  void push_without_points(PersonRecord person);
  // Appends `person` with the baseline's points [first, first + count), which the caller checked lie inside
  // the baseline's list; its run is set to where they land.
  void push_with_baseline_run(PersonRecord person, std::uint64_t first, std::uint64_t count);
  // A new route: `begin_route` returns the index its first point lands at; `push_route_point` appends one
  // point sent in centimetres; the person's run is then [that index, points_written()) and it goes in with
  // `push`, which appends a record as it is.
  std::uint32_t begin_route();
  void push_route_point(const RoutePoint& point);
  void push(const PersonRecord& person);
  // Shares the baseline's points or copies those still waiting, and trims the lists to what was written.
  void finish();

 private:
  void flush_run();
  std::uint32_t place_run(std::uint64_t first, std::uint64_t count);
  PersonRecord* people_room(std::size_t more);
  RoutePoints& points_room(std::size_t need);

  std::vector<PersonRecord>& people_;
  SharedRoutePoints& points_;
  const SharedRoutePoints& prev_shared_;
  const RoutePoints& prev_;
  RoutePoints* out_ = nullptr;       // the buffer written into, once something is
  std::size_t people_count_ = 0;
  std::size_t people_in_place_ = 0;  // baseline records copied ahead (intact from people_count_ on)
  std::size_t points_count_ = 0;     // including the waiting run
  std::size_t points_in_place_ = 0;  // baseline points copied ahead (intact from points_count_ on)
  std::uint64_t run_begin_ = 0;      // the waiting run of baseline points, [run_begin_, run_end_) ...
  std::uint64_t run_end_ = 0;
  std::size_t run_at_ = 0;           // ... lands at this index
};

// Copies baseline people from `prev` into `out` (and their points from the writer's baseline points, moved
// along), in id order, dropping those whose id `removed` names. A bounded call stops at the first person
// whose id is at least `bound` and leaves it as `prev`'s look-ahead; an unbounded call copies all the rest.
// A baseline person whose run reaches past the baseline's points is carried without points.
void carry_forward(RemovedCursor& removed, PeopleWriter& out, PeopleCursor& prev, bool bounded,
                   std::uint32_t bound);

// A zigzag varint that must fit an i32: `BadValue` past it; the varint reader's faults pass through.
ov_net::codec::Decoded<std::int32_t> read_zigzag_i32(ov_net::codec::Cursor& c);

// Two bytes, little-endian; with fewer than two left, `Truncated` and nothing taken.
ov_net::codec::Decoded<std::uint16_t> read_u16_le(ov_net::codec::Cursor& c);

}  // namespace ov_sim::net::replica
