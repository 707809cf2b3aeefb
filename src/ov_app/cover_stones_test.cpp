/*
 * Checks how a stone model's bounding box and a cover plant become an instance transform, and how
 * stones are keyed and matched to cover kinds. `stone_variant` reduces the box to inverse sizes
 * and its bottom height; `stone_instance` scales those by the plant and places the result.
 */
#include "ov_app/cover_stones.hpp"

#include "ov_app/cover_pack.hpp"
#include "ov_world/cover/weights.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ov_app::cover_stones {
namespace {

TEST(CoverStones, AStoneSpansThePlantsWidthAndSinksBy03HeightAnd12Millimetres) {
  const models::PartBounds box{.min_x = -0.5f, .min_y = 0.2f, .min_z = -0.25f, .max_x = 0.5f, .max_y = 0.7f,
                               .max_z = 0.25f};
  // The x and z entries share the larger horizontal extent, 1, so z is 1 although the box is 0.5
  // deep. The y entry is 1 / 0.5 = 2.
  const StoneVariant v = stone_variant(box, 7, 3);
  EXPECT_EQ(v, (StoneVariant{7, {1.0f, 2.0f, 1.0f}, 3, 0.2f}));
  ov_world::cover::CoverPlant plant;
  plant.x = 10.0f;
  plant.y = 5.0f;
  plant.z = 20.0f;
  plant.width = 3.0f;
  plant.height = 0.5f;  // a third of the width, 1, is taller
  plant.variant = 200;
  EXPECT_FLOAT_EQ(stone_sink(1.0f), 0.312f);
  const auto inst = stone_instance(plant, v);
  EXPECT_NEAR(inst.transform[0][0], 3.0f, 1e-6f);
  EXPECT_NEAR(inst.transform[1][1], 2.0f, 1e-6f) << "height 1 over the box's 0.5";
  // Depth is 0.85 of the width scale: 3 × 0.85 = 2.55.
  EXPECT_NEAR(inst.transform[2][2], 2.55f, 1e-6f);
  // The box's bottom (y 0.2) sits 0.312 below the plant.
  EXPECT_NEAR(inst.transform[3][1] + 0.2f * inst.transform[1][1], 5.0f - 0.312f, 1e-5f);
  EXPECT_NEAR(inst.transform[3][0], 10.0f, 1e-6f);
  EXPECT_EQ(inst.seed, 200u);
  EXPECT_EQ(inst.model_slot, 7u);
  EXPECT_EQ(inst.part, 3);

  // Yawed a quarter turn: the stone's x axis turns to -z; tilted, its bottom follows the tilted up axis.
  plant.yaw = std::numbers::pi_v<float> * 0.5f;
  const auto turned = stone_instance(plant, v);
  EXPECT_NEAR(turned.transform[0][2], -3.0f, 1e-5f);
  plant.yaw = 0.0f;
  plant.lean = {0.0f, 0.3f};
  const auto leaning = stone_instance(plant, v);
  EXPECT_NEAR(leaning.transform[1][2], 2.0f * std::sin(0.3f), 1e-5f);
  // Only the box's bottom offset, 0.2 × 2, follows the tilted axis. The 0.312 sink does not show
  // in z, so it is taken straight down.
  EXPECT_NEAR(leaning.transform[3][2], 20.0f - 0.2f * 2.0f * std::sin(0.3f), 1e-5f);
}

TEST(CoverStones, AFlatBoxStillScalesFinitely) {
  const StoneVariant v = stone_variant({.min_x = 0, .min_y = 0, .min_z = NAN, .max_x = 2, .max_y = 0, .max_z = NAN}, 0, 0);
  EXPECT_EQ(v.inv_size[0], 0.5f) << "a NaN depth leaves the width to x";
  // A height of zero is treated as 0.001, which keeps the inverse at 1000 instead of infinite.
  EXPECT_NEAR(v.inv_size[1], 1000.0f, 1e-2f);
  EXPECT_EQ(v.inv_size[2], 0.5f);
}

// The low 32 bits hold z above x, each with 0x8000 added and cut to 16 bits: -1 becomes 7FFF and 2
// becomes 8002. At the limits, 32768 becomes 0000 and -32769 becomes FFFF.
TEST(CoverStones, GroupKeys) {
  EXPECT_EQ(stone_group_key(-1, 2), 0xF500000080027FFFull);
  EXPECT_EQ(stone_group_key(0, 0), 0xF500000080008000ull);
  EXPECT_EQ(stone_group_key(32768, -32769), 0xF5000000FFFF0000ull) << "both wrap";
}

TEST(CoverStones, StoneKindsAreTheCoverTablesStones) {
  const auto& ids = cover::stone_kind_ids();
  // The comparison goes index by index, so the order of `kStoneKinds` matters as well as its
  // contents.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(ids[k], ov_world::cover::weights::kind_index(kStoneKinds[k].kind));
}

}  // namespace
}  // namespace ov_app::cover_stones
