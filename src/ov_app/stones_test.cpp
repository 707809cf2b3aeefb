/*
 * Tests the stones from build job to instance group. The first tests run `update_stones` in a
 * world whose jobs are held back, so that a test decides when a result arrives relative to a
 * reload or a focus change. The later ones check the group keys, the choice of near cells and the
 * transform of one stone by worked numbers, then call `sync_stones` on stones put straight into
 * `StoneState::built`, with no jobs at all.
 */
#include "ov_app/stones.hpp"

#include "ov_app/testing/held_world.hpp"
#include "ov_app/testing/stub_models.hpp"
#include "ov_assets/paths.hpp"
#include "ov_render/models/groups.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/testing/stream_chunks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace ov_app::stones {
namespace {

using ov_world::chunk_data::ChunkContent;

struct StonesWorld : ov_app::testing::HeldWorld {
  explicit StonesWorld(unsigned processors = 8) : HeldWorld("stones") {
    world.init_resource<ov_world::streaming::ChunkIndex>();
    world.init_resource<ov_world::MenusOnly>();
    world.insert_resource(models::new_registry(std::nullopt));
    StoneState state;
    // Jobs are kept in `held` until `run_jobs`, which makes the moment of completion part of the
    // test.
    state.start_job = hold_jobs();
    // A fixed count keeps the limit on running jobs independent of the machine.
    state.processors = [processors] { return processors; };
    world.insert_resource(std::move(state));
    schedule.add_systems(ov_ecs::system<update_stones>());
    if (!initialize()) ADD_FAILURE();
  }
  ov_ecs::Entity chunk(std::int32_t i, std::int32_t j) {
    const ov_ecs::Entity e = world.spawn(ov_world::streaming::Chunk{.file = {}, .coord = {i, j}},
                                         ChunkContent::make(ov_world::testing::stream_chunk_data({i, j})));
    auto& index = world.resource_mut<ov_world::streaming::ChunkIndex>();
    index.chunks[{i, j}] = e;
    // The generation is part of `wanted_key`, so raising it makes the next pass list its chunks
    // again.
    index.generation += 1;
    return e;
  }
  StoneState& state() { return world.resource_mut<StoneState>(); }
};

// Sums over the cells, as a build keeps its stones in one block per cell.
std::size_t stones_of(const BuiltStones& b) {
  std::size_t n = 0;
  for (const auto& block : b.blocks) n += block.size();
  return n;
}

TEST(UpdateStones, BuildsTheFocusChunkAndItsNeighboursNearestFirst) {
  StonesWorld w(4);  // 2 workers: 4 jobs at once
  // 25 chunks, of which the outer ring lies a whole chunk (64 m) from the focus chunk and must
  // stay unbuilt.
  for (std::int32_t j = -2; j <= 2; ++j) {
    for (std::int32_t i = -2; i <= 2; ++i) w.chunk(i, j);
  }
  w.world.spawn(ov_world::WorldPos{32.0, 0.0, 32.0}, ov_world::streaming::StreamFocus{});
  EXPECT_EQ(w.run(), 9u) << "the 3 × 3 block, 4 running and 5 waiting";
  ASSERT_EQ(w.state().running.size(), 4u);
  // The focus stands in the middle of chunk (0, 0), at distance 0, so that chunk is last in
  // `waiting` and is taken first.
  EXPECT_EQ(w.state().running[0].coord, (ov_world::ChunkCoord{0, 0})) << "nearest first";
  EXPECT_EQ(w.world.resource<models::ModelRegistry>().entries.count("baked/rock/stream.glb"), 1u);
  // Each round finishes held jobs, then a pass stores their results and starts waiting chunks in
  // the freed places; the loop ends when a pass starts nothing more.
  while (!w.held.empty()) {
    w.run_jobs();
    w.run();
  }
  EXPECT_EQ(w.run(), 0u);
  EXPECT_EQ(w.state().built.size(), 9u);
  ASSERT_TRUE(w.state().built.contains({0, 0}));
  EXPECT_GT(stones_of(w.state().built.at({0, 0}).first), 0u) << "the stream has stones";
  EXPECT_FALSE(w.state().built.contains({2, 0}));
}

TEST(UpdateStones, AReloadedChunkDropsItsStonesAndALateResult) {
  StonesWorld w;
  const ov_ecs::Entity home = w.chunk(0, 0);
  w.world.spawn(ov_world::WorldPos{32.0, 0.0, 32.0}, ov_world::streaming::StreamFocus{});
  w.run();
  w.run_jobs();
  w.run();
  ASSERT_TRUE(w.state().built.contains({0, 0}));
  // Replaces the component on the same entity without touching the index, so the change query
  // alone has to notice it.
  w.world.insert(home, ChunkContent::make(ov_world::testing::stream_chunk_data({0, 0}, {.slope = 0.0})));
  w.run();
  // One pass both dropped the old stones and started the new job.
  EXPECT_EQ(w.state().running.size(), 1u) << "rebuilt for the new content";
  EXPECT_FALSE(w.state().built.contains({0, 0}));
  // Made with the same arguments as the first content, yet a new attachment: identity counts, not
  // equal data.
  w.world.insert(home, ChunkContent::make(ov_world::testing::stream_chunk_data({0, 0})));
  w.run_jobs();  // the job of the second content finishes after the third arrived
  w.run();
  EXPECT_FALSE(w.state().built.contains({0, 0})) << "a result for content that went is dropped";
}

TEST(UpdateStones, WaitsForTheRegionsAndNeedsOneFocus) {
  StonesWorld w;
  w.world.resource_mut<ov_world::regions::RegionMapSet>().loaded = false;
  w.chunk(0, 0);
  // Without a focus the pass returns before it adds to the pending count, though the model has
  // been requested by then.
  EXPECT_EQ(w.run(), 0u) << "no focus";
  EXPECT_TRUE(w.state().model_requested);
  w.world.spawn(ov_world::WorldPos{32.0, 0.0, 32.0}, ov_world::streaming::StreamFocus{});
  // The chunk is listed and counted, but the region gate keeps its job from starting.
  EXPECT_EQ(w.run(), 1u) << "queued, not started";
  EXPECT_TRUE(w.held.empty());
  w.world.spawn(ov_world::WorldPos{0.0, 0.0, 0.0}, ov_world::streaming::StreamFocus{});
  // The chunk is still in `waiting`; it is not counted because the pass stops at the focus check.
  EXPECT_EQ(w.run(), 0u) << "two foci: nothing";
}

TEST(StreamStoneGroups, KeysAndTheCellsWithin48Metres) {
  // The low 16 bits hold i + 32768 and the next 16 hold j + 32768. For (-1, 2) that gives 7FFF and
  // 8002; the third case takes both fields to their ends, 0000 and FFFF.
  EXPECT_EQ(stream_stone_key(0, 0), 0xF700000080008000ull);
  EXPECT_EQ(stream_stone_key(-1, 2), 0xF700000080027FFFull);
  EXPECT_EQ(stream_stone_key(-32768, 32767), 0xF7000000FFFF0000ull);

  BuiltStones built;
  // Stones in three of the sixteen 16 m cells. Bit n of the mask stands for cell n, and a near
  // cell without stones must leave its bit clear.
  for (const std::size_t cell : {0u, 3u, 15u}) built.blocks[cell].push_back({});
  const struct {
    double fx, fz;
    std::uint32_t mask;
  } cases[] = {
      {8.0, 8.0, 0b1001},                   // cell 15 lies 40√2 m off
      {-48.0, 8.0, 0b0000'0000'0000'0001},  // exactly 48 m west of cell 0: near
      {-48.01, 8.0, 0},
      {64.0 + 48.0, 64.0 + 48.0, 0},        // 48√2 m from cell 15's corner
      {64.0 + 48.0, 60.0, 0b1000'0000'0000'0000},
  };
  for (const auto& c : cases) EXPECT_EQ(near_stone_cells(built, 0, 0, c.fx, c.fz), c.mask) << c.fx << ", " << c.fz;
  // 72 is 8 m into chunk (1, 0), so the answer matches the first case. From x = 8 that chunk
  // begins 56 m away, hence no cells.
  EXPECT_EQ(near_stone_cells(built, 1, 0, 72.0, 8.0), 0b1001u) << "chunk (1, 0) from its own corner";
  EXPECT_EQ(near_stone_cells(built, 1, 0, 8.0, 8.0), 0u);
}

TEST(StreamStoneGroups, AStoneStandsFromUnderTheBedToItsTopAboutItsPartsMiddle) {
  // Three parts, the middle one not found. The scale is one over the box's half extent: 4 upwards
  // means a half height of 0.25.
  const std::vector<StonePart> parts = {{true, 4, {2.0f, 4.0f, 2.0f}, 1, 0.1f}, {false}, {true, 5, {1.0f, 1.0f, 1.0f}, 0, 0.0f}};
  ov_world::stream_stones::StoneRecord stone{.x = 70.0, .z = -60.0, .water = 10.0, .size = 0.5, .height = 0.2,
                                             .ground = 9.6, .yaw = 0.3, .flow = 0.4, .pick = 0.0};
  // pick 0 takes part 0; floor(7919 v) = 1 the missing part; 2 the third.
  const auto inst = stream_stone_instance(stone, 0.25f, 3, 1, -1, parts);
  ASSERT_TRUE(inst.has_value());
  // The stone reaches from 0.15 below the ground to 0.2 above the water: 9.45 to 10.2, so the half
  // height is 0.375 and the middle 9.825.
  const double bottom = 9.6 - 0.15, top = 10.2, hs = (top - bottom) / 2, cy = bottom + hs;
  // The part's middle (0, 0.1, 0) lands on (x − 64, cy, z + 64).
  const auto& t = inst->transform;
  // Relative to the corner of chunk (1, -1), which is (64, -64): 70 − 64 = 6 and −60 + 64 = 4.
  const std::array<float, 3> middle{6.0f, static_cast<float>(cy), 4.0f};
  // Column 3 is the translation and column 1 the up axis, so this carries the part's middle, 0.1
  // up, through the transform.
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(t[3][r] + 0.1f * t[1][r], middle[r], 1e-5f) << r;
  const auto length = [&](int c) { return std::hypot(t[c][0], t[c][1], t[c][2]); };
  EXPECT_NEAR(length(1), hs * 4.0, 1e-5) << "the half height onto the part's";
  // One side is multiplied by the aspect and the other divided by it, so the product is free of
  // it: 0.56² × 4 = 1.2544. The ratio is the aspect squared, hence the bounds 0.64 and 1.44 for an
  // aspect of 0.8 to 1.2.
  EXPECT_NEAR(length(0) * length(2), (1.12 * 0.5) * (1.12 * 0.5) * 4.0, 1e-5) << "the aspect cancels";
  EXPECT_GE(length(0) / length(2), 0.8 * 0.8 - 1e-6);
  EXPECT_LE(length(0) / length(2), 1.2 * 1.2 + 1e-6);
  EXPECT_EQ(inst->model_slot, 4u);
  EXPECT_EQ(inst->part, 1);
  EXPECT_EQ(inst->seed, 0u);
  // The first tint value is the water level measured from the instance's own origin.
  EXPECT_NEAR(inst->tint[0], 10.0f - t[3][1], 1e-6f);
  EXPECT_EQ(inst->tint[1], 0.0f);
  EXPECT_EQ(inst->tint[2], 0.25f);

  // The small addition keeps 7919 × pick just above 1, so rounding cannot floor it to 0 and choose
  // the first part.
  stone.pick = 1.0 / 7919.0 + 1e-9;
  EXPECT_FALSE(stream_stone_instance(stone, 0, 0, 0, 0, parts)) << "its part was not found";
  stone.pick = 2.0 / 7919.0 + 1e-9;
  const auto third = stream_stone_instance(stone, 0, 0, 0, 0, parts);
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(third->model_slot, 5u);
  // The randoms follow n: two stones of one pick lean differently.
  const auto other = stream_stone_instance(stone, 0, 1, 0, 0, parts);
  EXPECT_NE(other->transform[1], third->transform[1]);
}

// The water step's stones over a play world without a renderer.
struct StoneGroupsWorld {
  ov_ecs::World world;
  ov_render::models::ModelState models;
  ov_ecs::Entity focus;
  StoneGroupsWorld() {
    world.insert_resource(models::new_registry(std::nullopt));
    world.insert_resource(ov_world::origin::RenderOrigin{});
    world.insert_resource(StoneState{});
    focus = world.spawn(ov_world::WorldPos{8.0, 0.0, 8.0}, ov_world::streaming::StreamFocus{});
  }
  const ov_render::models::InstanceGroup* group(std::int32_t i, std::int32_t j) const {
    const auto found = models.groups.map.find(stream_stone_key(i, j));
    return found == models.groups.map.end() ? nullptr : &found->second;
  }
  // The block index decides the cell, not the positions: the stones are set out from the chunk's
  // corner, 2 m apart, whichever cell is asked for.
  void add(ov_world::ChunkCoord c, std::size_t cell, std::size_t stones) {
    BuiltStones built;
    for (std::size_t n = 0; n < stones; ++n) {
      built.blocks[cell].push_back({.x = 64.0 * c.i + 2.0 * static_cast<double>(n), .z = 64.0 * c.j, .water = 1.0,
                                    .size = 0.3, .height = 0.1, .ground = 0.7, .pick = 0.1 * static_cast<double>(n)});
    }
    // The null content is never compared here, as `update_stones` does not run in this world.
    world.resource_mut<StoneState>().built[c] = {std::move(built), nullptr};
  }
  void sync() { sync_stones(world, &models); }
};

TEST(StreamStoneGroups, OneGroupAChunkNearTheFocusSetAgainOnlyOnChange) {
  StoneGroupsWorld w;
  w.add({0, 0}, 5, 3);
  w.add({3, 0}, 0, 2);  // 184 m away
  w.sync();
  EXPECT_EQ(w.group(0, 0), nullptr) << "the stone model is not loaded";
  EXPECT_TRUE(w.world.resource<StoneState>().parts.empty());

  // Half extents 0.5, 0.25 and 0.5 give the scale 2, 4, 2 expected below.
  const models::PartBounds box{-0.5f, -0.25f, -0.5f, 0.5f, 0.25f, 0.5f};
  ov_app::testing::load_now(w.world.resource_mut<models::ModelRegistry>(),
                            ov_assets::baked_model_path(kStoneModel).path, ov_app::testing::contents_of(2, {}, {box, box}));
  w.sync();
  ASSERT_EQ(w.world.resource<StoneState>().parts.size(), 2u);
  EXPECT_EQ(w.world.resource<StoneState>().parts[0].scale, (std::array{2.0f, 4.0f, 2.0f}));
  ASSERT_NE(w.group(0, 0), nullptr);
  EXPECT_EQ(w.group(0, 0)->instances.size(), 3u);
  EXPECT_EQ(w.group(3, 0), nullptr) << "beyond 48 m";
  // The mask of shown cells has bit 5 alone; that cell begins at (16, 16), about 11 m from the
  // focus at (8, 8).
  EXPECT_EQ(w.world.resource<StoneState>().shown.at({0, 0}), (std::pair<std::uint32_t, std::uint32_t>{1u << 5, 0}));

  // The counter tells whether a group was set again, which comparing the instances would not show.
  const std::uint64_t changes = w.models.groups.changes;
  w.sync();
  EXPECT_EQ(w.models.groups.changes, changes) << "nothing changed";

  w.world.resource_mut<ov_world::origin::RenderOrigin>() = ov_world::origin::RenderOrigin{{64.0, 0.0, 0.0}, 1};
  w.sync();
  // The offset is the chunk's corner less the render origin, 0 − 64; moving the origin must move
  // the group.
  EXPECT_EQ(w.group(0, 0)->offset, (ov_render::Vec3{-64.0f, 0.0f, 0.0f}));

  // The focus walks east: the far chunk comes in, the first goes.
  w.world.get_mut<ov_world::WorldPos>(w.focus)->x = 200.0;
  // At x = 200 the focus is inside cell 0 of chunk (3, 0), which spans 192 to 208, while cell 5 of
  // chunk (0, 0) ends at 32, 168 m away.
  w.sync();
  EXPECT_EQ(w.group(0, 0), nullptr);
  ASSERT_NE(w.group(3, 0), nullptr);
  EXPECT_EQ(w.group(3, 0)->instances.size(), 2u);
  EXPECT_EQ(w.world.resource<StoneState>().shown.size(), 1u);

  // Without a focus nothing is touched.
  w.world.despawn(w.focus);
  // With `built` emptied, a sync that went on without a focus would remove the group, so its
  // survival shows that the sync stopped early.
  w.world.resource_mut<StoneState>().built.clear();
  w.sync();
  EXPECT_NE(w.group(3, 0), nullptr);
}

}  // namespace
}  // namespace ov_app::stones
