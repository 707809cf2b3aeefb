/*
 * Checks the option tables, the looks code in both directions, the contrast rules and the drawn
 * looks. Fixed codes and fixed drawn looks pin the exact results, so a change that would alter
 * existing codes or the look of a name fails here. Loops over all options and over 2000 names then
 * check the general rules: values stay in range, and encoding followed by parsing gives back the
 * same looks.
 */
#include "ov_rules/looks.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ov_rules::looks {
namespace {

// Takes the values in field order, folk first and emblem last; those left out of the braces are 0.
Looks looks_of(std::array<std::uint8_t, kFieldCount> fields, std::uint8_t helmet = 0) {
  Looks looks;
  looks.fields = fields;
  looks.helmet = helmet;
  return looks;
}

TEST(LooksOptions, EveryFieldHasAsManyDistinctOptionsAsItsRadix) {
  for (std::size_t field = 0; field < kFieldCount; ++field) {
    const auto options = field_options(field);
    EXPECT_EQ(options.size(), kRadix[field]) << field;
    // The set compares the text of the names, so a name listed twice in one table makes it smaller
    // than the table.
    const std::set<std::string_view> distinct(options.begin(), options.end());
    EXPECT_EQ(distinct.size(), options.size()) << field;
  }
  // Entries at or near the end of their tables: one inserted or dropped earlier would shift them,
  // even if the count still matched.
  EXPECT_EQ(field_options(kHairColour)[13], "Silver");
  EXPECT_EQ(field_options(kEmblem)[17], "Wolf's head");
  EXPECT_EQ(field_options(kBeard)[9], "Mutton chops");
  EXPECT_EQ(field_options(kSecondColour)[15], "Navy");
  EXPECT_EQ(arms_palette()[8].rgb, 0x6CB4E4u);
}

// The version byte 1 is 00000001, so the first six bits give 'A' and the next six, 010000, give
// 'Q'. The zero bytes that follow add only 'A's.
TEST(LooksCode, AllZeroLooksEncodeToAQAndZeros) {
  const LooksCode code = looks_code(Looks{});
  EXPECT_EQ(looks_code_str(code), "AQ" + std::string(24, 'A'));
  EXPECT_EQ(parse_looks_code(looks_code_str(code)), Looks{});
}

TEST(LooksCode, ShowsAsEmptyTextWhenItsBytesAreNotUtf8) {
  LooksCode code = looks_code(Looks{});
  code[25] = static_cast<char>(0xC3);  // a lead byte with nothing after it
  EXPECT_EQ(looks_code_str(code), "");
  code[24] = static_cast<char>(0xC3);
  code[25] = static_cast<char>(0xA9);  // "é": other UTF-8 text is shown as it is
  EXPECT_EQ(looks_code_str(code), "AQ" + std::string(22, 'A') + "\xC3\xA9");
}

TEST(LooksCode, EncodesKnownLooks) {
  // Reference codes of drawn looks, and the helmet flag in the last byte.
  EXPECT_EQ(looks_code_str(looks_code(looks_of({1, 0, 1, 6, 7, 2, 4, 2, 13, 5, 3, 1, 2, 2, 12, 5, 23}))),
            "AQEAAQYHAgQCDQUDAQICDAUXAA");
  // The flag sits alone in the last group, so it shows in the final two characters and leaves the
  // rest unchanged.
  EXPECT_EQ(looks_code_str(looks_code(looks_of({}, 1))), "AQ" + std::string(22, 'A') + "AQ");
}

TEST(LooksCode, ReducesFieldsModuloTheirOptionsWhenEncoding) {
  std::array<std::uint8_t, kFieldCount> fields{};
  fields[kBuild] = 4;
  // There are 25 emblems, so 26 wraps to 1, while 4 of 4 builds wraps to 0.
  fields[kEmblem] = 26;
  const auto parsed = parse_looks_code(looks_code_str(looks_code(looks_of(fields))));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->fields[kBuild], 0);
  EXPECT_EQ(parsed->fields[kEmblem], 1);
}

