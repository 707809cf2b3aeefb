/*
 * Builds a player's law record from two reads of the host world, the count of waiting reports and
 * the law view, and encodes it into a fresh buffer.
 */
#include "ov_host/snapshot/own_law_writer.hpp"

#include "ov_sim/view/law.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace ov_host::snapshot {

ov_sim::net::replica::OwnLaw own_law_of(const ov_ecs::World& host, std::uint32_t player) {
  ov_sim::net::replica::OwnLaw out;
  // Clamped before the cast, so a count past the u32 range goes out as the maximum instead of
  // wrapping.
  out.reports = static_cast<std::uint32_t>(
      std::min<std::size_t>(ov_sim::view::reports_waiting(host, player), std::numeric_limits<std::uint32_t>::max()));
  out.view = ov_sim::view::player_law(host, player);
  return out;
}

ov_net::codec::Bytes own_law_body(const ov_ecs::World& host, std::uint32_t player) {
  ov_net::codec::Bytes out;
  ov_sim::net::replica::write_own_law(out, own_law_of(host, player));
  return out;
}

}  // namespace ov_host::snapshot
