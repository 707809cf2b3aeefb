#include "ov_sim/spatial.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "ov_base/numeric.hpp"

namespace ov_sim::spatial {

namespace internal {

std::int64_t cell_of(double v) { return ov_base::saturating_cast<std::int64_t>(std::floor(v * 0.25)); }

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

// Where the 32-bit cell numbers of one axis lie, in unsigned order: the non-negative ones in
// [low_min, low_max], the negative ones (wrapped to 2^31 and above) in [high_min, high_max].
struct AxisSpread {
  std::uint32_t low_min = 0xFFFFFFFF;
  std::uint32_t low_max = 0;
  std::uint32_t high_min = 0xFFFFFFFF;
  std::uint32_t high_max = 0;

  void add(std::uint32_t v) {
    if (v < 0x80000000u) {
      low_min = std::min(low_min, v);
      low_max = std::max(low_max, v);
    } else {
      high_min = std::min(high_min, v);
      high_max = std::max(high_max, v);
    }
  }
  std::uint64_t low_count() const { return low_min <= low_max ? std::uint64_t{low_max} - low_min + 1 : 0; }
  std::uint64_t high_count() const { return high_min <= high_max ? std::uint64_t{high_max} - high_min + 1 : 0; }
  std::uint64_t count() const { return low_count() + high_count(); }
  // The place of v among the numbers of this axis, in the same unsigned order, packed without the gap
  // between the two halves.
  std::uint64_t rank(std::uint32_t v) const { return v < 0x80000000u ? v - low_min : low_count() + (v - high_min); }
};

// Sorts the cells, appended in entry order, by key, keeping the order of equal keys, so the result is
// sorted by (key, entry). When the beings lie within a few kilometres the keys are first replaced by
// their dense rank (row rank x column count + column rank, below 2^22) and sorted in three byte passes;
// otherwise by eight byte passes over the whole key. Byte digits keep the 256 write positions of a pass in
// the first-level cache. Linear either way; `scratch` keeps its storage.
void sort_by_key(std::vector<NearbyCell>& cells, NearbyScratch& scratch) {
  std::vector<NearbyCell>* from = &cells;
  std::vector<NearbyCell>* to = &scratch.cells;
  to->resize(cells.size());

  AxisSpread columns;
  AxisSpread rows;
  for (const NearbyCell& cell : cells) {
    columns.add(static_cast<std::uint32_t>(cell.key));
    rows.add(static_cast<std::uint32_t>(cell.key >> 32));
  }
  constexpr std::uint64_t kDense = std::uint64_t{1} << 22;
  const std::uint64_t column_count = columns.count();
  const std::uint64_t row_count = rows.count();
  if (column_count <= kDense && row_count <= kDense && column_count * row_count <= kDense) {
    scratch.keys.resize(cells.size());
    for (NearbyCell& cell : cells) {
      scratch.keys[cell.entry] = cell.key;
      cell.key = rows.rank(static_cast<std::uint32_t>(cell.key >> 32)) * column_count +
                 columns.rank(static_cast<std::uint32_t>(cell.key));
    }
    std::array<std::uint32_t, 256> count;
    for (int shift = 0; shift < 22; shift += 8) {
      if (radix_pass(*from, *to, shift, count)) std::swap(from, to);
    }
    for (NearbyCell& cell : *from) cell.key = scratch.keys[cell.entry];
  } else {
    std::array<std::uint32_t, 256> count;
    for (int shift = 0; shift < 64; shift += 8) {
      if (radix_pass(*from, *to, shift, count)) std::swap(from, to);
    }
  }
  if (from != &cells) cells.swap(scratch.cells);
}

}  // namespace

std::uint64_t cell_key(double x, double z) { return cell_key_of(internal::cell_of(x), internal::cell_of(z)); }

void rebuild(Nearby& nearby, const ids::Ids& ids, const IndexedBeings& beings, NearbyScratch& scratch) {
  nearby.entries.clear();
  nearby.cells.clear();
  nearby.players.clear();

  // First one walk over the beings' tables, filing each being by its entity slot, then the walk over the
  // ids in ascending order, which takes the filed beings of live, matching entities. The stamp tells this
  // run's filings from older ones without clearing the list.
  if (++scratch.stamp == 0) {
    for (NearbyScratch::Filed& filed : scratch.by_slot) filed.stamp = 0;
    scratch.stamp = 1;
  }
  const std::uint32_t stamp = scratch.stamp;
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
        .entry = {.position = {body.x, body.y, body.z},
                  .velocity = {body.vx, body.vy, body.vz},
                  .radius = body.radius,
                  .entity = entity,
                  .id = 0,
                  .kind = kind.code,
                  .active = active},
        .stamp = stamp,
    };
  });
  for (const auto& [id, entity] : ids.map) {
    if (entity.index() >= scratch.by_slot.size()) continue;
    const NearbyScratch::Filed& filed = scratch.by_slot[entity.index()];
    // A stale filing, or one of another generation of the slot, is not this entity.
    if (filed.stamp != stamp || filed.entry.entity != entity) continue;
    nearby.entries.push_back(filed.entry);
    nearby.entries.back().id = id;
  }

  for (std::uint32_t i = 0; i < nearby.entries.size(); ++i) {
    const NearbyEntry& entry = nearby.entries[i];
    nearby.cells.push_back({cell_key(entry.position[0], entry.position[2]), i});
    if (entry.kind == components::kKindPlayer) nearby.players.push_back(i);
  }
  // (key, entry) is a total order, so any sort gives the same list. The cells were appended in entry
  // order, so a stable sort by key alone gives it.
  if (nearby.cells.size() >= 2) sort_by_key(nearby.cells, scratch);
}

void rebuild_nearby(ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<Nearby> nearby, IndexedBeings beings,
                    ov_ecs::Local<NearbyScratch> scratch) {
  rebuild(*nearby, *ids, beings, *scratch);
}

}  // namespace ov_sim::spatial
