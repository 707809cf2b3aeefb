/*
 * Checks the table of lines, the choice of a variant and the filling of placeholders. Some tests
 * repeat the mixing formula instead of calling a helper, so a changed constant or shift in the
 * code shows up here. The filling tests first search for a speaker who says the wanted variant,
 * then compare the whole sentence.
 */
#include "ov_rules/law.hpp"

#include <gtest/gtest.h>

#include <set>

namespace ov_rules::law {
namespace {

TEST(LawLines, EverySituationHasThreeDistinctLinesExceptWantedSeen) {
  std::set<std::string_view> all;
  for (std::size_t i = 0; i < kLawSituationCount; ++i) {
    const auto situation = static_cast<LawSituation>(i);
    const auto variants = law_variants(situation);
    EXPECT_EQ(variants.size(), situation == LawSituation::WantedSeen ? 2u : 3u) << i;
    for (std::string_view line : variants) {
      EXPECT_FALSE(line.empty()) << i;
      // One set collects the lines of all situations, so a line repeated in another situation
      // fails as well.
      EXPECT_TRUE(all.insert(line).second) << line;
    }
  }
  // 36 situations with three lines and one with two make 36 × 3 + 2 = 110.
  EXPECT_EQ(all.size(), 110u);
  EXPECT_EQ(law_variants(LawSituation::Escort)[0], "This way. Walk ahead of me, slow.");
  EXPECT_EQ(law_variants(LawSituation::MurdererSeen)[2], "Don't let them near!");
  EXPECT_EQ(law_variants(LawSituation::WantedSeen)[1], "Stand there. Wanted in {place}, are you not?");
}

TEST(LawLines, OnlyTheFineAndPlaceSituationsCarryPlaceholders) {
  for (std::size_t i = 0; i < kLawSituationCount; ++i) {
    const auto situation = static_cast<LawSituation>(i);
    for (std::string_view line : law_variants(situation)) {
      const bool fine = line.find("{fine}") != std::string_view::npos;
      const bool place = line.find("{place}") != std::string_view::npos;
      // The check runs one way: a placeholder demands one of these situations, but a line of
      // theirs may lack it, as "Pay the {fine}, or spend the night in the cell." has no place.
      if (fine) {
        EXPECT_EQ(situation, LawSituation::FineDemand) << line;
      }
      if (place) {
        EXPECT_TRUE(situation == LawSituation::FineDemand || situation == LawSituation::WantedBarred ||
                    situation == LawSituation::WantedSeen)
            << line;
      }
    }
  }
}

TEST(LawLine, SpeakerZeroKeepsTheFirstLineForThirtyTwoCounts) {
  for (std::uint32_t t = 0; t < 32; ++t) {
    EXPECT_EQ(law_line(LawSituation::Halt, 0, t, std::nullopt, std::nullopt),
              "In the king's name, stand where you are!");
  }
  // Count 32: (0x9E3779B1 × 0x85EBCA6B) mod 2^32 leaves 1 modulo 3.
  EXPECT_EQ(law_line(LawSituation::Halt, 0, 32, std::nullopt, std::nullopt), "Halt! Stay there!");
}

TEST(LawLine, VariantFollowsTheMixedSpeakerAndTime) {
  for (std::uint32_t speaker : {1u, 77u, 123456789u}) {
    for (std::uint32_t t : {0u, 31u, 64u, 1000u, 0xFFFFFFFFu}) {
      // Times 0 and 31 fall into the same block of 32, and the largest time and speaker id make
      // the products wrap. Speaker 77 at time 0 gives an odd v and so the second wanted line; at
      // 1000 the time block is 31, v turns even and the first is said.
      const std::uint32_t v = (((t >> 5) * 0x9E3779B1u) ^ speaker) * 0x85EBCA6Bu;
      EXPECT_EQ(law_line(LawSituation::Chase, speaker, t, std::nullopt, std::nullopt),
                law_variants(LawSituation::Chase)[v % 3]);
      EXPECT_EQ(
          law_line(LawSituation::WantedSeen, speaker, t, "Aasen", std::nullopt),
          v % 2 == 0 ? "You! I know you. You are wanted in Aasen." : "Stand there. Wanted in Aasen, are you not?");
      // The unfilled variant is the one the line is filled from.
      EXPECT_EQ(law_variant(LawSituation::Chase, speaker, t), law_variants(LawSituation::Chase)[v % 3]);
      EXPECT_EQ(law_variant(LawSituation::WantedSeen, speaker, t), law_variants(LawSituation::WantedSeen)[v % 2]);
    }
  }
}

// A speaker and time count that pick the given variant of a three-line situation.
std::uint32_t speaker_for(std::uint32_t variant) {
  // The formula leaves out the time, which adds nothing for counts 0 to 31, so the result holds
  // just for those. The loop has no upper end and needs a variant from 0 to 2. It returns speaker
  // 0 for variant 0, 23 for variant 1 and 1 for variant 2.
  for (std::uint32_t speaker = 0;; ++speaker) {
    if ((speaker * 0x85EBCA6Bu) % 3 == variant) return speaker;
  }
}

TEST(LawLine, FillsPlaceAndFine) {
  const std::uint32_t second = speaker_for(1);
  EXPECT_EQ(law_line(LawSituation::FineDemand, second, 0, std::nullopt, 12),
            "That's 12 gold owed to this town. Pay up, or come with me.");
  EXPECT_EQ(law_line(LawSituation::FineDemand, second, 0, "Kaupstad", std::nullopt),
            "That's 0 gold owed to Kaupstad. Pay up, or come with me.");
  EXPECT_EQ(law_line(LawSituation::FineDemand, speaker_for(0), 0, "Kaupstad", 1000000),
            "1000000 gold, or the cell. Your choice.");
  // The largest 32-bit fine must come out in full, without a sign or digit grouping.
  EXPECT_EQ(law_line(LawSituation::FineDemand, speaker_for(2), 0, std::nullopt, 4294967295u),
            "Pay the 4294967295, or spend the night in the cell.");
  // A place name is written as given, never filled in itself.
  EXPECT_EQ(law_line(LawSituation::FineDemand, second, 0, "{fine} {place}", 5),
            "That's 5 gold owed to {fine} {place}. Pay up, or come with me.");
  // Lines without placeholders come back unchanged.
  EXPECT_EQ(law_line(LawSituation::Flee, speaker_for(0), 0, "Kaupstad", 5), "Run! Run!");
}

TEST(LawLineDeathTest, RefusesASituationPastTheTable) {
  // 37 is the first value past the last situation and still fits the enum's byte, so it reaches
  // the bounds check unchanged.
  EXPECT_DEATH(law_line(static_cast<LawSituation>(37), 0, 0, std::nullopt, std::nullopt), "law situation 37");
}

}  // namespace
}  // namespace ov_rules::law
