// This file defines the stateless draws that gusts and lightning share: a feature's seed word, the key of a
// whole number (an epoch, a band, a slot) under it, and a draw in [0, 1) from a key and a salt. Every
// presenter that asks for the same key gets the same value, so nothing of the weather is stored or sent.
#pragma once

#include <cstdint>

namespace ov_world::internal {

// The seed word of a feature: (world seed xor the feature's constant) × 0x9E3779B1, wrapping.
constexpr std::uint32_t weather_seed_word(std::uint32_t seed, std::uint32_t feature) {
  return (seed ^ feature) * 0x9E3779B1u;
}

// The key of whole number `n` (its low 32 bits) under `seed_word`.
constexpr std::uint32_t weather_key(std::int64_t n, std::uint32_t seed_word) {
  return static_cast<std::uint32_t>(n) * 0x27D4EB2Du ^ seed_word;
}

// The 32-bit finaliser of the draws; its first shift is 15, not 16.
constexpr std::uint32_t weather_mix(std::uint32_t h) {
  h ^= h >> 15;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// A draw in [0, 1): the mixed key xor salt over 2^32.
constexpr double weather_draw(std::uint32_t key, std::uint32_t salt = 0) {
  return static_cast<double>(weather_mix(key ^ salt)) / 4294967296.0;
}

}  // namespace ov_world::internal
