#include "ov_sim/spatial.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace ov_sim::spatial {

namespace internal {

std::int64_t cell_of(double v) {
  const double q = v * 0.25;
  // Within +-2^62 the truncation fits and, stepped down when it lies above q, is floor(q) exactly (past
  // 2^52 every double is whole and converts both ways unchanged); NaN and larger values saturate.
  if (std::fabs(q) < 0x1p62) [[likely]] {
    const auto t = static_cast<std::int64_t>(q);
    return static_cast<double>(t) > q ? t - 1 : t;
  }
  return ov_base::saturating_cast<std::int64_t>(std::floor(q));
}

}  // namespace internal

namespace {

// One stable counting pass over the digit of the key at `shift` (kBuckets values wide), from `from` into `to`. Returns
// false, moving nothing, when every key has the same digit.
template <std::size_t kBuckets>
bool radix_pass(const std::vector<NearbyCell>& from, std::vector<NearbyCell>& to, int shift,
                std::array<std::uint32_t, kBuckets>& count) {
  constexpr std::uint64_t kMask = kBuckets - 1;
  count.fill(0);
  for (const NearbyCell& cell : from) ++count[(cell.key >> shift) & kMask];
  if (count[(from.front().key >> shift) & kMask] == from.size()) return false;
  std::uint32_t start = 0;
  for (std::uint32_t& c : count) {
    const std::uint32_t n = c;
    c = start;
    start += n;
  }
  for (const NearbyCell& cell : from) to[count[(cell.key >> shift) & kMask]++] = cell;
  return true;
}

// Where the 32-bit cell numbers of one axis lie, read as signed numbers: within [min, max]. Two compares a
// being, and no branch. Key order reads them unsigned, which puts the negative numbers after the others;
// `AxisRank` follows that order. Numbers that wrap (cells beyond 2^31 from the origin) give a span too wide
// for the dense sort, and the rebuild falls back to the sort over whole keys.
struct AxisSpread {
  std::int32_t min = std::numeric_limits<std::int32_t>::max();
  std::int32_t max = std::numeric_limits<std::int32_t>::min();

