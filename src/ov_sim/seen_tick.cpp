/*
 * Reads an optional tick from a view or an input record; tick 0 is a value, not absence.
 */
#include "ov_sim/seen_tick.hpp"

namespace ov_sim {

std::optional<std::uint64_t> view_seen_tick(const view::ClientView& shown) {
  if (shown.tick < 0) return std::nullopt;
  return static_cast<std::uint64_t>(shown.tick);
}

std::optional<std::uint64_t> remote_seen_tick(const ov_net::codec::InputRecord& record) { return record.number; }

}  // namespace ov_sim
