// This file defines the mist block: the 15488-byte storage record the mist shader reads (up to 24 banks of
// seven drifting billboard puffs each, and up to 256 free mist sprites), its constant puff table, and the
// pass's two counts, which the frame sync sets through `set_counts` (clamped to the block's room).
#pragma once

#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstdint>

namespace ov_render::mist {

inline constexpr std::uint32_t kBanks = 24;
inline constexpr std::uint32_t kPuffs = 7;
inline constexpr std::uint32_t kParts = 256;
inline constexpr std::uint32_t kPuffSeed = 625341585;
inline constexpr std::uint32_t kBankVertices = kBanks * kPuffs * 6;  // 1008

struct MistBlock {
  std::array<Vec4, kBanks> banks{};       // centre x, ground y, centre z, radius (render space)
  std::array<Vec4, kBanks / 4> alpha{};   // bank s's opacity at [s / 4][s mod 4]; 0 hides the bank
  std::array<Vec4, kBanks * kPuffs> puffs{};  // angle, radial share, size factor, cycle phase
  Vec4 color{};                           // rgb; w time in seconds
  Vec4 wind{1.0f, 0.0f, 0.0f, 0.0f};      // xy drift direction
  std::array<Vec4, kParts> parts{};       // centre xyz, size
  std::array<Vec4, kParts> part_color{};  // rgb, opacity
  std::array<Vec4, kParts> part_ground{}; // ground height under the sprite, 1 for the sun-side glow
};
static_assert(sizeof(MistBlock) == 15488);

// The 168 puffs: four xorshift32 draws u1..u4 (÷ 2^32) each, from the fixed seed, as (2π u1, √u2, u3, u4).
std::array<Vec4, kBanks * kPuffs> puff_table();

struct MistState {
  MistBlock block;
  std::uint32_t banks = 0;  // banks with an opacity above 0
  std::uint32_t parts = 0;

  MistState() : block{} { block.puffs = puff_table(); }
};

void set_counts(MistState& state, std::uint32_t banks, std::uint32_t parts);

// The mist pass draws when either count is above 0: 6 vertices a part after the 1008 of the banks.
bool has_mist(const MistState& state);
std::uint32_t mist_vertices(const MistState& state);

}  // namespace ov_render::mist
