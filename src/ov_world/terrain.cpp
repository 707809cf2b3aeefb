#include "ov_world/terrain.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace ov_world::terrain {

namespace {

using chunk_data::ChunkData;
using chunk_data::DeckForm;
using chunk_data::kGridCells;
using chunk_data::kGridSide;

// The arena dais: two flat rings around the arena centre, squared radii in m² (2.46 m and 5.72 m).
constexpr double kDaisInnerSquared = 6.0516;
constexpr double kDaisOuterSquared = 32.7184;
constexpr double kDaisInnerStep = 0.31;
constexpr double kDaisOuterStep = 0.17;

// A span deck's ends rise straight; its arch starts this far in from each end, metres.
constexpr double kSpanEnd = 3.5;
// A span is walkable this far past each end of its length, metres; decks are spread with the same spare.
constexpr double kDeckEndSpare = 0.5;

// The most slots the dense chunk window may hold (a square of 128 chunks a side). Loaded chunks form one
// block a few dozen chunks across; a map spread wider reads its hash tables instead.
constexpr std::int64_t kMaxWindowSlots = 16384;

constexpr std::size_t kCellsPerSide = CaveCells::kSide;

// The cell along one axis of a chunk-local coordinate: negative values (and NaN) give cell 0, and a value
// that reaches the far edge (a point a hair below the next chunk's border rounds to 64.0) is cell 63 with
// fraction 1. The floor goes through 64 bits with saturation, so no coordinate reaches a wider index.
void cell_along(double local, std::size_t& cell, double& fraction) {
  const std::int64_t n = ov_base::saturating_cast<std::int64_t>(std::floor(local));
  if (n >= static_cast<std::int64_t>(kCellsPerSide)) {
    cell = kCellsPerSide - 1;
    fraction = 1.0;
    return;
  }
  cell = n < 0 ? 0 : static_cast<std::size_t>(n);
  fraction = local - static_cast<double>(cell);
}

// `grid_cell`, which the queries below read at every call: kept in this file so that they inline it.
inline GridCell terrain_grid_cell(ChunkCoord c, double x, double z) {
  GridCell cell;
  cell_along(x - c.origin_x(), cell.column, cell.fx);
  cell_along(z - c.origin_z(), cell.row, cell.fz);
  return cell;
}

std::size_t grid_index(const GridCell& cell) { return cell.column + kGridSide * cell.row; }

// Whether the four corners of a cell lie inside a grid of this many samples.
bool corners_inside(std::size_t grid_size, std::size_t k) { return k + kGridSide + 1 < grid_size; }

// The top of a deck over a point and the point's distance across the deck's axis.
struct DeckHit {
  double top = 0;
  double across = 0;
};

std::optional<DeckHit> deck_hit(const Deck& deck, double x, double z) {
  const double dx = x - deck.centre_x;
  const double dz = z - deck.centre_z;
  const double cos = deck.axis[0];
  const double sin = deck.axis[1];
  const double along = dx * cos + dz * sin;
  const double across = dz * cos - dx * sin;
  const double l = deck.half_length;
  const double w = deck.width;
  const double h0 = deck.start_height;
  const double h1 = deck.end_height;
  switch (deck.form) {
    case DeckForm::Arch:
    case DeckForm::Crown:
    case DeckForm::Hump: {
      if (!(std::fabs(along) <= l && std::fabs(across) <= w / 2)) return std::nullopt;
      const double t = (along + l) / (2 * l);
      const double base = h0 + t * (h1 - h0);
      if (deck.form == DeckForm::Arch) return DeckHit{base + deck.rise * 4 * t * (1 - t), across};
      const double u = ov_base::min_num(std::fabs(2 * t - 1), 1.0);
      if (deck.form == DeckForm::Crown) return DeckHit{base + deck.rise * (1 - u * u * u), across};
      return DeckHit{base + deck.rise * (1 - (3 - 2 * u) * u * u), across};
    }
    case DeckForm::Span: {
      const double a = along + l;
      if (!(a >= -kDeckEndSpare && a <= 2 * l + kDeckEndSpare && std::fabs(across) <= w / 2)) return std::nullopt;
      const double t = ov_base::clamp(a / (2 * l), 0.0, 1.0);
      const double s = ov_base::clamp((a - kSpanEnd) / (2 * l - 2 * kSpanEnd), 0.0, 1.0);
      return DeckHit{h0 + t * (h1 - h0) + deck.rise * 4 * s * (1 - s), across};
    }
    case DeckForm::Stairs: {
      // For stairs the width lies along the axis and the run across it.
      if (!(std::fabs(along) <= w / 2 && deck.tread_length > 0)) return std::nullopt;
      const double n = std::floor((across - deck.tread_offset) / deck.tread_length);
      if (!(n >= 0 && n < static_cast<double>(deck.treads.size()))) return std::nullopt;
      return DeckHit{deck.treads[static_cast<std::size_t>(n)], across};
    }
  }
  ov_base::fatal("deck form {}", chunk_data::value_byte(deck.form));
}

// Raises a surface height to `top` when higher; a NaN top never replaces a number.
void raise(std::optional<double>& value, double top) { value = value ? ov_base::max_num(*value, top) : top; }

std::shared_ptr<const CaveCells> build_cave_cells(const ChunkData& data) {
  auto cells = std::make_shared<CaveCells>();
  const std::vector<float>& floor = data.cave->floor;
  const bool heights = data.heights.size() == kGridCells;
  for (std::size_t r = 0; r < kCellsPerSide; ++r) {
    for (std::size_t c = 0; c < kCellsPerSide; ++c) {
      const std::size_t k = c + kGridSide * r;
      const std::size_t cell = c + kCellsPerSide * r;
      cells->open[cell] = corners_inside(floor.size(), k) && !std::isnan(floor[k]) && !std::isnan(floor[k + 1]) &&
                                  !std::isnan(floor[k + kGridSide]) && !std::isnan(floor[k + kGridSide + 1])
                              ? 1
                              : 0;
      if (heights) {
        const std::vector<float>& h = data.heights;
        cells->centre_height[cell] =
            (static_cast<double>(h[k]) + static_cast<double>(h[k + 1]) + static_cast<double>(h[k + kGridSide]) +
             static_cast<double>(h[k + kGridSide + 1])) /
            4;
      }
    }
  }
  for (std::size_t r = 1; r + 1 < kCellsPerSide; ++r) {
    for (std::size_t c = 1; c + 1 < kCellsPerSide; ++c) {
      bool closed = true;
      for (std::size_t n = r - 1; n <= r + 1; ++n) {
        for (std::size_t m = c - 1; m <= c + 1; ++m) closed = closed && cells->open[m + kCellsPerSide * n] == 0;
      }
      cells->closed_around[c + kCellsPerSide * r] = closed ? 1 : 0;
    }
  }
  return cells;
}

bool has_decks(const ChunkData& data) { return data.solids && !data.solids->props.decks.empty(); }

}  // namespace

