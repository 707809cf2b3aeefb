/*
 * Checks the distance from a point to a fine tile's square, the insertion and dropping of fine
 * tiles in `FarMap`, and which far resources an install keeps. The distance is tested alone first,
 * then through `drop_far_fine`, which compares it with the configured limit.
 */
#include "ov_world/world_setup.hpp"

#include "ov_platform/testing/helpers.hpp"
#include "ov_world/play_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ov_world::far {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(FineTileDistance, MeasuresToTheTilesSquare) {
  struct Case {
    std::string name;
    double x, z;
    std::int32_t x0, z0;
    FineCoord tile;
    double distance;
  };
  // Beyond the far corner the gaps are 300 and 400, so the distance is √(90000 + 160000) = 500.
  // With x NaN, only the z gap of 976 counts.
  const std::vector<Case> cases = {
      {"inside", 500, 500, 0, 0, {0, 0}, 0},
      {"west of the square", -2600, 100, 0, 0, {0, 0}, 2600},
      {"beyond the far corner", 1024 + 300, 1024 + 400, 0, 0, {0, 0}, 500},
      {"the origin shifts the grid", -1000, 0, -1000, -1000, {0, 0}, 0},
      {"a NaN coordinate gives no gap", NAN, 2000, 0, 0, {0, 0}, 2000 - 1024},
      // 2147483647 + 1024 wraps to -2147482625: the corner is computed as the tiles are laid out, not trapped.
      {"an extreme index wraps", -2147482625.0 + 10, 10, kMax, 0, {1, 0}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(fine_tile_distance(c.x, c.z, c.x0, c.z0, c.tile), c.distance) << c.name;
  }
}

TEST(FarMap, KeepsTilesAtTheDropDistanceAndDropsThoseBeyond) {
  const FarConfig config;
  // Every case's map shares this one tile, so its use count at the end shows whether any share was
  // left behind.
  const auto tile = std::make_shared<const FarTerrain>();
  struct Case {
    std::string name;
    double x;  // focus x; tile (0, 0) spans x 0 to 1024
    bool kept;
  };
  const std::vector<Case> cases = {
      {"2600 m away", -2600, true},
      {"a little farther", -2600.001, false},
      {"inside", 512, true},
      {"2600 m past the far edge", 1024 + 2600, true},
      {"NaN ignores the axis", NAN, true},
  };
  for (const Case& c : cases) {
    FarMap map;
    map.insert_fine({0, 0}, TileState{TileState::Loaded{tile}});
    // The focus z of 0 lies on the square's edge and adds no gap, so x alone decides: 3624 - 1024
    // = 2600 equals the limit and keeps the tile.
    const bool dropped = map.drop_far_fine(c.x, 0, 0, 0, config);
    EXPECT_EQ(map.fine.contains({0, 0}), c.kept) << c.name;
    EXPECT_EQ(dropped, !c.kept) << c.name;
  }
  EXPECT_EQ(tile.use_count(), 1);  // every dropped or destroyed map let its share go
}

TEST(FarMap, InsertFineReplacesAndReturnsTheOldState) {
  FarMap map;
  EXPECT_EQ(map.insert_fine({2, -1}, TileState{TileState::Requested{7}}), std::nullopt);
  // The key is already there, so `try_emplace` leaves its argument unmoved and the state can still
  // be exchanged in.
  const auto old = map.insert_fine({2, -1}, TileState{TileState::Missing{}});
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(*old, TileState{TileState::Requested{7}});
  EXPECT_EQ(map.fine.size(), 1u);
  EXPECT_EQ(map.fine.at({2, -1}), TileState{TileState::Missing{}});
}

TEST(InstallFarResources, KeepsWhatIsThereExceptTheHandle) {
  ov_platform::testing::ScratchDir dir;
  ov_ecs::World world;
  world.insert_resource(MenusOnly{true});
  // Both distances differ from the defaults of 1800 and 2600, so a config replaced by the install
  // would show.
  world.insert_resource(FarConfig{.fine_load_distance = 900, .fine_drop_distance = 1700});
  install_far_resources(world, ov_platform::assets::Assets::start(dir.path().string()));
  EXPECT_TRUE(world.resource<MenusOnly>().value);
  EXPECT_EQ(world.resource<FarConfig>().fine_load_distance, 900);
  // No `FarMap` was inserted beforehand, so the install makes a default one, whose variant starts
  // at its first alternative, `Unrequested`.
  EXPECT_TRUE(std::holds_alternative<TileState::Unrequested>(world.resource<FarMap>().coarse.state));
  EXPECT_EQ(world.resource<FarMap>().revision, 0u);
  EXPECT_TRUE(world.contains_resource<FarAssets>());
}

}  // namespace
}  // namespace ov_world::far
