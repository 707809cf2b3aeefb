// This file defines `Nearby`, a once-per-tick snapshot of every being that has a kind and a body, filed
// into a grid of 4 m cells on the ground plane, and the nearby system that rebuilds it. The foe and
// wildlife systems use it to find the beings around a point, and the players, without walking the world;
// they see positions and states as they were at the rebuild, before set `Move` moves the bodies.
#pragma once

#include "ov_base/fatal.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace ov_sim::spatial {

// One indexed being, as it was at the rebuild.
struct NearbyEntry {
  std::array<double, 3> position{};  // x, y, z in metres; y is up
  std::array<double, 3> velocity{};  // metres per second
  double radius = 0.0;
  ov_ecs::Entity entity;
  std::uint32_t id = 0;
  std::uint8_t kind = 0;  // the code of its `components::Kind`; 0 is a player
  bool active = false;    // still in play: up (combat state below 11) or, without combat, not a killed foe
  friend bool operator==(const NearbyEntry&, const NearbyEntry&) = default;
};

// One entry filed under the key of its cell.
struct NearbyCell {
  std::uint64_t key = 0;
  std::uint32_t entry = 0;  // index into `Nearby::entries`
  friend bool operator==(const NearbyCell&, const NearbyCell&) = default;
};

// The key of the 4 m cell holding (x, z): the low 32 bits of the row floor(z / 4) above the low 32 bits of
// the column floor(x / 4). Cell (0, 0) covers 0 <= x < 4, 0 <= z < 4; column -1 is -4 <= x < 0. A
// coordinate that is not a number counts as 0; one beyond the 64-bit range as the nearest bound.
std::uint64_t cell_key(double x, double z);

// The key of cell (column, row).
constexpr std::uint64_t cell_key_of(std::int64_t column, std::int64_t row) {
  return (std::uint64_t{static_cast<std::uint32_t>(row)} << 32) | std::uint64_t{static_cast<std::uint32_t>(column)};
}

// The index. After every rebuild: `entries` ascend by simulation id; `cells` holds one cell per entry,
// sorted by key and then entry index; `players` lists the indices of the entries of kind 0, ascending.
struct Nearby {
  std::vector<NearbyEntry> entries;
  std::vector<NearbyCell> cells;
  std::vector<std::uint32_t> players;

  // The entry at `index`, an index read from `cells` or `players`. An index past the entries is a broken
  // invariant and stops the program.
  const NearbyEntry& entry_at(std::uint32_t index) const {
    if (index >= entries.size()) ov_base::fatal("nearby entry {} of {}", index, entries.size());
    return entries[index];
  }

  // Calls `visit(index, entry)` for every entry within the horizontal radius r of (x, z)
  // ((x_e - x)^2 + (z_e - z)^2 <= r^2), cell by cell, rows outer and columns inner; each entry is met once.
  // Entries that are not active are visited too: readers decide what to skip.
  template <class Visit>
  void visit_near(double x, double z, double r, Visit&& visit) const;

  friend bool operator==(const Nearby&, const Nearby&) = default;
};

// Working storage of the rebuild's sort, kept by the system between runs so that a steady world allocates
// nothing.
struct NearbyScratch {
  // A being found by the walk over the tables, filed under its entity slot. `body` is borrowed from the
  // being's table for the length of one rebuild only: nothing moves tables while the rebuild runs. Sixteen
  // bytes, so the filings take as little of the cache as they can.
  struct Filed {
    const components::Body* body = nullptr;
    std::uint32_t generation = 0;  // of the entity in the slot; the slot gives its index
    std::uint16_t stamp = 0;       // the rebuild that filed it
    std::uint8_t kind = 0;
    bool active = false;
  };
  std::vector<Filed> by_slot;
  std::uint16_t stamp = 0;
  std::vector<std::uint32_t> dense;  // per entry, the rank of its cell among the cells the beings span
  std::vector<std::uint32_t> order;  // entry indices between the two passes of the sort
  std::vector<NearbyCell> cells;
  std::vector<std::uint32_t> players;  // the players' entry indices, written in place before the copy out
  std::vector<std::uint64_t> keys;     // per entry, the key of its cell
  // The entry indices in the order the last rebuild sorted them: beings move little between ticks, so that
  // order, given this tick's keys, is mostly sorted already and is checked and mended before sorting anew.
  std::vector<std::uint32_t> last_order;
};

// The beings the nearby system indexes: kind and body, with combat and foe state when they have them.
using IndexedBeings = ov_ecs::Query<ov_ecs::Entity, const components::Kind&, const components::Body&,
                                    ov_ecs::Option<const fighting::Combat&>, ov_ecs::Option<const fighting::Foe&>>;

