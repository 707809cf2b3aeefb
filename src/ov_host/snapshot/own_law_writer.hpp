// This file defines what the snapshot writer sends of a player's own law (section 23, net/replica/own_law.hpp):
// `own_law_of` reads the host's law view of the player (`ov_sim::view::player_law`) and the reports of his deeds
// that wait with the host's law, and `own_law_body` codes it.
//
//   const ov_net::codec::Bytes body = own_law_body(host.world, own_id);  // never empty
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_sim/net/replica/own_law.hpp"

#include <cstdint>

namespace ov_host::snapshot {

// The law of `player` in the host world: his view (none without a realm or a body) and his reports waiting.
ov_sim::net::replica::OwnLaw own_law_of(const ov_ecs::World& host, std::uint32_t player);

// Section 23's body for `player`.
ov_net::codec::Bytes own_law_body(const ov_ecs::World& host, std::uint32_t player);

}  // namespace ov_host::snapshot
