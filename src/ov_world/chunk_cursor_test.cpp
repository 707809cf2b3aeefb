#include "ov_world/chunk_cursor.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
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

// Every varint length, read with and without eight bytes at hand after it (the cursor takes a wider path
// when they are): the same values, positions and texts either way.
TEST(ChunkCursor, ReadsVarintsAndZigzagsTheSameWithOrWithoutBytesAfterThem) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint64_t varint;
    std::optional<std::int32_t> zigzag;  // none: out of the i32 range
  };
  const Case cases[] = {
      {"one byte", {0x7F}, 127, -64},
      {"two bytes", {0x80, 0x01}, 128, 64},
      {"three bytes", {0xFF, 0xFF, 0x03}, 65535, -32768},
      {"four bytes", {0x81, 0x80, 0x80, 0x01}, 2097153, -1048577},
      {"five bytes, lowest i32", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 4294967295u, INT32_MIN},
      {"five bytes, past i32", {0x80, 0x80, 0x80, 0x80, 0x10}, 4294967296u, std::nullopt},
      {"seven bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, (1ull << 49) - 1, std::nullopt},
      {"eight bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, (1ull << 56) - 1, std::nullopt},
      {"nine bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 1ull << 56, std::nullopt},
      {"a zero in two bytes", {0x80, 0x00}, 0, 0},
  };
  for (const Case& c : cases) {
    for (const std::size_t after : {0u, 3u, 7u, 8u, 12u}) {
      std::vector<std::uint8_t> bytes = c.bytes;
      bytes.insert(bytes.end(), after, 0x80);
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(after) + " after");
      ChunkCursor v(bytes);
      EXPECT_EQ(v.varint().value(), c.varint);
      EXPECT_EQ(v.pos(), c.bytes.size());
      ChunkCursor z(bytes);
      const auto zig = z.zigzag_i32();
      if (c.zigzag) {
        EXPECT_EQ(zig.value(), *c.zigzag);
        EXPECT_EQ(z.pos(), c.bytes.size());
      } else {
        EXPECT_EQ(zig.error(),
                  fmt::format("value {} out of range at byte {}",
                              static_cast<std::int64_t>(c.varint >> 1) ^ -static_cast<std::int64_t>(c.varint & 1),
                              c.bytes.size()));
      }
    }
  }
}

// A run read is `zigzag_i32` n times over: the same values and position when it takes them, nothing moved
// when it leaves them. Streams mix one-, two- and longer values so that an eight-byte block of one-byte
// values starts at every offset and is broken by a longer value at every place, at every distance from the
// end of the bytes. The form without the eight-at-once step is held to the same, both where every value has
// eight bytes at hand (read without testing the bytes left) and nearer the end.
TEST(ChunkCursor, ARunReadGivesWhatItsValuesOneByOneGiveOrMovesNothing) {
  const std::vector<std::vector<std::uint8_t>> values = {
      {0x00},
      {0x01},
      {0x7F},
      {0x80, 0x01},
      {0xFF, 0x7F},
      {0x80, 0x00},
      {0xFF, 0xFF, 0x03},
      {0xFF, 0xFF, 0xFF, 0xFF, 0x0F},                          // the lowest i32
      {0x80, 0x80, 0x80, 0x80, 0x10},                          // just past the i32 range: left to the checked read
      {0x80, 0x80, 0x80, 0x80, 0x80, 0x00},                    // a zero in six bytes
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},  // nine bytes, out of range
  };
  std::uint32_t seed = 12345;
  const auto next = [&](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  int taken = 0;
  int left = 0;
  for (int stream = 0; stream < 400; ++stream) {
    std::vector<std::uint8_t> bytes;
    std::size_t count = 0;
    const std::size_t length = 1 + next(40);
    for (std::size_t k = 0; k < length; ++k, ++count) {
      // Mostly one-byte values, as the heights are, with longer ones now and then.
      const std::size_t pick = next(4) != 0 ? next(3) : next(static_cast<std::uint32_t>(values.size()));
      bytes.insert(bytes.end(), values[pick].begin(), values[pick].end());
    }
    if (next(3) == 0) bytes.pop_back();  // a last value cut short
    for (std::size_t n = 0; n <= count; ++n) {
      SCOPED_TRACE(fmt::format("stream {} ({} bytes), {} values", stream, bytes.size(), n));
      ChunkCursor one(bytes);
      std::vector<std::int32_t> expected;
      bool all = true;
      for (std::size_t k = 0; k < n && all; ++k) {
        const auto v = one.zigzag_i32();
        all = v.has_value();
        if (all) expected.push_back(*v);
      }
      const auto check = [&]<bool kEights>(std::bool_constant<kEights>) {
        SCOPED_TRACE(kEights ? "with eight at once" : "without eight at once");
        ChunkCursor run(bytes);
        std::vector<std::int32_t> got(n + 1, 0x5A5A5A5A);
        const bool took = run.zigzag_i32_run<kEights>(got.data(), n);
        if (took) {
          EXPECT_TRUE(all) << "the run took values one by one refuses";
          EXPECT_EQ(std::vector<std::int32_t>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(n)), expected);
          EXPECT_EQ(got[n], 0x5A5A5A5A) << "written past the run";
          EXPECT_EQ(run.pos(), one.pos());
        } else {
          EXPECT_EQ(run.pos(), 0u);
        }
        return took;
      };
      if (check(std::true_type{})) {
        ++taken;
      } else {
        ++left;
      }
      check(std::false_type{});
    }
  }
  // Both outcomes are met, and most short-valued runs are taken.
  EXPECT_GT(taken, 2000);
  EXPECT_GT(left, 200);

  // One- and two-byte values are taken up to the last byte, and so is the lowest i32 with eight bytes at hand.
  const std::vector<std::uint8_t> short_values = {0x03, 0x80, 0x01, 0x7E, 0xFF, 0x7F};
  ChunkCursor at_end(short_values);
  std::int32_t four[4];
  ASSERT_TRUE(at_end.zigzag_i32_run(four, 4));
  EXPECT_EQ(std::vector<std::int32_t>(four, four + 4), (std::vector<std::int32_t>{-2, 64, 63, -8192}));
  EXPECT_TRUE(at_end.at_end());
  const std::vector<std::uint8_t> lowest = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00};
  ChunkCursor wide(lowest);
  std::int32_t one_value;
  ASSERT_TRUE(wide.zigzag_i32_run(&one_value, 1));
  EXPECT_EQ(one_value, INT32_MIN);
  EXPECT_EQ(wide.pos(), 5u);
}

