/*
 * Checks how `decode_parts` turns the bytes of an own record into an `OwnParts`, alone or against
 * the record before it. Most tests take their bytes from recorded snapshots looked up by name,
 * while the malformed ones are put together by hand from a recorded head and raw part bytes. The
 * success cases compare the returned mask with the stored parts; the error cases also require that
 * `out` ends up equal to an empty record. The death tests cover misuse by the caller, which stops
 * the program instead of returning an error.
 */
#include "ov_sim/net/own.hpp"

#include "ov_sim/testing/recorded_snapshots.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_sim::net::own {
namespace {

using ov_net::codec::Bytes;
using ov_net::codec::Cursor;
using ov_net::codec::Decoded;
using ov_net::codec::DecodeError;
namespace recorded = ov_sim::testing::recorded;

// The bytes the host writes for the own record `record` names (recorded_snapshots.hpp's `kOwnRecords`: its
// stamp, then each part "absent", "kept" or "new" with its bytes, "x*n" for n of x).
Bytes record_bytes(std::string_view record) {
  return ov_sim::testing::recorded_snapshot(recorded::own_record_name(record));
}

// The bytes the host writes for a record's head alone: the stamp and the two masks.
Bytes header(std::uint32_t stamp, std::uint32_t present, std::uint32_t changed) {
  return ov_sim::testing::recorded_snapshot(recorded::own_header_name({stamp, present, changed}));
}

Bytes join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each call reads through a cursor of its own, so bytes left unread go unnoticed here; a test that
// cares about them makes its own cursor.
Decoded<std::uint32_t> decode(OwnParts& out, std::uint32_t parts, const Bytes& bytes, const OwnParts& prev) {
  Cursor c(bytes);
  return decode_parts(out, parts, c, prev);
}

// A record decoded against no base; the test fails when it does not decode.
OwnParts decoded(std::uint32_t parts, std::string_view record) {
  OwnParts out;
  // The empty base has stamp 0, so a "kept" part in `record` would be refused: only new and absent
  // parts can be used here.
  const auto mask = decode(out, parts, record_bytes(record), OwnParts{});
  EXPECT_TRUE(mask.has_value());
  return out;
}

std::vector<std::uint8_t> part_of(const OwnParts& p, std::uint32_t i) {
  const auto bytes = p.part(i);
  return {bytes.begin(), bytes.end()};
}

TEST(DecodeParts, StampZeroIsNoRecordAndReadsNothingMore) {
  // `out` starts with a record in it, so the comparison with `OwnParts{}` below shows that the old
  // one was cleared.
  OwnParts out = decoded(3, "4: new 1");
  const Bytes bytes{0, 0xAA};
  Cursor c(bytes);
  const auto mask = decode_parts(out, 3, c, OwnParts{});
  ASSERT_TRUE(mask.has_value());
  EXPECT_EQ(*mask, 0u);
  EXPECT_EQ(out, OwnParts{});
  // Only the stamp byte was taken; 0xAA would otherwise have been read as the start of the present
  // mask.
  EXPECT_EQ(c.remaining, 1u);
}

TEST(DecodeParts, WithoutABaseEveryPresentPartIsNew) {
  OwnParts out;
  const auto mask = decode(out, 4, record_bytes("9: new 1 2, absent, new, new 3"),
                           OwnParts{});
  ASSERT_TRUE(mask.has_value());
  EXPECT_EQ(*mask, 0b1101u);
  EXPECT_EQ(out.stamp, 9u);
  EXPECT_EQ(out.present, 0b1101u);
  EXPECT_EQ(out.bytes, (std::vector<std::uint8_t>{1, 2, 3}));
  // Part 1 is absent and part 2 is present with no bytes, yet both have the range 2..2. Only bit 2
  // of the present mask tells them apart.
  EXPECT_EQ(out.ranges, (std::vector<PartRange>{{0, 2}, {2, 2}, {2, 2}, {2, 3}}));
}

TEST(DecodeParts, KeptPartsAreCopiedFromTheBaseAndOnlyChangedPartsAreNew) {
  const OwnParts prev = decoded(3, "5: new 1 2, new 3, new 4 5 6");
  OwnParts out;
  const auto mask = decode(out, 3, record_bytes("5: kept, new 7, kept"), prev);
  ASSERT_TRUE(mask.has_value());
  // Both stamps are 5, so the base counts and only part 1 is reported, although all three parts
  // are present in the result.
  EXPECT_EQ(*mask, 0b010u);
  EXPECT_EQ(out.present, 0b111u);
  EXPECT_EQ(part_of(out, 0), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(part_of(out, 1), (std::vector<std::uint8_t>{7}));
  EXPECT_EQ(part_of(out, 2), (std::vector<std::uint8_t>{4, 5, 6}));
}

TEST(DecodeParts, ANewStampWithEveryPartSentIsNewWhole) {
  const OwnParts prev = decoded(2, "5: new 1, new 2");
  OwnParts out;
  const auto mask = decode(out, 2, record_bytes("6: new 1, absent"), prev);
  ASSERT_TRUE(mask.has_value());
  EXPECT_EQ(*mask, 0b01u);  // part 0 is the same bytes, but without a base it is new to the caller
}

TEST(DecodeParts, TakesPartsUpToTheLongestAndMasksUpToTheLastPart) {
  OwnParts out;
  static_assert(kMaxPartLength == 65536);
  // The limit itself is allowed: the decoder refuses a length only when it is greater than 65536.
  ASSERT_TRUE(decode(out, 1, record_bytes("1: new 90*65536"), OwnParts{}).has_value());
  EXPECT_EQ(out.part(0).size(), 65536u);

  // With 32 parts the masks use all their bits, the case in which `within` must not shift by the
  // part count. `out` still holds the long part from above, which the decode clears first.
  const auto mask = decode(out, 32, record_bytes("1: absent*31, new 8"), OwnParts{});
  ASSERT_TRUE(mask.has_value());
  EXPECT_EQ(*mask, 0x8000'0000u);
  EXPECT_EQ(part_of(out, 31), (std::vector<std::uint8_t>{8}));
}

// One refused input: `bytes` decoded as a record of `parts` parts against `prev`, where an empty
// `prev` means no base.
struct ErrorCase {
  std::string_view name;
  std::uint32_t parts;
  OwnParts prev;
  Bytes bytes;
  DecodeError error;
};

// Each case starts from an `out` that holds a record, to show that a failure leaves no record behind.
void expect_errors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    OwnParts out = decoded(2, "3: new 9 9, new 9");
    const auto mask = decode(out, c.parts, c.bytes, c.prev);
    ASSERT_FALSE(mask.has_value()) << c.name;
    EXPECT_EQ(mask.error(), c.error) << c.name;
    EXPECT_EQ(out, OwnParts{}) << c.name;
  }
}

TEST(DecodeParts, RefusesMasksAndKeptPartsTheRecordCannotHave) {
  const OwnParts base = decoded(3, "7: new 1, absent, new 2");
  // A head is enough for all of these, as each fails before any part bytes are read. In the first,
  // 0x20 is bit 5 and 0x20 >> 5 is 1, so the mask does not fit 5 parts. In the last, the stamps
  // agree, but the base's present mask is 0b101 and lacks part 1.
  expect_errors({
      {"present bit 5 of 5 parts", 5, {}, header(7, 0x20, 0), DecodeError::BadValue},
      {"changed bit 5 of 5 parts", 5, {}, header(7, 0x1F, 0x20), DecodeError::BadValue},
      {"changed part that is not present", 3, {}, header(7, 0b001, 0b010), DecodeError::BadValue},
      {"kept part without any base", 3, {}, header(7, 0b001, 0), DecodeError::BadValue},
      {"kept part under another stamp", 3, base, header(8, 0b001, 0), DecodeError::BadValue},
      {"kept part the base lacks", 3, base, header(7, 0b010, 0), DecodeError::BadValue},
  });
}

TEST(DecodeParts, RefusesPartsLongerThanTheLimitOrTheBytesLeft) {
  Bytes one_past_limit = header(1, 1, 1);
  ov_net::codec::write_varint_u32(one_past_limit, kMaxPartLength + 1);
  // The 65537 bytes are really there, so the refusal can come only from the length limit and not
  // from running out of input.
  one_past_limit.resize(one_past_limit.size() + kMaxPartLength + 1);
  Bytes past_the_end = header(1, 1, 1);
  // The length says 4 and three bytes follow.
  past_the_end.insert(past_the_end.end(), {4, 1, 2, 3});
  // In "second part cut short" part 0 is read whole before part 1 asks for 2 bytes and finds one,
  // so `out` must also drop what it had already stored. A lone 0x80 announces a further varint
  // byte that never comes, and a u32 varint has at most five bytes, so six are malformed rather
  // than cut.
  expect_errors({
      {"part of 65537 bytes", 1, {}, one_past_limit, DecodeError::TooLong},
      {"part of 4 bytes with 3 left", 1, {}, past_the_end, DecodeError::Truncated},
      {"second part cut short", 2, {}, join(header(1, 0b11, 0b11), {1, 0xAA, 2, 0xBB}), DecodeError::Truncated},
      {"cut inside the stamp", 1, {}, {0x80}, DecodeError::Truncated},
      {"cut after the stamp", 1, {}, {7}, DecodeError::Truncated},
      {"cut inside a part length", 1, {}, join(header(1, 1, 1), {0x80}), DecodeError::Truncated},
      {"stamp of six varint bytes", 1, {}, {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, DecodeError::BadVarint},
  });
}

// A record that fails after some of its parts were read must not become a base: the next record, under the
// same stamp and keeping a part the failed one never reached, is refused instead of stopping the program.
TEST(DecodeParts, AFailedRecordIsNoBaseForTheNext) {
  const OwnParts first = decoded(2, "7: new 1, new 2");
  OwnParts failed;
  // Part 0 is read as 0xAA, then part 1 claims 5 bytes with none left. By then stamp 7 and both
  // present bits had been stored in `failed`, with a range for part 0 alone.
  ASSERT_FALSE(decode(failed, 2, join(header(7, 0b11, 0b11), {1, 0xAA, 5}), first).has_value());
  EXPECT_EQ(failed.stamp, 0u);
  EXPECT_TRUE(failed.ranges.empty());

  OwnParts next;
  // Had `failed` kept its stamp, this record would find a base under 7 and look up the missing
  // range of part 1, which is fatal. With stamp 0 there is no base, and the kept part is a plain
  // `BadValue`.
  const auto mask = decode(next, 2, record_bytes("7: new 3, kept"), failed);
  ASSERT_FALSE(mask.has_value());
  EXPECT_EQ(mask.error(), DecodeError::BadValue);
}

TEST(DecodeParts, ADecodedRecordWrittenAgainDecodesToItself) {
  const std::string_view record = recorded::kOwnRecordsAgain[0];
  const OwnParts original = decoded(4, record);
  // Pins the list's first entry, so a change there shows up here: it has both absent and empty
  // parts, and a stamp that needs two varint bytes (300 is 0xAC 0x02).
  EXPECT_EQ(record, "300: absent, new 1 2 3, new, absent");
  const Bytes again = ov_sim::testing::recorded_snapshot(recorded::own_record_again_name(record));
  OwnParts out;
  ASSERT_TRUE(decode(out, 4, again, OwnParts{}).has_value());
  EXPECT_EQ(out, original);
}

TEST(DecodePartsDeathTest, StopsOnABaseItDidNotMake) {
  OwnParts prev = decoded(2, "7: new 1, new 2");
  // The base holds 2 bytes and part 1 is 1..2, so an end of 9 points outside them.
  prev.ranges[1].end = 9;
  OwnParts out;
  // Present but not changed makes part 1 a kept one; part 0 is absent, so its range in the base is
  // never looked at.
  const Bytes keep_second = header(7, 0b10, 0);
  EXPECT_DEATH((void)decode(out, 2, keep_second, prev), "own record part 1 has range 1..9 in 2 bytes");
  // With one range left, index 1 is out of reach, and that check comes before the one on the
  // range's bounds.
  prev.ranges.resize(1);
  EXPECT_DEATH((void)decode(out, 2, keep_second, prev), "own record part 1 beyond the record's 1 ranges");
}

TEST(DecodePartsDeathTest, StopsOnAPartCountOutsideTheMasksOrOnDecodingOverItsBase) {
  OwnParts out;
  // A lone zero stamp is a valid "no record", so only the checks made before reading can stop
  // these calls.
  const Bytes none{0};
  EXPECT_DEATH((void)decode(out, 0, none, OwnParts{}), "own record of 0 parts: a record has 1 to 32");
  EXPECT_DEATH((void)decode(out, 33, none, OwnParts{}), "own record of 33 parts: a record has 1 to 32");
  // Clearing `out` would wipe the base before its kept parts could be copied.
  EXPECT_DEATH((void)decode(out, 1, none, out), "own record decoded over its own base");
}

}  // namespace
}  // namespace ov_sim::net::own
