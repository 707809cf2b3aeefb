/*
 * Hands out channel keys and empties the registry between runs.
 */
#include "ov_sim/events.hpp"

#include <atomic>
#include <cstdlib>

namespace ov_sim::events {

namespace internal {

std::uint32_t next_event_type_key() {
  static std::atomic<std::uint32_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace internal

void drain_events(Events& events, std::vector<Event>& out) {
  out.clear();
  // Needs `out` cleared first, so the log receives an empty list with its storage.
  out.swap(events.log);
  for (auto& [key, channel] : events.channels) channel->clear();
}

}  // namespace ov_sim::events
