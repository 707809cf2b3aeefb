/*
 * Checks the fixed-width coding from both sides: hand-built bytes go through `Reader` to pin
 * values, positions and exact error texts, then `Writer` output is read back and compared. `le64`
 * and `cat` build the inputs without `Writer`, so a fault in the writer cannot hide one in the
 * reader. `Reader` borrows its bytes, so the tests keep them in locals that outlive it.
 */
#include "ov_platform/wire/reader.hpp"

#include "ov_platform/wire/writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

namespace ov_platform::wire {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Shifting puts the low byte first whatever the machine's own byte order: 3 becomes a 3 followed
// by seven zeros.
Bytes le64(std::uint64_t v) {
  Bytes out(8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return out;
}

Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(WireReader, ReadsBoolsAnyNonZeroAsTrue) {
  const Bytes bytes = {0x00, 0x01, 0x02, 0xFF};
  Reader r(bytes);
  EXPECT_EQ(r.read_bool(), false);
  EXPECT_EQ(r.read_bool(), true);
  EXPECT_EQ(r.read_bool(), true);
  EXPECT_EQ(r.read_bool(), true);
  EXPECT_TRUE(r.at_end());
}

TEST(WireReader, ReadsLittleEndianValues) {
  // The widths 1, 2, 4 and 8 add up to these 15 bytes, and the wider reads start at offsets 1, 3
  // and 7, so loads off their natural alignment are covered too.
  const Bytes bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
  Reader r(bytes);
  EXPECT_EQ(r.read_u8(), 0x01u);
  EXPECT_EQ(r.read_u16(), 0x0302u);
  EXPECT_EQ(r.read_u32(), 0x07060504u);
  EXPECT_EQ(r.read_u64(), 0x0F0E0D0C0B0A0908u);
  EXPECT_EQ(r.pos(), 15u);
}

TEST(WireReader, ShortTakesFailWithCountAndPositionAndKeepThePosition) {
  struct Case {
    std::string_view name;
    Bytes bytes;
    std::uint64_t skip;
    std::function<std::string(Reader&)> read;
    std::string_view error;
  };
  // Turns results of different value types into one string, so a single table can hold every kind
  // of read; an unexpected success shows as "ok".
  const auto err = [](auto result) { return result ? std::string("ok") : result.error(); };
  // The huge take pins the form of the bounds check: position 1 plus UINT64_MAX wraps to 0 and
  // would look in range, whereas comparing the count with the bytes left refuses it.
  const Case cases[] = {
      {"u32 with 3 left", {1, 2, 3, 4, 5}, 2, [&](Reader& r) { return err(r.read_u32()); }, "4 bytes past the end at 2"},
      {"u8 at the end", {1}, 1, [&](Reader& r) { return err(r.read_u8()); }, "1 bytes past the end at 1"},
      {"u64 of 7", Bytes(7), 0, [&](Reader& r) { return err(r.read_u64()); }, "8 bytes past the end at 0"},
      {"bytes", Bytes(5), 1, [&](Reader& r) { return err(r.read_bytes(5)); }, "5 bytes past the end at 1"},
      {"huge take", Bytes(5), 1, [&](Reader& r) { return err(r.read_bytes(UINT64_MAX)); },
       "18446744073709551615 bytes past the end at 1"},
      {"u32 array", Bytes(11), 0, [&](Reader& r) { return err(r.read_u32_array(3)); }, "12 bytes past the end at 0"},
      {"u16 array", Bytes(3), 0, [&](Reader& r) { return err(r.read_u16_array(2)); }, "4 bytes past the end at 0"},
      {"f64x3 cut in the last value", Bytes(20), 0, [&](Reader& r) { return err(r.read_f64x3()); },
       "8 bytes past the end at 16"},
      {"i32x2 cut in the first value", Bytes(3), 0, [&](Reader& r) { return err(r.read_i32x2()); },
       "4 bytes past the end at 0"},
  };
  for (const Case& c : cases) {
    Reader r(c.bytes);
    ASSERT_TRUE(r.take(c.skip)) << c.name;
    EXPECT_EQ(c.read(r), c.error) << c.name;
    // Groups are read value by value, so the values before a cut stay consumed: of 20 bytes
    // `read_f64x3` takes two doubles and fails at 16. The case names select this exemption, so a
    // new cut-group case needs "cut in" in its name.
    if (c.name.find("cut in") == std::string_view::npos) {
      EXPECT_EQ(r.pos(), c.skip) << c.name;
    }
  }
}

TEST(WireReader, LengthPrefixIsBoundedByTheBytesLeft) {
  const Bytes fits = cat(le64(3), {7, 8, 9});
  Reader ok(fits);
  EXPECT_EQ(ok.read_len(), 3u);
  EXPECT_EQ(ok.pos(), 8u);

  const Bytes over = cat(le64(4), {7, 8, 9});
  Reader bad(over);
  const auto len = bad.read_len();
  ASSERT_FALSE(len);
  EXPECT_EQ(len.error(), "length 4 past the end");
  EXPECT_EQ(bad.pos(), 8u);  // the prefix stays consumed

  // The count is compared with the bytes left before its size in bytes is worked out, so the
  // length text comes back and not "too long".
  const Bytes absurd = cat(le64(UINT64_MAX), {});
  Reader r(absurd);
  EXPECT_EQ(r.read_u32_vec().error(), "length 18446744073709551615 past the end");
}

TEST(WireReader, ArraysWhoseByteSizeOverflowAreTooLongBeforeAnyTake) {
  const Bytes bytes(16);
  Reader r(bytes);
  // 2^61 items of 8 bytes, 2^62 of 4 and 2^63 of 2 each make 2^64 bytes, which wraps to 0 in 64
  // bits; without the overflow test the take would succeed.
  EXPECT_EQ(r.read_u64_array(std::uint64_t{1} << 61).error(), "too long");
  EXPECT_EQ(r.read_u32_array(std::uint64_t{1} << 62).error(), "too long");
  EXPECT_EQ(r.read_u16_array(std::uint64_t{1} << 63).error(), "too long");
  EXPECT_EQ(r.pos(), 0u);
  // One below the limit is not too long, only past the end.
  EXPECT_EQ(r.read_u64_array((std::uint64_t{1} << 61) - 1).error(), "18446744073709551608 bytes past the end at 0");
}

TEST(WireReader, EmptyTextsAndZeroCountsTakeOnlyTheirPrefix) {
  const Bytes bytes = cat(cat(le64(0), le64(0)), {0xAA});
  Reader r(bytes);
  EXPECT_EQ(r.read_string(), "");
  EXPECT_EQ(r.pos(), 8u);
  const auto values = r.read_u32_vec();
  ASSERT_TRUE(values);
  EXPECT_TRUE(values->empty());
  EXPECT_EQ(r.pos(), 16u);
}

TEST(WireReader, RefusesInvalidTextsWithTheUtf8Text) {
  struct Case {
    std::string_view name;
    Bytes text;
    std::string_view error;
  };
  // The index is where the faulty sequence starts, and the count covers the bytes that still
  // formed a valid start: in 'x', E2, 82, 41 that is 2 bytes from index 1. "Incomplete" means that
  // the text ended before the sequence did.
  const Case cases[] = {
      {"lone lead byte", {0xC3}, "incomplete utf-8 byte sequence from index 0"},
      {"cut three-byte sequence", {'a', 0xE2, 0x82}, "incomplete utf-8 byte sequence from index 1"},
      {"stray continuation", {'a', 'b', 0x80}, "invalid utf-8 sequence of 1 bytes from index 2"},
      {"bad second byte", {0xE2, 0x41, 0x41}, "invalid utf-8 sequence of 1 bytes from index 0"},
      {"bad third byte", {'x', 0xE2, 0x82, 0x41}, "invalid utf-8 sequence of 2 bytes from index 1"},
      {"bad fourth byte", {0xF0, 0x9F, 0x98, 0x41}, "invalid utf-8 sequence of 3 bytes from index 0"},
      {"overlong", {0xC0, 0x80}, "invalid utf-8 sequence of 1 bytes from index 0"},
      {"surrogate", {0xED, 0xA0, 0x80}, "invalid utf-8 sequence of 1 bytes from index 0"},
      {"past U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, "invalid utf-8 sequence of 1 bytes from index 0"},
  };
  for (const Case& c : cases) {
    const Bytes bytes = cat(le64(c.text.size()), c.text);
    Reader r(bytes);
    const auto text = r.read_string();
    ASSERT_FALSE(text) << c.name;
    EXPECT_EQ(text.error(), c.error) << c.name;
    // The bytes are taken before they are checked, so a refused text is consumed whole.
    EXPECT_EQ(r.pos(), bytes.size()) << c.name;
  }
  // Characters of one, two and three bytes: 1 + 2 + 3 = 6.
  const Bytes good = cat(le64(6), {'h', 0xC3, 0xA9, 0xE2, 0x82, 0xAC});
  Reader r(good);
  EXPECT_EQ(r.read_string(), "h\xC3\xA9\xE2\x82\xAC");
}

// A plain record of the shape a presenter lane hands back: 36 bytes of 4-byte fields, no padding.
struct Plain36 {
  std::uint32_t a;
  float b[3];
  std::int32_t c[5];
};
// 4 + 12 + 20 = 36, so there is no padding; the block copy needs this, as the memory image is the
// wire form.
static_assert(sizeof(Plain36) == 36);

TEST(WireRoundTrip, EveryFieldComesBackAndExactlyTheWrittenBytesAreConsumed) {
  const std::vector<Plain36> records = {{1, {0.5f, -2.0f, 3.25f}, {1, -1, 2, -2, 3}},
                                        {7, {1e9f, 0.0f, -0.0f}, {0, 0, 0, 0, INT32_MIN}}};
  const std::vector<std::uint32_t> ids = {3, 1, 4, 1, 5};
  const std::vector<std::array<std::uint32_t, 3>> triples = {{1, 2, 3}, {4, 5, 6}};
  Writer w;
  w.write_bool(true);
  w.write_u8(200);
  w.write_i16(-3);
  w.write_i32(-123456);
  w.write_f32(1.5f);
  w.write_u64(UINT64_MAX - 1);
  w.write_f64(-0.125);
  w.write_string("Ombrevel \xC3\xA9");
  w.write_bytes(std::vector<std::uint8_t>{9, 8, 7});
  w.write_u32_vec(ids);
  w.write_i32x3({-1, 2, -3});
  w.write_f64x3({1.0, -2.5, 1e300});
  w.write_counted_records(std::span<const Plain36>(records));
  w.write_records(std::span(triples));
  w.write_u8(0xEE);  // a byte of the next record

  // The reader points into the writer's own vector, so `w` must not be written to while `r` is in
  // use.
  Reader r(w.bytes());
  EXPECT_EQ(r.read_bool(), true);
  EXPECT_EQ(r.read_u8(), 200u);
  EXPECT_EQ(r.read_i16(), -3);
  EXPECT_EQ(r.read_i32(), -123456);
  EXPECT_EQ(r.read_f32(), 1.5f);
  EXPECT_EQ(r.read_u64(), UINT64_MAX - 1);
  EXPECT_EQ(r.read_f64(), -0.125);
  EXPECT_EQ(r.read_string(), "Ombrevel \xC3\xA9");
  // `write_bytes` writes a count and then the bytes, which is also the form of counted one-byte
  // records.
  EXPECT_EQ(r.read_counted_records<std::uint8_t>(), (std::vector<std::uint8_t>{9, 8, 7}));
  EXPECT_EQ(r.read_u32_vec(), ids);
  EXPECT_EQ(r.read_i32x3(), (std::array<std::int32_t, 3>{-1, 2, -3}));
  EXPECT_EQ(r.read_f64x3(), (std::array<double, 3>{1.0, -2.5, 1e300}));
  const auto back = r.read_counted_records<Plain36>();
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  // Comparing memory also tells -0.0f from 0.0f, which are equal as values; two records of 36
  // bytes make 72.
  EXPECT_EQ(std::memcmp(back->data(), records.data(), 72), 0);
  // These were written without a count, so the reader has to be told that there are 2.
  EXPECT_EQ((r.read_records<std::array<std::uint32_t, 3>>(2)), triples);
  EXPECT_EQ(r.remaining(), 1u);
}

TEST(WireWriter, WritesTheDocumentedBytes) {
  Writer w;
  w.write_u32(0x01020304);
  w.write_string("ab");
  w.write_bool(false);
  const Bytes expected = {4, 3, 2, 1, 2, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 0};
  EXPECT_EQ(w.bytes(), expected);
  const std::vector<std::uint8_t> taken = w.take();
  EXPECT_EQ(taken, expected);
  EXPECT_EQ(w.size(), 0u);
}

}  // namespace
}  // namespace ov_platform::wire
