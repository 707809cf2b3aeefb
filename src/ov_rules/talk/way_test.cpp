/*
 * Checks the wording of directions, distances and walks with tables of inputs and expected texts,
 * many taken from either side of a limit where the words change. In the distance, walk and way
 * tables a row holds one length, and the points are built from it. Since z runs south, a place to
 * the north has the smaller z.
 */
#include "ov_rules/talk/way.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_rules::talk::way {
namespace {

TEST(CompassWord, NamesMainDirectionsWithinTheirEighthAndQuartersBetween) {
  struct Case {
    double dx;
    double dz;
    std::string_view word;
  };
  // A smaller offset of 4.1 against 10 still gives a main direction, 4.2 against 10 a quarter. The
  // zero offset has no direction of its own, and its row pins the word it falls back to.
  const Case cases[] = {
      {0, -10, "north"},         {0, 10, "south"},         {10, 0, "east"},         {-10, 0, "west"},
      {10, -10, "north-east"},   {10, 10, "south-east"},   {-10, 10, "south-west"}, {-10, -10, "north-west"},
      {4.1, -10, "north"},       {4.2, -10, "north-east"}, {10, 4.1, "east"},       {10, 4.2, "south-east"},
      {-10, -4.2, "north-west"}, {0, 0, "south-west"},
  };
  for (const Case& c : cases) EXPECT_EQ(compass_word(c.dx, c.dz), c.word) << c.dx << ", " << c.dz;
  for (std::uint8_t i = 0; i < 8; ++i) {
    // Each word's own direction gives the word back.
    const double angle = i * 3.14159265358979 / 4;
    // Index i stands i times 45° clockwise from north, so dx is the sine and, as z runs south, dz
    // is minus the cosine. For i = 2 that is about (1, 0), east; the tiny remainder left by
    // rounding stays far inside the limit.
    EXPECT_EQ(compass_index(std::sin(angle), -std::cos(angle)), i);
  }
}

TEST(DistanceWords, RoundsAsPeopleSayIt) {
  struct Case {
    double metres;
    std::string_view words;
  };
  const Case cases[] = {
      {3, "10 m north"},     {94, "90 m north"},     {96, "100 m north"},    {124, "100 m north"},
      {125, "150 m north"},  {974, "950 m north"},   {975, "1 km north"},    {1000, "1 km north"},
      {1049, "1 km north"},  {1050, "1.1 km north"}, {1500, "1.5 km north"}, {9949, "9.9 km north"},
      {9950, "10 km north"}, {12400, "12 km north"}, {12500, "13 km north"}, {0, "10 m south-west"},
  };
  for (const Case& c : cases) EXPECT_EQ(distance_words({100, 200}, {100, 200 - c.metres}), c.words) << c.metres;
  // The root of 30² + 30² is 42.4, which rounds to 4 tens.
  EXPECT_EQ(distance_words({0, 0}, {30, 30}), "40 m south-east");
  EXPECT_EQ(distance_words({0, 0}, {-12000, 0}), "12 km west");
}

TEST(WalkWords, NamesTheWalkByDistance) {
  struct Case {
    double metres;
    std::string_view words;
  };
  // A limit belongs to the longer walk: 899 m is still short, 900 m is not.
  const Case cases[] = {
      {899, "to the east, a short walk"},           {900, "to the east, an hour or so on foot"},
      {1999, "to the east, an hour or so on foot"}, {2000, "to the east, a couple of hours on foot"},
      {3500, "to the east, half a day on foot"},    {6000, "to the east, a long day's walk"},
  };
  for (const Case& c : cases) EXPECT_EQ(walk_words({0, 0}, {c.metres, 0}), c.words) << c.metres;
}

TEST(WayWords, CountsPacesAndSaysJustThereWhenClose) {
  struct Case {
    double metres;
    std::string_view words;
  };
  const Case cases[] = {
      {8.9, "just there"},
      {0, "just there"},
      {9, "north-east, about ten paces"},
      {15, "north-east, about twenty paces"},
      {78.7, "north-east, about a hundred paces"},   // 104.9 paces
      {78.75, "north-east, a hundred paces or so"},  // 105 paces
      {119.9, "north-east, a hundred paces or so"},
      {121, "north-east, a couple of hundred paces"},
      {196, "north-east, a few hundred paces"},
  };
  for (const Case& c : cases) {
    // Dividing by √2 gives two equal sides whose diagonal is as long as the row says, up to
    // rounding, so the direction stays north-east. A row of 15 m is then 15 / 0.75 = 20 paces.
    const double side = c.metres / std::sqrt(2.0);
    EXPECT_EQ(way_words({0, 0}, {side, -side}), c.words) << c.metres;
  }
}

}  // namespace
}  // namespace ov_rules::talk::way
