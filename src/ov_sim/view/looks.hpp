// This file defines `gear_looks_code`, the appearance code a being's view carries so that the presenters can
// dress it without reading its gear: the tiers of the five weapon and armour places and the charms of the two
// trinket places, packed into 16 bits. It is not the knight's face-and-hair code of `ov_rules/looks.hpp`.
#pragma once

#include "ov_rules/items.hpp"

#include <cstdint>
#include <span>

namespace ov_sim::view {

// The appearance code of the worn places `worn` (the gear record's `worn`, in `WornPlace` order). Bits 0-1,
// 2-3, 4-5, 6-7 and 8-9: the tier (its low two bits) of the sword, shield, bow, staff and armour worn;
// bits 10-12 and 13-15: the charm of the first and second trinket place, 1 to 6 for `ringVigour`,
// `amuletMending`, `emberCharm`, `frostCharm`, `huntersCharm` and `swiftfootBand`, 0 for anything else.
// Empty places add nothing; the book, lantern and pack places are not shown. A kind beyond the item table
// stops the program.
std::uint32_t gear_looks_code(std::span<const ov_rules::items::ItemKind, ov_rules::items::kWornPlaceCount> worn);

}  // namespace ov_sim::view
