/*
 * Checks the haze field at two levels: the field, corner and texel functions are called directly
 * on hand-made chunks, and the update system runs through a schedule in a small world. The chunk
 * builders lay flat ground at 10 m and take the cave from a callback, so the expected lights and
 * tops can be worked out by hand. The system test is one sequence over a single world: its steps
 * share the resource, and each version it expects depends on the runs before it.
 */
#include "ov_app/present/air/cave_haze.hpp"

#include "ov_world/cave_light.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

namespace ov_app::cave_haze {
namespace {

using ov_world::chunk_data::ChunkContent;
using ov_world::chunk_data::ChunkData;

// Vertices per side: 65 at 1 m spacing span 64 m, so neighbouring chunks share an edge.
// `build_field` skips a chunk whose height grid has another size.
constexpr std::size_t kHazeGrid = 65;
// Stands for "no cave here": a comparison with NaN is false, so a NaN floor fails the `floor <
// ground` test and the cell is classed as none.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// A default point has no cave. A real floor with a NaN roof is still a cave point, whose top is
// then measured from the floor.
struct CavePoint {
  float floor = kNan;
  float roof = kNan;
};

// A chunk of ground at 10 m whose cave layer `cave(x, z)` gives per vertex (no layer when null).
ChunkData cave_chunk(std::int32_t i, std::int32_t j, const std::function<CavePoint(std::size_t, std::size_t)>& cave) {
  ChunkData d;
  d.coord = {i, j};
  d.heights.assign(kHazeGrid * kHazeGrid, 10.0f);
  // Without a layer `build_field` marks no cell of the chunk as cave, and `update_cave_haze` does
  // not count the chunk as having caves.
  if (!cave) return d;
  ov_world::chunk_data::CaveLayer layer;
  layer.floor.assign(kHazeGrid * kHazeGrid, kNan);
  layer.roof.assign(kHazeGrid * kHazeGrid, kNan);
  for (std::size_t z = 0; z < kHazeGrid; ++z) {
    for (std::size_t x = 0; x < kHazeGrid; ++x) {
      const CavePoint p = cave(x, z);
      layer.floor[z * kHazeGrid + x] = p.floor;
      layer.roof[z * kHazeGrid + x] = p.roof;
    }
  }
  d.cave = layer;
  return d;
}

// A tunnel along x at z 20 … 22 from x 10 to 40, under rock (floor 5, roof 7), open at x = 10.
CavePoint tunnel(std::size_t x, std::size_t z) {
  // Both bounds are inclusive, which gives 3 rows of 31 cave vertices.
  if (z < 20 || z > 22 || x < 10 || x > 40) return {};
  // A roof at 10 m meets the ground at 10 m, which classes the vertex as open. The 7 m roof
  // further in stays below it, so those vertices are closed.
  if (x == 10) return {5.0f, 10.0f};
  return {5.0f, 7.0f};
}

const HazeCell& cell(const std::vector<HazeCell>& cells, std::size_t x, std::size_t z) { return cells[z * kSide + x]; }

std::vector<HazeCell> field_of(const ChunkData& d) {
  // Starts from default cells because `build_field` writes only those that take a value and leaves
  // the others as they were.
  std::vector<HazeCell> cells(kCells);
  build_field({0.0, 0.0}, {{d.coord.i, d.coord.j, &d}}, cells);
  return cells;
}

TEST(CaveHazeField, LightsTheTunnelFromItsMouthAndKeepsTopsUnderTheGround) {
  const ChunkData d = cave_chunk(0, 0, tunnel);
  std::vector<HazeCell> cells(kCells);
  EXPECT_TRUE(build_field({0.0, 0.0}, {{0, 0, &d}}, cells));
  EXPECT_FLOAT_EQ(cell(cells, 10, 21).light, 1.0f) << "the mouth";
  EXPECT_GT(cell(cells, 11, 21).light, 0.85f);
  EXPECT_LT(cell(cells, 30, 21).light, 0.3f) << "20 m in";
  EXPECT_GT(cell(cells, 30, 21).light, 0.0f);
  EXPECT_LT(cell(cells, 40, 21).light, 0.02f) << "30 m in";
  // Rock beside the mouth: half a metre from it.
  EXPECT_NEAR(cell(cells, 9, 21).light, ov_world::cave_light::light_from_distance(0.5f), 1e-6f);
  EXPECT_GT(cell(cells, 9, 21).light, 0.95f);
  // The cave starts at column 10 and open ground looks 3 columns around itself, so column 7 is the
  // last to borrow and column 6 keeps the default cell.
  EXPECT_EQ(cell(cells, 6, 21), HazeCell{}) << "four cells from the cave: none";
  EXPECT_EQ(cell(cells, 20, 26), HazeCell{});
  EXPECT_NE(cell(cells, 20, 25), HazeCell{}) << "three cells from it";
  for (const HazeCell& c : cells) {
    if (c.top != kNoTop) {
      EXPECT_LE(c.top, 10.0f - 0.6f);
    }
  }
  EXPECT_FLOAT_EQ(cell(cells, 20, 21).top, 9.4f) << "min(7 + 6, 10 − 0.6)";
}

TEST(CaveHazeField, StaysEmptyOrDarkWithoutAReachableMouth) {
  std::vector<HazeCell> cells(kCells);
  const ChunkData open_only = cave_chunk(0, 0, [](std::size_t x, std::size_t z) {
    // The floor lies below the ground, so these are cave cells, but 9.995 is within 0.01 of 10, so
    // they are open. With no closed cell `build_field` returns before writing anything.
    return x < 5 && z < 5 ? CavePoint{9.995f, kNan} : CavePoint{};
  });
  EXPECT_FALSE(build_field({0.0, 0.0}, {{0, 0, &open_only}}, cells)) << "no covered cell";
  EXPECT_EQ(cell(cells, 2, 2), HazeCell{});

  const ChunkData covered_only = cave_chunk(0, 0, [](std::size_t x, std::size_t z) {
    return x > 20 && x < 30 && z > 20 && z < 30 ? CavePoint{5.0f, 7.0f} : CavePoint{};
  });
  const std::vector<HazeCell> dark = field_of(covered_only);
  // No open cell can be reached, so the light is 0, yet the top is still written: min(7 + 6, 10 −
  // 0.6) = 9.4.
  EXPECT_EQ(cell(dark, 25, 25).light, 0.0f);
  EXPECT_FLOAT_EQ(cell(dark, 25, 25).top, 9.4f) << "still inside the cave";

  // The tunnel with a sealed chamber beside it: the chamber stays dark.
  const ChunkData both = cave_chunk(0, 0, [](std::size_t x, std::size_t z) {
    if (x > 50 && x < 55 && z > 50 && z < 55) return CavePoint{5.0f, 7.0f};
    return tunnel(x, z);
  });
  const std::vector<HazeCell> sealed = field_of(both);
  EXPECT_EQ(cell(sealed, 52, 52).light, 0.0f);
  EXPECT_GT(cell(sealed, 11, 21).light, 0.85f);
}

TEST(CaveHazeField, PlacesChunksByTheirCornersAndClipsTheWindow) {
  const ChunkData d = cave_chunk(-1, 0, tunnel);  // world x −54 … −24 for the tunnel
  std::vector<HazeCell> cells(kCells);
  // The chunk's corner is at world x −64, 4 m left of the window, so its first four columns are
  // cut off and the mouth at vertex 10 lands in cell 10 − 4 = 6.
  EXPECT_TRUE(build_field({-60.0, 0.0}, {{-1, 0, &d}}, cells));
  EXPECT_FLOAT_EQ(cell(cells, 6, 21).light, 1.0f) << "the mouth at world x −54";
}

// The bytes of the field over 5 × 5 chunks of uneven ground, every other one with a winding tunnel, for windows
// whose edges cut through chunks: placed on whole metres, and off them.
TEST(CaveHazeField, AWindowAcrossChunkEdgesKeepsItsBytes) {
  std::vector<ChunkData> chunks;
  for (std::int32_t j = -2; j <= 2; ++j) {
    for (std::int32_t i = -2; i <= 2; ++i) {
      const bool cave = (i + j) % 2 == 0;
      ChunkData d =
          cave_chunk(i, j,
                     cave ? std::function<CavePoint(std::size_t, std::size_t)>([i, j](std::size_t x, std::size_t z) {
                       const auto bend = static_cast<std::size_t>(20 + 8 * std::sin(0.2 * x + i));
                       // Four rows of cave follow the bend, and vertices 4 to 60 keep the layer
                       // clear of the chunk's left and right edges.
                       if (z < bend || z > bend + 3 || x < 4 || x > 60) return CavePoint{};
                       const float floor = 4.0f + 0.05f * static_cast<float>(x + 3 * j);
                       // A roof of 12 m is above the highest ground made below, 10.5 m. Odd rows
                       // get a NaN roof, which exercises the fallback to the floor in the tops.
                       return CavePoint{floor, x == 4 ? 12.0f : floor + 2.0f + (z % 2 == 0 ? 0.5f : kNan)};
                     })
                          : std::function<CavePoint(std::size_t, std::size_t)>());
      for (std::size_t v = 0; v < d.heights.size(); ++v) {
        d.heights[v] = 10.0f + 0.3f * std::sin(0.11f * static_cast<float>(v % kHazeGrid + 64 * i)) +
                       0.2f * std::cos(0.07f * static_cast<float>(v / kHazeGrid + 64 * j));
      }
      chunks.push_back(std::move(d));
    }
  }
  std::vector<FieldChunk> field;
  // Pointers are taken only once `chunks` is complete, since a `push_back` could move its
  // elements. The order counts too: on a shared edge the later chunk's ground replaces the earlier
  // one's.
  for (const ChunkData& d : chunks) field.push_back({d.coord.i, d.coord.j, &d});
  const auto digest = [&](std::array<double, 2> corner, bool any) {
    std::vector<HazeCell> cells(kCells);
    EXPECT_EQ(build_field(corner, field, cells), any);
    std::uint64_t h = 1469598103934665603u;
    // Hashing bytes instead of comparing with a tolerance makes the check exact: a change in the
    // last bit of a float, or in the order of cells, alters the digest.
    for (const HazeCell& c : cells) {
      unsigned char bytes[sizeof(HazeCell)];
      std::memcpy(bytes, &c, sizeof bytes);
      for (const unsigned char b : bytes) h = (h ^ b) * 1099511628211u;
    }
    return h;
  };
  EXPECT_EQ(digest({-100.0, -37.0}, true), 0x68aaa818402feff7u);
  // A fractional corner takes the path that places one vertex at a time. For i = −2 the first
  // column is at −128 + 100.5 = −27.5, so vertex 28 falls at 0.5, in cell 0.
  EXPECT_EQ(digest({-100.5, -36.75}, true), 0xe7b19768d45afd99u);
  // The lowest chunks start at row −128 + 190 = 62, so the rows before it have no ground.
  EXPECT_EQ(digest({-37.0, -190.0}, true), 0xdcfb59c4ddff4ca4u);
}

TEST(WindowCorner, MovesOnlyPast48Metres) {
  const std::array<double, 2> kept{0.0, 0.0};  // centre (128, 128)
  EXPECT_EQ(window_corner(kept, 128.0 + 47.9, 128.0 - 47.9), kept);
  // The limit is strict: at exactly 48 m the corner is computed anew, 176 − 128 = 48.
  EXPECT_EQ(window_corner(kept, 128.0 + 48.0, 128.0), (std::array<double, 2>{48.0, 0.0}));
  EXPECT_EQ(window_corner(kept, 128.0, 128.0 - 48.0), (std::array<double, 2>{0.0, -48.0}));
  EXPECT_EQ(window_corner(std::nullopt, 10.5, -10.5), (std::array<double, 2>{-117.0, -139.0})) << "halves away from 0";
}

TEST(HazeTexels, SubtractTheOriginHeightButKeepTheNoTopMark) {
  std::vector<std::array<float, 2>> out;
  haze_texels({HazeCell{}, HazeCell{0.5f, 12.0f}}, 100.0, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (std::array<float, 2>{0.0f, kNoTop}));
  EXPECT_EQ(out[1], (std::array<float, 2>{0.5f, -88.0f}));
  EXPECT_EQ(height_key(0.0), 0u);
  // The key has to differ between heights, because `sync_cave_haze` uploads the texels again only
  // when the version or this key changes.
  EXPECT_NE(height_key(1.0), height_key(2.0));
}

struct HazeWorld {
  HazeWorld() {
    world.init_resource<ov_world::streaming::ChunkIndex>();
    world.insert_resource(CaveHaze{});
    schedule.add_systems(ov_ecs::system<update_cave_haze>());
    // A fatal assertion returns from its function and cannot be used in a constructor, so a failed
    // initialisation is recorded with `ADD_FAILURE`.
    if (!schedule.initialize(world)) ADD_FAILURE();
  }
  void run() { schedule.run(world); }
  ov_ecs::Entity chunk(ChunkData data) {
    // Copied before `data` is moved into the content, since the index entry below still needs it.
    const ov_world::ChunkCoord c = data.coord;
    const ov_ecs::Entity e =
        world.spawn(ov_world::streaming::Chunk{.file = {}, .coord = c}, ChunkContent::make(std::move(data)));
    auto& index = world.resource_mut<ov_world::streaming::ChunkIndex>();
    index.chunks[c] = e;
    // `update_cave_haze` compares this counter with the one it stored, and a difference makes it
    // collect the chunks again.
    index.generation += 1;
    return e;
  }
  CaveHaze& haze() { return world.resource_mut<CaveHaze>(); }

