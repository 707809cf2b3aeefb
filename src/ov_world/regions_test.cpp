/*
 * Parses region maps from text, written out in place or made by `write_regions` from a
 * `RegionsText`, and checks the refusals, the fields read, the weights around a point and the
 * blends. Much of what a blend should give is computed from the region tables, so those checks
 * follow a changed row, while the high-ground air values, the tint amount 0.15 and the `dark` and
 * `rock` look numbers are literals to be kept in step by hand.
 */
#include "ov_world/regions.hpp"

#include "ov_world/sample/layer_writers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace ov_world::regions {
namespace {

using sample::RegionsText;
using sample::write_regions;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Compares field by field with a tolerance, since the mixes and overlays round. It is 1e-6 for
// wanted values up to 1 and grows with larger ones: a wanted 30 may be off by 3e-5. The index
// printed on failure counts in the order of these arrays.
void expect_air_near(const RegionAir& got, const RegionAir& want) {
  const float g[] = {got.a0, got.a1, got.a2, got.a3, got.b0, got.b1, got.b2, got.b3, got.tint_amount,
                     got.tint_colour[0], got.tint_colour[1], got.tint_colour[2]};
  const float w[] = {want.a0, want.a1, want.a2, want.a3, want.b0, want.b1, want.b2, want.b3, want.tint_amount,
                     want.tint_colour[0], want.tint_colour[1], want.tint_colour[2]};
  for (std::size_t k = 0; k < std::size(g); ++k) EXPECT_NEAR(g[k], w[k], 1e-6f * std::max(1.0f, std::fabs(w[k]))) << k;
}

RegionMap parsed(const std::string& text) {
  auto map = RegionMap::parse(text);
  // `ADD_FAILURE` serves here because gtest's `ASSERT_` macros need a function returning void. The
  // failure is recorded and the caller goes on with an empty map.
  if (!map) ADD_FAILURE() << map.error();
  return map.value_or(RegionMap{});
}

// A 4 × 4 map of 32 m cells (128 m, centred on the origin): meadow (0) on the west half, moor (1) on the
// east half.
RegionsText halves() {
  return {.names = {"meadow", "moor"}, .rows = {"0011", "0011", "0011", "0011"}};
}

TEST(RegionsFile, RefusesBadFilesWithTheirText) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  // Several cases carry two faults to pin down which is reported: a bad snow line comes before a
  // bad size, a bad cell size before a bad altitude scale, and a row of the wrong length before a
  // bad cell size. In the case with three rows the side is the row count, hence 3 expected.
  const std::vector<Case> cases = {
      {"empty", "", "empty"},
      {"six words", "OVREGIONS 1 128 32 7 400\nmeadow\n",
       R"(not a regions file (version 1): ["OVREGIONS", "1", "128", "32", "7", "400"])"},
      {"eight words", "OVREGIONS 1 128 32 7 400 1300 x\n",
       R"(not a regions file (version 1): ["OVREGIONS", "1", "128", "32", "7", "400", "1300", "x"])"},
      {"version 01", "OVREGIONS 01 128 32 7 400 1300\n",
       R"(not a regions file (version 1): ["OVREGIONS", "01", "128", "32", "7", "400", "1300"])"},
      {"version 1.0", "OVREGIONS 1.0 128 32 7 400 1300\n",
       R"(not a regions file (version 1): ["OVREGIONS", "1.0", "128", "32", "7", "400", "1300"])"},
      {"two words", "OVREGIONS 2\nmeadow\n0\n", R"(not a regions file (version 1): ["OVREGIONS", "2"])"},
      {"lower-case magic", "ovregions 1 128 32 7 400 1300\n",
       R"(not a regions file (version 1): ["ovregions", "1", "128", "32", "7", "400", "1300"])"},
      {"quotes and controls escaped", "a\"b c\\d e\x01 1 2 3 4\n",
       R"(not a regions file (version 1): ["a\"b", "c\\d", "e\u{1}", "1", "2", "3", "4"])"},
      {"no line", "\n", "not a regions file (version 1): []"},
      {"header alone", "OVREGIONS 1 128 32 7 400 1300\n", "no ids"},
      {"three rows of four", write_regions({.names = {"a"}, .rows = {"0000", "0000", "0000"}}),
       "a row of 4 cells, 3 expected"},
      {"row length counts bytes", write_regions({.names = {"a"}, .rows = {"\xC3\xA9", "00"}}), "cell '\xC3\xA9'"},
      {"a line of blanks is a row", write_regions({.names = {"a"}, .rows = {"   ", "000", "000"}}), "cell ' '"},
      {"minus", write_regions({.names = {"a"}, .rows = {"0-", "00"}}), "cell '-'"},
      {"tab", write_regions({.names = {"a"}, .rows = {"0\t", "00"}}), R"(cell '\t')"},
      {"quote", write_regions({.names = {"a"}, .rows = {"'"}}), R"(cell '\'')"},
      {"cell size", write_regions({.cell = "abc", .names = {"a"}, .rows = {"0"}}), "abc: invalid float literal"},
      {"seed before the snow line", write_regions({.seed = "s", .snow_line = "l", .names = {"a"}, .rows = {"0"}}),
       "s: invalid float literal"},
      {"snow line before size", write_regions({.size = "z", .snow_line = "l", .names = {"a"}, .rows = {"0"}}),
       "l: invalid float literal"},
      {"altitude scale last", write_regions({.cell = "c", .altitude_scale = "a", .names = {"a"}, .rows = {"0"}}),
       "c: invalid float literal"},
      {"rows before numbers", write_regions({.cell = "abc", .names = {"a"}, .rows = {"00"}}),
       "a row of 2 cells, 1 expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto map = RegionMap::parse(c.text);
    ASSERT_FALSE(map.has_value());
    EXPECT_EQ(map.error(), c.error);
  }
}