Deck deck_from_prop(const chunk_data::DeckProp& prop) {
  Deck d;
  d.treads = prop.treads;
  d.axis = prop.facing;
  d.centre_x = prop.x;
  d.centre_z = prop.z;
  d.half_length = prop.a;
  d.width = prop.b;
  d.start_height = prop.c;
  d.end_height = prop.e;
  d.rise = prop.f;
  d.tread_offset = prop.g;
  d.tread_length = prop.h;
  d.form = prop.form;
  return d;
}

GridCell grid_cell(ChunkCoord c, double x, double z) { return terrain_grid_cell(c, x, z); }

double bilinear(std::span<const float> grid, const GridCell& cell) {
  const std::size_t k = grid_index(cell);
  const double g00 = grid[k];
  const double g10 = grid[k + 1];
  const double g01 = grid[k + kGridSide];
  const double g11 = grid[k + kGridSide + 1];
  const double a = g00 + (g10 - g00) * cell.fx;
  const double b = g01 + (g11 - g01) * cell.fx;
  return a + (b - a) * cell.fz;
}

std::optional<double> deck_top_at(const Deck& deck, double x, double z) {
  const std::optional<DeckHit> hit = deck_hit(deck, x, z);
  if (!hit) return std::nullopt;
  return hit->top;
}

void sort_chunk_coords(std::vector<ChunkCoord>& coords) {
  constexpr std::size_t kInsertionSortMax = 20;
  if (coords.size() > kInsertionSortMax) {
    std::sort(coords.begin(), coords.end());
    return;
  }
  for (std::size_t n = 1; n < coords.size(); ++n) {
    const ChunkCoord key = coords[n];
    std::size_t m = n;
    for (; m > 0 && key < coords[m - 1]; --m) coords[m] = coords[m - 1];
    coords[m] = key;
  }
}

