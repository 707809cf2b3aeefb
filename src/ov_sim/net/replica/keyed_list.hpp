// This file defines the keyed delta lists of a snapshot: lists of records keyed by a u32 id, kept ascending by
// id, each record a fixed number of i64 fields (`KeyedList`). A section sends a list as its change against the
// same list of the baseline state:
//
//   removed ids   steps from −1 (u64 varints), ended by 0: ids 3 and 7 are 4 4 0
//   changed       for each record: the id's step from −1 (again), a field mask (u64 varint) and one zigzag
//                 difference per set bit, from bit 0 up; ended by 0
//
// A changed record starts from the baseline's record of its id (advanced by the list's rates), or from zeros
// when the baseline has none; every baseline record that is neither removed nor changed is carried, advanced by
// the rates: field i grows by rate[i] × the tick delta, wrapping at 64 bits.
//
// Section 20 (the people) sends its ids the same way: `step_list_id` and `read_removed_ids` serve both; the
// people carry their records with their route points in blocks (`carry_forward`, helpers.hpp). Section 19's id
// ranges are read by `read_id_range`.
#pragma once

#include "ov_net/codec/read.hpp"
#include "ov_sim/net/replica/helpers.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace ov_sim::net::replica {

// The widest record of any list, in fields.
inline constexpr std::uint32_t kMaxListFields = 18;
// The most ids one of section 19's ranges may carry past what the receiver knows.
inline constexpr std::uint64_t kMaxRangeIds = 1U << 20;
// The most records one list may hold after a snapshot (`TooLong` past it). Lists carry over from snapshot to
// snapshot and each snapshot may add to them (two bytes a record), so without a bound a server could grow them
// for ever. 65536 is the bound the format itself puts on the boat list, and far above the
// loot, chests, doors, graves or people of a realm.
inline constexpr std::size_t kMaxListRecords = 65536;
// The most found points and known sites the replica keeps: those lists only grow, each snapshot by at most
// one range's worth; later ids are ignored.
inline constexpr std::size_t kMaxFoundIds = kMaxRangeIds;

// Records ascending by id, each `width` fields, stored flat. Cleared, not freed, between uses.
struct KeyedList {
  std::vector<std::uint32_t> ids;
  std::vector<std::int64_t> fields;  // `width` per record, record after record
  std::uint32_t width = 0;

  std::size_t size() const { return ids.size(); }
  bool empty() const { return ids.empty(); }
  std::span<const std::int64_t> record(std::size_t i) const {
    return std::span(fields).subspan(i * width, width);
  }
  std::span<std::int64_t> record(std::size_t i) { return std::span(fields).subspan(i * width, width); }
  // Appends a record; `values` must hold `width` fields.
  void push(std::uint32_t id, std::span<const std::int64_t> values);
  void clear() {
    ids.clear();
    fields.clear();
  }
  friend bool operator==(const KeyedList&, const KeyedList&) = default;
};

// How a list is coded: its record width and its per-tick rates (empty: none, which is all zero).
struct ListShape {
  std::uint32_t width = 0;
  std::span<const std::int64_t> rates{};
};

// The next id of a run of ascending ids sent as steps from −1: a step that is negative as a signed value or
// carries the id past the u32 range is `BadValue`, and leaves `running` (−1 or the last id) as it was.
ov_net::codec::Decoded<std::uint32_t> step_list_id(std::int64_t& running, std::uint64_t step);

// Reads a run of removed ids (steps from −1, ended by 0) into `removed`, cleared first.
ov_net::codec::Decoded<void> read_removed_ids(ov_net::codec::Cursor& c, std::vector<std::uint32_t>& removed);

// Walks the baseline records from index `next` (of `count`) in id order, handing each that `removed` does not
// name to `keep` (by index). A bounded walk stops at the first record whose id is at least `bound` and leaves
// `next` on it; an unbounded one runs to the end. `id_at(i)` gives record i's id.
template <class IdAt, class Keep>
void carry_sorted(RemovedCursor& removed, std::size_t& next, std::size_t count, IdAt id_at, bool bounded,
                  std::uint32_t bound, Keep keep) {
  while (next < count) {
    const std::uint32_t id = id_at(next);
    if (bounded && id >= bound) return;
    const std::size_t at = next++;
    while (removed.peek() != nullptr && *removed.peek() < id) removed.take();
    if (removed.peek() != nullptr && *removed.peek() == id) {
      removed.take();
      continue;
    }
    keep(at);
  }
}

// Field i of a carried record: `value` + rate × `tick_delta`, wrapping at 64 bits.
inline std::int64_t advance_by_rate(std::int64_t value, std::int64_t rate, std::uint32_t tick_delta) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(value) +
                                   static_cast<std::uint64_t>(rate) * std::uint64_t{tick_delta});
}

// Reads one list section's body into `out` (cleared by the caller, its width set here) against `baseline`,
// whose records are advanced by `shape`'s rates over `tick_delta` ticks. `removed_ids` is scratch. Faults:
// the varint readers' `Truncated` and `BadVarint`; `BadValue` for an id step out of range or a mask with bits
// past the width.
ov_net::codec::Decoded<void> read_keyed_list(ov_net::codec::Cursor& c, const KeyedList& baseline, ListShape shape,
                                             std::uint32_t tick_delta, std::vector<std::uint32_t>& removed_ids,
                                             KeyedList& out);

// Reads one of section 19's ranges: the total after this snapshot, how many of it the receiver knows, then an
// id for each of the rest, into `ids` (cleared first). Returns the total. `BadValue` when the known part
// exceeds the total or more than 2^20 ids follow; `Truncated`, before anything is reserved, when the bytes left
// cannot hold that many ids.
ov_net::codec::Decoded<std::uint32_t> read_id_range(ov_net::codec::Cursor& c, std::vector<std::uint32_t>& ids);

// The record of `items` (ascending by the id `id_of` gives) with id `id`, or null; by halving.
template <class T, class IdOf>
const T* find_by_id(std::span<const T> items, std::uint32_t id, IdOf id_of) {
  if (items.empty()) return nullptr;
  if (items.size() == 1) return std::invoke(id_of, items.front()) == id ? &items.front() : nullptr;
  std::size_t low = 0;
  std::size_t high = items.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (std::invoke(id_of, items[mid]) < id) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low < items.size() && std::invoke(id_of, items[low]) == id ? &items[low] : nullptr;
}

}  // namespace ov_sim::net::replica
