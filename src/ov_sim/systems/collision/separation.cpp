#include "ov_sim/systems/collision/separation.hpp"

#include "ov_sim/rules/walkable_step.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/systems/collision/movement.hpp"
#include "ov_sim/systems/collision/solids.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace ov_sim::systems::collision {

namespace {

bool takes_part(const ground::WorldAccess& world, const components::Body& body, const fighting::Combat* combat,
                const riding::Rider* rider) {
  if (rider != nullptr && rider->horse != 0) return false;  // riders move with their horses
  if (combat != nullptr && combat->state == kCombatCarried) return false;
  return world.area_loaded(body.x - 4.0, body.z - 4.0, body.x + 4.0, body.z + 4.0);
}

// How far round its start a body's plain patch reaches beyond its radius and the step rule's spare, metres:
// the pushes of one run seldom take a body further.
constexpr double kPushPatch = 0.5;

// The entry's plain patch, asked for once a run.
const ground::PlainPatch* entry_plain(const ground::WorldAccess& world, const SeparationEntry& entry,
                                      EntryPlain& plain) {
  if (!plain.asked) {
    plain.asked = true;
    const double r = entry.body.radius > 0.0 ? entry.body.radius : 0.0;
    const double half = kPushPatch + r + people::kPlainSpare;
    plain.plain = world.plain_patch(entry.x - half, entry.z - half, entry.x + half, entry.z + half, 1.0 + r);
  }
  return plain.plain ? &*plain.plain : nullptr;
}

// Moves the entry's body by (mx, mz) when the ground lets it step there, then keeps it in bounds, and its
// spot with it. The step rule gives the same answer on any plain patch that covers the step, so one patch
// serves every push.
void push(const Tuning& tuning, const ground::WorldAccess& world, SeparationEntry& entry, SeparationSpot& spot,
          EntryPlain& plain, double mx, double mz) {
  components::Body& body = entry.body;
  if (mx != 0.0 || mz != 0.0) {
    const double to_x = body.x + mx;
    const double to_z = body.z + mz;
    // A horse is judged at its unridden height: its rider is not part of the step.
    if (people::walkable_step(world, entry_plain(world, entry, plain), tuning.step_slope, tuning.step_allowance, body.x,
                              body.z, to_x, to_z, body.y, body_height(tuning, entry.kind, false), body.radius)) {
      body.x = to_x;
      body.z = to_z;
    }
  }
  keep_in_bounds(world, body);
  spot.x = body.x;
  spot.z = body.z;
}

void collect_entries(const ground::WorldAccess& world, const ids::Ids& ids, const SeparatedBodies& bodies,
                     SeparationScratch& scratch) {
  scratch.entries.clear();
  scratch.spots.clear();
  for (const auto& [id, entity] : ids.map) {
    auto item = bodies.get(entity);
    if (!item) continue;
    auto [kind, body, stationary, combat, rider] = *item;
    if (!takes_part(world, body, combat, rider)) continue;
    scratch.entries.push_back(SeparationEntry{entity, body.x, body.z, body, kind, stationary});
    scratch.spots.push_back(SeparationSpot{body.x, body.z, body.radius, stationary});
  }
}

void sort_cells(SeparationScratch& scratch) {
  scratch.cells.clear();
  for (std::uint32_t i = 0; i < scratch.entries.size(); ++i) {
    const SeparationEntry& entry = scratch.entries[i];
    scratch.cells.emplace_back(spatial::cell_key(entry.x, entry.z), i);
  }
  std::sort(scratch.cells.begin(), scratch.cells.end());
  scratch.marks.assign((scratch.entries.size() + 63) / 64, 0);
  scratch.plains.assign(scratch.entries.size(), EntryPlain{});
}

// Where each cell's entries lie in the sorted `cells` of a run, over the rectangle of cells the entries start
// in, so that a body's partners are found without searching. Built anew every run; kept per thread only for
// its storage (a steady run takes nothing from the heap).
struct CellRanges {
  std::int64_t column0 = 0;
  std::int64_t row0 = 0;
  std::int64_t columns = 0;  // 0: the rectangle is too large to table and the cells are searched
  std::int64_t rows = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // [begin, end) in `cells`, by column + columns × row