  void add(std::uint32_t v) {
    const auto s = static_cast<std::int32_t>(v);
    min = std::min(min, s);
    max = std::max(max, s);
  }
  std::uint64_t count() const { return min <= max ? static_cast<std::uint64_t>(std::int64_t{max} - min + 1) : 0; }
};

// The place of each number of one axis among [min, max] in unsigned order, without a branch on the sign
// (beings on both sides of an axis would make one hard to predict): the non-negative numbers from 0 (or
// from min when all are non-negative), then the negative ones from min.
struct AxisRank {
  std::int64_t low_base;   // subtracted from a non-negative number
  std::int64_t high_base;  // subtracted from a negative one
  explicit AxisRank(const AxisSpread& spread)
      : low_base(std::max<std::int64_t>(spread.min, 0)),
        high_base(std::int64_t{spread.min} - (spread.max >= 0 ? std::int64_t{spread.max} - low_base + 1 : 0)) {}
  std::uint64_t operator()(std::uint32_t v) const {
    const auto s = static_cast<std::int32_t>(v);
    return static_cast<std::uint64_t>(s - (s >= 0 ? low_base : high_base));
  }
};

// Sorts the cells by dense rank (row rank x column count + column rank, below 2^22, given by `rank_of` for
// a key and kept in `scratch.dense` per entry by the counting loop): one counting pass when the ranks take
// at most 12 bits, else two passes of at most 11 bits each, the first over entry indices only. Counts of
// 4,096 buckets (16 KiB) still stay in the first-level cache, so a crowded town of up to 4,096 cells takes
// one pass, and a crowd of beings within a few kilometres takes two passes instead of three or more.
template <class RankOf>
void sort_dense(std::vector<NearbyCell>& cells, std::uint32_t bits, const RankOf& rank_of, NearbyScratch& scratch) {
  constexpr std::uint32_t kOnePassBits = 12;
  constexpr std::uint32_t kMaxDigitBits = 11;
  std::vector<std::uint32_t>& dense_list = scratch.dense;
  dense_list.resize(cells.size());
  std::uint32_t* const dense = dense_list.data();
  const std::size_t n = cells.size();
  std::vector<NearbyCell>& out = scratch.cells;
  out.resize(cells.size());
  if (bits <= kOnePassBits) {
    std::array<std::uint32_t, 1u << kOnePassBits> count;
    std::fill_n(count.begin(), std::size_t{1} << bits, 0u);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t d = rank_of(cells[i].key);
      dense[i] = d;
      ++count[d];
    }
    std::uint32_t start = 0;
    for (std::size_t k = 0; k < (std::size_t{1} << bits); ++k) {
      const std::uint32_t n = count[k];
      count[k] = start;
      start += n;
    }
    // The cells are in entry order, so cell i is entry i.
    for (std::size_t i = 0; i < cells.size(); ++i) out[count[dense[i]]++] = cells[i];
  } else {
    const std::uint32_t low_bits = (bits + 1) / 2;
    const std::uint32_t high_bits = bits - low_bits;
    const std::uint32_t low_mask = (1u << low_bits) - 1;
    std::array<std::uint32_t, 1u << kMaxDigitBits> low;
    std::array<std::uint32_t, 1u << kMaxDigitBits> high;
    std::fill_n(low.begin(), std::size_t{1} << low_bits, 0u);
    std::fill_n(high.begin(), std::size_t{1} << high_bits, 0u);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t d = rank_of(cells[i].key);
      dense[i] = d;
      ++low[d & low_mask];
      ++high[d >> low_bits];
    }
    auto starts = [](std::array<std::uint32_t, 1u << kMaxDigitBits>& count, std::uint32_t digit_bits) {
      std::uint32_t start = 0;
      for (std::size_t k = 0; k < (std::size_t{1} << digit_bits); ++k) {
        const std::uint32_t n = count[k];
        count[k] = start;
        start += n;
      }
    };
    starts(low, low_bits);
    starts(high, high_bits);
    std::vector<std::uint32_t>& order = scratch.order;
    order.resize(cells.size());
    for (std::uint32_t i = 0; i < cells.size(); ++i) order[low[dense[i] & low_mask]++] = i;
    for (const std::uint32_t i : order) out[high[dense[i] >> low_bits]++] = cells[i];
  }
  cells.swap(out);
}

// Sorts the cells, appended in entry order, by key, keeping the order of equal keys, so the result is
// sorted by (key, entry). When the beings lie within a few kilometres the keys are replaced by their dense
// rank for the sort (`sort_dense`); otherwise it takes eight byte passes over the whole key. Byte digits
// keep the 256 write positions of a pass in the first-level cache. Linear either way; `scratch` keeps its
// storage.
void sort_by_key(std::vector<NearbyCell>& cells, const AxisSpread& columns, const AxisSpread& rows,
                 NearbyScratch& scratch) {
  constexpr std::uint64_t kDense = std::uint64_t{1} << 22;
  const std::uint64_t column_count = columns.count();
  const std::uint64_t row_count = rows.count();
  if (column_count <= kDense && row_count <= kDense && column_count * row_count <= kDense) {
    const AxisRank row_rank(rows);
    const AxisRank column_rank(columns);
    auto rank_of = [&](std::uint64_t key) {
      return static_cast<std::uint32_t>(row_rank(static_cast<std::uint32_t>(key >> 32)) * column_count +
                                        column_rank(static_cast<std::uint32_t>(key)));
    };
    const auto bits = static_cast<std::uint32_t>(std::bit_width(column_count * row_count - 1));
    sort_dense(cells, bits, rank_of, scratch);
    return;
  }
  std::vector<NearbyCell>* from = &cells;
  std::vector<NearbyCell>* to = &scratch.cells;
  to->resize(cells.size());
  std::array<std::uint32_t, 256> count;
  for (int shift = 0; shift < 64; shift += 8) {
    if (radix_pass(*from, *to, shift, count)) std::swap(from, to);
  }
  if (from != &cells) cells.swap(scratch.cells);
}

}  // namespace

