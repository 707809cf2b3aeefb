/*
 * Pins the exact sentences and the order of the rules, using multi-byte text to show that lengths
 * are counted in characters and not in bytes. The tables pair an input with its expected message,
 * where nullopt means accepted, and print the input when a case fails.
 */
#include "ov_app/account/rules.hpp"

#include <gtest/gtest.h>

namespace ov_app::account {
namespace {

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(PasswordProblem, CountsCharactersAndComparesWithTheAddress) {
  // Nine "é" take 18 bytes yet are one short of ten, so a byte count would wrongly accept them.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"", "Choose a password."},
      {"1234567", "Use at least 10 characters (3 more)."},
      {repeated("\xC3\xA9", 9), "Use at least 10 characters (1 more)."},
      {repeated("a", 10), std::nullopt},
      {repeated("a", 1024), std::nullopt},
      {repeated("a", 1025), "That’s too long: 1024 characters at most."},
  };
  for (const auto& [password, problem] : cases) EXPECT_EQ(password_problem(password, ""), problem) << password;
  // The two sides differ in case, in an accented letter and in outer spaces, so this needs both
  // the trimming and the Unicode lower-casing.
  EXPECT_EQ(password_problem(" ÉMILE@EXAMPLE.ORG ", "émile@example.org"),
            "Don’t use your email address as your password.");
  // Seven characters: the length rule answers before the comparison with the address.
  EXPECT_EQ(password_problem("ab@c.de", "ab@c.de"), "Use at least 10 characters (3 more).");
  // Without an address to compare with, a password that looks like one is accepted.
  EXPECT_EQ(password_problem("anne@example.org", ""), std::nullopt);
  EXPECT_EQ(password_problem("  spaces kept  ", "spaces kept"), "Don’t use your email address as your password.");
}

TEST(ListWords, JoinsTheLastWithAnd) {
  EXPECT_EQ(list_words({"Ann"}), "Ann");
  EXPECT_EQ(list_words({"Ann", "Bo"}), "Ann and Bo");
  EXPECT_EQ(list_words({"Ann", "Bo", "Cy"}), "Ann, Bo and Cy");
}

TEST(KnightName, FollowsTheRuleInOrder) {
  // The message up to its opening quote; the cases append the first refused character and the
  // closing text.
  const std::string bad = "Letters, numbers, spaces, ' and - only (not “";
  // "!!" breaks both the length and the character rule and must report the length, which is tested
  // first.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"  Gawain  ", std::nullopt},
      {"   ", "Give your knight a name."},
      {"Al", "At least 3 letters."},
      {repeated("a", 21), "At most 20 letters."},
      {repeated("\xC3\xA9", 20), std::nullopt},
      {repeated("\xC3\xA9", 2), "At least 3 letters."},
      {repeated("\xC3\xA9", 21), "At most 20 letters."},
      {"Sir  Kay", "One space at a time."},
      {"Sir Kay", std::nullopt},
      {"-Kay", "Start and end with a letter or number."},
      {"Kay'", "Start and end with a letter or number."},
      {"O'Neil", std::nullopt},
      {"Anne-Marie", std::nullopt},
      {"Kay!", bad + "!”)."},
      {"Kay\xE2\x80\x99s", bad + "\xE2\x80\x99”)."},
      {"Kay\tHo", bad + "\t”)."},
      {"!!", "At least 3 letters."},
      {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", std::nullopt},  // Иван
      {"Kay \xD9\xA3\xD9\xA4", std::nullopt},              // Arabic-Indic digits
  };
  for (const auto& [name, message] : cases) EXPECT_EQ(check_knight_name(name), message) << name;
}

TEST(LowerCase, IsFull) {
  EXPECT_EQ(lower_case("ÉMILE"), "émile");
  // A one-to-one case mapping could not give this result: two bytes become three, an "i" and a
  // combining dot.
  EXPECT_EQ(lower_case("\xC4\xB0"), "i\xCC\x87");  // İ lower-cases to two code points
}

}  // namespace
}  // namespace ov_app::account
