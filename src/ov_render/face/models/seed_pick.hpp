// This file defines the seed's share of the variant pick: the part a placement without a variant name
// shows, which `pick_variant` gives for no name and the chunk placement code takes once a placement.
#pragma once

#include "ov_base/random.hpp"
#include "ov_render/face/models/instances.hpp"

#include <cstdint>

namespace ov_render::models {

// The salt of the seed before its finaliser, in the pick and in `seed_random`.
inline constexpr std::uint32_t kVariantSeedSalt = 0x9E3779B9u;

// The finaliser of seed ^ 0x9E3779B9 modulo count (count 0: (false, 0)).
inline PickedVariant pick_by_seed(std::uint32_t count, std::uint32_t seed) {
  if (count == 0) return {};
  const std::uint32_t index = ov_base::murmur3_fmix32(seed ^ kVariantSeedSalt) % count;
  return {index < 65536, index};
}

}  // namespace ov_render::models