  ov_ecs::World world;
  ov_ecs::Schedule schedule{"cave haze"};
};

TEST(UpdateCaveHaze, CollectsTheChunksUnderTheWindowAndRecomputesOnChange) {
  HazeWorld w;
  for (std::int32_t i = -2; i <= 4; ++i) w.chunk(cave_chunk(i, 0, nullptr));
  const ov_ecs::Entity cave = w.chunk(cave_chunk(1, 1, tunnel));
  w.run();
  EXPECT_FALSE(w.haze().origin.has_value()) << "no focus";
  const ov_ecs::Entity focus = w.world.spawn(ov_world::WorldPos{128.0, 0.0, 128.0}, ov_world::streaming::StreamFocus{});
  w.run();
  ASSERT_EQ(w.haze().origin, (std::array<double, 2>{0.0, 0.0}));
  std::vector<std::pair<std::int32_t, std::int32_t>> listed;
  for (const WindowChunk& c : w.haze().chunks) listed.emplace_back(c.i, c.j);
  // The list is sorted by j before i, so (1, 1) comes last. Chunk (−2, 0) ends at x = −64, short
  // of the window.
  EXPECT_EQ(listed,
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {1, 1}}))
      << "(−1, 0) touches the lower edge, (4, 0) the upper one";
  EXPECT_EQ(w.haze().version, 1u);
  EXPECT_TRUE(w.haze().any);
  // Chunk (1, 1) has its corner at (64, 64), so the mouth at vertex (10, 21) is at row 85, column
  // 74.
  EXPECT_FLOAT_EQ(w.haze().cells[(64 + 21) * kSide + 64 + 10].light, 1.0f) << "the tunnel's mouth";

