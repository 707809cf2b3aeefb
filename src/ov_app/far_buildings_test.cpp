#include "ov_app/far_buildings.hpp"

#include <gtest/gtest.h>

namespace ov_app::far_buildings {
namespace {

using ov_world::far_buildings::FarBuildingChunk;
using ov_world::far_buildings::FarBuildingTile;

TEST(FarBuildingTile, PlacesVerticesFromTheChunkCornerWithinItsTile) {
  FarBuildingTile tile{.x = -1, .z = 2, .chunks = {}};
  // Chunk (−16, 32) is the tile's west-north chunk; (−14, 35) lies 2 chunks east and 3 south of it.
  tile.chunks.push_back(FarBuildingChunk{.i = -16, .j = 32, .base = 0,
                                         .coords = {16384, 256, 16384, 0, 0, 65535, 65535, 512, 0},
                                         .colours = {255, 255, 255, 0, 0, 0, 10, 128, 200}});
  tile.chunks.push_back(FarBuildingChunk{.i = -14, .j = 35, .base = 1024,
                                         .coords = {16384, 0, 16384, 16640, 0, 16384, 16384, 0, 16640},
                                         .colours = {}});
  const walls::WallMeshes mesh = build_far_building_tile(tile);
  EXPECT_EQ(mesh.flag, 1);
  EXPECT_TRUE(mesh.walls.empty());
  EXPECT_TRUE(mesh.parts.empty());
  ASSERT_EQ(mesh.chunk_walls.size(), 6u);
  struct Case {
    std::size_t vertex;
    std::array<float, 3> position;
  };
  const Case cases[] = {
      {0, {0.0f, 1.0f, 0.0f}},                  // 16384 is the chunk's corner; y 256 is 1 m
      {1, {-64.0f, 0.0f, 65535.0f / 256.0f - 64.0f}},  // 0 and 65535: −64 m and 191.996 m from the corner
      {2, {191.99609375f, 2.0f, -64.0f}},
      {3, {128.0f, 4.0f, 192.0f}},              // the second chunk: the base raises y by 1024 / 256 = 4 m
      {4, {129.0f, 4.0f, 192.0f}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mesh.chunk_walls[c.vertex].position, c.position) << c.vertex;
  }
  // The flat triangle of the second chunk faces straight up or down; its vertices share one normal.
  EXPECT_EQ(mesh.chunk_walls[3].normal, mesh.chunk_walls[5].normal);
  EXPECT_EQ(std::abs(mesh.chunk_walls[3].normal[1]), 127);
}

TEST(FarBuildingTile, ColoursGoFromSrgbToLinear) {
  struct Case {
    float srgb;
    float linear;
  };
  for (const Case c : {Case{0.0f, 0.0f}, Case{1.0f, 1.0f}, Case{0.04045f, 0.04045f / 12.92f},
                       Case{0.5f, 0.21404114f}}) {
    EXPECT_NEAR(srgb_to_linear(c.srgb), c.linear, 1e-6f) << c.srgb;
  }
  EXPECT_EQ(srgb_to_linear(1.0f), 1.0f);
  FarBuildingTile tile;
  tile.chunks.push_back(FarBuildingChunk{.i = 0, .j = 0, .base = 0,
                                         .coords = {16384, 0, 16384, 16640, 0, 16384, 16384, 0, 16640},
                                         .colours = {255, 255, 255, 255, 255, 255, 255, 255, 255}});
  const walls::WallMeshes full = build_far_building_tile(tile);
  tile.chunks[0].colours.assign(9, 0);
  const walls::WallMeshes none = build_far_building_tile(tile);
  ASSERT_EQ(full.chunk_walls.size(), 3u);
  EXPECT_GT(full.chunk_walls[0].color[0], none.chunk_walls[0].color[0]);
  EXPECT_EQ(none.chunk_walls[0].color[0], 0);
}

}  // namespace
}  // namespace ov_app::far_buildings
