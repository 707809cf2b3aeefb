#include "ov_base/testing/digest.hpp"

#include <bit>
#include <cstddef>
#include <cstring>

namespace ov_base::testing {

static_assert(std::endian::native == std::endian::little, "a loaded word's low byte is its first");

void Digest::bytes(std::span<const std::uint8_t> data) {
  std::uint64_t hash = hash_;
  const std::uint8_t* at = data.data();
  std::size_t left = data.size();
  // Eight bytes a load, then hashed one by one from the register: the sanitizer checks a load, not a byte.
  for (; left >= 8; left -= 8, at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, 8);
    for (int i = 0; i < 8; ++i, word >>= 8) {
      hash ^= word & 0xFFu;
      hash *= kPrime;
    }
  }
  for (; left != 0; --left, ++at) {
    hash ^= *at;
    hash *= kPrime;
  }
  hash_ = hash;
}

}  // namespace ov_base::testing