  w.run();
  EXPECT_EQ(w.haze().version, 1u) << "nothing changed";
  *w.world.get_mut<ov_world::WorldPos>(focus) = {128.0 + 47.0, 0.0, 128.0};
  w.run();
  EXPECT_EQ(w.haze().version, 1u) << "47 m: the window stays";

  // The index counter stays as it is here, so it is the changed-content query that gets the system
  // past its early return. The cave data is equal, but the new attachment makes the chunk list
  // differ.
  w.world.insert(cave, ChunkContent::make(cave_chunk(1, 1, tunnel)));
  w.run();
  EXPECT_EQ(w.haze().version, 2u) << "decoded again: a new identity";

  // Away from the cave: the field is reset once, empty.
  *w.world.get_mut<ov_world::WorldPos>(focus) = {-2000.0, 0.0, 128.0};
  w.run();
  EXPECT_EQ(w.haze().version, 3u);
  EXPECT_TRUE(w.haze().chunks.empty());
  EXPECT_FALSE(w.haze().any);
  EXPECT_EQ(w.haze().cells.size(), kCells);
  // The raised counter gets past the first early return; the chunks are collected again, and the
  // same corner with a still empty list stops the system before the reset.
  w.world.resource_mut<ov_world::streaming::ChunkIndex>().generation += 1;
  w.run();
  EXPECT_EQ(w.haze().version, 3u) << "still nothing under the window";
}

}  // namespace
}  // namespace ov_app::cave_haze
