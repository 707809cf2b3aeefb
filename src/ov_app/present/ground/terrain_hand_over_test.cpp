/*
 * Checks the coarse floor walk on hand-made grids, and the two-part terrain step against an
 * offscreen renderer. The step's tests spawn chunk entities, change them between steps and then
 * compare the table's records, its two revision counters and the queue writes counted around a
 * step. The counters add up from the zero set in `SetUp`, so an expected value is the sum over all
 * steps of the test so far. Many tests end with one more step that must write nothing, which shows
 * that the step's entries were left in a state the next one can match.
 */
#include "ov_app/present/ground/terrain_hand_over.hpp"

#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/game/sync_ground.hpp"
#include "ov_app/present/ground/terrain.hpp"
#include "ov_app/testing/sync_suite.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ov_app::game {
namespace {

using ov_world::ground::GroundMesh;
using ov_world::ground::GroundVertex;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Stores the float's bits low byte first in the vertex's first four bytes, where `height_of` loads
// them in that order; the other bytes stay as they are. For 1.0f the bits are 0x3F800000, so the
// bytes become 00 00 80 3F.
void set_height(GroundVertex& vertex, float h) {
  const auto bits = std::bit_cast<std::uint32_t>(h);
  for (int k = 0; k < 4; ++k) vertex.bytes[k] = static_cast<std::uint8_t>(bits >> (8 * k));
}

// A grid whose height at (row, column) is `height(row, column)`.
template <class F>
std::vector<GroundVertex> grid(F height) {
  std::vector<GroundVertex> vertices(kChunkVertices);
  for (std::uint32_t r = 0; r < 65; ++r) {
    for (std::uint32_t c = 0; c < 65; ++c) set_height(vertices[r * 65 + c], height(r, c));
  }
  return vertices;
}

// The full list of six indices a cell, without the cells in `left_out` (row × 64 + column).
std::vector<std::uint16_t> indices_without(std::initializer_list<std::uint32_t> left_out) {
  std::vector<std::uint16_t> out;
  for (std::uint32_t cell = 0; cell < 64 * 64; ++cell) {
    if (std::find(left_out.begin(), left_out.end(), cell) != left_out.end()) continue;
    // A row has 65 vertices but 64 cells, so the corner's number runs ahead by one for each row.
    // Cell 1325 (row 20, column 45) starts at vertex 20 × 65 + 45 = 1345, and `block_floor` gets
    // back 1345 − 1345 / 65 = 1325. The largest index, 4158 + 66 = 4224, fits 16 bits.
    const auto v = static_cast<std::uint16_t>(cell / 64 * 65 + cell % 64);
    // Two triangles cover the cell. Its own corner `v` has to come first, since `block_floor`
    // tells the cell from the first index of each six.
    for (const std::uint16_t i : {v, std::uint16_t(v + 65), std::uint16_t(v + 1), std::uint16_t(v + 1),
                                  std::uint16_t(v + 65), std::uint16_t(v + 66)}) {
      out.push_back(i);
    }
  }
  return out;
}

TEST(BlockFloor, TakesTheLowestOfEachBlocksNineByNineVerticesBorderRowsShared) {
  // Height rises with row and column; one low vertex on the border of blocks (0, 0) to (1, 1) and one NaN.
  std::vector<GroundVertex> vertices = grid([](std::uint32_t r, std::uint32_t c) { return float(r + 2 * c); });
  // Vertex (8, 8) ends the 9 × 9 heights of block (0, 0) and begins those of (1, 1); it also lies
  // on the borders of (0, 1) and (1, 0), so all four must report it.
  set_height(vertices[8 * 65 + 8], -5.0f);  // the corner shared by four blocks
  set_height(vertices[40 * 65 + 40], std::nanf(""));  // the lowest of block (5, 5): the next one counts
  const BlockFloor floor = block_floor(vertices, std::nullopt);
  for (std::uint32_t br = 0; br < 8; ++br) {
    for (std::uint32_t bc = 0; bc < 8; ++bc) {
      const bool shares_corner = br <= 1 && bc <= 1;
      // Heights rise in both directions, so a block's lowest vertex is its first: block (2, 3)
      // gives 16 + 2 × 24 = 64.
      float expected = shares_corner ? -5.0f : float(br * 8 + 2 * bc * 8);
      // With (40, 40) skipped, its neighbour in the next row gives 41 + 80 = 121, which is lower
      // than 40 + 82 = 122 in the next column.
      if (br == 5 && bc == 5) expected = 41.0f + 80.0f;
      EXPECT_EQ(floor.blocks[br * 8 + bc], expected) << br << ", " << bc;
    }
  }
  EXPECT_EQ(floor.low, -5.0f);
  // The highest is the last vertex, row 64 and column 64.
  EXPECT_EQ(floor.high, float(64 + 128));
}

// Neighbouring blocks share border vertices but no cells, so one gap must leave the floors around
// it at the flat height.
TEST(BlockFloor, AnUndrawnCellMakesOnlyItsOwnBlockMinusInfinity) {
  const std::vector<GroundVertex> flat = grid([](std::uint32_t, std::uint32_t) { return 3.0f; });
  struct Case {
    const char* name;
    std::vector<std::uint16_t> indices;
    int minus_inf_block;  // -1: none
  };
  // The block number is row / 8 × 8 + column / 8: cell (20, 45) lies in block (2, 5), number 21,
  // and the last cell, (63, 63), in block 63.
  const Case cases[] = {
      {"every cell listed", indices_without({}), -1},
      {"cell (row 20, column 45) left out", indices_without({20 * 64 + 45}), 2 * 8 + 5},
      {"the last cell left out", indices_without({64 * 64 - 1}), 63},
  };
  for (const Case& c : cases) {
    const BlockFloor floor = block_floor(flat, std::span<const std::uint16_t>(c.indices));
    for (int b = 0; b < 64; ++b) {
      EXPECT_EQ(floor.blocks[b], b == c.minus_inf_block ? -kInf : 3.0f) << c.name << ", block " << b;
    }
  }
  // No index list at all means that every cell is drawn, the same result as the full list.
  const BlockFloor none = block_floor(flat, std::nullopt);
  for (const float f : none.blocks) EXPECT_EQ(f, 3.0f);
}

TEST(BlockFloorDeathTest, ACellPastTheGridStopsTheProgram) {
  const std::vector<GroundVertex> flat = grid([](std::uint32_t, std::uint32_t) { return 0.0f; });
  // Vertex 4224 gives 4224 − 4224 / 65 = 4160, past the last cell, 4095. The five zeros complete
  // the group of six, without which the index would not be read.
  const std::vector<std::uint16_t> past{65 * 65 - 1, 0, 0, 0, 0, 0};  // cell 4160
  EXPECT_DEATH(block_floor(flat, std::span<const std::uint16_t>(past)), "cell 4160");
}

// A play world of chunk entities over an offscreen renderer with its world passes installed; each test
// starts with an empty terrain table.
class SyncTerrain : public testing::SyncSuite {
 protected:
  void SetUp() override {
    SyncSuite::SetUp();
    // The table and its counters start from zero together, because the tests compare the counters
    // with whole sums, such as 2 after two uploads.
    pass().chunks.clear();
    pass().terrain_revision = 0;
    pass().terrain_place_revision = 0;
  }