TEST(LooksCode, RoundTripsEveryOptionOfEveryField) {
  for (std::size_t field = 0; field < kFieldCount; ++field) {
    for (std::uint8_t v = 0; v < kRadix[field]; ++v) {
      std::array<std::uint8_t, kFieldCount> fields{};
      // The other fields hold their highest option, so a value that spilled into a neighbour's
      // bits would show up in the comparison.
      for (std::size_t other = 0; other < kFieldCount; ++other)
        fields[other] = static_cast<std::uint8_t>(kRadix[other] - 1);
      fields[field] = v;
      // The flag alternates with v, so both of its values take part in the round trip.
      const Looks looks = looks_of(fields, v % 2);
      EXPECT_EQ(parse_looks_code(looks_code_str(looks_code(looks))), looks) << field << " = " << int(v);
    }
  }
}

TEST(ParseLooksCode, RefusesMalformedCodes) {
  const std::string good = "AQEAAQYHAgQCDQUDAQICDAUXAA";
  // The malformed texts below are mostly small edits of this code, so their refusal means
  // something only if the code itself parses.
  ASSERT_TRUE(parse_looks_code(good).has_value());
  // The code of the 19 bytes: version 1, all else 0, then byte b set to v (encoded by hand, so that
  // values the encoder would reduce can be written).
  const auto with_byte = [](std::size_t b, std::uint8_t v) {
    std::array<std::uint8_t, 19> bytes{};
    bytes[0] = 1;
    // Set after the version so that b = 0 can replace it. A field's byte is its index plus 1: the
    // emblem, field 16, is byte 17, and the helmet flag is byte 18.
    bytes[b] = v;
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    for (std::size_t i = 0; i < 19; i += 3) {
      const std::size_t left = 19 - i;
      const std::uint32_t g = (std::uint32_t{bytes[i]} << 16) | (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0u) |
                              (left > 2 ? bytes[i + 2] : 0u);
      for (std::size_t c = 0; c < (left >= 3 ? 4u : left + 1); ++c) out += alphabet[(g >> (18 - 6 * c)) & 63];
    }
    return out;
  };
  struct Case {
    std::string_view name;
    std::string code;
  };
  // The first three fail on length. The sign and padding cases keep 26 characters, so they reach
  // the alphabet check. The final 'B' has value 1, which sets a bit below the one byte that the
  // last pair carries. The byte cases for the fields and helmet use the first value past the
  // allowed range.
  const Case cases[] = {
      {"25 characters", good.substr(0, 25)},
      {"27 characters", good + "A"},
      {"empty", ""},
      {"plus sign", "AQEAAQYHAgQCDQUDAQICDAU+AA"},
      {"slash", "AQEAAQYHAgQCDQUDAQICDAU/AA"},
      {"padding", "AQEAAQYHAgQCDQUDAQICDAUXA="},
      {"stray low bits in the last character", "AQEAAQYHAgQCDQUDAQICDAUXAB"},
      {"version 2", with_byte(0, 2)},
      {"version 0", with_byte(0, 0)},
      {"folk 3", with_byte(1, 3)},
      {"build 4", with_byte(3, 4)},
      {"emblem 25", with_byte(17, 25)},
      {"helmet 2", with_byte(18, 2)},
  };
  for (const Case& c : cases) EXPECT_FALSE(parse_looks_code(c.code).has_value()) << c.name;
  // The highest emblem and the set helmet flag do parse, which places the limits exactly and shows
  // that the hand encoder writes valid codes.
  EXPECT_TRUE(parse_looks_code(with_byte(17, 24)).has_value());
  EXPECT_TRUE(parse_looks_code(with_byte(18, 1)).has_value());
}

TEST(ColourContrast, IsTheLuminanceDifference) {
  // Exact equality holds because the same table entry is subtracted from itself.
  EXPECT_EQ(colour_contrast(3, 3), 0.0);
  EXPECT_NEAR(colour_contrast(0, 5), 0.8407, 0.0001);
  EXPECT_EQ(colour_contrast(0, 5), colour_contrast(16, 21));  // indices wrap at 16
  EXPECT_EQ(colour_contrast(0, 5), colour_contrast(5, 0));
}

