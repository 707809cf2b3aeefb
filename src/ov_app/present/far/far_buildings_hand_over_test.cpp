#include "ov_app/present/far/far_buildings_hand_over.hpp"

#include "ov_app/present/far/buildings.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/passes/ground/walls_prepare.hpp"
#include "ov_world/origin.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace ov_app::far_buildings {
namespace {

using far_buildings::FarBuildings;
using far_buildings::far_building_key;
using ov_render::walls::Range;
using ov_world::far_buildings::FarBuildingChunk;
using ov_world::far_buildings::FarBuildingTile;

FarBuildingChunk one_triangle(std::int32_t i, std::int32_t j) {
  return {.i = i, .j = j, .base = 0, .coords = {16384, 0, 16384, 16640, 0, 16384, 16384, 0, 16640}, .colours = {}};
}

// The far buildings' frame sync over a walls map on lavapipe.
struct SyncFarBuildings : ::testing::Test {
  SyncFarBuildings() : gpu(ov_gpu::testing::Lavapipe::open()), state(ov_render::walls::walls_state(gpu.device)) {
    world.insert_resource(ov_world::origin::RenderOrigin{});
    world.insert_resource(FarBuildings{});
  }
  FarBuildings& far() { return world.resource_mut<FarBuildings>(); }
  // Tile (i, j) of three one-triangle chunks in a row, decoded, wanted and its mesh ready.
  void ready(std::int32_t i, std::int32_t j) {
    const FarBuildingTile tile{i, j, {one_triangle(16 * i, 16 * j), one_triangle(16 * i + 1, 16 * j),
                                      one_triangle(16 * i + 2, 16 * j)}};
    far().tiles[{i, j}] = ov_platform::LaneAttachment::make(std::make_shared<const FarBuildingTile>(tile));
    far().wanted.insert({i, j});
    far().ready.push_back(
        {i, j, std::make_shared<const walls::WallMeshes>(far_buildings::build_far_building_tile(tile))});
  }
  // The step, then the walls' prepare step that takes its record into the map. The walls step before it in
  // the frame names the shells' keys (here no near chunk is handed).
  void step() {
    record.shell_keys = kFarBuildingKeys;
    hand_over_far_buildings(world, record);
    ov_render::walls::prepare_chunks(state, gpu.device, gpu.queue, record);
  }

  ov_gpu::testing::Lavapipe gpu;
  ov_render::walls::WallsState state;
  ov_render::walls::HandOver record;
  ov_ecs::World world;
};

TEST_F(SyncFarBuildings, ReadyTilesAreUploadedPlacedRangedAndDroppedWhenNoLongerWanted) {
  ready(-1, 2);
  ready(0, 0);
  world.resource_mut<ov_world::origin::RenderOrigin>().origin = {100, 5, -200};
  step();
  EXPECT_TRUE(far().ready.empty());
  EXPECT_TRUE(far().refresh.empty());
  EXPECT_EQ(far().shown, (std::set<far_buildings::TileKey>{{-1, 2}, {0, 0}}));
  ASSERT_EQ(state.chunks.size(), 2u);
  const ov_render::walls::WallsChunk& west = state.chunks.at(far_building_key(-1, 2));
  EXPECT_EQ(west.offset, (ov_render::Vec3{-1124.0f, -5.0f, 2248.0f}));
  EXPECT_EQ(west.main_count, 9u) << "the shells are the entry's walls, where draw ranges apply";
  EXPECT_EQ(west.drawn, (std::vector<Range>{{0, 9}}));
  EXPECT_EQ(west.version, 1);
  EXPECT_EQ(state.chunks.at(far_building_key(0, 0)).version, 2) << "one upload count for all tiles";

  // Near walls on the middle chunk of tile (0, 0) split its draw; when they go the ranges merge again.
  far().walled[{1, 0}] = 1;
  far().refresh.insert({0, 0});
  step();
  EXPECT_EQ(state.chunks.at(far_building_key(0, 0)).drawn, (std::vector<Range>{{0, 3}, {6, 9}}));
  far().walled.clear();
  far().refresh.insert({0, 0});
  step();
  EXPECT_EQ(state.chunks.at(far_building_key(0, 0)).drawn, (std::vector<Range>{{0, 9}}));

  // An origin move re-places every shown tile.
  world.resource_mut<ov_world::origin::RenderOrigin>().origin = {0, 0, 0};
  const std::uint64_t changes = state.changes;
  step();
  EXPECT_EQ(state.chunks.at(far_building_key(-1, 2)).offset, (ov_render::Vec3{-1024.0f, 0.0f, 2048.0f}));
  EXPECT_EQ(state.changes, changes) << "placed, not rebuilt";

  far().wanted.erase({-1, 2});
  step();
  EXPECT_FALSE(state.chunks.contains(far_building_key(-1, 2)));
  EXPECT_EQ(far().shown, (std::set<far_buildings::TileKey>{{0, 0}}));
}

}  // namespace
}  // namespace ov_app::far_buildings
