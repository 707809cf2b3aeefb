// This file defines the reader of a chunk file's gameplay props section (section 9): ladders, doors, decks,
// beds, chests, boards, waystones, dens, stalls, seats, forage spots, landmarks, fires and trees. The
// records and their one-byte value types are in chunk_solids.hpp.
#pragma once

#include "ov_world/chunk_solids.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace ov_world::props {

// Reads the section whole into the fourteen prop lists. `origin_x` and `origin_z` are the chunk's corner
// in world metres. Props of a kind of 14 or more are skipped.
std::expected<chunk_data::PropLists, std::string> read_props(std::span<const std::uint8_t> bytes, double origin_x,
                                                             double origin_z);

}  // namespace ov_world::props
