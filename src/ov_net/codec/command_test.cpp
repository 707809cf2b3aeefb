/*
 * Tests the command coding from three sides: hand-written bytes given to the decoder, one encoding
 * worked out by hand, and a round trip over the 24 tags. The round trip shows only that both
 * directions agree, so the literal bytes of the other two tests are what hold the format in place.
 */
#include "ov_net/codec/command.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace ov_net::codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CommandCoding, DecodesAndRefusesAsEachKindSays) {
  struct Case {
    std::string_view name;
    Bytes bytes;
    std::optional<DecodeError> error;  // none when it decodes
    // Bytes the decoder must take from the input; not looked at when an error is expected.
    std::uint64_t consumed = 0;
  };
  const Case cases[] = {
      {"byte and true", {6, 9, 1}, std::nullopt, 3},
      {"bool above 1", {6, 9, 2}, DecodeError::BadValue},
      {"last item kind", {8, 65}, std::nullopt, 2},
      {"item kind past the last", {8, 66}, DecodeError::BadTag},
      {"choice 4", {11, 4}, std::nullopt, 2},
      {"choice 5", {11, 5}, DecodeError::BadTag},
      {"number 0", {15, 3, 0}, DecodeError::BadValue},
      {"number 1", {15, 3, 1}, std::nullopt, 3},
      {"tag past the last", {24}, DecodeError::BadTag},
      {"kind without fields", {12, 0xEE}, std::nullopt, 1},
      {"empty", {}, DecodeError::Truncated},
      {"cut inside the fields", {22, 1, 2}, DecodeError::Truncated},
      {"bad varint", {18, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, DecodeError::BadVarint},
      {"bool of 23 above 1", {23, 3}, DecodeError::BadValue},
  };
  for (const Case& c : cases) {
    Cursor cursor(c.bytes);
    const auto command = decode_command(cursor);
    if (c.error) {
      ASSERT_FALSE(command) << c.name;
      EXPECT_EQ(command.error(), *c.error) << c.name;
    } else {
      ASSERT_TRUE(command) << c.name << ": " << name(command.error());
      // For tag 12 the 0xEE behind it must stay unread: two bytes given, one remaining, one
      // consumed.
      EXPECT_EQ(c.bytes.size() - cursor.remaining, c.consumed) << c.name;
      EXPECT_EQ(command->tag, c.bytes[0]) << c.name;
    }
  }
  // The table compares only the tag of what was decoded, so field values are checked here.
  Bytes six = {6, 9, 1};
  Cursor cursor(six);
  const Command command = *decode_command(cursor);
  EXPECT_EQ(command.bytes[0], 9);
  EXPECT_TRUE(command.flag);
}

TEST(CommandCoding, EncodesTagThenFields) {
  Command c16;
  c16.tag = 16;
  c16.number = 300;
  Bytes out;
  encode_command(c16, out);
  // The absent small number gives 0. 300 is 2 * 128 + 44, so the varint is 44 with the
  // continuation bit, 0xAC, and then 2.
  EXPECT_EQ(out, (Bytes{16, 0, 0xAC, 0x02}));
}

TEST(CommandCoding, EveryKindComesBackAsWritten) {
  for (std::uint8_t tag = 0; tag < kCommandKinds; ++tag) {
    // Every field the kind could carry holds a value away from its default.
    Command full;
    full.tag = tag;
    // Kinds 8 and 11 get the largest byte their reader accepts, because 200 would fail as BadTag.
    full.bytes = {tag == 8 ? std::uint8_t{65} : tag == 11 ? std::uint8_t{4} : std::uint8_t{200}, 7, 9};
    full.flag = true;
    full.small = {std::optional<std::uint8_t>(3), std::nullopt};
    full.number = 70000;
    Bytes out;
    encode_command(full, out);
    Cursor again(out);
    const auto back = decode_command(again);
    ASSERT_TRUE(back) << int(tag);
    EXPECT_TRUE(again.empty()) << int(tag);
    // Re-encoding what came back gives the same bytes.
    Bytes round;
    encode_command(*back, round);
    // Bytes are compared and not commands, because the decoder leaves the fields a kind does not
    // carry at their defaults while full has them set.
    EXPECT_EQ(round, out) << int(tag);
  }
}

}  // namespace
}  // namespace ov_net::codec
