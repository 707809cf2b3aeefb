// This file defines the per-frame half of the sky's processor side: the 64 × 64 life map that makes each
// 2300 m cell of sky grow, hold and dissolve its clouds on a slow cycle of its own, the mip chain of the
// cloud noise as the renderer uploads it, and the two per-frame decisions the frame makes before the sky
// and cloud-shadow passes.
//
//   sky::LifeMap map;
//   sky::life_map(view.cloud_drift, view.cloud_life, eye.x, eye.z, map);   // 16384 bytes, rows of 256
//
// The map is toroidal: a world cell (X, Z) always lands on texel (X mod 64, Z mod 64), whatever the eye's
// position, so the shader can read it with a repeating sampler in the cloud frame.
#pragma once

#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace ov_render::sky {

inline constexpr std::uint32_t kLifeMapSize = 64;
inline constexpr std::size_t kLifeMapBytes = std::size_t{kLifeMapSize} * kLifeMapSize * 4;  // 16384
inline constexpr std::uint32_t kNoiseLevels = 8;

// Texels of red = life, green = growth, blue = alpha = 0; rows of 256 bytes.
using LifeMap = std::array<std::uint8_t, kLifeMapBytes>;

// The life seed of `cloud_life`: (u32(z) << 16) | u32(y), each whole part saturating (NaN and negatives
// give 0, values past the range its largest).
std::uint32_t life_map_seed(float y, float z);

// Where a cell stands in its life at a clock in seconds: its period (300 to 660 s), its phase offset, the
// cycle it is in and the share f of that cycle passed, and the cycle's amplitude (0 for a quarter of all
// cycles, else 0.45 to 1).
struct LifeCycle {
  double period = 0.0;
  double offset = 0.0;
  double cycle = 0.0;
  double f = 0.0;
  double amplitude = 0.0;
};
LifeCycle life_cycle(std::int32_t x, std::int32_t z, std::uint32_t seed, double clock);

// One cell's (life, growth) bytes at a clock in seconds.
std::array<std::uint8_t, 2> life_texel(std::int32_t x, std::int32_t z, std::uint32_t seed, double clock);

// The centre cell of an eye coordinate in the cloud frame: floor(q / 2300), clamped to 32 bits (NaN gives 0).
std::int32_t life_centre(double q);

// Rebuilds the map of the 64 × 64 cells around the eye from `cloud_drift`, `cloud_life` and the eye's x, z.
void life_map(const Vec4& drift, const Vec4& life, double eye_x, double eye_z, LifeMap& map);

// The cloud noise's 8 levels, 128 × 128 down to 1 × 1: each next level averages 2 × 2 texels per channel as
// (a + b + c + d + 2) / 4 in integers.
std::vector<std::vector<std::uint8_t>> noise_levels(const std::vector<std::uint8_t>& noise);

// The cloud-shadow mask is drawn when clouds are on (`cloud_form`.x ≤ 1.5) and the shadow strength is
// positive; the life map is rebuilt when the mask is drawn or the cloud layer shows (`cloud_slab`.w > 0).
bool cloud_mask_needed(const Vec4& cloud_form, float cloud_shadow_strength);
bool life_map_needed(bool mask_needed, const Vec4& cloud_slab);

}  // namespace ov_render::sky
