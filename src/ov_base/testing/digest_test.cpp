/*
 * Pins `Digest` to known FNV-1a values, then checks its other writers against simpler ones.
 * `bytes` is compared with single `byte` calls, `word` with the eight bytes it should write, and
 * `number` and `present` with the matching `word`.
 */
#include "ov_base/testing/digest.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

namespace ov_base::testing {
namespace {

std::uint64_t digest_of(std::string_view text) {
  Digest d;
  for (const char c : text) d.byte(static_cast<std::uint8_t>(c));
  return d.value();
}

TEST(Digest, GivesThePublishedFnv1aValues) {
  struct Case {
    std::string_view text;
    std::uint64_t value;
  };
  // The empty text mixes in no byte, so its value is the hash's starting state.
  for (const Case& c :
       {Case{"", 0xCBF29CE484222325u}, Case{"a", 0xAF63DC4C8601EC8Cu}, Case{"foobar", 0x85944171F73967E8u}}) {
    EXPECT_EQ(digest_of(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(Digest, BytesAreTheSameAsOneByteAtATime) {
  // Six bytes are too few for the eight-byte load in `bytes`, so only its tail loop runs here;
  // `digest_of_bytes` takes the load.
  const std::array<std::uint8_t, 6> foobar = {'f', 'o', 'o', 'b', 'a', 'r'};
  Digest d;
  d.bytes(foobar);
  EXPECT_EQ(d.value(), digest_of("foobar"));
}

std::uint64_t digest_of_bytes(std::array<std::uint8_t, 8> bytes) {
  Digest d;
  d.bytes(bytes);
  return d.value();
}

TEST(Digest, WordsAreEightBytesLowByteFirst) {
  Digest d;
  d.word(0x0807060504030201u);
  EXPECT_EQ(d.value(), digest_of_bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  Digest narrow;
  // The argument widens to 64 bits, so seven zero bytes follow the 7.
  narrow.word(std::uint8_t{7});
  EXPECT_EQ(narrow.value(), digest_of_bytes({7, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Digest, NumbersAndPresenceAreWordsOfTheirBits) {
  const auto word = [](std::uint64_t value) {
    Digest d;
    d.word(value);
    return d.value();
  };
  const auto number = [](auto value) {
    Digest d;
    d.number(value);
    return d.value();
  };
  const auto present = [](bool has) {
    Digest d;
    d.present(has);
    return d.value();
  };
  EXPECT_EQ(number(1.5), word(std::bit_cast<std::uint64_t>(1.5)));
  // The two zeros compare equal as doubles but differ in the sign bit.
  EXPECT_NE(number(-0.0), number(0.0));
  // A float is its own 32 bits, not the bits of the double it widens to.
  EXPECT_EQ(number(1.5f), word(std::bit_cast<std::uint32_t>(1.5f)));
  EXPECT_NE(number(1.5f), number(1.5));
  EXPECT_EQ(present(false), word(0));
  EXPECT_EQ(present(true), word(1));
}

}  // namespace
}  // namespace ov_base::testing
