// This file defines `nearest_respawn_place`, where a fallen knight comes back: the found landmark, or the
// discovered settlement or shrine place, nearest to where he fell, else the realm's start. It is a pure read
// of the realm and of the knight's found places, which the caller hands over as plain lists (the simulation
// keeps them in its `Found` resource).
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>

namespace ov_realm {

// The chosen respawn place.
struct RespawnPlace {
  std::optional<Point> shrine{};  // the shrine building's origin, when the choice is a place with a shrine
  std::string name;               // the landmark's or place's name; "the shrine" when nothing was chosen
  Point point{};                  // where the knight comes back
  std::uint8_t from_found = 0;    // 1 when the choice is a found landmark, else 0

  friend bool operator==(const RespawnPlace&, const RespawnPlace&) = default;
};

// The respawn place nearest to (x, z), compared by squared horizontal distance; of equally near candidates
// the earlier stays: found landmarks first, in `found` order, then discovered places in ascending index.
// - A found landmark (an index into `discovery_sites`) comes back at its own position.
// - A discovered village, city or town comes back at its centre.
// - A discovered place of any other kind counts only with a shrine (its first building whose kind text is
//   "shrine"); it is compared by its centre but comes back in front of the shrine, just outside the place's
//   outline (`outlines_a`), or half the shrine's depth plus 19 m out when the outline reaches that far.
// Indices past the realm's lists are skipped. Without a realm, or without any candidate, the answer is "the
// shrine" at the realm's start point (`header.centre_point`, else (centre, centre); (0, 0) without a realm).
// A place whose buildings run past the realm's buildings stops the program (a decoded realm has none).
RespawnPlace nearest_respawn_place(const Realm* realm, std::span<const std::uint32_t> found,
                                   const std::set<std::uint32_t>& discovered, double x, double z);

}  // namespace ov_realm
