/*
 * Raises the shared count without a lock and feeds it the streaming's share, where menus, an
 * unready catalogue, a focus count other than one or an empty square each end the counting early.
 */
#include "ov_world/settle.hpp"

#include <algorithm>

namespace ov_world::settle {

void Pending::add(std::uint64_t n) const {
  // Clamped first, so the 64-bit sum below is at most twice 4294967295 and cannot wrap before it
  // is cut to 32 bits.
  const std::uint64_t add = std::min<std::uint64_t>(n, kMost);
  std::uint32_t seen = count_.load(std::memory_order_relaxed);
  // A failed exchange reloads `seen`, so the sum is redone from the newest count and no concurrent
  // add is lost.
  while (!count_.compare_exchange_weak(seen, static_cast<std::uint32_t>(std::min<std::uint64_t>(seen + add, kMost)),
                                       std::memory_order_relaxed)) {
  }
}

void count_pending(ov_ecs::Res<streaming::StreamConfig> config, ov_ecs::Res<streaming::ChunkCatalog> catalog,
                   ov_ecs::Res<streaming::ChunkIndex> index, ov_ecs::Res<Pending> pending,
                   ov_ecs::Res<MenusOnly> menus_only, FocusPositions focus) {
  if (menus_only->value) return;
  if (!catalog->ready()) {
    pending->add_one();
    return;
  }
  pending->add(index->pending.size());
  const auto one = focus.single();
  if (!one) return;
  const WorldPos& pos = std::get<0>(*one);
  // The square of chunks_around without its order: only which chunks lack an entity counts here.
  const streaming::RingBounds square = streaming::ring_bounds(ChunkCoord::containing(pos.x, pos.z), config->rings);
  if (square.empty()) return;
  std::uint64_t missing = 0;
  // 64-bit counters can step past the largest 32-bit chunk index without overflowing.
  for (std::int64_t j = square.j_first; j <= square.j_last; ++j) {
    for (std::int64_t i = square.i_first; i <= square.i_last; ++i) {
      if (!index->chunks.contains({static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)})) ++missing;
    }
  }
  pending->add(missing);
}

}  // namespace ov_world::settle
