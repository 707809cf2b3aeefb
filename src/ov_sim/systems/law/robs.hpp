// This file defines `take_robs`, step 9 of a law tick: it drains `Robs`, the bodies players searched, shows
// each player what a body carries and, on a second search of the same body within eight seconds, hands the
// goods over as stolen, counts "robbing the dead" and marks the body robbed; and `body_goods`, what a dead
// person carries, drawn from the person's own seed so that the same body always carries the same.
#pragma once

#include "ov_sim/systems/law/law.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace ov_sim::systems::law {

using Goods = std::vector<std::pair<std::uint8_t, std::uint32_t>>;

// Roll k (1..4) of a person's seed, in [0, 1).
double person_roll(std::uint32_t seed, std::uint32_t k);

// What dead person `person` carries; empty when the body was emptied (`take` bit 0).
Goods body_goods(const ov_realm::Realm& realm, std::uint32_t person, std::uint8_t take);

// Drains `Robs` and handles every search in order.
void take_robs(LawStep& step, LawScratch& scratch);

// Adds up to `count` of `kind` to the bag, stolen in `place` (with its town) when `stolen`, filling only
// existing stacks and empty places; returns how many went in.
std::uint32_t add_to_pack(fighting::Gear& gear, std::uint8_t kind, std::uint32_t count, bool stolen,
                          std::uint32_t place, std::optional<std::uint32_t> town);

// Adds coins to the player's gold, saturating at 2^32 − 1.
void add_coins(fighting::Gear& gear, std::uint64_t coins);

}  // namespace ov_sim::systems::law
