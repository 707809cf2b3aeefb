#include "ov_sim/plain_world.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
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
constexpr double kChunkSide = 64.0;
constexpr double kCellSide = 8.0;     // the solid index's cell
constexpr double kSolidSpare = 16.0;  // a solid's radius is at most 16 m, so its chunk may lie that far off
constexpr double kStepUp = 0.6;       // the highest deck top a body steps onto, above its feet
constexpr double kRoofGap = 0.05;     // feet closer than this under a cave roof count as above it
constexpr double kEdgeMargin = 40.0;
constexpr double kReachUp = 1.6;      // doors and chests are reached this far up or down
constexpr double kChestEye = 0.8;     // chests are compared with a point this far above the feet
constexpr std::size_t kShortRun = 20;

// The floor of v as a 64-bit integer, saturated; NaN gives 0.
std::int64_t floor64(double v) { return ov_base::saturating_cast<std::int64_t>(std::floor(v)); }

// Sorts by id keeping equal ids in their order: short runs by insertion, longer ones by the library.
template <class T, class Key>
void stable_sort_by(typename std::vector<T>::iterator first, typename std::vector<T>::iterator last, Key key) {
  const auto less = [&](const T& a, const T& b) { return key(a) < key(b); };
  if (last - first > static_cast<std::ptrdiff_t>(kShortRun)) {
    std::stable_sort(first, last, less);
    return;
  }
  for (auto it = first; it != last; ++it) {
    for (auto k = it; k != first && less(*k, *(k - 1)); --k) std::iter_swap(k, k - 1);
  }
}

template <class T, class Key>
void stable_sort_by(std::vector<T>& list, Key key) {
  stable_sort_by<T>(list.begin(), list.end(), key);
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
                                              .id = static_cast<std::int32_t>(c.id)});
  }
  for (const auto& d : solids.props.doors) {
    PlainWorld::DoorEntry entry;
    // The door's owner is field a, present when the byte b beside it is 1.
    if (d.b == 1) entry.hit.owner = d.a;
    entry.hit.x = d.x;
    entry.hit.y = d.y;
    entry.hit.z = d.z;
    entry.hit.id = static_cast<std::int32_t>(d.id);
    entry.bit1 = d.bit1 ? 1 : 0;
    entry.bit2 = d.not_bit2 ? 0 : 1;
    record.doors.push_back(entry);
  }
  for (const auto& c : solids.props.chests) {
    record.chests.push_back(ground::Chest{
        .x = c.x, .y = c.y, .z = c.z, .id = static_cast<std::int32_t>(c.id), .flag = std::uint8_t{c.flag}});
  }
  return record;
}

PlainWorld::PlainWorld(std::optional<ov_world::terrain::Bounds> bounds, std::optional<ov_world::terrain::Arena> arena)
    : map_(bounds, arena) {}

PlainWorld::Reach PlainWorld::reach(double x0, double z0, double x1, double z1) {
  // Chunk coordinates are i32: the floors saturate to that range, so counts over a reach fit in 64 bits.
  const auto chunk_of = [](double v) {
    return std::int64_t{ov_base::saturating_cast<std::int32_t>(std::floor(v / kChunkSide))};
  };
  return Reach{chunk_of(x0), chunk_of(x1), chunk_of(z0), chunk_of(z1)};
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
  bool found = false;
  for_each_loaded(reach(x - r, z - r, x + r, z + r), [&](ChunkCoord c, const ChunkRecord&) {
    if (map_.cave_cells(c) != nullptr) found = true;
  });
  return found;
}

bool PlainWorld::caves_near(double x, double z, double r) const { return cave_layer_within(x, z, r); }

std::optional<double> PlainWorld::water_level_at(double x, double z) const { return map_.water_level_at(x, z); }
std::uint8_t PlainWorld::ground_class_at(double x, double z) const { return map_.ground_byte_at(x, z); }
std::uint8_t PlainWorld::second_class_at(double x, double z) const { return map_.second_class_at(x, z); }
std::optional<double> PlainWorld::raised_top_at(double x, double z) const { return map_.ground_offset_at(x, z); }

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
            out.push_back(ground::Solid{.x = c.x, .z = c.z, .radius = c.radius, .id = c.id});
        }
      }
    }
    // A solid listed in several cells comes back once.
    const auto begin = out.begin() + static_cast<std::ptrdiff_t>(first);
    stable_sort_by<ground::Solid>(begin, out.end(), [](const ground::Solid& s) { return s.id; });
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

// The smooth cave walls are not built yet: every point counts as open.
double PlainWorld::cave_wall_clearance(double, double, double) const { return 1.2; }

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
      const double dx = d.hit.x - x;
      const double dz = d.hit.z - z;
      if (std::abs(d.hit.y - y) <= kReachUp && std::sqrt(dx * dx + dz * dz) <= r) out.push_back(d.hit);
    }
  });
  stable_sort_by(out, [](const ground::DoorHit& d) { return d.id; });
}

void PlainWorld::chests_near(double x, double y, double z, double r, std::vector<ground::Chest>& out) const {
  out.clear();
  for_each_loaded(reach(x - r, z - r, x + r, z + r), [&](ChunkCoord, const ChunkRecord& record) {
    for (const ground::Chest& c : record.chests) {
      if (c.flag != 0) continue;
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

void PlainWorld::insert_chunk(ground::SharedChunk chunk) {
  if (!chunk) return;
  const ChunkCoord c = chunk->coord;
  records_[{c.j, c.i}] = chunk_record(*chunk);
  map_.insert_chunk(std::move(chunk));
}

void PlainWorld::remove_chunk(std::int32_t i, std::int32_t j) {
  records_.erase({j, i});
  map_.remove_chunk(i, j);
}

// Without the cave walls only the point's own cave sample answers.
std::optional<CaveHeights> PlainWorld::cave_span_near(double x, double z) const { return cave_heights_at(x, z); }

std::optional<CaveSpan> PlainWorld::span_at(double x, double z, double ground) const {
  return cave_span_from(cave_span_near(x, z), ground);
}

std::optional<CaveSpan> PlainWorld::cave_span_over(double x, double z, double ground) const {
  return span_at(x, z, ground);
}

std::optional<CaveSpan> PlainWorld::cave_span(double x, double z) const { return span_at(x, z, height_at(x, z)); }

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
  const std::optional<double> top = raised_top_at(x, z);
  if (top && *top > h && (!body || *body >= *top - kStepUp)) return *top;
  return h;
}

double PlainWorld::support_height(double x, double z, double y) const {
  const double base = floor_height(x, z, y);
  const std::optional<double> top = raised_top_at(x, z);
  if (top && *top > base && y >= *top - kStepUp) return *top;
  return base;
}

double PlainWorld::stand_height(double x, double z) const { return support_height(x, z, height_at(x, z) + kStepUp); }

double PlainWorld::roof_above(double x, double z, double y) const {
  const std::optional<CaveSpan> span = span_at(x, z, height_at(x, z));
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

bool PlainWorld::may_place(double x, double z) const {
  if (const auto& b = map_.bounds()) {
    if (!(b->min_x + kEdgeMargin <= x && x <= b->max_x - kEdgeMargin && b->min_z + kEdgeMargin <= z &&
          z <= b->max_z - kEdgeMargin))
      return false;
  }
  return !cave_layer_within(x, z, 3.0);
}

bool PlainWorld::outside_bounds(double x, double z, double margin) const {
  const auto& b = map_.bounds();
  if (!b) return false;
  return x < b->min_x - margin || x > b->max_x + margin || z < b->min_z - margin || z > b->max_z + margin;
}

}  // namespace ov_sim
