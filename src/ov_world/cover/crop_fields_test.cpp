/*
 * Checks the crop rule point by point, then the edge pass over a full layer that mixes plain
 * ground with hand-made striped cells.
 */
#include "ov_world/cover/crop_fields.hpp"

#include "ov_world/cover/plant_kinds.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_world::cover {
namespace {

TEST(CropAt, ClassesDecideTheCase) {
  EXPECT_EQ(crop_at(5.0, 5.0, 17, false, 1).crop, kind_of("hay"));
  EXPECT_EQ(crop_at(5.0, 5.0, 17, false, 1).edge, 99.0);
  EXPECT_EQ(crop_at(5.0, 5.0, 7, true, 1).planted, 0u);
  EXPECT_EQ(crop_at(5.0, 5.0, 16, true, 1).planted, 0u);
  EXPECT_EQ(crop_at(5.0, 5.0, 0, false, 1).planted, 0u);
  const CropCell grain = crop_at(5.0, 5.0, 14, false, 1);
  // Which of the three grains comes out hangs on the hash, so the test only fixes the set.
  EXPECT_TRUE(grain.crop == kind_of("barley") || grain.crop == kind_of("oats") || grain.crop == kind_of("rye"));
}

TEST(CropAt, FieldPathsLieOnTheNearSidesOfAFieldCell) {
  for (double in : {0.0, 1.0, 1.99}) {
    EXPECT_EQ(crop_at(72.0 + in, 72.0 + 30.0, 0, true, 4).planted, 0u) << in;
    EXPECT_EQ(crop_at(72.0 + 30.0, 72.0 + in, 0, true, 4).planted, 0u) << in;
  }
}

TEST(CropAt, OneFieldCellSharesItsRowsAndOneBandItsCrop) {
  const CropCell a = crop_at(150.0, 160.0, 0, true, 9);
  int same_band = 0;
  // x runs from 150 to 209 and z stays at 160, all inside the field cell from 144 to 216, so the
  // row direction must not change.
  for (double dx = 0.0; dx < 60.0; dx += 1.0) {
    const CropCell b = crop_at(150.0 + dx, 160.0, 0, true, 9);
    if (b.planted == 0) continue;
    EXPECT_EQ(b.rows, a.rows);
    const double sa = (160.0 * a.rows[0] - 150.0 * a.rows[1]) / 9.0;
    const double sb = (160.0 * b.rows[0] - (150.0 + dx) * b.rows[1]) / 9.0;
    // Repeats the band formula of crop_at; a change to the band width or the projection there has
    // to be made here too.
    if (std::floor(sa) == std::floor(sb) && a.planted == 1) {
      EXPECT_EQ(b.crop, a.crop);
      ++same_band;
    }
  }
  // Guards against a run in which no pair was compared and the loop passed without testing
  // anything.
  EXPECT_GT(same_band, 0);
}

TEST(CropEdges, PlainGroundMeasuresOtherClassesAndFieldsShrinkBesidePaths) {
  std::vector<CropCell> crops(kLayerPoints);
  std::vector<std::uint8_t> classes(kLayerPoints, 17);
  // With in_fields false, this class 7 point stays unplanted while the class 17 ground around it
  // becomes hay with edge 99.
  classes[static_cast<std::size_t>(40 + 65 * 10)] = 7;
  for (std::size_t i = 0; i < kLayerPoints; ++i)
    crops[i] = crop_at(static_cast<double>(i % 65), static_cast<double>(i / 65), classes[i], false, 2);
  // A striped field cell far from the class 7 point and one a metre from it.
  crops[static_cast<std::size_t>(41 + 65 * 10)] = CropCell{1, {1, 0}, kind_of("rye"), 4.0};
  crops[static_cast<std::size_t>(10 + 65 * 50)] = CropCell{1, {1, 0}, kind_of("rye"), 4.0};
  crop_edges(crops, classes);
  // No other class lies within three points, so the cap applies: 3 - 0.5.
  EXPECT_EQ(crops[static_cast<std::size_t>(20 + 65 * 30)].edge, 2.5);
  EXPECT_DOUBLE_EQ(crops[static_cast<std::size_t>(42 + 65 * 10)].edge, 2.0 - 0.5);
  // The class 7 point is one step away, so 1 - 0.5 replaces the 4.0 set by hand; the striped cell
  // below has none near and keeps its 4.0.
  EXPECT_EQ(crops[static_cast<std::size_t>(41 + 65 * 10)].edge, 0.5);
  EXPECT_EQ(crops[static_cast<std::size_t>(10 + 65 * 50)].edge, 4.0);
}

}  // namespace
}  // namespace ov_world::cover