TerrainMap::TerrainMap(std::optional<Bounds> bounds, std::optional<Arena> arena) : bounds_(bounds), arena_(arena) {}

TerrainMap::TerrainMap(const TerrainMap& other)
    : bounds_(other.bounds_),
      arena_(other.arena_),
      chunks_(other.chunks_),
      decks_(other.decks_),
      cave_cells_(other.cave_cells_),
      caves_(other.caves_),
      loaded_(other.loaded_) {
  rebuild_window();
}

TerrainMap& TerrainMap::operator=(const TerrainMap& other) {
  if (this == &other) return *this;
  bounds_ = other.bounds_;
  arena_ = other.arena_;
  chunks_ = other.chunks_;
  decks_ = other.decks_;
  cave_cells_ = other.cave_cells_;
  caves_ = other.caves_;
  loaded_ = other.loaded_;
  rebuild_window();
  return *this;
}

// Only this file calls it, and every ground query does: defined inline here.
inline TerrainMap::Slot TerrainMap::slot(ChunkCoord c) const {
  if (window_width_ > 0) {
    const std::int64_t di = static_cast<std::int64_t>(c.i) - window_i_;
    const std::int64_t dj = static_cast<std::int64_t>(c.j) - window_j_;
    if (di < 0 || di >= window_width_ || dj < 0 || dj >= window_height_) return {};
    return window_[static_cast<std::size_t>(di + dj * window_width_)];
  }
  const auto found = chunks_.find(c);
  if (found == chunks_.end()) return {};
  const auto decks = decks_.find(c);
  return {found->second.get(), decks == decks_.end() ? nullptr : &decks->second};
}

const chunk_data::ChunkData* TerrainMap::chunk(ChunkCoord c) const { return slot(c).data; }

std::span<const Deck> TerrainMap::decks(ChunkCoord c) const {
  const Slot s = slot(c);
  if (s.decks == nullptr) return {};
  return *s.decks;
}

const CaveCells* TerrainMap::cave_cells(ChunkCoord c) const {
  if (window_width_ > 0) return slot(c).cave_cells;
  const auto found = cave_cells_.find(c);
  return found == cave_cells_.end() ? nullptr : found->second.get();
}

double TerrainMap::height_at(double x, double z) const {
  const ChunkCoord c = ChunkCoord::containing(x, z);
  const ChunkData* data = slot(c).data;
  if (data == nullptr || data->heights.size() != kGridCells) return 0.0;
  return bilinear(data->heights, terrain_grid_cell(c, x, z));
}

std::optional<double> TerrainMap::water_level_at(double x, double z) const {
  const ChunkCoord c = ChunkCoord::containing(x, z);
  const ChunkData* data = slot(c).data;
  if (data == nullptr || data->water.size() != kGridCells) return std::nullopt;
  const GridCell cell = terrain_grid_cell(c, x, z);
  const std::size_t k = grid_index(cell);
  const std::vector<float>& water = data->water;
  const float top = ov_base::max_num(ov_base::max_num(water[k], water[k + 1]),
                                     ov_base::max_num(water[k + kGridSide], water[k + kGridSide + 1]));
  if (std::isnan(top)) return std::nullopt;
  const double ground = data->heights.size() == kGridCells ? bilinear(data->heights, cell) : 0.0;
  if (!(static_cast<double>(top) > ground)) return std::nullopt;
  return static_cast<double>(top);
}

std::optional<std::array<double, 2>> TerrainMap::cave_heights_at(double x, double z) const {
  if (!caves_) return std::nullopt;
  const ChunkCoord c = ChunkCoord::containing(x, z);
  const ChunkData* data = slot(c).data;
  if (data == nullptr || !data->cave) return std::nullopt;
  const GridCell cell = terrain_grid_cell(c, x, z);
  const std::size_t k = grid_index(cell);
  const std::vector<float>& floor = data->cave->floor;
  const std::vector<float>& roof = data->cave->roof;
  if (!corners_inside(floor.size(), k) || !corners_inside(roof.size(), k)) return std::nullopt;
  if (std::isnan(floor[k]) || std::isnan(floor[k + 1]) || std::isnan(floor[k + kGridSide]) ||
      std::isnan(floor[k + kGridSide + 1]))
    return std::nullopt;
  return std::array<double, 2>{bilinear(floor, cell), bilinear(roof, cell)};
}