TEST(ContrastWarning, NamesSameAndHardToTellColours) {
  EXPECT_EQ(contrast_warning(2, 2), kSameColourWarning);
  // White and Black contrast by about 0.84, far above the least contrast of 0.12, so there is no
  // warning.
  EXPECT_EQ(contrast_warning(0, 5), std::nullopt);
  // Red and Purple lie close in luminance.
  ASSERT_LT(colour_contrast(2, 6), kLeastContrast);
  // The assertion above comes first so that a palette change that parts these two colours is
  // reported as such, not as a wrong warning.
  EXPECT_EQ(contrast_warning(2, 6), kLowContrastWarning);
}

TEST(LooksFromText, MatchesReferenceLooks) {
  struct Case {
    std::string_view text;
    std::array<std::uint8_t, kFieldCount> fields;
  };
  // These values depend on the hash, the generator, the order of draws and the weights together.
  // The second name is split into two literals because a hex escape takes in all hex digits that
  // follow, and would swallow the "de".
  const Case cases[] = {
      {"", {0, 0, 0, 4, 2, 4, 4, 6, 5, 2, 0, 0, 4, 6, 1, 4, 0}},
      {"Astrid", {1, 0, 1, 6, 7, 2, 4, 2, 13, 5, 3, 1, 2, 2, 12, 5, 23}},
      {"Sir \xC3\x98"
       "deg\xC3\xA5rd",
       {0, 0, 0, 3, 7, 1, 4, 5, 4, 0, 0, 1, 3, 10, 1, 0, 12}},
      {"Knight \xF0\x9F\x90\x8E", {2, 1, 0, 6, 4, 4, 5, 0, 11, 8, 0, 2, 5, 11, 14, 2, 7}},  // a surrogate pair
      {"a", {0, 0, 1, 5, 3, 4, 0, 4, 4, 10, 7, 2, 2, 5, 1, 0, 19}},
      {"Bj\xC3\xB8rn", {2, 1, 1, 2, 0, 4, 4, 1, 0, 1, 0, 1, 6, 11, 1, 0, 19}},
      {"Ingrid the Tall", {0, 1, 2, 4, 9, 0, 4, 0, 1, 10, 0, 2, 7, 11, 8, 7, 0}},
  };
  for (const Case& c : cases) {
    const Looks looks = looks_from_text(c.text);
    EXPECT_EQ(looks.fields, c.fields) << c.text;
    EXPECT_EQ(looks.helmet, 0) << c.text;
    // A second call must agree with the first, so no state may carry over between draws.
    EXPECT_EQ(looks_from_text(c.text), looks) << c.text;
  }
}

TEST(LooksFromText, AlwaysGivesValidLooksWithReadableArms) {
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "Knight " + std::to_string(i);
    const Looks looks = looks_from_text(name);
    // Assertions stop at the first bad name, and the message names it, so the failing look can be
    // drawn again.
    for (std::size_t field = 0; field < kFieldCount; ++field) ASSERT_LT(looks.fields[field], kRadix[field]) << name;
    // Only Dwarves and broad-framed folk grow beards.
    if (looks.fields[kFolk] != 1 && looks.fields[kFrame] == 1) {
      ASSERT_EQ(looks.fields[kBeard], 0) << name;
    }
    const double contrast = colour_contrast(looks.fields[kMainColour], looks.fields[kSecondColour]);
    // A pair below the least contrast is accepted only when the second colour is one that the
    // fallback can choose.
    if (contrast < kLeastContrast) {
      ASSERT_TRUE(looks.fields[kSecondColour] == kBlack || looks.fields[kSecondColour] == kWhite) << name;
    }
    // With the fields in range and the helmet off, the encoder's modulo changes nothing, so the
    // parsed looks must equal the drawn ones.
    ASSERT_EQ(parse_looks_code(looks_code_str(looks_code(looks))), looks) << name;
  }
}

}  // namespace
}  // namespace ov_rules::looks