TEST(RegionsFile, ReadsTheMapItWasWritten) {
  const RegionMap map = parsed(write_regions({.size = "1e3",
                                              .cell = "250",
                                              .seed = "42",
                                              .altitude_scale = "600.5",
                                              .snow_line = "-12",
                                              .names = {"meadow", "moor", "fen"},
                                              .rows = {"0129", "aAzZ", "bB00", "0000"}}));
  EXPECT_EQ(map.names, (std::vector<std::string>{"meadow", "moor", "fen"}));
  // Letters count from 10 in either case, so `aAzZ` gives 10, 10, 35, 35. Codes past the three
  // names are accepted.
  EXPECT_EQ(map.cells, (std::vector<std::uint8_t>{0, 1, 2, 9, 10, 10, 35, 35, 11, 11, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(map.side, 4u);
  EXPECT_EQ(map.size, 1000.0);
  EXPECT_EQ(map.cell, 250.0);
  EXPECT_EQ(map.altitude_scale, 600.5);
  EXPECT_EQ(map.snow_line, -12.0);
  EXPECT_EQ(map.seed, 42u);
  EXPECT_EQ(map.snow.base, -12.0);
  EXPECT_EQ(map.snow.seed, 42u);
  EXPECT_EQ(map.snow.side, 0u);
  EXPECT_TRUE(map.snow.heights.empty());
  EXPECT_TRUE(map.glows.empty());
  EXPECT_FALSE(map.wood_shade.has_value());
}

TEST(RegionsFile, CutsTheSeedTowardZeroWithinI32) {
  struct Case {
    const char* word;
    std::uint32_t seed;
  };
  // Covers both clamped ends and the step to unsigned: -1 becomes 4294967295, and -1e12 stops at
  // -2147483648, whose bits are 0x80000000.
  const Case cases[] = {{"3.9", 3},           {"-3.9", 0xFFFFFFFDu}, {"-1", 4294967295u}, {"1e12", 2147483647u},
                        {"-1e12", 0x80000000u}, {"nan", 0},            {"+inf", 2147483647u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(parsed(write_regions({.seed = c.word, .names = {"a"}, .rows = {"0"}})).seed, c.seed);
  }
}

TEST(RegionsFile, SkipsBlankLinesAndKeepsAnEmptyNamesLine) {
  // The blank line straight after the header is the names line; the later ones are skipped. The
  // text mixes both line endings and ends without one.
  const RegionMap map = parsed("OVREGIONS 1 64 32 0 400 1300\r\n\r\n\n01\r\n\n10");
  EXPECT_TRUE(map.names.empty());
  EXPECT_EQ(map.cells, (std::vector<std::uint8_t>{0, 1, 1, 0}));
}

TEST(RegionsFile, AcceptsAMapWithoutRows) {
  const RegionMap map = parsed("OVREGIONS 1 0 32 0 400 1300\nfen moor\n");
  EXPECT_EQ(map.side, 0u);
  EXPECT_TRUE(map.cells.empty());
  // Every point takes code 0 with all the weight.
  for (const double x : {0.0, 5000.0, kNaN}) {
    SCOPED_TRACE(x);
    // The finite points walk the cells and count each as code 0. NaN takes no weights, so its
    // blend gets the same code from `code_at` instead.
    EXPECT_EQ(map.code_at(x, -3.0), 0);
    expect_air_near(map.blend_at(x, 0.0, -3.0).air, region_air("fen"));
  }
  const RegionWeights w = map.weights_at(10.0, 10.0);
  EXPECT_GT(w.sum, 0.0);
  EXPECT_EQ(w.weights[0], w.sum);
}

TEST(RegionWeights, SplitEvenlyOnTheBorderOfTwoRegions) {
  const RegionMap map = parsed(write_regions(halves()));
  // The radius is 96 / 32 = 3 cells and the point lies at column 1.5, so columns -1 to 4 count,
  // three on each side at mirrored distances; -1 and 4 repeat the edge cells.
  const RegionWeights border = map.weights_at(0.0, 0.0);
  EXPECT_GT(border.weights[0], 0.0);
  EXPECT_DOUBLE_EQ(border.weights[0], border.weights[1]);
  EXPECT_DOUBLE_EQ(border.weights[0] + border.weights[1], border.sum);
  // Well inside the west half only meadow counts; moving east moves weight to moor.
  const RegionWeights west = map.weights_at(-1000.0, 0.0);
  EXPECT_EQ(west.weights[1], 0.0);
  EXPECT_GT(map.weights_at(10.0, 0.0).weights[1], border.weights[1]);
}

TEST(RegionWeights, TakeNoCellsForCellSizesThatWouldHangThem) {
  // These sizes end in different ways: 0 and -0 make the radius infinite, `nan` makes it NaN,
  // 1e-300 and 1.4 (about 68.6 cells) exceed the limit, and `-inf` gives a radius of zero that
  // reaches no centre.
  for (const char* cell : {"0", "-0", "1e-300", "1.4", "nan", "-inf"}) {
    SCOPED_TRACE(cell);
    RegionsText file = halves();
    file.cell = cell;
    const RegionMap map = parsed(write_regions(file));
    const RegionWeights w = map.weights_at(5.0, 5.0);
    EXPECT_EQ(w.sum, 0.0);
    for (const double weight : w.weights) EXPECT_EQ(weight, 0.0);
    // The blend then takes the one cell the point clamps to.
    const RegionBlend blend = map.blend_at(5.0, 0.0, 5.0);
    // The sizes do not all clamp to the same cell: 0 sends the point to the last column, -0 to
    // column 0. So the wanted name is asked of `code_at`.
    EXPECT_EQ(blend.look, region_look(map.name_of(map.code_at(5.0, 5.0))));
  }
  // 1.5 m is the smallest cell whose radius (64 cells) still walks the grid.
  RegionsText file = halves();
  file.cell = "1.5";
  EXPECT_GT(parsed(write_regions(file)).weights_at(0.0, 0.0).sum, 0.0);
}

TEST(RegionWeights, TakeNoCellsForPointsThatAreNotFiniteOrBeyondAnyWorld) {
  const RegionMap map = parsed(write_regions(halves()));
  for (const double x : {kNaN, kInf, -kInf, 1e300}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(map.weights_at(x, 0.0).sum, 0.0);
    EXPECT_EQ(map.weights_at(0.0, x).sum, 0.0);
  }
}

TEST(RegionBlend, FarOutsideTheMapBlendsTheClampedEdge) {
  const RegionMap map = parsed(write_regions(halves()));
  // The looks can be compared exactly because each cell reached clamps to the last column, which
  // gives `moor` a share of exactly 1.
  const RegionBlend east = map.blend_at(1e6, 0.0, 0.0);
  expect_air_near(east.air, region_air("moor"));
  EXPECT_EQ(east.look, region_look("moor"));
  const RegionBlend nan = map.blend_at(kNaN, 0.0, 0.0);
  EXPECT_EQ(nan.look, region_look("meadow"));  // column 0
}

TEST(RegionBlend, CodesWithoutNameBlendAsTheEmptyName) {
  const RegionMap map = parsed(write_regions({.names = {"moor"}, .rows = {"55", "55"}}));
  // Code 5 is past the end of a list of one name, so it is looked up as the empty name, which gets
  // the default of both tables.
  const RegionBlend blend = map.blend_at(0.0, 0.0, 0.0);
  EXPECT_EQ(blend.look, default_look());
  expect_air_near(blend.air, RegionAir{});
}

TEST(RegionBlend, MixesAirLinearlyAndTintByAmount) {
  // On the border of moor (no tint) and autumn (tint 0.3) half and half.
  const RegionMap map = parsed(write_regions({.names = {"moor", "autumn"}, .rows = {"0011", "0011", "0011", "0011"}}));
  const RegionAir air = map.blend_at(0.0, 0.0, 0.0).air;
  const RegionAir moor = region_air("moor");
  const RegionAir autumn = region_air("autumn");
  EXPECT_FLOAT_EQ(air.a0, 0.5f * (moor.a0 + autumn.a0));
  EXPECT_FLOAT_EQ(air.a3, 0.5f * (moor.a3 + autumn.a3));
  EXPECT_FLOAT_EQ(air.tint_amount, 0.15f);
  for (std::size_t c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(air.tint_colour[c], autumn.tint_colour[c]);
}

TEST(RegionBlend, HighGroundTakesTheAltitudeOverlay) {
  RegionsText file = halves();
  // With `pines` under both codes the blend is one region wherever the point lies, and the far
  // higher snow line keeps the snow overlay out.
  file.names = {"pines", "pines"};
  file.altitude_scale = "1000";
  file.snow_line = "100000";
  const RegionMap map = parsed(write_regions(file));
  RegionAir high = region_air("pines");
  high.a0 = 0.0f;
  high.a1 = 0.65f;
  high.a2 = 0.0f;
  high.a3 = 0.6f;
  high.b0 = 0.0f;
  high.b1 = 0.0f;
  // (800 - 500) / (800 - 500) = 1 is the full overlay: a0 to a3 reach the high-ground targets and
  // b0 and b1 fade to 0, while b2, b3 and the tint stay.
  expect_air_near(map.blend_at(-30.0, 800.0, 0.0).air, high);
  // At half the scale and below, none of it.
  expect_air_near(map.blend_at(-30.0, 500.0, 0.0).air, region_air("pines"));
}

TEST(RegionBlend, AboveTheSnowLineTheAirIsTheSnowRow) {
  RegionsText file = halves();
  file.names = {"dark", "fen"};
  file.snow_line = "300";
  const RegionMap map = parsed(write_regions(file));
  // The snow share reaches 1 at 300 + 50 = 350, the height used here, which also brings the
  // altitude overlay to 0.
  const RegionAir air = map.blend_at(0.0, 350.0, 0.0).air;
  // Taking the wanted values from the table checks that the snow constants in `regions.cpp` agree
  // with the `snow` row.
  const RegionAir snow = region_air("snow");
  RegionAir want = snow;
  // b2 and b3 stay the regions' own blend.
  want.b2 = 0.5f * (region_air("dark").b2 + region_air("fen").b2);
  want.b3 = 0.5f * (region_air("dark").b3 + region_air("fen").b3);
  expect_air_near(air, want);
}

TEST(RegionBlend, HalfwayBetweenMoorAndMeadowLooksHalfAndHalf) {
  const RegionMap map = parsed(write_regions(halves()));
  // The overlays change the air alone, so the height plays no part in these values.
  const RegionLook look = map.blend_at(0.0, 0.0, 0.0).look;
  const RegionLook& meadow = region_look_ref("meadow");
  const RegionLook& moor = region_look_ref("moor");
  for (std::size_t k = 0; k < RegionLook::kValues; ++k) {
    EXPECT_FLOAT_EQ(look.values[k], 0.5f * (meadow.values[k] + moor.values[k])) << k;
  }
}

TEST(BlendLooks, WeighByPositiveWeightsOnly) {
  const RegionLook dark = region_look("dark");
  const RegionLook rock = region_look("rock");
  EXPECT_EQ(blend_looks({}), default_look());
  const LookWeight none[] = {{rock, 0.0f}, {dark, -1.0f}};
  // With no positive weight the first entry's look is given, even though its own weight is 0.
  EXPECT_EQ(blend_looks(none), rock);
  const LookWeight some[] = {{dark, 3.0f}, {rock, 1.0f}, {default_look(), -5.0f}};
  // The total is 3 + 1 = 4 with the -5 left out, so the shares are 0.75 and 0.25; counting it
  // would make the total -1.
  const RegionLook mixed = blend_looks(some);
  EXPECT_FLOAT_EQ(mixed.values[0], 0.75f * 0.3f + 0.25f * 0.5f);
  EXPECT_FLOAT_EQ(mixed.values[32], 0.75f * 6.0f + 0.25f * 0.6f);
}

}  // namespace
}  // namespace ov_world::regions