std::uint8_t TerrainMap::class_byte_at(double x, double z, bool second) const {
  // The nearest sample, in 64-bit integers (NaN counts as 0); column and row 64 belong to the next chunk's
  // column and row 0.
  const double nearest_x = std::floor(x + 0.5);
  const double nearest_z = std::floor(z + 0.5);
  const std::int64_t rx = ov_base::saturating_cast<std::int64_t>(nearest_x);
  const std::int64_t rz = ov_base::saturating_cast<std::int64_t>(nearest_z);
  const ChunkCoord c = ChunkCoord::containing(nearest_x, nearest_z);
  const ChunkData* data = slot(c).data;
  if (data == nullptr) return 0;
  // Only a point beyond the i32 range of chunks, whose chunk number saturated, falls outside 0 .. 63 here.
  const std::int64_t lx = rx - 64 * static_cast<std::int64_t>(c.i);
  const std::int64_t lz = rz - 64 * static_cast<std::int64_t>(c.j);
  if (lx < 0 || lx >= 64 || lz < 0 || lz >= 64) return 0;
  const std::size_t index = static_cast<std::size_t>(lx + 65 * lz);
  const std::vector<std::uint8_t>& grid = second ? data->ground_b : data->ground_a;
  return index < grid.size() ? grid[index] : 0;
}

std::uint8_t TerrainMap::ground_byte_at(double x, double z) const { return class_byte_at(x, z, false); }

std::uint8_t TerrainMap::second_class_at(double x, double z) const { return class_byte_at(x, z, true); }

bool TerrainMap::strip_has_layer(std::int32_t i0, std::int32_t i1, std::int32_t j) const {
  if (!caves_ || i1 < i0) return false;
  // A strip longer than the list of cave chunks is answered from the list, so that a strip across the whole
  // i32 range costs no more than a short one.
  const std::int64_t span = static_cast<std::int64_t>(i1) - i0 + 1;
  if (span > static_cast<std::int64_t>(cave_cells_.size())) {
    return std::ranges::any_of(cave_cells_, [&](const auto& entry) {
      return entry.first.j == j && entry.first.i >= i0 && entry.first.i <= i1;
    });
  }
  for (std::int64_t i = i0; i <= i1; ++i) {
    if (cave_cells_.contains({static_cast<std::int32_t>(i), j})) return true;
  }
  return false;
}

bool TerrainMap::strip_loaded(std::int32_t i0, std::int32_t i1, std::int32_t j) const {
  if (i1 < i0) return true;
  // More chunks than are loaded cannot all be loaded.
  const std::int64_t span = static_cast<std::int64_t>(i1) - i0 + 1;
  if (span > static_cast<std::int64_t>(chunks_.size())) return false;
  for (std::int64_t i = i0; i <= i1; ++i) {
    if (slot({static_cast<std::int32_t>(i), j}).data == nullptr) return false;
  }
  return true;
}

std::optional<double> TerrainMap::ground_offset_at(double x, double z) const {
  std::optional<double> value;
  if (arena_ && arena_->radius > 0) {
    const double dx = arena_->centre_x - x;
    const double dz = arena_->centre_z - z;
    const double d2 = dx * dx + dz * dz;
    const double step = d2 < kDaisInnerSquared ? kDaisInnerStep : d2 < kDaisOuterSquared ? kDaisOuterStep : 0.0;
    // The dais stands on the ground at the arena centre, whatever the ground under the point.
    if (step > 0 && chunk(ChunkCoord::containing(arena_->centre_x, arena_->centre_z)) != nullptr)
      value = height_at(arena_->centre_x, arena_->centre_z) + step;
  }
  const std::vector<Deck>* decks = slot(ChunkCoord::containing(x, z)).decks;
  if (decks == nullptr) return value;
  // Of overlapping stairs, the one whose run middle is nearest decides, even with a lower tread.
  std::optional<double> stair_top;
  double stair_distance = 0;
  for (const Deck& deck : *decks) {
    const std::optional<DeckHit> hit = deck_hit(deck, x, z);
    if (!hit) continue;
    if (deck.form != DeckForm::Stairs) {
      raise(value, hit->top);
      continue;
    }
    const double run = static_cast<double>(deck.treads.size()) * deck.tread_length;
    const double distance = std::fabs(hit->across - deck.tread_offset - run / 2);
    if (!stair_top || distance < stair_distance) {
      stair_top = hit->top;
      stair_distance = distance;
    }
  }
  if (stair_top) raise(value, *stair_top);
  return value;
}