// The nearby system: rebuilds the whole index from the beings in `ids::Ids`, in ascending id order, then
// sorts the cells. Clears the lists rather than freeing them, so a steady world allocates nothing.
//
// Place: set `Foes`, first of that set's chain, before the skeleton, wolf and bear systems that read it.
void rebuild_nearby(ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<Nearby> nearby, IndexedBeings beings,
                    ov_ecs::Local<NearbyScratch> scratch);

// The same rebuild on plain values, for code outside a schedule.
void rebuild(Nearby& nearby, const ids::Ids& ids, const IndexedBeings& beings, NearbyScratch& scratch);

namespace internal {
// The cell column or row of a coordinate: floor(v / 4), saturated to 64 bits, NaN giving 0.
std::int64_t cell_of(double v);

template <class Near, class Visit>
void visit_wide(const Nearby& nearby, std::int64_t column0, std::int64_t column1, std::int64_t row0,
                std::int64_t row1, Near& near, Visit& visit);
}  // namespace internal

template <class Visit>
void Nearby::visit_near(double x, double z, double r, Visit&& visit) const {
  const std::int64_t column0 = internal::cell_of(x - r);
  const std::int64_t column1 = internal::cell_of(x + r);
  const std::int64_t row0 = internal::cell_of(z - r);
  const std::int64_t row1 = internal::cell_of(z + r);
  if (column0 > column1 || row0 > row1) return;
  const double r2 = r * r;
  auto near = [&](const NearbyEntry& entry) {
    const double dx = entry.position[0] - x;
    const double dz = entry.position[2] - z;
    return dx * dx + dz * dz <= r2;
  };
  // Keys hold the low 32 bits of a cell number, so cells more than 2^31 cells from the origin share keys
  // with nearer ones; such squares, and squares of more rows than the index has entries, take one pass
  // over the entries instead. The row span is taken in unsigned arithmetic: the difference of two 64-bit
  // cell numbers may not fit a signed one.
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  const std::uint64_t row_span = static_cast<std::uint64_t>(row1) - static_cast<std::uint64_t>(row0);
  if (column0 < kLow || column1 > kHigh || row0 < kLow || row1 > kHigh ||
      row_span >= 4 * std::uint64_t{cells.size()} + 64) {
    internal::visit_wide(*this, column0, column1, row0, row1, near, visit);
    return;
  }
  // Within one row the cells of the columns of one sign are contiguous in key order and ascend with the
  // column, so each row takes one binary search per sign and a scan, meeting the cells in column order.
  auto visit_columns = [&](std::int64_t row, std::int64_t first, std::int64_t last) {
    const std::uint64_t last_key = cell_key_of(last, row);
    auto it = std::lower_bound(cells.begin(), cells.end(), cell_key_of(first, row),
                               [](const NearbyCell& cell, std::uint64_t k) { return cell.key < k; });
    for (; it != cells.end() && it->key <= last_key; ++it) {
      const NearbyEntry& entry = entry_at(it->entry);
      if (near(entry)) visit(it->entry, entry);
    }
  };
  for (std::int64_t row = row0;; ++row) {
    if (column0 < 0 && column1 >= 0) {
      visit_columns(row, column0, -1);
      visit_columns(row, 0, column1);
    } else {
      visit_columns(row, column0, column1);
    }
    if (row == row1) break;
  }
}

namespace internal {

// A lookup whose square spans more rows than the index holds entries: one pass over the entries, visited
// in the order the cell walk would give (rows, then columns, then entry index), so a huge radius costs no
// more than the index's size.
template <class Near, class Visit>
void visit_wide(const Nearby& nearby, std::int64_t column0, std::int64_t column1, std::int64_t row0,
                std::int64_t row1, Near& near, Visit& visit) {
  struct Found {
    std::int64_t row;
    std::int64_t column;
    std::uint32_t entry;
  };
  std::vector<Found> found;
  for (const NearbyCell& cell : nearby.cells) {
    const NearbyEntry& entry = nearby.entry_at(cell.entry);
    const std::int64_t column = cell_of(entry.position[0]);
    const std::int64_t row = cell_of(entry.position[2]);
    if (column < column0 || column > column1 || row < row0 || row > row1 || !near(entry)) continue;
    found.push_back({row, column, cell.entry});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.row != b.row) return a.row < b.row;
    if (a.column != b.column) return a.column < b.column;
    return a.entry < b.entry;
  });
  for (const Found& f : found) visit(f.entry, nearby.entries[f.entry]);
}

}  // namespace internal

}  // namespace ov_sim::spatial
