// This file defines the discovery grid: the map cells a player has seen, revealed around the player as
// they move, and asked whether a point has been seen (map screen, world snapshot, trade talk). The grid is
// owned by the simulation; these rules only read and update the record handed in.
#pragma once

#include <cstdint>
#include <vector>

namespace ov_rules::discovery {

// The seen cells of an n × n grid of square cells. Column j covers x from origin + j·cell, row i covers
// z from origin + i·cell. Cell (i, j) is bit number i·n + j of `seen` (byte number / 8, bit number mod 8,
// least significant first).
struct DiscoveryGrid {
  std::vector<std::uint8_t> seen;         // n × n bits, eight to a byte
  std::vector<std::uint32_t> newly_seen;  // cell numbers revealed since the consumer last emptied it
  std::uint64_t n = 0;                    // cells per side
  double cell = 1.0;                      // cell size in metres
  double origin = 0.0;                    // world coordinate of the grid's first edge, for x and z
  double radius = 0.0;                    // reveal radius in metres
};

// A grid of n × n unseen cells with the given cell size, origin and reveal radius. An n whose bit set
// would not fit in memory stops the program.
DiscoveryGrid make_discovery_grid(std::uint64_t n, double cell, double origin, double radius);

// Reveals every cell whose centre lies within the radius of (x, z) and was not yet seen: sets its bit
// and appends its number to `newly_seen`, row by row with columns rising within a row. Returns how many
// cells were newly seen. A grid whose bit set is shorter than n × n bits stops the program.
std::uint32_t reveal_around(DiscoveryGrid& grid, double x, double z);

// True when the cell holding (x, z) has been seen; a point outside the grid (or NaN) has not.
bool is_seen(const DiscoveryGrid& grid, double x, double z);

}  // namespace ov_rules::discovery
