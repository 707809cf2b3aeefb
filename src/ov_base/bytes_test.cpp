/*
 * Checks that the loads put integers together low byte first at eight different offsets, and that
 * signed and floating types come out with exactly the bit pattern that the bytes spell.
 */
#include "ov_base/bytes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// The same bytes at every offset of a buffer, so that unaligned loads are read too.
template <std::size_t N>
std::array<std::uint8_t, N + 8> at_offset(const std::array<std::uint8_t, N>& bytes, std::size_t offset) {
  std::array<std::uint8_t, N + 8> buffer{};
  // The filler differs from every byte under test, so a load that strays outside the copied range
  // gives a wrong value.
  buffer.fill(0xEE);
  for (std::size_t i = 0; i < N; ++i) buffer[offset + i] = bytes[i];
  return buffer;
}

TEST(LoadLe, ReadsTheLowByteFirstAtAnyAlignment) {
  const std::array<std::uint8_t, 8> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
  for (std::size_t offset = 0; offset < 8; ++offset) {
    const auto buffer = at_offset(bytes, offset);
    const std::uint8_t* at = buffer.data() + offset;
    EXPECT_EQ(ov_base::load_le<std::uint8_t>(at), 0x01) << offset;
    EXPECT_EQ(ov_base::load_u16le(at), 0x0201) << offset;
    EXPECT_EQ(ov_base::load_u32le(at), 0x04030201u) << offset;
    EXPECT_EQ(ov_base::load_u64le(at), 0x8807060504030201ull) << offset;
  }
}

TEST(LoadLe, SignedAndFloatTypesKeepTheirBits) {
  // In little-endian two's complement the first 1, 2, 4 or 8 of these bytes each spell -2, so one
  // array serves all four widths.
  const std::array<std::uint8_t, 8> minus_two = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(ov_base::load_le<std::int8_t>(minus_two.data()), -2);
  EXPECT_EQ(ov_base::load_le<std::int16_t>(minus_two.data()), -2);
  EXPECT_EQ(ov_base::load_le<std::int32_t>(minus_two.data()), -2);
  EXPECT_EQ(ov_base::load_le<std::int64_t>(minus_two.data()), -2);

  // Read low byte first this is 0x3FC00000, the IEEE 754 single for 1.5.
  const std::array<std::uint8_t, 4> one_and_a_half = {0x00, 0x00, 0xC0, 0x3F};
  EXPECT_EQ(ov_base::load_le<float>(one_and_a_half.data()), 1.5f);
  const std::array<std::uint8_t, 8> minus_quarter = {0, 0, 0, 0, 0, 0, 0xD0, 0xBF};
  EXPECT_EQ(ov_base::load_le<double>(minus_quarter.data()), -0.25);
}

}  // namespace