  // A flat mesh. Any count other than `kChunkVertices` makes one that `sync_terrain` marks as not
  // drawable.
  static std::shared_ptr<const GroundMesh> mesh(std::size_t vertices = kChunkVertices, float height = 1.0f) {
    auto out = std::make_shared<GroundMesh>();
    out->vertices.resize(vertices);
    for (GroundVertex& v : out->vertices) set_height(v, height);
    return out;
  }
  // The version is the test's own choice. The step compares versions and not mesh bytes, so a test
  // that swaps a mesh has to raise the version for the new one to be uploaded.
  ov_ecs::Entity chunk(std::int32_t i, std::int32_t j, std::uint32_t version = 1) {
    ov_world::streaming::Chunk c;
    c.coord = {i, j};
    return world_.spawn(std::move(c), terrain::TerrainMesh{mesh(), version});
  }
  ov_render::terrain::TerrainPass& pass() { return renderer_->world.passes().terrain; }
  // One step; the queue writes it made.
  ov_render::timing::FrameCounts step() { return counted([&] { sync_terrain_step(world_, *renderer_); }); }

};

TEST_F(SyncTerrain, UploadsOnceThenWritesNothingWhileNothingChanges) {
  const ov_ecs::Entity a = chunk(2, -3);
  chunk(0, 0);
  step();
  ASSERT_EQ(pass().chunks.size(), 2u);
  const ov_render::terrain::TerrainChunk& record = pass().chunks.at(a.to_bits());
  // Chunk (2, −3) lies at 2 × 64 = 128 and −3 × 64 = −192 from an origin of 0.
  EXPECT_EQ(record.offset, (ov_render::Vec3{128.0f, 0.0f, -192.0f}));
  EXPECT_EQ(record.mesh_version, 1u);
  EXPECT_EQ(pass().terrain_revision, 2u);
  EXPECT_EQ(pass().terrain_place_revision, 2u);

  // Both chunks match their entries, so no place is listed and the counters stay at the 2 that the
  // two uploads left.
  const ov_render::timing::FrameCounts counts = step();
  EXPECT_EQ(counts.queue_writes, 0u);
  EXPECT_EQ(pass().terrain_revision, 2u);
  EXPECT_EQ(pass().terrain_place_revision, 2u);
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

TEST_F(SyncTerrain, AnOriginMovedByAChunkRewritesEachPlaceOnceAndRebuildsNothing) {
  for (int i = 0; i < 3; ++i) chunk(i, 1);
  step();
  // A different origin makes all entries invalid at once, so the three chunks are asked again
  // although their versions are the same. With j = 1 and the origin at z = −64, each lands at 64 +
  // 64 = 128.
  world_.resource_mut<ov_world::origin::RenderOrigin>().origin = {64.0, 0.0, -64.0};
  const ov_render::timing::FrameCounts counts = step();
  EXPECT_EQ(counts.queue_writes, 3u);
  EXPECT_EQ(counts.queue_write_bytes, 3u * 16u);
  // The three uploads raised both counters to 3; the three moves raise only the place counter, to
  // 6.
  EXPECT_EQ(pass().terrain_revision, 3u);
  EXPECT_EQ(pass().terrain_place_revision, 6u);
  for (const auto& [key, record] : pass().chunks) EXPECT_EQ(record.offset[2], 128.0f);
  EXPECT_EQ(step().queue_writes, 0u) << "the moved places are kept";
}

// A steady step compares each chunk with what the last step left instead of searching the table: a chunk
// that changed its coordinate, a record taken from the table by another hand, and one replaced in it must
// still be noticed.
TEST_F(SyncTerrain, StepsAfterASteadyOneStillSeeMovedChunksAndRecordsChangedBehindThem) {
  const ov_ecs::Entity a = chunk(0, 0);
  const ov_ecs::Entity b = chunk(1, 0);
  step();
  // This brings the step into its steady state, with entries that match the table, so that the
  // changes below are met by the comparison with entries.
  ASSERT_EQ(step().queue_writes, 0u);

  ov_world::streaming::Chunk moved;
  moved.coord = {3, 2};
  // Key and mesh version stay the same here; the coordinate alone tells the entry apart. The other
  // chunk still matches, hence a single write of one place.
  world_.insert(a, std::move(moved));
  ov_render::timing::FrameCounts counts = step();
  EXPECT_EQ(counts.queue_writes, 1u);
  EXPECT_EQ(counts.queue_write_bytes, 16u);
  EXPECT_EQ(pass().chunks.at(a.to_bits()).offset, (ov_render::Vec3{192.0f, 0.0f, 128.0f}));

  // Erased straight from the table, past the step. One record against two entries is enough to
  // make the entries invalid, so both chunks are asked and the missing one is wanted whole.
  pass().chunks.erase(b.to_bits());
  counts = step();
  ASSERT_TRUE(pass().chunks.contains(b.to_bits())) << "the record taken away is built again";
  EXPECT_GT(counts.queue_write_bytes, ov_render::terrain::kChunkVertexBytes);

  const std::shared_ptr<const GroundMesh> other = mesh();
  ov_render::terrain::ChunkMesh replaced;
  replaced.vertices = std::span(reinterpret_cast<const std::uint8_t*>(other->vertices.data()),
                                ov_render::terrain::kChunkVertexBytes);
  replaced.offset = {5.0f, 5.0f, 5.0f};
  // This time the number of records stays at 2 and the origin is the same, so the count cannot
  // give the change away; the state the table reports, such as its version, has to.
  ov_render::terrain::upload_chunk(pass(), renderer_->device, renderer_->queue, b.to_bits(), replaced);
  step();
  EXPECT_EQ(pass().chunks.at(b.to_bits()).mesh_version, 1u) << "a record replaced by another hand is rebuilt";
  EXPECT_EQ(pass().chunks.at(b.to_bits()).offset, (ov_render::Vec3{64.0f, 0.0f, 0.0f}));
  EXPECT_EQ(step().queue_writes, 0u);
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

TEST_F(SyncTerrain, ANewVersionRebuildsAndAWrongVertexCountDropsTheRecord) {
  const ov_ecs::Entity a = chunk(0, 0, 1);
  const ov_ecs::Entity b = chunk(1, 0, 1);
  step();
  world_.insert(a, terrain::TerrainMesh{mesh(kChunkVertices, 7.0f), 2});
  // One vertex short, 4224 instead of 4225: the chunk is still walked, but the table must drop its
  // record and the step its entry.
  world_.insert(b, terrain::TerrainMesh{mesh(kChunkVertices - 1), 2});
  const ov_render::timing::FrameCounts counts = step();
  EXPECT_GT(counts.queue_write_bytes, ov_render::terrain::kChunkVertexBytes) << "the new mesh was uploaded";
  ASSERT_EQ(pass().chunks.size(), 1u);
  EXPECT_EQ(pass().chunks.at(a.to_bits()).mesh_version, 2u);
  EXPECT_EQ(pass().chunks.at(a.to_bits()).block_heights[0], 7.0f);
  // Two for the first uploads, then one for the rebuilt record and one for the dropped one.
  EXPECT_EQ(pass().terrain_revision, 4u);
  EXPECT_EQ(pass().terrain_place_revision, 4u);
}

TEST_F(SyncTerrain, ThreeChunksGoneInOneFrameRaiseEachCounterOnce) {
  std::vector<ov_ecs::Entity> chunks;
  for (int i = 0; i < 5; ++i) chunks.push_back(chunk(i, 0));
  step();
  for (int k = 0; k < 3; ++k) world_.despawn(chunks[k]);
  // The walk needs both components, so a chunk that only lost its mesh counts as gone, just like a
  // despawned one.
  world_.remove<terrain::TerrainMesh>(chunks[3]);
  step();
  EXPECT_EQ(pass().chunks.size(), 1u);
  EXPECT_TRUE(pass().chunks.contains(chunks[4].to_bits()));
  // Five uploads, then a single raise for the four records dropped in one pass: 5 + 1 = 6.
  EXPECT_EQ(pass().terrain_revision, 6u);
  EXPECT_EQ(pass().terrain_place_revision, 6u);
  // The key set goes back into the world with this pass's keys still in it, so it can be read
  // after the step.
  EXPECT_TRUE(world_.resource<sync_scratch::AliveKeys>().keys.contains(chunks[4].to_bits()));
}

TEST_F(SyncTerrain, OwnIndicesAndSolidsGetTheirBuffers) {
  // A copy, because `mesh` gives a shared read-only mesh and the fields below have to be set.
  auto with = std::make_shared<GroundMesh>(*mesh());
  // Cell 5 is row 0, column 5, in block 0. That block alone becomes minus infinity, while block 1
  // keeps the height 1.
  with->indices = indices_without({5});
  with->solids = std::vector<ov_world::ground::SolidVertex>(9);
  // The solids' bounds are taken from these two fields and not from the vertices. They widen the
  // record's height range from 1..1 to −20..30 but leave the block floors alone.
  with->solids_low = -20.0f;
  with->solids_high = 30.0f;
  ov_world::streaming::Chunk c;
  const ov_ecs::Entity e = world_.spawn(std::move(c), terrain::TerrainMesh{with, 4});
  step();
  const ov_render::terrain::TerrainChunk& record = pass().chunks.at(e.to_bits());
  EXPECT_EQ(record.index_count, with->indices->size());
  EXPECT_EQ(record.solids_count, 9u);
  EXPECT_EQ(record.block_heights[0], -kInf);
  EXPECT_EQ(record.block_heights[1], 1.0f);
  EXPECT_EQ(record.height_min, -20.0f);
  EXPECT_EQ(record.height_max, 30.0f);
}

// Two play worlds given the same chunks, versions and origin moves leave byte-equal records and make the
// same writes, frame by frame: the meshes' bytes are the presenter's, so equal writes are equal uploads.
TEST_F(SyncTerrain, TwoWorldsWithTheSameChunksAndMovesGiveEqualRecordsAndWrites) {
  struct Frame {
    std::vector<std::uint8_t> records;  // every record's place, heights, blocks and version, in key order
    std::uint64_t revisions = 0;
    ov_render::timing::FrameCounts counts;
  };
  // Compares values by their bytes, so even floats must agree bit for bit. Appending field by
  // field keeps other parts of the record out of the comparison.
  const auto append = [](std::vector<std::uint8_t>& out, const auto& value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(value));
  };
  // Both runs share one renderer, so the table and counters are reset for each; the step's own
  // entries live in the world that is passed in.
  const auto run = [&](ov_ecs::World& world) {
    pass().chunks.clear();
    pass().terrain_revision = 0;
    pass().terrain_place_revision = 0;
    std::vector<ov_ecs::Entity> chunks;
    // Each chunk gets heights of its own, so a record filled from another chunk's mesh would show
    // in the bytes.
    const auto hilly = [](std::int32_t i, std::int32_t j) {
      auto out = std::make_shared<GroundMesh>();
      out->vertices = grid([&](std::uint32_t r, std::uint32_t c) {
        return std::sin(0.1f * static_cast<float>(r) + static_cast<float>(i)) * 5.0f +
               0.3f * static_cast<float>(c) - static_cast<float>(j);
      });
      return std::shared_ptr<const GroundMesh>(std::move(out));
    };
    for (std::int32_t i = -1; i <= 1; ++i) {
      for (std::int32_t j = -1; j <= 1; ++j) {
        ov_world::streaming::Chunk c;
        c.coord = {i, j};
        chunks.push_back(world.spawn(std::move(c), terrain::TerrainMesh{hilly(i, j), 1}));
      }
    }
    std::vector<Frame> frames;
    // Frame 0 uploads, frame 1 moves the origin by whole chunks, frame 2 keeps it while chunks
    // change, and frame 3 moves it on all three axes, once by a fraction of a chunk.
    const std::array<std::array<double, 3>, 4> origins{{{0, 0, 0}, {64, 0, -64}, {64, 0, -64}, {-128.5, 2, 192}}};
    for (std::size_t f = 0; f < origins.size(); ++f) {
      world.resource_mut<ov_world::origin::RenderOrigin>().origin = origins[f];
      if (f == 2) {
        // Index 4 is the middle chunk, (0, 0). It takes the shape of `hilly(7, 7)` but keeps its
        // coordinate, while chunk (−1, −1) leaves in the same frame.
        world.insert(chunks[4], terrain::TerrainMesh{hilly(7, 7), 2});
        world.despawn(chunks[0]);
      }
      Frame frame;
      frame.counts = counted([&] { sync_terrain_step(world, *renderer_); });
      for (const auto& [key, record] : pass().chunks) {
        // The key is part of the bytes, so the runs agree only if both worlds give out the same
        // entity ids for the same order of spawns.
        append(frame.records, key);
        append(frame.records, record.offset);
        append(frame.records, record.height_min);
        append(frame.records, record.height_max);
        append(frame.records, record.block_heights);
        append(frame.records, record.mesh_version);
      }
      // Packs both counters into one number. Nine chunks over four frames keep the place counter
      // well below 1000, so it does not spill into the other.
      frame.revisions = pass().terrain_revision * 1000 + pass().terrain_place_revision;
      frames.push_back(std::move(frame));
    }
    return frames;
  };
  const std::vector<Frame> first = run(world_);
  ov_ecs::World other;
  other.insert_resource(ov_world::origin::RenderOrigin{});
  const std::vector<Frame> second = run(other);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t f = 0; f < first.size(); ++f) {
    EXPECT_EQ(first[f].records, second[f].records) << "frame " << f;
    EXPECT_EQ(first[f].revisions, second[f].revisions) << "frame " << f;
    EXPECT_EQ(first[f].counts, second[f].counts) << "frame " << f;
  }
  EXPECT_EQ(first[1].counts.queue_writes, 9u) << "the move re-placed every chunk";
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

// Each change a step meets, alone or with a chunk gone in the same frame, leaves the table exactly the frame's
// drawable chunks; and the table's state comes back into the step's record within the step, so the next step
// finds its entries still good: it lists nothing for the table, makes nothing and keeps nothing.
TEST_F(SyncTerrain, EachChangeLeavesTheTableTheFramesChunksAndTheNextStepAsksNothing) {
  enum class Change { NewChunk, OriginMoved, NewVersion, Undrawable, Nothing };
  const struct Case {
    const char* name;
    Change change;
  } cases[] = {{"a chunk arrives", Change::NewChunk},
               {"the origin moves", Change::OriginMoved},
               {"a mesh of a new version", Change::NewVersion},
               {"a mesh the table cannot draw", Change::Undrawable},
               {"nothing else", Change::Nothing}};
  for (const Case& c : cases) {
    for (const bool one_gone : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (one_gone ? ", a chunk gone" : ""));
      // Each case has a new world but the table is shared, so the records of the case before must
      // go first; keys of the new world could equal theirs.
      pass().chunks.clear();
      ov_ecs::World world;
      world.insert_resource(ov_world::origin::RenderOrigin{});
      const auto spawn = [&](std::int32_t i, std::size_t vertices = kChunkVertices, std::uint32_t version = 1) {
        ov_world::streaming::Chunk chunk;
        chunk.coord = {i, 0};
        return world.spawn(std::move(chunk), terrain::TerrainMesh{mesh(vertices), version});
      };
      const ov_ecs::Entity a = spawn(0), b = spawn(1), gone = spawn(2);
      sync_terrain_step(world, *renderer_);
      ASSERT_EQ(pass().chunks.size(), 3u);

      // The entities the table must hold after the step; each change below edits this list along
      // with the world.
      std::vector<ov_ecs::Entity> drawn{a, b, gone};
      switch (c.change) {
        case Change::NewChunk:
          drawn.push_back(spawn(3));
          break;
        case Change::OriginMoved:
          world.resource_mut<ov_world::origin::RenderOrigin>().origin = {64.0, 0.0, 0.0};
          break;
        case Change::NewVersion:
          world.insert(a, terrain::TerrainMesh{mesh(kChunkVertices, 4.0f), 2});
          break;
        case Change::Undrawable:
          world.insert(b, terrain::TerrainMesh{mesh(kChunkVertices - 1), 2});
          drawn.erase(drawn.begin() + 1);
          break;
        case Change::Nothing:
          break;
      }
      if (one_gone) {
        world.despawn(gone);
        drawn.erase(std::find(drawn.begin(), drawn.end(), gone));
      }
      sync_terrain_step(world, *renderer_);
      EXPECT_EQ(pass().chunks.size(), drawn.size());
      for (const ov_ecs::Entity e : drawn) EXPECT_TRUE(pass().chunks.contains(e.to_bits()));

      // Runs the step's parts one by one, because `places` has to be read between them:
      // `sync_terrain_meshes` empties it.
      ov_render::terrain::HandOver& hand = sync_terrain(world, ov_render::terrain_table(*renderer_));
      // A chunk whose mesh the table cannot draw keeps no entry: it and those after it in the walk, matched by
      // their turn, are asked again (and only moved, if at all).
      if (c.change != Change::Undrawable) {
        EXPECT_TRUE(hand.places.empty()) << "the next step found its entries good";
      }
      ov_render::place_chunks(*renderer_, hand);
      sync_terrain_meshes(world, hand);
      // Holds for the undrawable mesh too: it is refused again and not wanted.
      EXPECT_TRUE(hand.uploads.empty());
      // With an undrawable mesh and no chunk gone, the table has two records and two chunks are
      // kept. As 2 + 0 is not more than 2, no keys are collected.
      EXPECT_FALSE(hand.keep);
      ov_render::prepare_terrain(*renderer_, hand);
    }
  }
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

// The step's two parts work on one record, the one its first part gave.
TEST(SyncTerrainDeathTest, TheSecondPartWithoutTheFirstsRecordStopsTheProgram) {
  // The threadsafe style runs the test binary anew for the dying statement instead of going on in
  // a plain fork, which matters when a process has other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ov_ecs::World world;
  ov_render::terrain::HandOver other;
  // This world never ran the first part, so it holds no `TerrainSeen` and the check stops before
  // `other` is used.
  EXPECT_DEATH(sync_terrain_meshes(world, other), "the terrain step's second part without its first");
}

TEST(SyncTerrainDeathTest, BeforeTheWorldPassesStopsWithTheirMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The renderer is made inside the dying statement, so it exists only in the child process. The
  // expected text is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH(
      {
        auto renderer = ov_render::testing::offscreen_renderer(16, 16);
        ov_ecs::World world;
        world.insert_resource(ov_world::origin::RenderOrigin{});
        world.spawn(ov_world::streaming::Chunk{}, terrain::TerrainMesh{});
        sync_terrain_step(world, *renderer);
      },
      "a pass of the world's read before it was made \\(Renderer::world_ready\\)");
}

}  // namespace
}  // namespace ov_app::game
