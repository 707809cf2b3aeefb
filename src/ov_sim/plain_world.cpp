#include "ov_sim/plain_world.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/sorting.hpp"
#include "ov_world/solid.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>

namespace ov_sim {

using ground::CaveHeights;
using ground::CaveSpan;
using ground::Circle;
using ground::Rect;
using ov_world::ChunkCoord;
using ov_world::chunk_data::ChunkData;
using ov_world::chunk_data::ChunkSolids;
using ov_world::chunk_data::Collider;
using ov_world::chunk_data::DeckForm;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Far from the origin the queries' rounding grows past the slack a plain patch promises.
constexpr double kNearOrigin = 1e6;
constexpr double kCellSide = 8.0;     // the solid index's cell
constexpr double kSolidSpare = 16.0;  // a solid's radius is at most 16 m, so its chunk may lie that far off
constexpr double kStepUp = 0.6;       // the highest deck top a body steps onto, above its feet
constexpr double kRoofGap = 0.05;     // feet closer than this under a cave roof count as above it
constexpr double kEdgeMargin = 40.0;
constexpr double kReachUp = 1.6;      // doors and chests are reached this far up or down
constexpr double kChestEye = 0.8;     // chests are compared with a point this far above the feet
// The floor of v as a 64-bit integer, saturated; NaN gives 0.
std::int64_t floor64(double v) { return ov_base::saturating_cast<std::int64_t>(std::floor(v)); }

// Sorts by id keeping equal ids in their order. The queries run many times a tick, so the lists they
// usually give are sorted in place, with no buffer from the heap.
template <class It, class Key>
void stable_sort_by(It first, It last, Key key) {
  ov_base::stable_sort_small(first, last, [&](const auto& a, const auto& b) { return key(a) < key(b); });
}

template <class T, class Key>
void stable_sort_by(std::vector<T>& list, Key key) {
  stable_sort_by(list.begin(), list.end(), key);
}

std::optional<CaveHeights> heights_of(const std::optional<std::array<double, 2>>& h) {
  if (!h) return std::nullopt;
  return CaveHeights{(*h)[0], (*h)[1]};
}

}  // namespace

PlainWorld::ChunkRecord chunk_record(const ChunkData& chunk) {
  PlainWorld::ChunkRecord record;
  record.solids = chunk.solids;
  if (!chunk.solids) return record;
  const ChunkSolids& solids = *chunk.solids;
  // A collider with an edge record is an edge that climbing follows: it runs from the collider's centre
  // along the edge's direction for the edge's length.
  for (const Collider& c : solids.colliders) {
    if (!c.edge) continue;
    record.segments.push_back(ground::Segment{.x0 = c.x,
                                              .z0 = c.z,
                                              .x1 = c.x + c.edge->direction[0] * c.edge->length,
                                              .z1 = c.z + c.edge->direction[1] * c.edge->length,
                                              .id = static_cast<std::int32_t>(c.id),
                                              .collider = c});
  }
  for (const auto& d : solids.props.doors) {
    PlainWorld::DoorEntry entry;
    // The door's owner is field a, present when the byte b beside it is 1; its room key is field r, its
    // floor index field p, and flag bit 0 marks an entrance.
    if (d.b == 1) entry.hit.owner = d.a;
    entry.hit.door = d;
    entry.hit.room_key = d.r;
    entry.hit.entrance = d.bit0;
    entry.hit.floor_index = d.p;
    entry.bit1 = d.bit1 ? 1 : 0;
    entry.bit2 = d.not_bit2 ? 0 : 1;
    record.doors.push_back(entry);
  }
  return record;
}

PlainWorld::PlainWorld(std::optional<ov_world::terrain::Bounds> bounds, std::optional<ov_world::terrain::Arena> arena)
    : map_(bounds, arena) {}

PlainWorld::Reach PlainWorld::reach(double x0, double z0, double x1, double z1) {
  // Chunk coordinates are i32 (`containing` saturates to that range), so counts over a reach fit in 64 bits.
  const ChunkCoord low = ChunkCoord::containing(x0, z0);
  const ChunkCoord high = ChunkCoord::containing(x1, z1);
  return Reach{low.i, high.i, low.j, high.j};
}

template <class F>
void PlainWorld::for_each_loaded(const Reach& r, F&& visit) const {
  if (r.i1 < r.i0 || r.j1 < r.j0 || records_.empty()) return;
  // Rows are searched one by one while there are fewer of them than loaded chunks; a wider reach (a huge
  // radius) walks the loaded chunks instead, so no query counts through billions of empty rows.
  const auto i0 = static_cast<std::int32_t>(r.i0);
  const auto i1 = static_cast<std::int32_t>(r.i1);
  const auto j0 = static_cast<std::int32_t>(r.j0);
  const auto j1 = static_cast<std::int32_t>(r.j1);
  const auto in_columns = [&](const auto& entry) { return entry.first.second >= i0 && entry.first.second <= i1; };
  if (static_cast<std::int64_t>(j1) - j0 < static_cast<std::int64_t>(records_.size())) {
    for (std::int64_t j = j0; j <= j1; ++j) {
      const auto row = static_cast<std::int32_t>(j);
      for (auto it = records_.lower_bound({row, i0}); it != records_.end() && it->first.first == row &&
                                                      it->first.second <= i1;
           ++it) {
        visit(ChunkCoord{it->first.second, row}, it->second);
      }
    }
    return;
  }
  for (auto it = records_.lower_bound({j0, i0}); it != records_.end() && it->first.first <= j1; ++it) {
    if (in_columns(*it)) visit(ChunkCoord{it->first.second, it->first.first}, it->second);
  }
}

double PlainWorld::height_at(double x, double z) const { return map_.height_at(x, z); }

std::optional<CaveHeights> PlainWorld::cave_heights_at(double x, double z) const {
  return heights_of(map_.cave_heights_at(x, z));
}

bool PlainWorld::cave_layer_within(double x, double z, double r) const {
  if (!map_.caves()) return false;
  return cave_layer_in(reach(x - r, z - r, x + r, z + r));
}

