// This file defines `nearest_listed_spot`, which of the waystones a player knows stands within reach of the
// player: the play flow offers travel from it, and the map screen keeps it for its travel view. The realm's
// waystones are its `discovery_sites`, named by their index in that list.
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace ov_realm {

// The reach of a waystone, metres.
inline constexpr double kWaystoneReach = 8.0;

// The index of the known waystone nearest to (x, z) within `kWaystoneReach` (a waystone exactly that far
// counts), or nothing. Of equally near known waystones the later in the realm's list wins. `known` holds
// waystone indices in any order; indices past the list are never found. Nothing without a realm.
std::optional<std::uint32_t> nearest_listed_spot(const Realm* realm, std::span<const std::uint32_t> known, double x,
                                                 double z);

}  // namespace ov_realm