void TerrainMap::insert_chunk(SharedChunk data) {
  if (data == nullptr) ov_base::fatal("a chunk without data");
  const ChunkCoord c = data->coord;
  if (data->cave) {
    cave_cells_.insert_or_assign(c, build_cave_cells(*data));
  } else {
    cave_cells_.erase(c);
  }
  chunks_.insert_or_assign(c, std::move(data));
  rebuild_indexes();
}

void TerrainMap::remove_chunk(std::int32_t i, std::int32_t j) {
  cave_cells_.erase({i, j});
  if (chunks_.erase({i, j}) > 0) rebuild_indexes();
}

void TerrainMap::rebuild_indexes() {
  caves_ = std::ranges::any_of(chunks_, [](const auto& entry) { return entry.second->cave.has_value(); });
  decks_.clear();
  loaded_.clear();
  for (const auto& entry : chunks_) loaded_.push_back(entry.first);
  sort_chunk_coords(loaded_);
  // Decks spread in source chunk order (i, then j), each chunk's decks in its own order: every list is then
  // in that order whichever chunks it reaches.
  for (const ChunkCoord c : loaded_) {
    const ChunkData& data = *chunks_.at(c);
    if (!has_decks(data)) continue;
    for (const chunk_data::DeckProp& prop : data.solids->props.decks) spread_deck(deck_from_prop(prop));
  }
  rebuild_window();
}

void TerrainMap::spread_deck(const Deck& deck) {
  const double l = deck.half_length + kDeckEndSpare;
  const double radius = std::sqrt(deck.width * deck.width / 4 + l * l);
  const ChunkCoord low = ChunkCoord::containing(deck.centre_x - radius, deck.centre_z - radius);
  const ChunkCoord high = ChunkCoord::containing(deck.centre_x + radius, deck.centre_z + radius);
  const std::int64_t i0 = low.i;
  const std::int64_t i1 = high.i;
  const std::int64_t j0 = low.j;
  const std::int64_t j1 = high.j;
  // A damaged deck (a huge half length) may reach over billions of chunks: when its range holds more chunks
  // than are loaded, the loaded chunks are tested for membership instead.
  const std::int64_t loaded = static_cast<std::int64_t>(loaded_.size());
  const std::int64_t span_i = i1 - i0 + 1;
  const std::int64_t span_j = j1 - j0 + 1;
  if (span_i <= loaded && span_j <= loaded && span_i * span_j <= loaded) {
    for (std::int64_t j = j0; j <= j1; ++j) {
      for (std::int64_t i = i0; i <= i1; ++i) {
        const ChunkCoord c{static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)};
        if (chunks_.contains(c)) decks_[c].push_back(deck);
      }
    }
    return;
  }
  for (const ChunkCoord c : loaded_) {
    if (c.i >= i0 && c.i <= i1 && c.j >= j0 && c.j <= j1) decks_[c].push_back(deck);
  }
}

void TerrainMap::rebuild_window() {
  window_.clear();
  window_width_ = 0;
  window_height_ = 0;
  if (loaded_.empty()) return;
  std::int64_t min_i = loaded_.front().i;
  std::int64_t max_i = min_i;
  std::int64_t min_j = loaded_.front().j;
  std::int64_t max_j = min_j;
  for (const ChunkCoord c : loaded_) {
    min_i = std::min<std::int64_t>(min_i, c.i);
    max_i = std::max<std::int64_t>(max_i, c.i);
    min_j = std::min<std::int64_t>(min_j, c.j);
    max_j = std::max<std::int64_t>(max_j, c.j);
  }
  const std::int64_t width = max_i - min_i + 1;
  const std::int64_t height = max_j - min_j + 1;
  if (width > kMaxWindowSlots || height > kMaxWindowSlots || width * height > kMaxWindowSlots) return;
  window_.assign(static_cast<std::size_t>(width * height), Slot{});
  for (const ChunkCoord c : loaded_) {
    const auto decks = decks_.find(c);
    const auto cells = cave_cells_.find(c);
    window_[static_cast<std::size_t>((c.i - min_i) + (c.j - min_j) * width)] =
        Slot{chunks_.at(c).get(), decks == decks_.end() ? nullptr : &decks->second,
             cells == cave_cells_.end() ? nullptr : cells->second.get()};
  }
  window_i_ = min_i;
  window_j_ = min_j;
  window_width_ = width;
  window_height_ = height;
}

}  // namespace ov_world::terrain
