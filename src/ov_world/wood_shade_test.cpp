/*
 * Builds wood shade files with `write_wood_shade`, feeds them to `WoodShade::parse` and checks the
 * refusal text, the parsed fields or the shades that `sample` returns. The refusal cases follow
 * the parser's own order: header size and magic, version, inflating, then the count of values. The
 * sampling test fills a grid by hand, so it does not depend on the reader.
 */
#include "ov_world/wood_shade.hpp"

#include "ov_world/sample/layer_writers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ov_world::wood_shade {
namespace {

using sample::WoodShadeFile;
using sample::write_wood_shade;

// Gives neighbouring points different values, so a shifted or reordered grid shows. Up to 26
// values fit in 16 bits (25 × 2621 = 65525); beyond that they wrap, which is harmless where just
// the count matters.
std::vector<std::uint16_t> ramp(std::size_t count) {
  std::vector<std::uint16_t> v(count);
  for (std::size_t k = 0; k < count; ++k) v[k] = static_cast<std::uint16_t>(k * 2621);
  return v;
}

TEST(WoodShade, RefusesBadFilesWithTheirText) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string error;
    bool prefix = false;  // texts that end in the inflater's own wording
  };
  std::vector<Case> cases;
  {
    auto bytes = write_wood_shade({.side = 1, .values = {7}});
    // One byte short of the 20-byte header with the magic intact, so the size check alone must
    // refuse it.
    cases.push_back({"19 bytes", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 19),
                     "not a wood shade file (no OVWS)"});
    bytes[3] = 'T';
    cases.push_back({"fourth magic byte", bytes, "not a wood shade file (no OVWS)"});
  }
  cases.push_back({"version 1", write_wood_shade({.version = 1, .side = 1, .values = {7}}),
                   "wood shade file version 1; this reads 2"});
  cases.push_back({"version 3", write_wood_shade({.version = 3, .side = 1, .values = {7}}),
                   "wood shade file version 3; this reads 2"});
  {
    auto bytes = write_wood_shade({.side = 1, .values = {7}});
    // Keeps exactly the header, which passes the size, magic and version checks and leaves the
    // inflater an empty stream.
    bytes.resize(20);
    cases.push_back({"header and no stream", bytes, "inflate: ", true});
  }
  // The 60 bytes stay below the inflate limit of 2 × 25 + 1 + 4096 = 4147, so the stream inflates
  // whole and the count check can name the 30 values.
  cases.push_back({"30 values for side 5", write_wood_shade({.side = 5, .values = ramp(30)}),
                   "30 values for 5 x 5 points"});
  cases.push_back({"too few values", write_wood_shade({.side = 3, .values = ramp(8)}), "8 values for 3 x 3 points"});
  // A stream far longer than its side allows stops in the inflater: the grid's own size bounds the memory.
  cases.push_back({"a bomb for side 5", write_wood_shade({.side = 5, .values = std::vector<std::uint16_t>(1 << 20)}),
                   "inflate: ", true});
  // 2 n² + 1 wraps past 64 bits here; the limit saturates and the count check refuses the body.
  cases.push_back({"largest side", write_wood_shade({.side = 0xFFFFFFFFu, .values = ramp(4)}),
                   "4 values for 4294967295 x 4294967295 points"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = WoodShade::parse(c.bytes);
    // Ends the test if a file was accepted, since `error()` may not be read from a result that
    // holds a value.
    ASSERT_FALSE(result.has_value());
    if (c.prefix) {
      EXPECT_TRUE(result.error().starts_with(c.error)) << result.error();
      EXPECT_GT(result.error().size(), c.error.size()) << "the inflater's reason is missing";
    } else {
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

TEST(WoodShade, ReadsTheGridItWasWritten) {
  const auto values = ramp(25);
  // Both origins are exact in a 32-bit float, so they can be compared for equality after widening
  // to double.
  const auto shade =
      WoodShade::parse(write_wood_shade({.cell = 8, .origin_x = -20.5f, .origin_z = 12.25f, .side = 5, .values = values}));
  ASSERT_TRUE(shade.has_value()) << shade.error();
  EXPECT_EQ(shade->values, values);
  EXPECT_EQ(shade->origin_x, -20.5);
  EXPECT_EQ(shade->origin_z, 12.25);
  EXPECT_EQ(shade->cell, 8.0);
  EXPECT_EQ(shade->side, 5u);
}

TEST(WoodShade, DropsAnOddLastByte) {
  // The body inflates to 51 bytes; 51 / 2 gives 25 values, which matches 5 × 5, and the leftover
  // byte is cut off with the spare element.
  const auto shade = WoodShade::parse(write_wood_shade({.side = 5, .values = ramp(25), .extra_bytes = 1}));
  ASSERT_TRUE(shade.has_value()) << shade.error();
  EXPECT_EQ(shade->values, ramp(25));
}

TEST(WoodShade, ReadsCellSizeZeroAsOne) {
  const auto shade = WoodShade::parse(write_wood_shade({.cell = 0, .side = 2, .values = {0, 65535, 0, 65535}}));
  ASSERT_TRUE(shade.has_value()) << shade.error();
  EXPECT_EQ(shade->cell, 1.0);
  // With a cell of 1, x = 0.5 lies halfway between shades 0 and 1. Dividing by a cell of 0 would
  // clamp to the far point and give 1.
  EXPECT_DOUBLE_EQ(shade->sample(0.5, 0.0), 0.5);
}

TEST(WoodShade, SamplesBilinearlyAndClampsOntoTheGrid) {
  // Point (i, j) at (10 + 4i, -8 + 4j); values 0, 65535 on row 0 and 65535, 65535 on row 1.
  WoodShade shade;
  shade.values = {0, 65535, 65535, 65535};
  shade.origin_x = 10.0;
  shade.origin_z = -8.0;
  shade.cell = 4.0;
  shade.side = 2;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double x, z, shade;
  };
  // At the cell centre both fractions are 0.5: row 0 blends to 0.5, row 1 to 1, and the two to
  // 0.75. Points outside are clamped on each axis separately, so far east on row 0 reads point (1,
  // 0).
  const Case cases[] = {
      {"first point", 10.0, -8.0, 0.0},
      {"west of and above the origin", -1000.0, -1000.0, 0.0},
      {"halfway along row 0", 12.0, -8.0, 0.5},
      {"cell centre", 12.0, -6.0, 0.75},
      {"past the far edge", 1e9, 1e9, 1.0},
      {"past the east edge on row 0", 1e9, -8.0, 1.0},
      {"a NaN point reads the first point", nan, nan, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(shade.sample(c.x, c.z), c.shade);
  }
}

TEST(WoodShade, GridWithoutPointsIsUnshaded) {
  // Zero values match 0 × 0, so the file parses. `sample` must then return before it computes
  // `side - 1`, which would wrap on the unsigned side and index an empty list.
  const auto shade = WoodShade::parse(write_wood_shade({.side = 0, .values = {}}));
  ASSERT_TRUE(shade.has_value()) << shade.error();
  EXPECT_EQ(shade->sample(3.0, 4.0), 0.0);
}

}  // namespace
}  // namespace ov_world::wood_shade
