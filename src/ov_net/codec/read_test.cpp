/*
 * These tests feed hand-written bytes to the readers and compare the value or the error name with
 * the expected text, then send values through the writers and back. Most are tables of named
 * cases, so a failure message tells which case broke. Results pass through `show`, or a local
 * variant for optionals, so one string column covers success and failure alike. The varint tables
 * go through `check_varints`, which also checks how far the cursor moved.
 */
#include "ov_net/codec/read.hpp"

#include "ov_net/codec/write.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

namespace ov_net::codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The result of a read as text, so that tables compare values and errors alike.
template <class T>
std::string show(const Decoded<T>& result) {
  if (!result) return std::string(name(result.error()));
  return fmt::format("{}", *result);
}

// `expected` holds either the decimal value or the name of the error. Refused cases leave
// `consumed` at 0, because it is compared only after a successful read.
struct VarintCase {
  std::string_view name;
  Bytes bytes;
  std::string expected;
  std::uint64_t consumed = 0;  // when it decodes
};

// Each case is tried as it is and, unless it is cut short, with bytes after it, so both the one-load path and
// the byte-wise path of the readers (chosen by how many bytes are left) see it.
void check_varints(const std::vector<VarintCase>& cases, auto read) {
  for (const VarintCase& c : cases) {
    // Without padding a short case leaves fewer than 8 bytes and takes the byte-wise path; 12 more
    // bytes put every case over that limit.
    for (const std::size_t pad : {0, 12}) {
      // Zero padding would complete a cut varint: 0x80 followed by 0x00 decodes as 0 instead of
      // failing.
      if (pad != 0 && c.expected == "Truncated") continue;
      Bytes bytes = c.bytes;
      bytes.insert(bytes.end(), pad, 0x00);
      Cursor cursor(bytes);
      const auto value = read(cursor);
      EXPECT_EQ(show(value), c.expected) << c.name << " with " << pad << " bytes after it";
      if (value) {
        // The padding must stay unread: 300 with 12 bytes after it is 14 bytes long and must leave
        // 12, so 2 were consumed.
        EXPECT_EQ(bytes.size() - cursor.remaining, c.consumed) << c.name << " with " << pad;
      }
    }
  }
}