std::uint64_t cell_key(double x, double z) { return cell_key_of(internal::cell_of(x), internal::cell_of(z)); }

namespace {

// `cell_key` for the rebuild's loop: where both quarter coordinates lie within +-2^31, their floors fit 32
// bits, which are all a key keeps of them, and one pair of vector conversions floors both. Others, and
// NaN, take `cell_key`. The same key either way: both floor exactly.
std::uint64_t cell_key_in_loop(double x, double z) {
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128d q = _mm_mul_pd(_mm_set_pd(z, x), _mm_set1_pd(0.25));
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), q);
  if (_mm_movemask_pd(_mm_cmplt_pd(magnitude, _mm_set1_pd(0x1p31))) == 3) [[likely]] {
    const __m128i truncated = _mm_cvttpd_epi32(q);  // x's in the low 32 bits, z's in the next
    // All ones (-1) in the 64-bit lane of a coordinate whose truncation lies above it, moved to its 32-bit
    // lane, steps the truncation down to the floor.
    const __m128i above = _mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(truncated), q));
    const __m128i floors = _mm_add_epi32(truncated, _mm_shuffle_epi32(above, _MM_SHUFFLE(3, 3, 2, 0)));
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(floors));
  }
#endif
  return cell_key(x, z);
}

// Whether (a.key, a.entry) comes before (b.key, b.entry), with no branch on whether the keys are equal (in a
// town most neighbours in the list share a cell).
bool before(const NearbyCell& a, const NearbyCell& b) {
  return (a.key < b.key) | ((a.key == b.key) & (a.entry < b.entry));
}

enum class Mended { kUnchanged, kMoved, kNot };

// Fills `sorted` (as many cells as there are entries) from the last rebuild's order of entry indices
// with this rebuild's keys, inserting each cell that comes before the one filed ahead of it where it
// belongs, while that takes at most a few moves a being: `kUnchanged` when nothing had to move, `kMoved`
// when mended. `kNot`, leaving `sorted` to be filled anew, when the last order is of another count of
// entries or needs more moves than that (many beings that jumped far, where one sort is cheaper). The last
// order is a permutation of the entry indices, so once in (key, entry) order it is the sorted list.
Mended mend_last_order(std::vector<NearbyCell>& sorted, const std::uint64_t* keys, const std::vector<std::uint32_t>& last) {
  const std::size_t n = sorted.size();
  if (last.size() != n || n == 0) return Mended::kNot;
  NearbyCell* const cells = sorted.data();
  const std::uint32_t* const order = last.data();
  const std::size_t budget = 4 * n;
  std::size_t moves = 0;
  cells[0] = {keys[order[0]], order[0]};
  for (std::size_t j = 1; j < n; ++j) {
    const NearbyCell cell{keys[order[j]], order[j]};
    if (!before(cell, cells[j - 1])) [[likely]] {
      cells[j] = cell;
      continue;
    }
    // A being that moved to another cell moves within the list, past the beings between its old and new
    // cells.
    std::size_t k = j;
    do {
      cells[k] = cells[k - 1];
      --k;
      if (++moves > budget) return Mended::kNot;
    } while (k > 0 && before(cell, cells[k - 1]));
    cells[k] = cell;
  }
  return moves == 0 ? Mended::kUnchanged : Mended::kMoved;
}

}  // namespace

