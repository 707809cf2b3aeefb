// This file defines the simulation's share of the realm: `Realm`, the decoded realm itself (none until the
// realm is installed), and `Found`, what the players have found and explored of it.
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace ov_sim::world_data {

// The installed realm, shared read-only with the jobs that plan from it; null before the installation.
struct Realm {
  std::shared_ptr<const ov_realm::Realm> realm{};

  const ov_realm::Realm* operator->() const { return realm.get(); }
  explicit operator bool() const { return realm != nullptr; }
};

// What the players have found of the realm: the landmarks found, the places discovered and a bit grid of the
// cells explored.
struct Found {
  std::vector<std::uint8_t> explored{};  // side × side bits, row by row, ceil(side² / 8) bytes
  std::vector<std::uint32_t> recent{};   // kept by the discovery systems; empty when installed
  std::uint64_t side = 0;                // cells a side; 0 for no grid
  double cell = 0.0;                     // cell size, metres
  double origin = 0.0;                   // the grid's lower corner on both axes, world metres
  double radius = 0.0;                   // how far a player explores around himself, metres
  std::vector<std::uint32_t> found{};    // landmark indices, in finding order, each once
  std::set<std::uint32_t> discovered{};  // place indices

  friend bool operator==(const Found&, const Found&) = default;
};

}  // namespace ov_sim::world_data
