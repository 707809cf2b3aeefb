// This file defines how a chunk's grown plants become the cover pass's instance records: `pack_inst` packs
// one plant into the 28-byte `Inst` (positions at full precision, the rest quantised: size over 8 m, yaw
// as a share of a turn, light over 1.5, warmth around 0.5, lean in snorm16, the wood shade), and
// `pack_cover_chunk` takes the plants of uploaded kinds that no clearing hides and that are not cover
// stones (drawn as models), in order, with the runs of one kind and the plants' height bounds.
#pragma once

#include "ov_render/face/ground.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/cover/clearing.hpp"
#include "ov_world/cover/scatter.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_app::cover {

// The upload state of a kind that lets its plants be drawn.
inline constexpr std::uint8_t kKindUploaded = 2;
inline constexpr std::uint8_t kKindFailed = 3;

ov_render::cover::Inst pack_inst(const ov_world::cover::CoverPlant& plant);

// The yaw byte: the share of a turn, truncated, a full turn and negative angles brought into [0, 1).
std::uint8_t yaw_byte(float yaw);

// The draw kinds of the three cover stones ("setStone", "mossyStone", "lichenStone"), found once.
const std::array<std::uint16_t, 3>& stone_kind_ids();

struct PackedChunk {
  std::vector<ov_render::cover::Inst> instances;
  std::vector<ov_render::cover::Run> runs;
  float lowest = 0.0f;   // lowest plant y − 0.5 (NaN heights skipped)
  float highest = 0.0f;  // highest plant y + 3.0
};

// The chunk's packed plants; no instances when none is taken. A kind beyond `kind_states` stops the program.
PackedChunk pack_cover_chunk(std::span<const ov_world::cover::CoverPlant> plants,
                             std::span<const std::uint8_t> kind_states, std::span<const ov_world::cover::clearing::ClearSpot> clears,
                             ov_world::ChunkCoord coord);

}  // namespace ov_app::cover