bool PlainWorld::cave_layer_in(const Reach& near) const {
  if (!map_.caves()) return false;
  // A reach of a few chunks asks the terrain map for each (a chunk has cave cells only while it is loaded);
  // a wider one walks the loaded chunks.
  constexpr std::int64_t kFewChunks = 16;
  const std::int64_t columns = near.i1 - near.i0 + 1;
  const std::int64_t rows = near.j1 - near.j0 + 1;
  if (columns > 0 && rows > 0 && columns <= kFewChunks && rows <= kFewChunks && columns * rows <= kFewChunks) {
    for (std::int64_t j = near.j0; j <= near.j1; ++j) {
      for (std::int64_t i = near.i0; i <= near.i1; ++i) {
        if (map_.cave_cells({static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)}) != nullptr) return true;
      }
    }
    return false;
  }
  bool found = false;
  for_each_loaded(near, [&](ChunkCoord c, const ChunkRecord&) {
    if (map_.cave_cells(c) != nullptr) found = true;
  });
  return found;
}

bool PlainWorld::caves_near(double x, double z, double r) const { return cave_layer_within(x, z, r); }

std::optional<double> PlainWorld::water_level_at(double x, double z) const { return map_.water_level_at(x, z); }
std::uint8_t PlainWorld::ground_class_at(double x, double z) const { return map_.ground_byte_at(x, z); }
std::uint8_t PlainWorld::second_class_at(double x, double z) const { return map_.second_class_at(x, z); }
// The terrain's raised surfaces are decks and the dais, never storeys: a cap leaves them as they are.
std::optional<double> PlainWorld::raised_top_at(double x, double z, std::optional<double>) const {
  return map_.ground_offset_at(x, z);
}

void PlainWorld::solids_near(double x, double z, double r, std::vector<ground::Solid>& out) const {
  out.clear();
  const std::int64_t cx0 = floor64((x - r) / kCellSide);
  const std::int64_t cx1 = floor64((x + r) / kCellSide);
  const std::int64_t cz0 = floor64((z - r) / kCellSide);
  const std::int64_t cz1 = floor64((z + r) / kCellSide);
  const double spare = r + kSolidSpare;
  for_each_loaded(reach(x - spare, z - spare, x + spare, z + spare), [&](ChunkCoord, const ChunkRecord& record) {
    if (!record.solids) return;
    const ChunkSolids& solids = *record.solids;
    const auto& grid = solids.grid;
    const std::int64_t a0 = std::max<std::int64_t>(cx0, grid.min_x);
    const std::int64_t a1 = std::min<std::int64_t>(cx1, std::int64_t{grid.min_x} + grid.width - 1);
    const std::int64_t b0 = std::max<std::int64_t>(cz0, grid.min_z);
    const std::int64_t b1 = std::min<std::int64_t>(cz1, std::int64_t{grid.min_z} + grid.height - 1);
    const std::size_t first = out.size();
    for (std::int64_t b = b0; b <= b1; ++b) {
      for (std::int64_t a = a0; a <= a1; ++a) {
        const auto k = static_cast<std::size_t>((b - grid.min_z) * grid.width + (a - grid.min_x));
        for (std::uint32_t n = grid.offsets[k]; n < grid.offsets[k + 1]; ++n) {
          const Collider& c = solids.colliders[grid.items[n]];
          const double reach_sum = r + c.radius;
          const double dx = c.x - x;
          const double dz = c.z - z;
          // Strict: touching circles do not overlap.
          if (reach_sum * reach_sum > dx * dx + dz * dz)
            out.push_back(c);
        }
      }
    }
    // A solid listed in several cells comes back once.
    const auto begin = out.begin() + static_cast<std::ptrdiff_t>(first);
    stable_sort_by(begin, out.end(), [](const ground::Solid& s) { return s.id; });
    out.erase(std::unique(begin, out.end(), [](const auto& a, const auto& b) { return a.id == b.id; }), out.end());
  });
  stable_sort_by(out, [](const ground::Solid& s) { return s.id; });
}

bool PlainWorld::area_loaded(double x0, double z0, double x1, double z1) const {
  const Reach r = reach(x0, z0, x1, z1);
  if (r.i1 < r.i0 || r.j1 < r.j0) return true;
  const std::int64_t loaded = static_cast<std::int64_t>(records_.size());
  const std::int64_t columns = r.i1 - r.i0 + 1;
  const std::int64_t rows = r.j1 - r.j0 + 1;
  // More chunks under the rectangle than are loaded: some are missing (and the product may not fit).
  if (columns > loaded || rows > loaded || columns * rows > loaded) return false;
  std::int64_t found = 0;
  for_each_loaded(r, [&](ChunkCoord, const ChunkRecord&) { ++found; });
  return found == columns * rows;
}

std::optional<Rect> PlainWorld::bounds() const {
  const auto& b = map_.bounds();
  if (!b) return std::nullopt;
  return Rect{b->min_x, b->min_z, b->max_x, b->max_z};
}

std::optional<Circle> PlainWorld::arena() const {
  const auto& a = map_.arena();
  if (!a) return std::nullopt;
  return Circle{a->centre_x, a->centre_z, a->radius};
}

