// This file defines `Digest`, the FNV-1a hash tests use to pin what a computation gives bit for bit: a
// test writes every field of its results one at a time (never raw memory, whose padding is not a value)
// and compares `value()` with a pinned number, or with the same digest taken in another process.
//
// Every value goes in as little-endian bytes, so a digest is the same on every machine: `word` takes 8
// bytes whatever the width of the integer given, a number is the word of its bits, and `present` the word
// 0 or 1 (written before an optional's value, so that an absent value and a zero differ).
#pragma once

#include <bit>
#include <cstdint>
#include <span>

namespace ov_base::testing {

// 64-bit FNV-1a over the bytes written.
class Digest {
 public:
  void byte(std::uint8_t b) {
    hash_ ^= b;
    hash_ *= kPrime;
  }
  // The same as `byte` for each, in one loop compiled at -O2 even in the sanitizer build: the determinism
  // tests digest every resource of a simulation after each step, megabytes a test.
  void bytes(std::span<const std::uint8_t> data);
  // Eight bytes, low byte first.
  void word(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  // The word of the value's 64 bits, so that a one-ulp change, or -0 against 0, changes the digest.
  void number(double value) { word(std::bit_cast<std::uint64_t>(value)); }
  // The word of the value's 32 bits: a float is not widened to a double first.
  void number(float value) { word(std::bit_cast<std::uint32_t>(value)); }
  void present(bool has) { word(has ? 1 : 0); }
  std::uint64_t value() const { return hash_; }

 private:
  static constexpr std::uint64_t kOffsetBasis = 0xCBF29CE484222325u;
  static constexpr std::uint64_t kPrime = 0x100000001B3u;

  std::uint64_t hash_ = kOffsetBasis;
};

}  // namespace ov_base::testing
