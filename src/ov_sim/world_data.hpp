// This file defines the simulation's resources of world data handed over by the application: `Props`, the
// props record (the colliders, their cell index and the gameplay props) of every chunk the simulation holds,
// kept by `ov_sim::add_chunk` and `ov_sim::remove_chunk` (chunks.hpp) and only read by systems; `Realm`, the
// decoded realm itself (none until the realm is installed); and `Found`, what the players have found and
// explored of it.
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_solids.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ov_sim::world_data {

// Orders chunk coordinates by row, then column (j, then i), so that a walk in key order goes along world x
// within each row, rows southward.
struct ByRow {
  bool operator()(const ov_world::ChunkCoord& a, const ov_world::ChunkCoord& b) const {
    return a.j != b.j ? a.j < b.j : a.i < b.i;
  }
};

// A chunk's props record, shared read-only with the chunk's content (never copied).
using PropsRecord = std::shared_ptr<const ov_world::chunk_data::ChunkSolids>;

// The props records of the chunks in the simulation. Starts empty.
struct Props {
  // The record of every chunk currently added; never null (a chunk without one holds an empty record).
  std::map<ov_world::ChunkCoord, PropsRecord, ByRow> props;
  // Every chunk ever added, including those removed since.
  std::set<ov_world::ChunkCoord, ByRow> seen;
  // The chunks added since the chests system last took this set (it empties it every tick).
  std::set<ov_world::ChunkCoord> arrived;
};

// The installed realm, shared read-only with the jobs that plan from it; null before the installation.
struct Realm {
  std::shared_ptr<const ov_realm::Realm> realm{};

  const ov_realm::Realm* operator->() const { return realm.get(); }
  explicit operator bool() const { return realm != nullptr; }
};

// The most cell numbers `Found::recent` holds after a discovery run. Its reader (the map's fog) takes the cells
// revealed since it last looked; nothing in the simulation empties the list, so without a bound it would hold
// every cell ever explored, four bytes each, 32 times the grid itself.
inline constexpr std::size_t kRecentCells = 4096;
// The entry `Found::recent` starts again from once it passed `kRecentCells`: more was revealed than the list
// keeps, so its reader repaints from `explored` whole. Never a cell's number (the grid has fewer than 2^31).
inline constexpr std::uint32_t kRecentOverflow = 0xFFFFFFFFu;

// What the players have found of the realm: the waystones found, the sites heard of, the places discovered
// and a bit grid of the cells explored. Waystones (the realm's discovery sites) and sites are two lists of the
// realm with indices of their own, so each has its own list here.
struct Found {
  std::vector<std::uint8_t> explored{};  // side × side bits, row by row, ceil(side² / 8) bytes
  // The cells revealed since the reader last emptied it, in revealing order; empty when installed. Past
  // `kRecentCells` it is cut back to the one entry `kRecentOverflow` (`bound_recent`).
  std::vector<std::uint32_t> recent{};
  std::uint64_t side = 0;                // cells a side; 0 for no grid
  double cell = 0.0;                     // cell size, metres
  double origin = 0.0;                   // the grid's lower corner on both axes, world metres
  double radius = 0.0;                   // how far a player explores around himself, metres
  std::vector<std::uint32_t> found{};    // waystone (discovery site) indices, in finding order, each once
  std::vector<std::uint32_t> rumoured{};  // site indices heard of in trade talk, in hearing order, each once
  std::set<std::uint32_t> discovered{};  // place indices

  friend bool operator==(const Found&, const Found&) = default;
};

// Cuts `found.recent` back to `kRecentOverflow` alone once it holds more than `kRecentCells` entries; its
// storage is kept, so a list that keeps overflowing allocates nothing more.
inline void bound_recent(Found& found) {
  if (found.recent.size() <= kRecentCells) return;
  found.recent.clear();
  found.recent.push_back(kRecentOverflow);
}

}  // namespace ov_sim::world_data
