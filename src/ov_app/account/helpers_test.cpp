/*
 * Checks the account helpers and the JSON document reader on literal texts, without a service or a
 * network. The time tests build their expected instants from days_from_civil, and the cases around
 * 1970 tie that count to known values. The reader tests parse a short text and hand its root to
 * the function under test, so a text that does not parse and a value of the wrong kind both show
 * up as a failed read.
 */
#include "ov_app/account/helpers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ov_app::account {
namespace {

constexpr double kDay = 86'400'000.0;

TEST(ParseTime, ReadsServiceTimestampsAsUtc) {
  const double base = (days_from_civil(2026, 3, 5) * 86400.0 + 10 * 3600 + 15 * 60) * 1000.0;
  EXPECT_EQ(parse_time("2026-03-05T10:15:00Z"), base);
  EXPECT_EQ(parse_time("2026-03-05T10:15:00.5Z"), base + 500);
  EXPECT_EQ(parse_time("2026-03-05T10:15:00.125"), base + 125);
  EXPECT_EQ(parse_time("2026-03-05 10:15:00Z"), base);
  // The offset is ignored, so this is the same instant as with "Z", not one two hours earlier.
  EXPECT_EQ(parse_time("2026-03-05T10:15:00+02:00"), base);
  EXPECT_EQ(parse_time("1970-01-01T00:00:00"), 0.0);
  EXPECT_EQ(parse_time("1969-12-31T23:59:59"), -1000.0);
  // February 2026 has 28 days, so its 31st lands three days after the 28th.
  EXPECT_EQ(parse_time("2026-02-31T00:00:00Z"), parse_time("2026-03-03T00:00:00Z"));
  EXPECT_EQ(parse_time("2026-03-05T00:00:00Z"), days_from_civil(2026, 3, 5) * kDay);
}

// A fraction of any length is a fraction below one second: a service (or a hostile one) may write hundreds of
// digits, and nines without end come to the next second at most.
TEST(ParseTime, ALongFractionStaysWithinItsSecond) {
  const double base = (days_from_civil(2026, 3, 5) * 86400.0 + 10 * 3600 + 15 * 60) * 1000.0;
  // Each row pairs the digits after the point with the milliseconds expected. Eighteen nines round
  // to 10^18 as a double, so their quotient is exactly 1 and the time reaches the next second. In
  // the last row the 1 stands after the eighteenth digit and is not read.
  const struct {
    std::string digits;
    double ms;
  } cases[] = {
      {"5" + std::string(400, '0'), base + 500},
      {"125" + std::string(1000, '0') + "Z", base + 125},
      {std::string(309, '0'), base},
      {std::string(500, '9'), base + 1000},
      {"000000000000000000001", base},
  };
  for (const auto& c : cases) {
    const std::optional<double> got = parse_time("2026-03-05T10:15:00." + c.digits);
    ASSERT_TRUE(got.has_value()) << c.digits.size() << " digits";
    EXPECT_EQ(*got, c.ms) << c.digits.size() << " digits";
  }
}

TEST(ParseTime, RefusesWhatIsNotATimestamp) {
  // The texts break different rules: month 13, day 0, no time of day, slashes for dashes, a letter
  // in the year, a two-byte character that pushes the second dash off its column, and no text at
  // all.
  for (const char* text : {"2026-13-05T10:15:00Z", "2026-03-00T10:15:00Z", "2026-03-05", "2026/03/05T10:15:00Z",
                           "20x6-03-05T10:15:00Z", "2026-0\xC3\xA9-05T10:15:00", ""}) {
    EXPECT_EQ(parse_time(text), std::nullopt) << text;
  }
}

TEST(DateWords, NamesDayMonthAndYear) {
  EXPECT_EQ(date_words("2024-03-05T10:00:00Z"), "5 March 2024");
  EXPECT_EQ(date_words("2026-12-31"), "31 December 2026");
  EXPECT_EQ(date_words("2026-13-05"), "5  2026");
  // The month slice here is "1-", which is not a number, so the text comes back as it was.
  EXPECT_EQ(date_words("2026-1-x05"), "2026-1-x05");
  EXPECT_EQ(date_words("2026-03"), "2026-03");
  EXPECT_EQ(date_words(""), "");
}

TEST(EncodeComponent, KeepsUnreservedBytesAndEncodesTheRest) {
  EXPECT_EQ(encode_component("level"), "level");
  EXPECT_EQ(encode_component("a b/c"), "a%20b%2Fc");
  EXPECT_EQ(encode_component("\xC3\xA9"), "%C3%A9");
  EXPECT_EQ(encode_component("~x_y.z-1"), "~x_y.z-1");
  // The percent sign is encoded too; left alone, it would read as the start of an escape.
  EXPECT_EQ(encode_component("?&%+"), "%3F%26%25%2B");
  EXPECT_EQ(encode_component(""), "");
}

Read<Ban> ban_of(std::string_view text) {
  auto document = json::Document::parse(text);
  if (!document) return std::unexpected(ReadError{});
  // The document ends with this function. The ban may be returned because its strings are copies.
  return read_ban(document->root());
}

TEST(ReadBan, ReadsReasonAndEnd) {
  EXPECT_EQ(ban_of(R"({"until":null})"), (Ban{"", std::nullopt}));
  EXPECT_EQ(ban_of(R"({"reason":"spam","until":"2026-01-01","x":[1,{}]})"), (Ban{"spam", "2026-01-01"}));
  EXPECT_EQ(ban_of(R"({"reason":"a","reason":"b"})"), (Ban{"b", std::nullopt}));
  // Null is accepted for "until" but not for "reason", which may only be left out.
  EXPECT_FALSE(ban_of(R"({"reason":null})"));
  EXPECT_FALSE(ban_of(R"({"until":3})"));
  EXPECT_FALSE(ban_of(R"("banned")"));
}

TEST(ReadTextList, ReadsArraysOfStringsOnly) {
  const auto list = [](std::string_view text) -> Read<std::vector<std::string>> {
    auto document = json::Document::parse(text);
    if (!document) return std::unexpected(ReadError{});
    return read_text_list(document->root());
  };
  EXPECT_EQ(list("[]"), std::vector<std::string>{});
  EXPECT_EQ(list(R"(["a","b"])"), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(list("null"));
  EXPECT_FALSE(list(R"(["a",1])"));
}

TEST(JsonDocument, RefusesDeepNestingNulBytesAndTrailingData) {
  // Nesting of exactly the permitted depth parses, and one more level is refused. The text of
  // 8,388,608 open brackets must be refused as well, without using up the stack.
  std::string deep(json::kMaxDepth, '[');
  deep += std::string(json::kMaxDepth, ']');
  EXPECT_TRUE(json::Document::parse(deep));
  EXPECT_FALSE(json::Document::parse("[" + deep + "]"));
  EXPECT_FALSE(json::Document::parse(std::string(8 << 20, '[')));
  // The explicit length of 3 keeps the NUL byte in the view; built from the literal alone, it
  // would end before it.
  EXPECT_FALSE(json::Document::parse(std::string_view("{}\0", 3)));
  EXPECT_FALSE(json::Document::parse("{} {}"));
  EXPECT_FALSE(json::Document::parse(""));
  EXPECT_TRUE(json::Document::parse(" {} \n"));
}

TEST(JsonDocument, KeepsNumberKindsApart) {
  const auto kind = [](std::string_view text) { return json::Document::parse(text)->root().kind(); };
  EXPECT_EQ(kind("2"), json::Kind::Unsigned);
  EXPECT_EQ(kind("-2"), json::Kind::Signed);
  EXPECT_EQ(kind("2.0"), json::Kind::Float);
  EXPECT_EQ(kind("2e0"), json::Kind::Float);
  // The number is ten times 2^64, too large for any 64-bit integer, so it is kept as a float.
  EXPECT_EQ(kind("184467440737095516160"), json::Kind::Float);
  // The largest 32-bit value is still a count; one more gives nothing instead of wrapping to 0.
  EXPECT_EQ(json::Document::parse("4294967295")->root().count(), 4294967295u);
  EXPECT_EQ(json::Document::parse("4294967296")->root().count(), std::nullopt);
}

// Both documents are parsed before either is read, so storage shared between them would show as
// wrong text in the first.
TEST(JsonDocument, TwoDocumentsOnOneThreadStayApart) {
  auto first = json::Document::parse(R"({"a":"one"})");
  auto second = json::Document::parse(R"(["two"])");
  ASSERT_TRUE(first && second);
  EXPECT_EQ((*first->root().members().begin()).value.text(), "one");
  EXPECT_EQ((*second->root().items().begin()).text(), "two");
}

}  // namespace
}  // namespace ov_app::account
