/*
 * Checks reading waterfalls from text and the influence they have at a point. The file tests drain
 * a text through `read_falls` and compare whole lists, so a wrongly skipped, added or reordered
 * line shows. The influence tests query `segment_influence_at` just inside and just outside the
 * limits of `kFall`, then mix falls to see which value wins.
 */
#include "ov_world/falls.hpp"

#include "ov_world/sample/layer_writers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ov_world {
namespace {

std::vector<Fall> read_falls(std::string_view text) {
  // `next_fall` must pass over refused lines by itself, because the loop stops at its first empty
  // answer; the case with blank lines before and between two falls depends on this.
  TextLines lines(text);
  std::vector<Fall> out;
  while (const auto fall = next_fall(lines)) out.push_back(*fall);
  return out;
}

TEST(FallsFile, TakesLinesOfSevenFiniteNumbers) {
  const Fall plain{1, 2, 3, 4, 5, 6, 7};
  struct Case {
    const char* name;
    std::string text;
    std::vector<Fall> falls;
  };
  // Words are passed over and only the numbers count: "1 2 x 3 4 5 6 7" still makes a fall, while
  // an eighth number refuses the line.
  const std::vector<Case> cases = {
      {"seven numbers", "1 2 3 4 5 6 7\n", {plain}},
      {"a comment of seven numbers", "# 1 2 3 4 5 6 7\n", {}},
      {"a comment after blanks", "  \t#1 2 3 4 5 6 7\n", {}},
      {"eight numbers", "1 2 3 4 5 6 7 8\n", {}},
      {"six numbers", "1 2 3 4 5 6\n", {}},
      {"seven numbers and a word", "1 2 3 4 5 6 7 falls\n", {plain}},
      {"a word among them", "1 2 x 3 4 5 6 7\r\n", {plain}},
      {"infinity", "1 2 3 inf 5 6 7\n", {}},
      {"not a number", "1 2 3 4 NaN 6 7\n", {}},
      {"a hash later in the line is a word", "1 2 3 4 5 6 7 #x\n", {plain}},
      {"lines in order", "\n7 6 5 4 3 2 1\n\n1 2 3 4 5 6 7", {{7, 6, 5, 4, 3, 2, 1}, plain}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_falls(c.text), c.falls);
  }
}

TEST(FallsFile, RoundTripsThroughTheWriter) {
  const std::vector<Fall> falls = {{-1520.25, 88.5, 0.6, -0.8, 142.0, 96.5, 7.25}, {0.1, -0.2, 1, 0, 30, 10, 2}};
  // The comparison is exact, so the writer must print enough digits for 0.1 or -1520.25 to read
  // back equal.
  EXPECT_EQ(read_falls(sample::write_falls(falls)), falls);
}

// A fall of 36 m (top 136, bottom 100) flowing east from (0, 0), 6 m wide: its reach is 6 × 0.9 + 23.2.
const Fall kFall{0, 0, 1, 0, 136, 100, 6};

TEST(FallInfluence, FollowsTheBandOfTheFall) {
  const std::vector<Fall> falls = {kFall};
  struct Case {
    const char* name;
    double x, y, z, influence;
  };
  // The reach is 5.4 + 23.2 = 28.6 m, so x = 28.61 lies just outside and x = 22.6 lies 6 m before
  // its end.
  const Case cases[] = {
      {"reference point at the foot", 0, 100, 0, 1.0},
      {"3 m below the foot", 0, 97, 0, 1.0},
      {"3.01 m below the foot", 0, 96.99, 0, 0.0},
      {"at the top", 0, 136, 0, 0.65},
      {"2.5 m above the top", 0, 138.5, 0, 0.65},
      {"2.51 m above the top", 0, 138.51, 0, 0.0},
      {"5 m behind the edge", -5, 100, 0, 0.0},
      {"3 m behind the edge", -3, 100, 0, 0.5},
      {"5.01 m behind the edge", -5.01, 100, 0, 0.0},
      {"past the reach", 28.61, 100, 0, 0.0},
      {"6 m before the reach ends", 22.6, 100, 0, 0.5},
      {"91 m east", 91, 100, 0, 0.0},
      {"inside the band at the foot", 0, 100, 10.04, 1.0},
      {"past the band's fade", 0, 100, 21.1, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(segment_influence_at(falls, c.x, c.y, c.z), c.influence, 1e-9);
  }
}

TEST(FallInfluence, TakesTheLargestAndIgnoresNaN) {
  EXPECT_EQ(segment_influence_at({}, 0, 0, 0), 0.0);
  // A fall with no drop gives NaN at its top height; the other fall's value stands.
  const Fall flat{0, 0, 1, 0, 100, 100, 4};
  const Fall low{2, 0, 1, 0, 136, 100, 6};
  // `flat` stands first, so a maximum that kept an early NaN would lose the 1.0 of `kFall`. The
  // point is 2 m behind the edge of `low`.
  const std::vector<Fall> falls = {flat, kFall, low};
  EXPECT_NEAR(segment_influence_at(falls, 0, 100, 0), 1.0, 1e-12);
  const std::vector<Fall> only_flat = {flat};
  EXPECT_EQ(segment_influence_at(only_flat, 0, 100, 0), 0.0);
  const std::vector<Fall> flat_then_top = {flat, kFall};
  EXPECT_NEAR(segment_influence_at(flat_then_top, 0, 136, 0), 0.65, 1e-12);
}

}  // namespace
}  // namespace ov_world
