/*
 * Keeps a fixed-length ring of player and foe positions, written once per run and looked up by
 * tick. Writing goes by `head`, while lookup goes by the tick stamped in each slot, so a reader
 * need not know where the head stands. The binary search in `position_of` depends on the writer
 * walking the id map in ascending order.
 */
#include "ov_sim/history.hpp"

#include "ov_base/fatal.hpp"

#include <algorithm>

namespace ov_sim::history {

std::optional<std::array<double, 3>> HistorySlot::position_of(std::uint32_t id) const {
  const auto it = std::lower_bound(samples.begin(), samples.end(), id,
                                   [](const HistorySample& sample, std::uint32_t key) { return sample.id < key; });
  if (it == samples.end() || it->id != id) return std::nullopt;
  return it->position;
}

const HistorySlot* History::slot_for(std::uint64_t seen, std::uint64_t now) const {
  if (seen >= now) return nullptr;
  std::uint64_t oldest = kUnwritten;
  bool any = false;
  for (const HistorySlot& slot : slots) {
    if (slot.tick == kUnwritten) continue;
    oldest = any ? std::min(oldest, slot.tick) : slot.tick;
    any = true;
  }
  if (!any) return nullptr;
  // With ticks 8 to 20 held, `seen` 3 is raised to 8 and `seen` 15 stays 15.
  const std::uint64_t wanted = std::max(seen, oldest);
  for (const HistorySlot& slot : slots) {
    if (slot.tick != kUnwritten && slot.tick == wanted) return &slot;
  }
  // Reached when no slot carries the wanted tick, such as `seen` 6 with only 5 and 7 held.
  return nullptr;
}

void record_history(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<SimClock> clock, ov_ecs::Res<ids::Ids> ids,
                    ov_ecs::ResMut<History> history, RecordedBodies bodies) {
  // Widened before adding, so the largest tuning value cannot wrap to an empty ring.
  const std::uint64_t capacity = std::uint64_t{tuning->history_ticks} + 1;
  History& ring = *history;
  if (ring.slots.size() != capacity) {
    ring.slots.clear();
    ring.slots.resize(static_cast<std::size_t>(capacity));
    ring.head = 0;
  }
  // A resize puts `head` back to 0, so only a change made outside this function can trip this.
  if (ring.head >= ring.slots.size()) {
    ov_base::fatal("history head {} outside a ring of {} slots", ring.head, ring.slots.size());
  }
  HistorySlot& slot = ring.slots[ring.head];
  ring.head = (ring.head + 1) % ring.slots.size();

  slot.tick = clock->ticks;
  slot.samples.clear();  // keeps the storage for the next time round the ring
  for (const auto& [id, entity] : ids->map) {
    const auto item = bodies.get(entity);
    if (!item) continue;
    const auto& [body, is_player, is_foe] = *item;
    if (!is_player && !is_foe) continue;
    slot.samples.push_back({id, {body.x, body.y, body.z}});
  }
}

}  // namespace ov_sim::history