  // The range of the cell at (c, r) from the rectangle's first cell; none outside the rectangle.
  std::pair<std::uint32_t, std::uint32_t>* at(std::int64_t c, std::int64_t r) {
    if (c < 0 || c >= columns || r < 0 || r >= rows) return nullptr;
    return &ranges[static_cast<std::size_t>(c + columns * r)];
  }
};
thread_local CellRanges cell_ranges;

// A rectangle of at most this many cells per entry (and some to spare) is tabled.
constexpr std::int64_t kCellsPerEntry = 8;
constexpr std::int64_t kSpareCells = 256;

void table_cells(const SeparationScratch& scratch, CellRanges& table) {
  table.columns = 0;
  table.rows = 0;
  if (scratch.entries.empty()) return;
  std::int64_t c0 = std::numeric_limits<std::int64_t>::max();
  std::int64_t c1 = std::numeric_limits<std::int64_t>::min();
  std::int64_t r0 = c0;
  std::int64_t r1 = c1;
  for (const SeparationEntry& entry : scratch.entries) {
    const std::int64_t c = spatial::internal::cell_of(entry.x);
    const std::int64_t r = spatial::internal::cell_of(entry.z);
    c0 = std::min(c0, c);
    c1 = std::max(c1, c);
    r0 = std::min(r0, r);
    r1 = std::max(r1, r);
  }
  // Cells hold the low 32 bits of their numbers: within a rectangle narrower than 2^32 on both axes no two
  // cells share a key. The width and height are checked before their product can overflow.
  const std::int64_t limit = kCellsPerEntry * static_cast<std::int64_t>(scratch.entries.size()) + kSpareCells;
  const auto apart = [](std::int64_t low, std::int64_t high) {
    return static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
  };
  const auto most = static_cast<std::uint64_t>(limit);
  if (apart(c0, c1) >= most || apart(r0, r1) >= most || (apart(c0, c1) + 1) * (apart(r0, r1) + 1) > most) return;
  table.column0 = c0;
  table.row0 = r0;
  table.columns = c1 - c0 + 1;
  table.rows = r1 - r0 + 1;
  table.ranges.assign(static_cast<std::size_t>(table.columns * table.rows), {0, 0});
  const auto& cells = scratch.cells;
  for (std::size_t begin = 0; begin < cells.size();) {
    std::size_t end = begin + 1;
    while (end < cells.size() && cells[end].first == cells[begin].first) ++end;
    const SeparationEntry& entry = scratch.entries[cells[begin].second];
    const std::int64_t c = spatial::internal::cell_of(entry.x) - c0;
    const std::int64_t r = spatial::internal::cell_of(entry.z) - r0;
    table.ranges[static_cast<std::size_t>(c + table.columns * r)] = {static_cast<std::uint32_t>(begin),
                                                                     static_cast<std::uint32_t>(end)};
    begin = end;
  }
}

// Marks in `scratch.marks` every later entry (index above i) whose start lies in entry i's cell or one of the
// eight around it, and returns the range of words that hold marks.
std::pair<std::size_t, std::size_t> mark_partners(SeparationScratch& scratch, CellRanges& table,
                                                  std::uint32_t i) {
  const SeparationEntry& entry = scratch.entries[i];
  const std::int64_t column = spatial::internal::cell_of(entry.x);
  const std::int64_t row = spatial::internal::cell_of(entry.z);
  std::size_t first = scratch.marks.size();
  std::size_t last = 0;
  const auto mark = [&](std::uint32_t j) {
    const std::size_t word = j / 64;
    scratch.marks[word] |= std::uint64_t{1} << (j % 64);
    first = std::min(first, word);
    last = std::max(last, word + 1);
  };
  // The tabled cells: the marks are a set, so the cells may be read in any order. Within a cell the entries
  // ascend by index and the entries are taken in ascending order, so each range's start moves past the
  // entries up to i once and for all: what stays in it lies after i.
  if (table.columns > 0) {
    // Every entry starts inside the rectangle, so these differences are small.
    const std::int64_t c = column - table.column0;
    const std::int64_t r = row - table.row0;
    for (std::int64_t dz = -1; dz <= 1; ++dz) {
      for (std::int64_t dx = -1; dx <= 1; ++dx) {
        std::pair<std::uint32_t, std::uint32_t>* range = table.at(c + dx, r + dz);
        if (range == nullptr) continue;
        auto& [begin, end] = *range;
        while (begin < end && scratch.cells[begin].second <= i) ++begin;
        for (std::uint32_t k = begin; k < end; ++k) mark(scratch.cells[k].second);
      }
    }
    return {first, last};
  }
  // Keys hold the low 32 bits of a cell number: where the nine cells' numbers all fit, the cells of one row
  // and one column sign are contiguous in key order, so each row takes a binary search per sign and a scan
  // (the marks are a set: the order they are set in does not matter). Elsewhere each cell is searched alone.
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  if (column - 1 >= kLow && column + 1 <= kHigh && row - 1 >= kLow && row + 1 <= kHigh) {
    const auto mark_columns = [&](std::int64_t cells_row, std::int64_t from, std::int64_t to) {
      const std::uint64_t last_key = spatial::cell_key_of(to, cells_row);
      auto it = std::lower_bound(scratch.cells.begin(), scratch.cells.end(),
                                 std::pair{spatial::cell_key_of(from, cells_row), std::uint32_t{0}});
      for (; it != scratch.cells.end() && it->first <= last_key; ++it) {
        if (it->second > i) mark(it->second);
      }
    };
    for (std::int64_t dz = -1; dz <= 1; ++dz) {
      if (column - 1 < 0 && column + 1 >= 0) {
        mark_columns(row + dz, column - 1, -1);
        mark_columns(row + dz, 0, column + 1);
      } else {
        mark_columns(row + dz, column - 1, column + 1);
      }
    }
    return {first, last};
  }
  for (std::int64_t dz = -1; dz <= 1; ++dz) {
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      const std::uint64_t key = spatial::cell_key_of(column + dx, row + dz);
      // Within a cell the entries are sorted by index: the later ones start after index i.
      auto it = std::lower_bound(scratch.cells.begin(), scratch.cells.end(), std::pair{key, i + 1});
      for (; it != scratch.cells.end() && it->first == key; ++it) mark(it->second);
    }
  }
  return {first, last};
}

