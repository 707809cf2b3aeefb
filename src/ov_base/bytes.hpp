// This file defines the little-endian loads that every reader of outside bytes uses: a fixed-width integer
// or IEEE-754 float read from a byte address, whatever that address's alignment and the machine's byte
// order. They read exactly sizeof(T) bytes and check nothing: the reader has checked the bytes left first.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace ov_base {

// The value of type T (an integer or float of 1, 2, 4 or 8 bytes) whose little-endian bytes start at `at`.
template <class T>
  requires(std::integral<T> || std::floating_point<T>) && (!std::same_as<T, bool>) && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8)
inline T load_le(const std::uint8_t* at) {
  using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                  std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                     std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
  Bits bits;
  std::memcpy(&bits, at, sizeof(Bits));
  if constexpr (std::endian::native == std::endian::big) bits = std::byteswap(bits);
  return std::bit_cast<T>(bits);
}

inline std::uint16_t load_u16le(const std::uint8_t* at) { return load_le<std::uint16_t>(at); }
inline std::uint32_t load_u32le(const std::uint8_t* at) { return load_le<std::uint32_t>(at); }
inline std::uint64_t load_u64le(const std::uint8_t* at) { return load_le<std::uint64_t>(at); }

}  // namespace ov_base
