#include "ov_world/chunk_cursor.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_world::chunk_file {
namespace {

TEST(ChunkCursor, ReadsVarintsUpToTenBytesWithTheTenthGivingBit63) {
  const std::vector<std::uint8_t> max = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
  ChunkCursor a(max);
  EXPECT_EQ(a.varint().value(), UINT64_MAX);
  EXPECT_TRUE(a.at_end());

  // Only the lowest bit of the tenth byte counts.
  const std::vector<std::uint8_t> high = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7F};
  ChunkCursor b(high);
  EXPECT_EQ(b.varint().value(), std::uint64_t{1} << 63);

  const std::vector<std::uint8_t> too_long = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00};
  ChunkCursor c(too_long);
  EXPECT_EQ(c.varint().error(), "varint too long at byte 10");

  const std::vector<std::uint8_t> cut = {0x05, 0x80, 0x80};
  ChunkCursor d(cut);
  EXPECT_EQ(d.varint().value(), 5u);
  EXPECT_EQ(d.varint().error(), "truncated at byte 3");  // the missing byte
}

TEST(ChunkCursor, RefusesZigzagValuesOutsideI32AndVarintsOverU32) {
  // 2^32 is the zigzag form of 2^31.
  const std::vector<std::uint8_t> big = {0x80, 0x80, 0x80, 0x80, 0x10};
  ChunkCursor a(big);
  EXPECT_EQ(a.zigzag_i32().error(), "value 2147483648 out of range at byte 5");
  ChunkCursor b(big);
  EXPECT_EQ(b.u32_varint().error(), "4294967296 is not a u32");

  const std::vector<std::uint8_t> lowest = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};  // 2^32 − 1: −2^31
  ChunkCursor c(lowest);
  EXPECT_EQ(c.zigzag_i32().value(), INT32_MIN);
}

TEST(ChunkCursor, FixedReadsReportWhereTheValueStarts) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  ChunkCursor in(bytes);
  EXPECT_EQ(in.u16().value(), 0x0201);
  EXPECT_EQ(in.u32().error(), "truncated at byte 2");
  EXPECT_EQ(in.bytes(2).error(), "truncated at byte 2");
  EXPECT_EQ(in.bytes(1).value().size(), 1u);
}

}  // namespace
}  // namespace ov_world::chunk_file
