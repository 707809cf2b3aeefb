/*
 * Checks the glow parser on literal lines, on non-finite values and on text from the sample
 * writer, mostly through CaveGlow's memberwise equality, which wants exact floats.
 */
#include "ov_world/cave_glow.hpp"

#include "ov_world/sample/layer_writers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ov_world::regions {
namespace {

TEST(CaveGlows, TakeLinesOfExactlyFourNumbers) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<CaveGlow> glows;
  };
  const std::vector<Case> cases = {
      {"four numbers", "1 2 3 4\n", {{1, 2, 3, 4}}},
      {"three numbers", "1 2 3\n", {}},
      {"five numbers", "1 2 3 4 5\n", {}},
      {"words between numbers", "a 1 b 2 3 4\n", {{1, 2, 3, 4}}},
      {"CR LF and tabs", "1\t2 3 4\r\n5 6 7 8", {{1, 2, 3, 4}, {5, 6, 7, 8}}},
      {"signs, exponents and a plus", "-1.5 +2 3e2 .25\n", {{-1.5f, 2, 300, 0.25f}}},
      {"a replacement character is no number", "1 2 \xEF\xBF\xBD 3 4\n", {{1, 2, 3, 4}}},
      {"no line of four", "\n\nglow here\n", {}},
      {"file order", "9 9 9 9\n1 1 1 1\n", {{9, 9, 9, 9}, {1, 1, 1, 1}}},
      {"no-break space separates words", "1\xC2\xA0" "2 3 4\n", {{1, 2, 3, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_cave_glows(c.text), c.glows);
  }
}

TEST(CaveGlows, ReadInfinityAndNotANumberInAnyCase) {
  const auto glows = parse_cave_glows("INF -Infinity NaN 1\n");
  // Ends the test on a wrong size, since the lines below index glows[0].
  ASSERT_EQ(glows.size(), 1u);
  EXPECT_EQ(glows[0].x, INFINITY);
  EXPECT_EQ(glows[0].y, -INFINITY);
  // NaN is unequal even to itself, so comparing whole glows would fail here.
  EXPECT_TRUE(std::isnan(glows[0].z));
}

TEST(CaveGlows, RoundTripThroughTheWriter) {
  // 0.8f and 1e-3f have no exact short binary form, so the writer must print enough digits to get
  // the same float back. -0.0f equals 0.0f, so a lost sign would still pass.
  const std::vector<CaveGlow> glows = {{-120.5f, 33.25f, 4000.125f, 0.8f}, {1e-3f, -0.0f, 7.0f, 1.0f}};
  EXPECT_EQ(parse_cave_glows(sample::write_cave_glows(glows)), glows);
}

}  // namespace
}  // namespace ov_world::regions