TEST(ChunkCursor, FixedReadsReportWhereTheValueStarts) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  ChunkCursor in(bytes);
  EXPECT_EQ(in.u16().value(), 0x0201);
  EXPECT_EQ(in.u32().error(), "truncated at byte 2");
  EXPECT_EQ(in.bytes(2).error(), "truncated at byte 2");
  EXPECT_EQ(in.bytes(1).value().size(), 1u);
}

// Random streams of values of every length, read field by field in a random order through both cursors in
// step: each quick read gives the checked read's value and place, or refuses exactly where the checked read
// gives its text.
TEST(QuickCursor, EveryReadGivesWhatTheCheckedReadGivesAndRefusesWhereItDoes) {
  const std::vector<std::vector<std::uint8_t>> pieces = {
      {0x00},
      {0x7F},
      {0x80, 0x01},
      {0xFF, 0x7F},
      {0x80, 0x00},
      {0xFF, 0xFF, 0x03},
      {0xFF, 0xFF, 0xFF, 0xFF, 0x0F},                                      // the lowest i32
      {0x80, 0x80, 0x80, 0x80, 0x10},                                      // past the i32 range, past u32
      {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00},                    // the lowest i32 with bytes after
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},              // nine bytes
      {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7F},        // ten bytes: only bit 63 of the tenth
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},        // the largest u64
      {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00},  // too long
  };
  std::uint32_t seed = 271828;
  const auto next = [&](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  int refused = 0;
  int whole = 0;
  for (int stream = 0; stream < 600; ++stream) {
    std::vector<std::uint8_t> bytes;
    const std::size_t length = 1 + next(30);
    for (std::size_t k = 0; k < length; ++k) {
      const std::size_t pick = next(3) != 0 ? next(5) : next(static_cast<std::uint32_t>(pieces.size()));
      bytes.insert(bytes.end(), pieces[pick].begin(), pieces[pick].end());
    }
    if (next(3) == 0) bytes.resize(bytes.size() - 1 - next(static_cast<std::uint32_t>(bytes.size())));
    ChunkCursor checked(bytes);
    QuickCursor quick(bytes);
    bool failed = false;
    for (int step = 0; !failed && !checked.at_end(); ++step) {
      const std::uint32_t op = next(10);
      SCOPED_TRACE(fmt::format("stream {} ({} bytes), step {}, read {} at byte {}", stream, bytes.size(), step, op,
                               checked.pos()));
      // Both reads, as (taken, value) pairs.
      const auto compare = [&](const auto& a, const auto& b) {
        ASSERT_EQ(a.has_value(), b.has_value());
        if (a) {
          if constexpr (std::is_same_v<std::decay_t<decltype(*a)>, float>) {
            EXPECT_EQ(std::memcmp(&*a, &*b, sizeof(float)), 0);
          } else if constexpr (std::is_same_v<std::decay_t<decltype(*a)>, std::span<const std::uint8_t>>) {
            EXPECT_EQ(a->data(), b->data());
            EXPECT_EQ(a->size(), b->size());
          } else {
            EXPECT_EQ(*a, *b);
          }
        }
        failed = !a.has_value();
      };
      switch (op) {
        case 0:
          compare(checked.u8(), quick.u8());
          break;
        case 1:
          compare(checked.u16(), quick.u16());
          break;
        case 2:
          compare(checked.i16(), quick.i16());
          break;
        case 3:
          compare(checked.u32(), quick.u32());
          break;
        case 4:
          compare(checked.i32(), quick.i32());
          break;
        case 5:
          compare(checked.f32(), quick.f32());
          break;
        case 6:
          compare(checked.varint(), quick.varint());
          break;
        case 7:
          compare(checked.zigzag_i32(), quick.zigzag_i32());
          break;
        case 8:
          compare(checked.u32_varint(), quick.u32_varint());
          break;
        default: {
          const std::uint64_t n = next(6);
          compare(checked.bytes(n), quick.bytes(n));
        }
      }
      if (!failed) {
        ASSERT_EQ(quick.pos(), checked.pos());
        ASSERT_EQ(quick.remaining(), checked.remaining());
        ASSERT_EQ(quick.at_end(), checked.at_end());
      }
    }
    (failed ? refused : whole) += 1;
  }
  // Both outcomes are met often.
  EXPECT_GT(refused, 150);
  EXPECT_GT(whole, 100);
}