namespace {

constexpr double kOpen = 1.2;  // the clearance away from every wall, metres
constexpr std::uint32_t kBroadSalt = 0xE6F32739;
constexpr std::uint32_t kDentSalt = 0x0EC81266;
constexpr std::uint32_t kGrainSalt = 0x369CFD93;
constexpr std::uint32_t kRoughSalt = 0x5E71E8C0;

// S(t) = t^2 (3 - 2t) of t clamped to [0, 1]; NaN stays NaN.
double smooth(double t) {
  const double u = ov_base::clamp(t, 0.0, 1.0);
  return u * u * (3 - 2 * u);
}

// The divisor is the edges' difference as f64 computes it.
double smoothstep(double e0, double e1, double u) { return smooth((u - e0) / (e1 - e0)); }

// The state of one metre cell for a body height: cave, wall, or plain open (neither).
struct CellState {
  bool cave = false;
  bool wall = false;
};

// The 7 × 7 cells around a centre cell; (0, 0) is the centre.
struct CellTable {
  std::array<CellState, 49> cells{};
  const CellState& at(std::int64_t dc, std::int64_t dr) const {
    return cells[static_cast<std::size_t>((dc + 3) + 7 * (dr + 3))];
  }
};

// Distance from (x, z) to the unit square of cell (c, r).
double square_distance(double x, double z, double c, double r) {
  const double dx = x < c ? c - x : (x > c + 1 ? x - c - 1 : 0.0);
  const double dz = z < r ? r - z : (z > r + 1 ? z - r - 1 : 0.0);
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

PlainWorld::CaveCellState PlainWorld::cell_state(std::int64_t c, std::int64_t r, double y) const {
  // Cells come from floors saturated to i32 (give or take the table's reach of 3), so they are exact as
  // doubles and their chunk is found as a point's is.
  const ChunkCoord chunk = ChunkCoord::containing(static_cast<double>(c), static_cast<double>(r));
  const ov_world::terrain::CaveCells* cells = map_.caves() ? map_.cave_cells(chunk) : nullptr;
  double h = 0.0;
  if (cells != nullptr) {
    const std::int64_t local_c = c - 64 * std::int64_t{chunk.i};
    const std::int64_t local_r = r - 64 * std::int64_t{chunk.j};
    const auto k = static_cast<std::size_t>(local_c + 64 * local_r);
    if (cells->open[k] == 1) return CaveCellState::Cave;
    h = cells->centre_height[k];
  } else {
    h = height_at(static_cast<double>(c) + 0.5, static_cast<double>(r) + 0.5);
  }
  return h > y + kOpen ? CaveCellState::Wall : CaveCellState::Open;
}

double PlainWorld::cave_wall_clearance(double x, double z, double y) const {
  // A point with no metre cell (NaN, infinite, or past the i32 range of cells) lies over no chunk: it gets
  // the answer of bare unloaded ground, without the smoothing, whose fractions would be NaN there.
  constexpr double kCellLimit = 2147483648.0;
  if (!(x >= -kCellLimit && x < kCellLimit && z >= -kCellLimit && z < kCellLimit))
    return 0.0 > y + kOpen ? -kOpen : kOpen;
  const std::int64_t c0 = ov_base::saturating_cast<std::int32_t>(std::floor(x));
  const std::int64_t r0 = ov_base::saturating_cast<std::int32_t>(std::floor(z));
  const CaveCellState centre = cell_state(c0, r0, y);
  if (centre == CaveCellState::Open) return kOpen;

  CellTable table;
  // Mostly the whole table lies in the chunk of the centre cell, and when that chunk has cave cells they
  // answer for every cell of it: read them straight, as `cell_state` would.
  const ChunkCoord low = ChunkCoord::containing(static_cast<double>(c0 - 3), static_cast<double>(r0 - 3));
  const ChunkCoord high = ChunkCoord::containing(static_cast<double>(c0 + 3), static_cast<double>(r0 + 3));
  const ov_world::terrain::CaveCells* one = low == high && map_.caves() ? map_.cave_cells(low) : nullptr;
  for (std::int64_t dr = -3; dr <= 3; ++dr) {
    for (std::int64_t dc = -3; dc <= 3; ++dc) {
      CellState& cell = table.cells[static_cast<std::size_t>((dc + 3) + 7 * (dr + 3))];
      if (one != nullptr) {
        const auto k = static_cast<std::size_t>((c0 + dc - 64 * std::int64_t{low.i}) +
                                                64 * (r0 + dr - 64 * std::int64_t{low.j}));
        const bool cave = one->open[k] == 1;
        cell = CellState{cave, !cave && one->centre_height[k] > y + kOpen};
        continue;
      }
      const CaveCellState state = cell_state(c0 + dc, r0 + dr, y);
      cell = CellState{state == CaveCellState::Cave, state == CaveCellState::Wall};
    }
  }

  // Cell distance: to the nearest neighbour of the other kind, negative inside the rock.
  double d = kOpen;
  for (std::int64_t dr = -1; dr <= 1; ++dr) {
    for (std::int64_t dc = -1; dc <= 1; ++dc) {
      if (dc == 0 && dr == 0) continue;
      const CellState& n = table.at(dc, dr);
      if (centre == CaveCellState::Cave ? n.wall : n.cave) {
        d = ov_base::min_num(d, square_distance(x, z, static_cast<double>(c0 + dc), static_cast<double>(r0 + dr)));
      }
    }
  }
  if (centre == CaveCellState::Wall) d = -d;
  if (d >= kOpen) return kOpen;

  // Smoothed openness: a 1-3-3-1 filter over the cells around each corner of the centre cell.
  constexpr std::array<double, 4> kWeight{1, 3, 3, 1};
  const auto openness = [&](std::int64_t a, std::int64_t b) {
    double sum = 0;
    for (std::int64_t j = -2; j <= 1; ++j) {
      for (std::int64_t i = -2; i <= 1; ++i) {
        if (!table.at(a + i, b + j).wall)
          sum += kWeight[static_cast<std::size_t>(i + 2)] * kWeight[static_cast<std::size_t>(j + 2)];
      }
    }
    return sum / 64;
  };
  const double fx = x - static_cast<double>(c0);
  const double fz = z - static_cast<double>(r0);
  const double o = (1 - fx) * (1 - fz) * openness(0, 0) + fx * (1 - fz) * openness(1, 0) +
                   (1 - fx) * fz * openness(0, 1) + fx * fz * openness(1, 1);
  const double v = (o - 0.5) / 0.375;

  // Cave density: the share of cave cells in 5 × 5 blocks, blended between the four cells nearest the point.
  const std::int64_t jx = ov_base::saturating_cast<std::int32_t>(std::floor(x - 0.5));
  const std::int64_t jz = ov_base::saturating_cast<std::int32_t>(std::floor(z - 0.5));
  const double gx = x - 0.5 - static_cast<double>(jx);
  const double gz = z - 0.5 - static_cast<double>(jz);
  const auto share = [&](std::int64_t a, std::int64_t b) {
    int count = 0;
    for (std::int64_t j = -2; j <= 2; ++j) {
      for (std::int64_t i = -2; i <= 2; ++i) count += table.at(jx - c0 + a + i, jz - r0 + b + j).cave ? 1 : 0;
    }
    return count / 25.0;
  };
  const double k = (1 - gx) * (1 - gz) * share(0, 0) + gx * (1 - gz) * share(1, 0) + (1 - gx) * gz * share(0, 1) +
                   gx * gz * share(1, 1);

  const double base = d < v ? v : d + (v - d) * smoothstep(0.3, 0.5, k);

  // Wall relief and fine roughness, from fixed noise so that the walls felt match the walls seen.
  const double na = ov_world::solid::lattice_noise(0.21 * x - 3.3, 0.21 * z + 7.7, kBroadSalt);
  const double nb = ov_world::solid::lattice_noise(0.15 * x + 5.1, 0.15 * z - 2.3, kDentSalt);
  const double nc = ov_world::solid::lattice_noise(0.55 * x - 0.4, 0.55 * z + 1.9, kGrainSalt);
  const double relief = ov_base::clamp(
      (nc - 0.5) * 0.22 + 0.42 * smoothstep(0.5, 0.82, na) - 0.6 * smoothstep(0.34, 0.74, nb), -0.28, 0.34);
  const double p = relief > 0 ? relief * smoothstep(0.3, 0.5, k) : relief * smoothstep(0.2, 0.36, 1 - k);
  const double m = (ov_world::solid::lattice_noise(0.62 * x + 7.3, 0.62 * z - 3.1, kRoughSalt) - 0.5) * 0.44;

  // Relief and roughness act only where the terrain stands well above the body.
  const double w = smooth(2 * (std::abs(p) - std::abs(m) + 0.25));
  const double t = smoothstep(1.6, 2.8, height_at(x, z) - y);
  return ov_base::clamp(base - t * ((1 - w) * m + w * p), d - 0.5, d + 0.5);
}

bool PlainWorld::bridge_blocks(double x0, double z0, double x1, double z1, double y, bool under_check) const {
  for (const ov_world::terrain::Deck& deck : map_.decks(ChunkCoord::containing(x1, z1))) {
    if (deck.form != DeckForm::Span) continue;
    const double cos = deck.axis[0];
    const double sin = deck.axis[1];
    const double length = 2 * deck.half_length;
    const auto along = [&](double px, double pz) {
      return (px - deck.centre_x) * cos + (pz - deck.centre_z) * sin + deck.half_length;
    };
    const auto across = [&](double px, double pz) {
      return std::abs((pz - deck.centre_z) * cos - (px - deck.centre_x) * sin);
    };
    const double along1 = along(x1, z1);
    if (!(along1 >= 0 && along1 <= length)) continue;
    const double across1 = across(x1, z1);
    // A body within 3 m below the deck, or in the 0.4 m beside it, cannot pass under it.
    if (under_check && along1 > 0.6 && along1 < length - 0.6 && across1 <= deck.width / 2 + 0.4) {
      const double top = ov_world::terrain::deck_top_at(deck, x1, z1).value_or(-kInf);
      if (y > top - 3) return true;
    }
    // A body on the deck cannot step off its side.
    if (across1 > deck.width / 2) {
      const double along0 = along(x0, z0);
      if (along0 > 0.5 && along0 < length - 0.5 && across(x0, z0) <= deck.width / 2) {
        const double top0 = ov_world::terrain::deck_top_at(deck, x0, z0).value_or(-kInf);
        if (std::abs(y - top0) < 1.0) return true;
      }
    }
  }
  return false;
}

std::pair<std::optional<Rect>, std::optional<Circle>> PlainWorld::bounds_with(std::optional<Circle> circle) const {
  return {bounds(), circle};
}

void PlainWorld::segments_near(double x, double z, double r, std::vector<ground::Segment>& out) const {
  out.clear();
  const double spare = r + kSolidSpare;
  for_each_loaded(reach(x - spare, z - spare, x + spare, z + spare), [&](ChunkCoord, const ChunkRecord& record) {
    for (const ground::Segment& s : record.segments) {
      const double dx = s.x1 - s.x0;
      const double dz = s.z1 - s.z0;
      const double l2 = dx * dx + dz * dz;
      // A segment whose ends coincide is tested as a point.
      const double t =
          l2 > 0 ? ov_base::clamp(((x - s.x0) * dx + (z - s.z0) * dz) / l2, 0.0, 1.0) : 0.0;
      const double ex = x - (s.x0 + t * dx);
      const double ez = z - (s.z0 + t * dz);
      if (r * r >= ex * ex + ez * ez) out.push_back(s);
    }
  });
  stable_sort_by(out, [](const ground::Segment& s) { return s.id; });
}

void PlainWorld::doors_near(double x, double y, double z, double r, std::vector<ground::DoorHit>& out) const {
  out.clear();
  for_each_loaded(reach(x - r, z - r, x + r, z + r), [&](ChunkCoord, const ChunkRecord& record) {
    for (const DoorEntry& d : record.doors) {
      if (d.bit1 != 0 || d.bit2 != 0) continue;
      const double dx = d.hit.door.x - x;
      const double dz = d.hit.door.z - z;
      if (std::abs(d.hit.door.y - y) <= kReachUp && std::sqrt(dx * dx + dz * dz) <= r) out.push_back(d.hit);
    }
  });
  stable_sort_by(out, [](const ground::DoorHit& d) { return d.door.id; });
}

void PlainWorld::chests_near(double x, double y, double z, double r, std::vector<ground::Chest>& out) const {
  out.clear();
  for_each_loaded(reach(x - r, z - r, x + r, z + r), [&](ChunkCoord, const ChunkRecord& record) {
    if (!record.solids) return;
    for (const ground::Chest& c : record.solids->props.chests) {
      if (c.flag) continue;
      const double dx = c.x - x;
      const double dz = c.z - z;
      if (std::abs(c.y - y - kChestEye) <= kReachUp && std::sqrt(dx * dx + dz * dz) <= r) out.push_back(c);
    }
  });
  stable_sort_by(out, [](const ground::Chest& c) { return c.id; });
}

std::optional<ground::RoomHit> PlainWorld::room_at(double, double, double) const { return std::nullopt; }
double PlainWorld::edge_margin() const { return kEdgeMargin; }
bool PlainWorld::near_way(double, double) const { return false; }

namespace {

// The `cave_roofs` of a chunk whose cave cells are `cells` (see `ChunkRecord`).
std::vector<double> cave_roofs(const ChunkData& data, const ov_world::terrain::CaveCells& cells) {
  std::vector<double> roofs(64 * 64, -kInf);
  const bool has_roof = data.cave && data.cave->roof.size() == data.heights.size() &&
                        data.heights.size() == ov_world::chunk_data::kGridCells;
  for (std::int64_t r = 0; r < 64; ++r) {
    for (std::int64_t c = 0; c < 64; ++c) {
      const auto cell = static_cast<std::size_t>(c + 64 * r);
      if (cells.closed_around[cell] != 0) continue;
      // Cells on the chunk's border may borrow from the next chunk's cells.
      if (c < 1 || c > 62 || r < 1 || r > 62 || !has_roof) {
        roofs[cell] = kNaN;
        continue;
      }
      double roof = -kInf;
      for (std::int64_t n = r - 1; n <= r + 1 && !std::isnan(roof); ++n) {
        for (std::int64_t m = c - 1; m <= c + 1 && !std::isnan(roof); ++m) {
          if (cells.open[static_cast<std::size_t>(m + 64 * n)] == 0) continue;
          for (const auto& [dc, dr] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
            const double v = data.cave->roof[static_cast<std::size_t>(m + dc + 65 * (n + dr))];
            if (!(std::fabs(v) < kNearOrigin)) {
              roof = kNaN;
              break;
            }
            if (v > roof) roof = v;
          }
        }
      }
      roofs[cell] = roof;
    }
  }
  return roofs;
}

// What each metre cell of a chunk's whole height grid gives a plain patch (see `ChunkRecord::PatchCell`).
std::vector<PlainWorld::ChunkRecord::PatchCell> patch_cells(const std::vector<float>& h) {
  std::vector<PlainWorld::ChunkRecord::PatchCell> cells(64 * 64);
  const auto corner = [&](std::size_t c, std::size_t r) { return h[c + 65 * r]; };
  for (std::size_t r = 0; r < 64; ++r) {
    for (std::size_t c = 0; c < 64; ++c) {
      const float g00 = corner(c, r);
      const float g10 = corner(c + 1, r);
      const float g01 = corner(c, r + 1);
      const float g11 = corner(c + 1, r + 1);
      PlainWorld::ChunkRecord::PatchCell& cell = cells[c + 64 * r];
      const auto near = [](float g) { return std::fabs(static_cast<double>(g)) < kNearOrigin; };
      if (!(near(g00) && near(g10) && near(g01) && near(g11))) {
        cell.top = std::numeric_limits<float>::quiet_NaN();
        continue;
      }
      cell.top = std::max({g00, g10, g01, g11});
      cell.low = std::min({g00, g10, g01, g11});
      const auto apart = [](float a, float b) { return std::fabs(static_cast<double>(a) - static_cast<double>(b)); };
      cell.slope_x = std::max(apart(g10, g00), apart(g11, g01));
      cell.slope_z = std::max(apart(g01, g00), apart(g11, g10));
    }
  }
  return cells;
}

// The `patch_blocks` of a chunk's whole height grid: each cell's summary merged with those of the cells
// beside it, above it and diagonally beyond, where the chunk has them.
std::vector<PlainWorld::ChunkRecord::PatchCell> patch_blocks(const std::vector<float>& h) {
  const std::vector<PlainWorld::ChunkRecord::PatchCell> cells = patch_cells(h);
  std::vector<PlainWorld::ChunkRecord::PatchCell> blocks(64 * 64);
  for (std::size_t r = 0; r < 64; ++r) {
    for (std::size_t c = 0; c < 64; ++c) {
      PlainWorld::ChunkRecord::PatchCell block = cells[c + 64 * r];
      for (const std::size_t n : {r, std::min<std::size_t>(r + 1, 63)}) {
        for (const std::size_t m : {c, std::min<std::size_t>(c + 1, 63)}) {
          const PlainWorld::ChunkRecord::PatchCell& cell = cells[m + 64 * n];
          if (std::isnan(block.top) || std::isnan(cell.top)) {
            block.top = std::numeric_limits<float>::quiet_NaN();
            continue;
          }
          block.top = std::max(block.top, cell.top);
          block.low = std::min(block.low, cell.low);
          block.slope_x = std::max(block.slope_x, cell.slope_x);
          block.slope_z = std::max(block.slope_z, cell.slope_z);
        }
      }
      blocks[c + 64 * r] = block;
    }
  }
  return blocks;
}

}  // namespace

std::uint64_t PlainWorld::Stamp::next() {
  // From 1: the kept answers of a thread that has asked nothing yet carry 0.
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void PlainWorld::insert_chunk(ground::SharedChunk chunk) {
  if (!chunk) return;
  stamp_ = Stamp{};
  const ChunkCoord c = chunk->coord;
  ChunkRecord& record = records_[{c.j, c.i}];
  record = chunk_record(*chunk);
  const ChunkData& data = *chunk;
  map_.insert_chunk(std::move(chunk));
  if (const ov_world::terrain::CaveCells* cells = map_.cave_cells(c)) record.cave_roofs = cave_roofs(data, *cells);
  if (data.heights.size() == ov_world::chunk_data::kGridCells) record.patch_blocks = patch_blocks(data.heights);
}

void PlainWorld::remove_chunk(std::int32_t i, std::int32_t j) {
  stamp_ = Stamp{};
  records_.erase({j, i});
  map_.remove_chunk(i, j);
}

namespace {

// The calling thread's last `cave_span_near` answer, with the world's stamp and the point's bits it was for.
// The ground rules ask the floor, the roof and the span of one point one after another, and each of them
// starts from the same cave heights, which cost more than the rest together.
struct SpanMemo {
  std::uint64_t stamp = 0;
  std::uint64_t x = 0;
  std::uint64_t z = 0;
  std::optional<CaveHeights> answer;
};
thread_local SpanMemo span_memo;

}  // namespace

std::optional<CaveHeights> PlainWorld::cave_span_near(double x, double z) const {
  const auto x_bits = std::bit_cast<std::uint64_t>(x);
  const auto z_bits = std::bit_cast<std::uint64_t>(z);
  SpanMemo& memo = span_memo;
  if (memo.stamp == stamp_.value && memo.x == x_bits && memo.z == z_bits) return memo.answer;
  const std::optional<CaveHeights> answer = cave_span_near_with(x, z, true);
  memo = SpanMemo{stamp_.value, x_bits, z_bits, answer};
  return answer;
}

std::optional<CaveHeights> PlainWorld::cave_span_searched(double x, double z) const {
  return cave_span_near_with(x, z, false);
}

std::optional<CaveHeights> PlainWorld::cave_span_near_with(double x, double z, bool read_flags) const {
  // The nearest point of a neighbouring metre with a cave sample; on a tie the earlier neighbour stays.
  constexpr std::array<std::array<std::int64_t, 2>, 8> kNeighbours{
      {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
  constexpr double kInside = 0.000001;
  const std::int64_t c0 = ov_base::saturating_cast<std::int32_t>(std::floor(x));
  const std::int64_t r0 = ov_base::saturating_cast<std::int32_t>(std::floor(z));
  // Most metres near a cave are not in it, and bodies ask this for every point of their step probes: the
  // chunk's cell table answers for a cell without sampling the cave grids (a cell is open exactly when its four
  // floor corners are numbers, which a sample needs). Past 2^31 m, or for NaN, the samples decide alone.
  constexpr double kTableLimit = 2147483648.0;
  const bool use_table = std::abs(x) < kTableLimit && std::abs(z) < kTableLimit;
  const ChunkCoord home = ChunkCoord::containing(static_cast<double>(c0), static_cast<double>(r0));
  const ov_world::terrain::CaveCells* home_cells = use_table ? map_.cave_cells(home) : nullptr;
  // Inside a chunk, the cell's own flag says at once what the nine look-ups below would: the cell and all its
  // neighbours are closed.
  if (read_flags && home_cells != nullptr) {
    const std::int64_t local_c = c0 - 64 * std::int64_t{home.i};
    const std::int64_t local_r = r0 - 64 * std::int64_t{home.j};
    if (home_cells->closed_around[static_cast<std::size_t>(local_c + 64 * local_r)] != 0) return std::nullopt;
  }
  const auto closed_in = [](const ov_world::terrain::CaveCells* cells, std::int64_t local_c, std::int64_t local_r) {
    return cells != nullptr && cells->open[static_cast<std::size_t>(local_c + 64 * local_r)] == 0;
  };
  const auto closed = [&](std::int64_t dc, std::int64_t dr) {
    if (!use_table) return false;
    const std::int64_t local_c = c0 + dc - 64 * std::int64_t{home.i};
    const std::int64_t local_r = r0 + dr - 64 * std::int64_t{home.j};
    if (local_c >= 0 && local_c < 64 && local_r >= 0 && local_r < 64) return closed_in(home_cells, local_c, local_r);
    const ChunkCoord chunk = ChunkCoord::containing(static_cast<double>(c0 + dc), static_cast<double>(r0 + dr));
    return closed_in(map_.cave_cells(chunk), c0 + dc - 64 * std::int64_t{chunk.i}, r0 + dr - 64 * std::int64_t{chunk.j});
  };
  // The point's own cell as its sample finds it: in the chunk holding the point, the floor of the offset
  // from the chunk's corner kept within 0 .. 63 (a point a hair under the next chunk rounds to 64).
  const auto own_closed = [&] {
    if (!use_table) return false;
    const ChunkCoord chunk = ChunkCoord::containing(x, z);
    const auto local = [](double offset) { return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(offset)), 0, 63); };
    const ov_world::terrain::CaveCells* cells = chunk == home ? home_cells : map_.cave_cells(chunk);
    return closed_in(cells, local(x - chunk.origin_x()), local(z - chunk.origin_z()));
  };
  // A point whose own cell is open answers from its own sample when it has one, whatever its neighbours.
  const bool own_open = !own_closed();
  if (own_open) {
    if (std::optional<CaveHeights> own = cave_heights_at(x, z)) return own;
  }
  const bool all_closed =
      std::all_of(kNeighbours.begin(), kNeighbours.end(), [&](const auto& n) { return closed(n[0], n[1]); });
  if (all_closed && !own_open) return std::nullopt;
  if (!own_open) {
    if (std::optional<CaveHeights> own = cave_heights_at(x, z)) return own;
  }
  if (all_closed || !cave_layer_within(x, z, 2.0)) return std::nullopt;
  std::optional<CaveHeights> best;
  double best_distance = kInf;
  for (const auto& [dc, dr] : kNeighbours) {
    if (closed(dc, dr)) continue;
    const double c = static_cast<double>(c0 + dc);
    const double r = static_cast<double>(r0 + dr);
    const double px = ov_base::clamp(x, c + kInside, c + 1 - kInside);
    const double pz = ov_base::clamp(z, r + kInside, r + 1 - kInside);
    const std::optional<CaveHeights> there = cave_heights_at(px, pz);
    if (!there) continue;
    const double distance = (px - x) * (px - x) + (pz - z) * (pz - z);
    if (distance < best_distance) {
      best = there;
      best_distance = distance;
    }
  }
  if (!best || !(cave_wall_clearance(x, z, best->floor) >= 0)) return std::nullopt;
  return best;
}

std::optional<CaveSpan> PlainWorld::span_at(double x, double z, double ground) const {
  return cave_span_from(cave_span_near(x, z), ground);
}

std::optional<CaveSpan> PlainWorld::cave_span_over(double x, double z, double ground) const {
  return span_at(x, z, ground);
}

std::optional<CaveSpan> PlainWorld::cave_span(double x, double z) const {
  // Without cave heights there is no span whatever the ground, so the ground is only read under a cave.
  const std::optional<CaveHeights> cave = cave_span_near(x, z);
  if (!cave) return std::nullopt;
  return cave_span_from(cave, height_at(x, z));
}

double PlainWorld::floor_height(double x, double z, std::optional<double> body) const {
  const double h = height_at(x, z);
  return floor_over_span(span_at(x, z, h), h, body);
}

double PlainWorld::floor_height_with(double x, double z, std::optional<double> body,
                                     std::optional<CaveHeights> cave) const {
  const double h = height_at(x, z);
  return floor_over_span(cave_span_from(cave, h), h, body);
}

double PlainWorld::raise_by_deck(double x, double z, double h, std::optional<double> body) const {
  const std::optional<double> top = raised_top_at(x, z, body);
  if (top && *top > h && (!body || *body >= *top - kStepUp)) return *top;
  return h;
}

double PlainWorld::support_height(double x, double z, double y) const {
  const double base = floor_height(x, z, y);
  const std::optional<double> top = raised_top_at(x, z, y);
  if (top && *top > base && y >= *top - kStepUp) return *top;
  return base;
}

double PlainWorld::stand_height(double x, double z) const { return support_height(x, z, height_at(x, z) + kStepUp); }

double PlainWorld::roof_above(double x, double z, double y) const {
  const std::optional<CaveSpan> span = PlainWorld::cave_span(x, z);
  if (span && y < span->roof - kRoofGap) return span->roof;
  return kInf;
}

bool PlainWorld::in_ground(double x, double y, double z) const {
  const double h = height_at(x, z);
  if (const std::optional<CaveSpan> span = span_at(x, z, h)) {
    if (y <= span->floor) return true;  // in the rock under the cave
    if (y < span->roof) return false;   // in the cave's air
  }
  return y <= h;
}

bool PlainWorld::under_roof(double x, double z, double y) const { return std::isfinite(roof_above(x, z, y)); }

bool PlainWorld::open_water(double x, double z) const {
  if (!water_level_at(x, z)) return false;
  // Water over a cave column does not count.
  const std::optional<CaveHeights> cave = cave_heights_at(x, z);
  return !(cave && cave->floor < height_at(x, z));
}

double PlainWorld::water_depth(double x, double z, double y) const {
  const std::optional<double> level = water_level_at(x, z);
  if (!level) return 0.0;
  const std::optional<CaveHeights> cave = cave_heights_at(x, z);
  if (cave && cave->floor < height_at(x, z)) return 0.0;
  return ov_base::max_num(*level - support_height(x, z, y), 0.0);
}

double PlainWorld::slope(double x, double z, double y) const {
  const auto sample = [&](double sx, double sz) {
    double h = height_at(sx, sz);
    const std::optional<CaveHeights> cave = cave_heights_at(sx, sz);
    if (cave && h > cave->floor) {
      const double roof = h <= cave->ceiling ? kInf : cave->ceiling;
      if (roof == kInf || y < roof - kRoofGap) h = cave->floor;
    }
    return h;
  };
  const double along_z = sample(x, z + 0.2) - sample(x, z - 0.2);
  const double along_x = sample(x + 0.2, z) - sample(x - 0.2, z);
  return std::sqrt(along_z * along_z + along_x * along_x) / 0.4;
}

std::pair<bool, double> PlainWorld::too_steep(double x, double z, double y) const {
  const double s = slope(x, z, y);
  return {s > 1, s};
}

ground::Surface PlainWorld::arena_surface(double x, double z) const {
  const auto& a = map_.arena();
  if (!a) return ground::Surface::Ground;
  const double dx = x - a->centre_x;
  const double dz = z - a->centre_z;
  return a->radius * a->radius > dx * dx + dz * dz ? ground::Surface::Arena : ground::Surface::Ground;
}

ground::Surface PlainWorld::surface_at(double x, double, double z) const {
  const std::optional<double> level = water_level_at(x, z);
  const double h = height_at(x, z);
  if (level && *level > h) {
    const std::optional<CaveHeights> cave = cave_heights_at(x, z);
    if (!(cave && cave->floor < h)) return ground::Surface::OpenWater;
  }
  return arena_surface(x, z);
}

// Asks this world's own margin and ways, so a world that knows the realm places wild things by its rules.
bool PlainWorld::may_place(double x, double z) const {
  if (const auto& b = map_.bounds()) {
    const double margin = edge_margin();
    if (!(b->min_x + margin <= x && x <= b->max_x - margin && b->min_z + margin <= z && z <= b->max_z - margin))
      return false;
  }
  return !cave_layer_within(x, z, 3.0) && !near_way(x, z);
}

bool PlainWorld::outside_bounds(double x, double z, double margin) const {
  const auto& b = map_.bounds();
  if (!b) return false;
  return x < b->min_x - margin || x > b->max_x + margin || z < b->min_z - margin || z > b->max_z + margin;
}

}  // namespace ov_sim

namespace ov_sim {

namespace {

// Whether no point of the rectangle can lie on the deck: a deck covers points at most its half length and
// half a metre along its axis and its half width across it (stairs: half their width along it and their run
// across it), and along² + across² is the squared distance times the axis' squared length. Damaged decks
// (NaN, no axis) may cover anything.
bool patch_misses_deck(const ov_world::terrain::Deck& deck, double x0, double z0, double x1, double z1) {
  double along = 0.0;
  double across = 0.0;
  if (deck.form == DeckForm::Stairs) {
    along = std::fabs(deck.width) / 2;
    const double run = static_cast<double>(deck.treads.size()) * deck.tread_length;
    across = std::fmax(std::fabs(deck.tread_offset), std::fabs(deck.tread_offset + run));
  } else {
    along = std::fabs(deck.half_length) + 0.5;
    across = std::fabs(deck.width) / 2;
  }
  const double dx = deck.centre_x < x0 ? x0 - deck.centre_x : (deck.centre_x > x1 ? deck.centre_x - x1 : 0.0);
  const double dz = deck.centre_z < z0 ? z0 - deck.centre_z : (deck.centre_z > z1 ? deck.centre_z - z1 : 0.0);
  const double axis = deck.axis[0] * deck.axis[0] + deck.axis[1] * deck.axis[1];
  const double reach = along * along + across * across;
  // A relative and an absolute spare cover the rounding of both sides.
  return axis * (dx * dx + dz * dz) > reach * (1 + 1e-9) + 1e-6;
}

}  // namespace

std::optional<ground::PlainPatch> PlainWorld::plain_patch(double x0, double z0, double x1, double z1,
                                                          double reach) const {
  constexpr double kNear = kNearOrigin;
  if (!(x0 <= x1 && z0 <= z1 && x0 > -kNear && x1 < kNear && z0 > -kNear && z1 < kNear && reach >= 0.0 &&
        reach < kNear)) {
    return std::nullopt;
  }
  // One chunk holds every point: its cell, deck list and cave layer answer for all of them.
  const ChunkCoord chunk = ChunkCoord::containing(x0, z0);
  if (!(ChunkCoord::containing(x1, z1) == chunk)) return std::nullopt;
  const ChunkData* data = map_.chunk(chunk);
  if (data == nullptr || data->heights.size() != ov_world::chunk_data::kGridCells) return std::nullopt;
  const std::int64_t c0 = floor64(x0) - 64 * std::int64_t{chunk.i};
  const std::int64_t c1 = floor64(x1) - 64 * std::int64_t{chunk.i};
  const std::int64_t r0 = floor64(z0) - 64 * std::int64_t{chunk.j};
  const std::int64_t r1 = floor64(z1) - 64 * std::int64_t{chunk.j};
  if (c0 < 0 || c1 > 63 || r0 < 0 || r1 > 63) return std::nullopt;

  ground::PlainPatch patch{.x0 = x0, .z0 = z0, .x1 = x1, .z1 = z1, .reach = reach};
  const auto record = records_.find({chunk.j, chunk.i});
  if (record == records_.end() || record->second.patch_blocks.size() != 64 * 64) return std::nullopt;
  // Heights: the bilinear surface over the cells stays within their corners' range and rises along x (z) at
  // most as steeply as the steepest cell edge along x (z). A point may sample the next cell at its near edge,
  // which reads that cell's far corners too (a NaN there makes the sample NaN): those are taken in as well.
  // The corners c0 .. c1 + 2 by r0 .. r1 + 2 (within the grid) and the edges between them are exactly those
  // of the cells one short of that on each axis. Two by two blocks of cells cover them, overlapping where
  // the count is odd (highest, lowest and steepest are the same however often a cell is read): the last
  // block of a row starts one cell before its end, or at it on the chunk's last column, where the blocks are
  // one cell wide.
  double top = -kInf;
  double low = kInf;
  double slope_x = 0.0;
  double slope_z = 0.0;
  {
    const std::vector<ChunkRecord::PatchCell>& blocks = record->second.patch_blocks;
    const std::int64_t last_r = std::min<std::int64_t>(r1 + 2, 64) - 1;
    const std::int64_t last_c = std::min<std::int64_t>(c1 + 2, 64) - 1;
    const std::int64_t final_r = std::max(r0, last_r - 1);
    const std::int64_t final_c = std::max(c0, last_c - 1);
    for (std::int64_t r = r0;; r = std::min(r + 2, final_r)) {
      for (std::int64_t c = c0;; c = std::min(c + 2, final_c)) {
        const ChunkRecord::PatchCell& block = blocks[static_cast<std::size_t>(c + 64 * r)];
        if (std::isnan(block.top)) return std::nullopt;
        // Numbers all: plain comparisons do.
        if (block.top > top) top = block.top;
        if (block.low < low) low = block.low;
        if (block.slope_x > slope_x) slope_x = block.slope_x;
        if (block.slope_z > slope_z) slope_z = block.slope_z;
        if (c == final_c) break;
      }
      if (r == final_r) break;
    }
  }
  // Caves: in a chunk with a cave layer `caves_near` is true at any radius. A cell closed with its neighbours
  // has no cave heights of its own or borrowed (`cave_span_near` and `cave_heights_at` find nothing, even for
  // a point whose sample rounds into the next cell). Any other cell may take cave heights from its own or a
  // neighbouring open cell, whose roof lies within the roof corners of that cell: when every such roof lies
  // under the lowest ground around, the cave is a span under the ground that feet above its roof never
  // meet. Elsewhere no cave layer may lie within reach, nor within the 2 m over which `cave_span_near`
  // borrows a neighbouring chunk's cave.
  if (map_.cave_cells(chunk) != nullptr) {
    // Each cell's share was worked out when the chunk came in (`ChunkRecord::cave_roofs`).
    if (record->second.cave_roofs.size() != 64 * 64) return std::nullopt;
    const std::vector<double>& roofs = record->second.cave_roofs;
    double roof = -kInf;
    bool roofed = false;
    for (std::int64_t r = r0; r <= r1; ++r) {
      for (std::int64_t c = c0; c <= c1; ++c) {
        const double v = roofs[static_cast<std::size_t>(c + 64 * r)];
        if (v == -kInf) continue;
        if (std::isnan(v)) return std::nullopt;
        if (v > roof) roof = v;
        roofed = true;
      }
    }
    if (roofed) {
      // `low` is the lowest ground any point of the rectangle can sample (a sample may round into the next
      // cell).
      if (!(roof + ground::kPatchSlack < low)) return std::nullopt;
      patch.clear_above = roof + ground::kPatchSlack - kRoofGap;
    }
    patch.caves = true;
  } else {
    const double wide = std::fmax(reach, 2.0);
    if (cave_layer_in(PlainWorld::reach(x0 - wide, z0 - wide, x1 + wide, z1 + wide))) return std::nullopt;
    patch.caves = false;
  }

  // Raised surfaces: the arena dais (at most 5.72 m from the arena's centre) and the chunk's decks.
  if (const auto& a = map_.arena(); a && a->radius > 0) {
    const double dx = a->centre_x < x0 ? x0 - a->centre_x : (a->centre_x > x1 ? a->centre_x - x1 : 0.0);
    const double dz = a->centre_z < z0 ? z0 - a->centre_z : (a->centre_z > z1 ? a->centre_z - z1 : 0.0);
    if (!(dx * dx + dz * dz > 49.0)) return std::nullopt;
  }
  for (const ov_world::terrain::Deck& deck : map_.decks(chunk)) {
    if (!patch_misses_deck(deck, x0, z0, x1, z1)) return std::nullopt;
  }

  patch.top = top;
  patch.slope_x = slope_x;
  patch.slope_z = slope_z;
  patch.slope = std::sqrt(slope_x * slope_x + slope_z * slope_z);
  return patch;
}

}  // namespace ov_sim
