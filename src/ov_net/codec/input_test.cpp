/*
 * Tests the input record's coding: how an axis is quantised, the exact bytes of small records, a
 * round trip with every optional field present, and the refusals. Expected values of the round
 * trip are the quantised ones, not those put in.
 */
#include "ov_net/codec/input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ov_net::codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(InputAxis, QuantisesToMultiplesOf1Over127) {
  struct Case {
    double axis;
    std::int8_t byte;
  };
  // 0.5 and -0.5 fall on halves, 63.5 and -63.5, so they show the rounding going away from zero on
  // both sides.
  const Case cases[] = {
      {0.5, 64},   {-0.5, -64}, {1.0, 127},  {-1.0, -127}, {-1.7, -127}, {3.0, 127},
      {0.0, 0},    {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0}, {1.0 / 127.0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(axis_to_byte(c.axis), c.byte) << c.axis;
  EXPECT_EQ(axis_from_byte(64), 64.0 / 127.0);
}

TEST(InputCoding, EmptyRecordIsElevenBytes) {
  Bytes out;
  encode_input(InputRecord{}, out);
  EXPECT_EQ(out.size(), kMinInputRecordBytes);
  // The last byte is the flags varint, 0 because no button is down and no optional field is
  // present.
  EXPECT_EQ(out.back(), 0);
}

TEST(InputCoding, CommandAloneSetsBit16) {
  InputRecord r;
  r.command = Command{.tag = 12};
  Bytes out;
  encode_input(r, out);
  // Bit 16 is 65536. Its two low groups of seven bits are empty, giving 0x80 0x80, and 65536 >> 14
  // leaves 4. Tag 12 has no fields, so the record ends there.
  EXPECT_EQ(out, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x04, 12}));
}

TEST(InputCoding, EveryFieldComesBackQuantised) {
  InputRecord r;
  r.sticks = {0.5, -1.7};
  r.values = {0.1, -2.5};
  r.buttons = {true, false, true, false, false, false, false, false, false, false, false, false, false, true};
  r.number = 1ull << 40;
  r.byte_a = 7;
  r.command = Command{.tag = 15, .bytes = {3, 0, 0}, .number = 99};
  r.number16 = 65535;
  r.choice = 5;
  r.pair = InputPair{123456, 4};
  r.byte_b = 255;
  Bytes out;
  encode_input(r, out);
  out.push_back(0xEE);  // the next record's first byte
  Cursor c(out);
  const auto back = decode_input(c);
  ASSERT_TRUE(back);
  // The extra byte must be left alone, since records follow one another with no length between
  // them.
  EXPECT_EQ(c.remaining, 1u);
  InputRecord expected = r;
  expected.sticks = {64.0 / 127.0, -1.0};
  // 0.1 has no exact float form and comes back as the nearest one; -2.5 is exact.
  expected.values = {static_cast<double>(0.1f), -2.5};
  EXPECT_EQ(*back, expected);
}

TEST(InputCoding, ReaderRefusesBadRecords) {
  struct Case {
    std::string_view name;
    Bytes bytes;
    DecodeError error;
  };
  // With these ten bytes in front, each tail begins at the flags varint.
  const Bytes head(10, 0);  // axes and floats
  const auto with = [&](Bytes tail) {
    Bytes b(head.size() + tail.size());
    std::copy(tail.begin(), tail.end(), std::copy(head.begin(), head.end(), b.begin()));
    return b;
  };
  // The third flags byte holds bits 14 to 20: 0x04 announces the command, 0x08 number16, 0x10 the
  // choice and 0x40 byte B. The 0x80 0x80 0x04 after the number16 flag is 65536, one more than
  // fits.
  const Case cases[] = {
      {"ten bytes", Bytes(10, 0), DecodeError::Truncated},
      {"flag bit 21", with({0x80, 0x80, 0x80, 0x01}), DecodeError::BadValue},
      {"number16 above 65535", with({0x80, 0x80, 0x08, 0x80, 0x80, 0x04}), DecodeError::BadValue},
      {"choice 6", with({0x80, 0x80, 0x10, 6}), DecodeError::BadValue},
      {"command with a bad tag", with({0x80, 0x80, 0x04, 24}), DecodeError::BadTag},
      {"missing byte B", with({0x80, 0x80, 0x40}), DecodeError::Truncated},
  };
  for (const Case& c : cases) {
    Cursor cursor(c.bytes);
    const auto r = decode_input(cursor);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace ov_net::codec
