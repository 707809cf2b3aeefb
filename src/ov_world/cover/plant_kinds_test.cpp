/*
 * Checks the kind table against the rules that other code leans on: shape classes, unique names,
 * the crop range and the fatal stops. Kinds are reached by run-time name, by compile-time name and
 * by plain index, so the lookups are tested along with the rows.
 */
#include "ov_world/cover/plant_kinds.hpp"

#include "ov_world/cover/weights.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace ov_world::cover {
namespace {

TEST(PlantKinds, ShapeClassesComeFromTheNameFirstAndTheFlatColumnOtherwise) {
  const struct {
    std::string_view name;
    std::uint8_t shape;
  } cases[] = {
      {"pebbles", 1}, {"tallGrass", 0}, {"maleFern", 2},    {"ladyFern", 3},  {"bluebell", 4}, {"polypody", 5},
      {"bracken", 6}, {"cabbage", 7},   {"lichenStone", 7}, {"crowberry", 7}, {"twigs", 1},    {"heather", 0},
  };
  // Crowberry and cabbage have flat 1 in their rows, so their expected 7 can only come from the
  // class table.
  for (const auto& c : cases) EXPECT_EQ(plant_shape_class(weights::kind_index(c.name)), c.shape) << c.name;
}

TEST(PlantKinds, NamesAreUniqueAndTheCropsAreTheEightOfTheirGroup) {
  std::set<std::string_view> names;
  for (std::size_t k = 0; k < kPlantKindCount; ++k) {
    names.insert(plant_kind(k).name);
    // Equality tests both directions: each index from 47 to 54 must be in the crop group, and no
    // row outside that range may be.
    EXPECT_EQ(is_crop(k), plant_kind(k).group == static_cast<std::uint8_t>(PlantGroup::Crops)) << k;
    if (is_crop(k)) {
      EXPECT_EQ(plant_kind(k).patch, 0.0f);
    }
  }
  // A set drops repeats, so one duplicate name would leave 119 entries.
  EXPECT_EQ(names.size(), kPlantKindCount);
  EXPECT_EQ(plant_kind(kind_of("reed")).model, "meadow/cattail");
  EXPECT_EQ(plant_kind(kind_of("woodViolet")).model, "meadow/violet");
}

TEST(PlantKindsDeathTest, AnIndexPastTheTableOrAnUnknownNameStops) {
  EXPECT_DEATH(plant_kind(120), "plant kind 120");
  EXPECT_DEATH(weights::kind_index("lake"), "no entry found for key");
  // The first name is a real kind, so the message has to pick out the second.
  const std::string_view names[] = {"heather", "ghostFern"};
  EXPECT_DEATH(weights::kind_indices(names), "no plant ghostFern");
}

}  // namespace
}  // namespace ov_world::cover
