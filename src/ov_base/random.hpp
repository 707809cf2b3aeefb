// This file defines Mulberry32, the small generator every random draw of the rules and the simulation uses.
// The caller owns the u32 state; each draw advances it by 0x6D2B79F5 and mixes it into a value in [0, 1).
#pragma once

#include <cstdint>

namespace ov_base {

// One Mulberry32 step: advances `state` and gives the mixed 32-bit output. All arithmetic wraps.
constexpr std::uint32_t mulberry32_next(std::uint32_t& state) {
  state += 0x6D2B79F5u;
  std::uint32_t t = state;
  t = (t ^ (t >> 15)) * (t | 1u);
  t = t ^ (t + (t ^ (t >> 7)) * (t | 61u));
  return t ^ (t >> 14);
}

// One draw in [0, 1): the next output divided by 2^32. Never 1.0.
constexpr double mulberry32_draw(std::uint32_t& state) {
  return static_cast<double>(mulberry32_next(state)) / 4294967296.0;
}

// a + (2u − 1) × b for the next draw u from `state`: a value in [a − b, a + b).
constexpr double mulberry32_jitter(std::uint32_t& state, double a, double b) {
  return a + (2.0 * mulberry32_draw(state) - 1.0) * b;
}

// floor(n × u) for the next draw u from `state`: an index below n (n > 0), n − 1 should the product round
// up to n.
constexpr std::uint32_t mulberry32_index(std::uint32_t& state, std::uint64_t n) {
  const auto i = static_cast<std::uint64_t>(static_cast<double>(n) * mulberry32_draw(state));
  return static_cast<std::uint32_t>(i < n ? i : n - 1);
}

// The 32-bit finaliser of MurmurHash3: mixes a position hash so that every input bit moves every output bit.
// Places that must give the same value on every visit hash their coordinates through it instead of drawing.
constexpr std::uint32_t fmix32(std::uint32_t h) {
  h ^= h >> 15;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// `fmix32` of `h` as a value in [0, 1).
constexpr double fmix32_unit(std::uint32_t h) { return static_cast<double>(fmix32(h)) / 4294967296.0; }

// The 32-bit finaliser of MurmurHash3 as published (first shift 16; `fmix32` above shifts by 15 first and
// gives other values). The audio engine seeds its voices and noise sources with it.
constexpr std::uint32_t murmur3_fmix32(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// One step of the 32-bit xorshift generator with shifts 13, 17 and 5 (the right shift logical), stored back
// into `state` and returned. A state of 0 stays 0.
constexpr std::uint32_t xorshift32_next(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// One xorshift32 draw in [0, 1): the top 24 bits of the next state times 2^-24.
constexpr float xorshift32_unit(std::uint32_t& state) {
  return static_cast<float>(xorshift32_next(state) >> 8) * 5.9604645e-8f;
}

// A Mulberry32 stream over a state it holds.
class Mulberry32 {
 public:
  constexpr explicit Mulberry32(std::uint32_t state) : state_(state) {}

  // The next 32-bit output.
  constexpr std::uint32_t next_u32() { return mulberry32_next(state_); }
  // The next draw in [0, 1).
  constexpr double next() { return mulberry32_draw(state_); }
  // a + (2u − 1) × b for the next draw u: a value in [a − b, a + b).
  constexpr double jitter(double a, double b) { return mulberry32_jitter(state_, a, b); }
  // floor(n × u) for the next draw u: an index below n (n > 0).
  constexpr std::uint32_t index(std::uint32_t n) { return mulberry32_index(state_, n); }

  constexpr std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_;
};

}  // namespace ov_base