void push_pair(const Tuning& tuning, const ground::WorldAccess& world, SeparationScratch& scratch, std::uint32_t i,
               std::uint32_t j) {
  const SeparationSpot& a = scratch.spots[i];
  const SeparationSpot& b = scratch.spots[j];
  const bool a_still = a.stationary;
  const bool b_still = b.stationary;
  if (a_still && b_still) return;
  const double dx = b.x - a.x;
  const double dz = b.z - a.z;
  const double reach = a.radius + b.radius;
  const double dist_sq = dx * dx + dz * dz;
  if (!(dist_sq < reach * reach)) return;
  const double dist = std::sqrt(dist_sq);
  const double nx = dist > 0.000001 ? dx / dist : 1.0;
  const double nz = dist > 0.000001 ? dz / dist : 0.0;
  const double overlap = reach - dist;
  const double share = a_still ? 0.0 : (b_still ? 1.0 : 0.5);
  push(tuning, world, scratch.entries[i], scratch.spots[i], scratch.plains[i], -nx * overlap * share,
       -nz * overlap * share);
  push(tuning, world, scratch.entries[j], scratch.spots[j], scratch.plains[j], nx * overlap * (1.0 - share),
       nz * overlap * (1.0 - share));
}

}  // namespace

void separate_all(const Tuning& tuning, const ground::WorldAccess& world, const ids::Ids& ids,
                  const SeparatedBodies& bodies, SeparationScratch& scratch) {
  collect_entries(world, ids, bodies, scratch);
  sort_cells(scratch);
  CellRanges& table = cell_ranges;
  table_cells(scratch, table);
  // Every push sees the positions the earlier pushes left, so the order of the pairs is behaviour: by the
  // first entry, then by the second. The partners of one entry are marked in a bit set and read back in
  // ascending order, clearing the marks as they go.
  for (std::uint32_t i = 0; i < scratch.entries.size(); ++i) {
    const auto [first, last] = mark_partners(scratch, table, i);
    for (std::size_t word = first; word < last; ++word) {
      std::uint64_t bits = scratch.marks[word];
      scratch.marks[word] = 0;
      while (bits != 0) {
        const auto j = static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        bits &= bits - 1;
        push_pair(tuning, world, scratch, i, j);
      }
    }
  }
  for (const SeparationEntry& entry : scratch.entries) {
    auto item = bodies.get(entry.entity);
    if (!item) continue;
    components::Body& body = std::get<1>(*item);
    if (body != entry.body) body = entry.body;
  }
}

void separate_bodies(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<ids::Ids> ids,
                     SeparatedBodies bodies, ov_ecs::Local<SeparationScratch> scratch) {
  separate_all(*tuning, **ground, *ids, bodies, *scratch);
}

}  // namespace ov_sim::systems::collision
