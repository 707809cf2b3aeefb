// This file defines `resource_bytes`, a test helper that writes every resource of a simulation world the
// simulation core knows, in the order of the build, in the fixed-width wire coding. Two worlds whose bytes are
// equal hold the same values, to the bit; a missing resource is written as a single 0 byte. Every record is
// written field by field, never as raw memory, so padding never reaches the bytes: one world gives the same
// bytes on every run.
#pragma once

#include "ov_ecs/ecs.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::testing {

// The bytes are written into `reuse`'s memory (its old contents are dropped), so a caller digesting every
// step can hand the last step's vector back and allocate nothing new.
std::vector<std::uint8_t> resource_bytes(const ov_ecs::World& world, std::vector<std::uint8_t> reuse = {});

}  // namespace ov_sim::testing