void rebuild(Nearby& nearby, const ids::Ids& ids, const IndexedBeings& beings, NearbyScratch& scratch) {
  // First one walk over the beings' tables, filing each being by its entity slot, then the walk over the
  // ids in ascending order, which takes the filed beings of live, matching entities. The stamp tells this
  // run's filings from older ones without clearing the list. A filing holds the body's address rather than
  // a copy, so each entry is written once, in its final place.
  if (++scratch.stamp == 0) {
    for (NearbyScratch::Filed& filed : scratch.by_slot) filed.stamp = 0;
    scratch.stamp = 1;
  }
  const std::uint16_t stamp = scratch.stamp;
  beings.each([&](ov_ecs::Entity entity, const components::Kind& kind, const components::Body& body,
                  const fighting::Combat* combat, const fighting::Foe* foe) {
    // Combat decides for a being that has both: a foe that is up fights on whatever its foe state says.
    bool active = true;
    if (combat != nullptr) {
      active = combat->state < fighting::kCombatDown;
    } else if (foe != nullptr) {
      active = foe->state != fighting::kFoeKilled;
    }
    if (entity.index() >= scratch.by_slot.size()) scratch.by_slot.resize(std::size_t{entity.index()} + 1);
    scratch.by_slot[entity.index()] = {
        .body = &body, .generation = entity.generation(), .stamp = stamp, .kind = kind.code, .active = active};
  });
  // The walk over the ids in ascending order takes the filings of live, matching entities; the id list is
  // one contiguous block, so its steps do not wait on one another. The entries and cells are written in
  // place into lists grown to one per id and cut to the beings taken afterwards: growing to a size already
  // held last tick writes nothing, where clearing and appending would fill each element twice.
  const std::size_t most = ids.map.size();
  if (nearby.entries.size() < most) nearby.entries.resize(most);
  if (scratch.keys.size() < most) scratch.keys.resize(most);
  NearbyEntry* const entries = nearby.entries.data();
  std::uint64_t* const keys = scratch.keys.data();
  if (scratch.players.size() < most) scratch.players.resize(most);
  std::uint32_t* const players = scratch.players.data();
  std::uint32_t player_count = 0;
  const NearbyScratch::Filed* const by_slot = scratch.by_slot.data();
  const std::size_t slots = scratch.by_slot.size();
  std::uint32_t index = 0;
  for (const auto& [id, entity] : ids.map) {
    if (entity.index() >= slots) continue;
    const NearbyScratch::Filed& filed = by_slot[entity.index()];
    // A stale filing, or one of another generation of the slot, is not this entity.
    if (filed.stamp != stamp || filed.generation != entity.generation()) continue;
    const components::Body& body = *filed.body;
    // Field by field: a whole-struct assignment is built on the stack first and then copied in pieces
    // that straddle the small stores it was built from, which stalls each copy.
    NearbyEntry& entry = entries[index];
    entry.position = {body.x, body.y, body.z};
    entry.velocity = {body.vx, body.vy, body.vz};
    entry.radius = body.radius;
    entry.entity = entity;
    entry.id = id;
    entry.kind = filed.kind;
    entry.active = filed.active;
    const std::uint64_t key = cell_key_in_loop(body.x, body.z);
    keys[index] = key;
    players[player_count] = index;
    player_count += filed.kind == components::kKindPlayer ? 1 : 0;
    ++index;
  }
  nearby.entries.resize(index);
  nearby.players.assign(players, players + player_count);
  // (key, entry) is a total order, so any sort gives the same list: the last order mended when it needs
  // few moves, else a sort of the cells appended in entry order, where a stable sort by key alone gives it.
  std::vector<NearbyCell>& sorted = nearby.cells;
  sorted.resize(index);
  const Mended mended = mend_last_order(sorted, keys, scratch.last_order);
  if (mended == Mended::kUnchanged) return;
  if (mended == Mended::kNot) {
    // Spreads of the loop's own, whose address nothing takes, so they stay in registers.
    AxisSpread loop_columns;
    AxisSpread loop_rows;
    for (std::uint32_t i = 0; i < index; ++i) {
      sorted[i] = {keys[i], i};
      loop_columns.add(static_cast<std::uint32_t>(keys[i]));
      loop_rows.add(static_cast<std::uint32_t>(keys[i] >> 32));
    }
    const AxisSpread columns = loop_columns;
    const AxisSpread rows = loop_rows;
    if (sorted.size() >= 2) sort_by_key(sorted, columns, rows, scratch);
  }
  scratch.last_order.resize(index);
  for (std::uint32_t j = 0; j < index; ++j) scratch.last_order[j] = sorted[j].entry;
}

void rebuild_nearby(ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<Nearby> nearby, IndexedBeings beings,
                    ov_ecs::Local<NearbyScratch> scratch) {
  rebuild(*nearby, *ids, beings, *scratch);
}

}  // namespace ov_sim::spatial