TEST(Varint, U32ReadsAndRefusesAsLaidOut) {
  // Groups come lowest first: 0xAC 0x02 is 44 + 2 * 128 = 300. Four full bytes give 28 bits, so a
  // fifth byte of 0x0F fills bits 28 to 31, while 0x10 would set bit 32 and is refused.
  check_varints(
      {
          {"zero", {0x00}, "0", 1},
          {"one byte", {0x7F}, "127", 1},
          {"two bytes", {0xAC, 0x02}, "300", 2},
          {"longest", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, "4294967295", 5},
          {"fifth byte too big", {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, "BadVarint"},
          {"overlong zero accepted", {0x80, 0x80, 0x00}, "0", 3},
          {"empty", {}, "Truncated"},
          {"cut after one", {0x80}, "Truncated"},
          {"cut after four", {0x80, 0x80, 0x80, 0x80}, "Truncated"},
          {"fifth byte goes on, sixth there", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, "BadVarint"},
          {"fifth byte too big and goes on", {0x80, 0x80, 0x80, 0x80, 0xFF}, "BadVarint"},
      },
      [](Cursor& c) { return read_varint_u32(c); });
  // Without a sixth byte the going-on fifth byte is only cut short.
  const Bytes five = {0x80, 0x80, 0x80, 0x80, 0x80};
  // The fifth byte here has no value bits set, so the missing sixth byte is the only thing wrong;
  // 0xFF in that place is already too big and gives `BadVarint` in the table.
  Cursor c(five);
  EXPECT_EQ(read_varint_u32(c).error(), DecodeError::Truncated);
}

TEST(Varint, U64ReadsAndRefusesAsLaidOut) {
  // Nine bytes carry 63 bits, so the tenth has room for bit 63 alone: 0x01 completes UINT64_MAX
  // and 0x02 would be bit 64.
  Bytes max(9, 0xFF);
  max.push_back(0x01);
  Bytes too_big(9, 0xFF);
  too_big.push_back(0x02);
  Bytes goes_on(9, 0x80);
  goes_on.push_back(0x81);
  // The copy must be made before the eleventh byte is added: ten bytes that still go on are
  // `Truncated`, and the same ten with one more behind them are `BadVarint`.
  Bytes goes_on_cut = goes_on;
  goes_on.push_back(0x00);
  // 2^56 - 1 fills all eight groups of 7 bits and still fits one 8-byte load. 2^56 needs a ninth
  // byte, so it ends up in the byte-wise reader even with padding.
  check_varints(
      {
          {"zero", {0x00}, "0", 1},
          {"eight bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, "72057594037927935", 8},
          {"nine bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, "72057594037927936", 9},
          {"largest", max, "18446744073709551615", 10},
          {"tenth byte too big", too_big, "BadVarint"},
          {"tenth byte goes on", goes_on, "BadVarint"},
          {"empty", {}, "Truncated"},
      },
      [](Cursor& c) { return read_varint_u64(c); });
  Cursor c(goes_on_cut);
  EXPECT_EQ(read_varint_u64(c).error(), DecodeError::Truncated);
}

TEST(Varint, ZigzagMapsSmallMagnitudesToShortCodes) {
  // Odd codes are negative: code 3 gives (3 >> 1) XOR -1 = 1 XOR -1 = -2.
  check_varints({{"0", {0x00}, "0", 1}, {"-1", {0x01}, "-1", 1}, {"1", {0x02}, "1", 1}, {"-2", {0x03}, "-2", 1}},
                [](Cursor& c) { return read_varint_i64(c); });
  // The two extremes map to the largest codes, INT64_MIN to 2^64 - 1 and INT64_MAX to 2^64 - 2, so
  // both take the full ten bytes.
  for (const std::int64_t v : {INT64_MIN, INT64_MAX, std::int64_t{-300}, std::int64_t{12345}}) {
    Bytes out;
    write_varint_i64(out, v);
    Cursor c(out);
    EXPECT_EQ(read_varint_i64(c), v);
  }
}

TEST(Varint, WritesTheShortestFormAndReadsEveryWidthBack) {
  // Values at every width boundary, then a mixed stream read back in one pass.
  std::vector<std::uint64_t> values;
  for (int bits = 0; bits <= 64; ++bits) {
    // Shifting a 64-bit value by 64 is undefined, so the last width is spelled out. Each step adds
    // the largest value of that width and the next one, such as 127 (one byte) and 128 (two
    // bytes).
    const std::uint64_t top = bits == 64 ? UINT64_MAX : (std::uint64_t{1} << bits) - 1;
    values.push_back(top);
    if (bits < 64) values.push_back(top + 1);
  }
  // The fixed seed makes every run test the same values. The random shift spreads them over all
  // widths; unshifted values would nearly all need nine or ten bytes.
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) values.push_back(random() >> (random() % 64));
  Bytes out;
  for (const std::uint64_t v : values) {
    const std::size_t before = out.size();
    write_varint_u64(out, v);
    // This is the bit width divided by 7, rounded up: 300 has 9 bits, and (9 + 6) / 7 = 2. Zero
    // has width 0 but still takes one byte.
    const std::size_t expected_len = v == 0 ? 1 : (std::bit_width(v) + 6) / 7;
    ASSERT_EQ(out.size() - before, expected_len) << v;
  }
  Cursor c(out);
  // ASSERT stops at the first mismatch, since after one wrong length every later value would be
  // read from the wrong offset.
  for (const std::uint64_t v : values) ASSERT_EQ(read_varint_u64(c), v);
  EXPECT_TRUE(c.empty());

  Bytes small;
  write_varint_u32(small, 300);
  EXPECT_EQ(small, (Bytes{0xAC, 0x02}));
}

TEST(Text, ReadsBoundedUtf8Texts) {
  struct Case {
    std::string_view name;
    Bytes bytes;
    std::uint32_t max;
    std::string expected;
  };
  // The parentheses matter: this is one byte of value 81, the length prefix, whereas braces would
  // make the two bytes 1 and 81.
  Bytes over(1, 81);
  over.insert(over.end(), 81, 'a');
  // 0xC3 opens a two-byte character, so 0x28 after it is invalid while 0xA9 completes it. The
  // broken length ends at its fifth byte, but 0x7F there carries more than 4 value bits.
  const Case cases[] = {
      {"empty text", {0x00}, 80, ""},
      {"a word", {0x03, 'a', 'b', 'c'}, 80, "abc"},
      {"at the maximum", {0x02, 'a', 'b'}, 2, "ab"},
      {"over the maximum even when the bytes follow", over, 80, "TooLong"},
      {"cut short", {0x03, 'a', 'b'}, 80, "Truncated"},
      {"invalid utf-8", {0x02, 0xC3, 0x28}, 80, "BadUtf8"},
      {"two-byte character", {0x02, 0xC3, 0xA9}, 80, "\xC3\xA9"},
      {"length varint broken", {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 80, "BadVarint"},
      {"no length", {}, 80, "Truncated"},
  };
  for (const Case& c : cases) {
    Cursor cursor(c.bytes);
    EXPECT_EQ(show(read_string(cursor, c.max)), c.expected) << c.name;
  }
}

TEST(Text, WritingCutsAtTheMaximumOnACharacterBoundary) {
  struct Case {
    std::string_view name;
    std::string_view text;
    std::uint32_t max;
    Bytes expected;
  };
  // With "ab\xC3\xA9" and a maximum of 3 the cut falls on the continuation byte 0xA9, so it steps
  // back to 2. If that leaves nothing, a zero length is still written.
  const Case cases[] = {
      {"fits", "abc", 5, {3, 'a', 'b', 'c'}},
      {"cut in ASCII", "abcdef", 4, {4, 'a', 'b', 'c', 'd'}},
      {"cut would split a character", "ab\xC3\xA9", 3, {2, 'a', 'b'}},
      {"cut after a whole character", "ab\xC3\xA9z", 4, {4, 'a', 'b', 0xC3, 0xA9}},
      {"only a split character", "\xE2\x82\xAC", 2, {0}},
      {"maximum 0", "abc", 0, {0}},
  };
  for (const Case& c : cases) {
    Bytes out;
    write_string(out, c.text, c.max);
    EXPECT_EQ(out, c.expected) << c.name;
  }
  // A long text with a two-byte length.
  Bytes out;
  write_string(out, std::string(900, 'x'), 800);
  // 800 is 6 * 128 + 32, so the length is 0x20 with the high bit set, then 0x06, followed by the
  // 800 bytes kept.
  EXPECT_EQ(out.size(), 802u);
  EXPECT_EQ(out[0], 0xA0);
  EXPECT_EQ(out[1], 0x06);
}

TEST(Optional, TagsAreZeroOrOne) {
  struct Case {
    std::string_view name;
    Bytes bytes;
    std::string expected;
  };
  const auto show_opt = [](const Decoded<std::optional<std::uint32_t>>& v) {
    if (!v) return std::string(name(v.error()));
    return *v ? fmt::format("Some({})", **v) : std::string("None");
  };
  const Case cases[] = {
      {"none", {0x00}, "None"},
      {"some", {0x01, 0x05}, "Some(5)"},
      {"tag 2", {0x02, 0x05}, "BadValue"},
      {"no tag", {}, "Truncated"},
      {"tag without value", {0x01}, "Truncated"},
  };
  for (const Case& c : cases) {
    Cursor cursor(c.bytes);
    EXPECT_EQ(show_opt(read_opt_u32(cursor)), c.expected) << c.name;
  }
}

TEST(Optional, SmallNumbersSaturateAt255) {
  Bytes out;
  write_opt_small(out, std::nullopt);
  write_opt_small(out, 0);
  write_opt_small(out, 254);
  write_opt_small(out, 255);
  EXPECT_EQ(out, (Bytes{0, 1, 255, 255}));
  Cursor c(out);
  // The dereference removes only the `Decoded` layer, so the comparison is between optionals and
  // tells none apart from 0.
  EXPECT_EQ(*read_opt_small(c), std::optional<std::uint8_t>());
  EXPECT_EQ(*read_opt_small(c), std::optional<std::uint8_t>(0));
  EXPECT_EQ(*read_opt_small(c), std::optional<std::uint8_t>(254));
  EXPECT_EQ(*read_opt_small(c), std::optional<std::uint8_t>(254));
}

TEST(Fixed, ValuesAreLittleEndianAndShortInputTakesNothing) {
  const Bytes bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  Cursor c(bytes);
  EXPECT_EQ(read_fixed_u32(c), 0x04030201u);
  EXPECT_EQ(read_fixed_u32(c).error(), DecodeError::Truncated);
  // The failed read left the last 3 bytes in place, which is why the u16 below starts at 0x05.
  EXPECT_EQ(c.remaining, 3u);
  EXPECT_EQ(read_fixed_u16(c), 0x0605u);

  // After the tag, 0x3F800000 is 1.0 and 0xC1200000 is -10.0, with x ahead of z.
  const Bytes pair = {0x01, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC1};
  Cursor p(pair);
  const auto value = read_opt_f32_pair(p);
  ASSERT_TRUE(value && *value);
  EXPECT_EQ(**value, (F32Pair{1.0f, -10.0f}));
}

TEST(Bool, OnlyZeroAndOneAreBools) {
  const Bytes bytes = {0, 1, 2};
  Cursor c(bytes);
  EXPECT_EQ(read_bool(c), false);
  EXPECT_EQ(read_bool(c), true);
  EXPECT_EQ(read_bool(c).error(), DecodeError::BadValue);
}

TEST(Buffers, GrowToTwiceTheCapacityTheNeedOrEight) {
  Bytes out;
  grow_buffer(out, 1);
  EXPECT_EQ(out.capacity(), 8u);
  // Filling all 8 bytes makes one more need 9, so doubling to 16 wins. Then 8 + 100 = 108 beats
  // 32, and 8 + 50 = 58 already fits.
  out.resize(8);
  grow_buffer(out, 1);
  EXPECT_EQ(out.capacity(), 16u);
  grow_buffer(out, 100);
  EXPECT_EQ(out.capacity(), 108u);
  grow_buffer(out, 50);
  EXPECT_EQ(out.capacity(), 108u);
}

TEST(DecodeErrorNames, PrintAsTheirVariantNames) {
  EXPECT_EQ(fmt::format("{}", DecodeError::Truncated), "Truncated");
  EXPECT_EQ(fmt::format("{}", DecodeError::FrameTooLong), "FrameTooLong");
  // This pins the number as well as the name, so an enumerator inserted ahead of it that shifts
  // the values fails here.
  EXPECT_EQ(static_cast<int>(DecodeError::WrongLane), 7);
}

}  // namespace
}  // namespace ov_net::codec
