// This file defines the little-endian loads that every reader of outside bytes uses: a fixed-width integer
// or IEEE-754 float read from a byte address, whatever that address's alignment and the machine's byte
// order, and the word-at-a-time reading of a LEB128 varint that ends within eight bytes. They read exactly
// the bytes they say and check nothing: the reader has checked the bytes left first, and keeps its own
// limits and error texts for longer or broken varints. `ByteCursor` is the plain checked reader over them for
// formats of fixed-width fields, failing every read past the end with the one text its reader gives it.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace ov_base {

// The value of type T (an integer or float of 1, 2, 4 or 8 bytes) whose little-endian bytes start at `at`.
template <class T>
requires(std::integral<T> || std::floating_point<T>) &&
    (!std::same_as<T, bool>)&&(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8) inline T
    load_le(const std::uint8_t* at) {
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

// Keeps the 7 value bits of each byte of a little-endian word and packs them together, lowest group first.
[[gnu::always_inline]] inline std::uint64_t pack_varint_groups(std::uint64_t word) {
  word &= 0x7F7F7F7F7F7F7F7Full;
  word = ((word & 0x7F007F007F007F00ull) >> 1) | (word & 0x007F007F007F007Full);
  word = ((word & 0x3FFF00003FFF0000ull) >> 2) | (word & 0x00003FFF00003FFFull);
  return ((word & 0x0FFFFFFF00000000ull) >> 4) | (word & 0x000000000FFFFFFFull);
}

// A LEB128 varint read from a word: its value and its length in bytes, 0 when none of the eight bytes ends it.
struct ShortVarint {
  std::uint64_t value = 0;
  unsigned length = 0;
};

// Reads the varint at `at`, where eight bytes are readable, when it ends within them (at most 56 value bits,
// so nothing is dropped); a length of 0 leaves longer varints to the caller's byte-by-byte reading. Forced
// inline: the readers' hot loops inline their cursors' reads, which leaves them past GCC's growth limits,
// and an out-of-line call here costs more than the few operations it saves in code size.
[[gnu::always_inline]] inline ShortVarint load_short_varint(const std::uint8_t* at) {
  const std::uint64_t word = load_u64le(at);
  const std::uint64_t ends = ~word & 0x8080808080808080ull;
  if (ends == 0) return {};
  const int end_bit = std::countr_zero(ends);  // 8k + 7 for the last byte k
  return {pack_varint_groups(word & (~0ull >> (63 - end_bit))), static_cast<unsigned>(end_bit >> 3) + 1};
}

// A read cursor over bytes: each read checks the bytes left first and moves past what it took; a read past
// the end fails with `cut_short`, the reader's own text, and takes nothing.
class ByteCursor {
 public:
  ByteCursor(std::span<const std::uint8_t> bytes, std::string_view cut_short) : bytes_(bytes), cut_short_(cut_short) {}

  std::uint64_t remaining() const { return bytes_.size() - at_; }

  std::expected<std::span<const std::uint8_t>, std::string> take(std::uint64_t n) {
    if (n > remaining()) return std::unexpected(std::string(cut_short_));
    const std::span<const std::uint8_t> run = bytes_.subspan(at_, n);
    at_ += n;
    return run;
  }

  template <class T>
  std::expected<T, std::string> read() {
    if (sizeof(T) > remaining()) return std::unexpected(std::string(cut_short_));
    const T value = load_le<T>(bytes_.data() + at_);
    at_ += sizeof(T);
    return value;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::string_view cut_short_;
  std::uint64_t at_ = 0;
};

}  // namespace ov_base