// The quick pass's outcome is the checked pass's: taken, the cursor moves past what it read; refused, what
// it wrote is dropped and the checked pass runs from the same place, giving its text.
TEST(QuickCursor, AReaderRefusedQuicklyIsReadAgainCheckedFromTheSamePlace) {
  const std::vector<std::uint8_t> bytes = {0x09, 0x03, 0x80, 0x01, 0x80};
  const auto read_pair =
      [](auto& in, std::vector<std::uint64_t>& out) -> std::expected<void, typename std::decay_t<decltype(in)>::Error> {
    for (int k = 0; k < 2; ++k) {
      const auto v = in.varint();
      if (!v) return std::unexpected(v.error());
      out.push_back(*v);
    }
    return {};
  };
  ChunkCursor cursor(bytes);
  ASSERT_EQ(cursor.u8().value(), 9);
  std::vector<std::uint64_t> got;
  int resets = 0;
  ASSERT_TRUE(read_quickly_or_checked(
      cursor, [&](auto& in) { return read_pair(in, got); },
      [&] {
        ++resets;
        got.clear();
      }));
  EXPECT_EQ(got, (std::vector<std::uint64_t>{3, 128}));
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(cursor.pos(), 4u);

  got.clear();
  const auto refused = read_quickly_or_checked(
      cursor, [&](auto& in) { return read_pair(in, got); },
      [&] {
        ++resets;
        got.clear();
      });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "truncated at byte 5");  // counted from the start of the cursor's bytes
  EXPECT_EQ(resets, 1);
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace ov_world::chunk_file
