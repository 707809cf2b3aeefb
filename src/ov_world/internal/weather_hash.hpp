// This file defines the stateless draws that gusts and lightning share: the key of a whole number (an epoch, a
// band, a slot) under a feature's seed word (`feature_salt`), and a draw in [0, 1) from a key and a salt, both
// on the world's first hash. Every presenter that asks for the same key gets the same value, so nothing of
// the weather is stored or sent.
#pragma once

#include "ov_world/internal/value_noise.hpp"

#include <cstdint>

namespace ov_world::internal {

// The key of whole number `n` (its low 32 bits) under `seed_word`.
constexpr std::uint32_t weather_key(std::int64_t n, std::uint32_t seed_word) {
  return static_cast<std::uint32_t>(n) * 0x27D4EB2Du ^ seed_word;
}

// A draw in [0, 1): the mixed key xor salt over 2^32.
constexpr double weather_draw(std::uint32_t key, std::uint32_t salt = 0) {
  return static_cast<double>(mix_first(key ^ salt)) / 4294967296.0;
}

}  // namespace ov_world::internal
