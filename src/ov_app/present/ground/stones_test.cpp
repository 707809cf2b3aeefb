/*
 * Follows stream stones through three stages, each checked apart from the others. The
 * `UpdateStones` tests run `update_stones` with its jobs held back, so a test decides when a
 * result arrives. The group tests fill `StoneState::built` by hand, run `sync_stones` and read the
 * instance groups that come out. The foam tests go from `shown` and `built` to the collar mesh,
 * and the last one on through upload and drawing to pixels. The stages share only `StoneState`,
 * which is why a later stage can be tested without running the earlier ones.
 */
#include "ov_app/present/ground/stones.hpp"

#include "ov_app/testing/held_world.hpp"
#include "ov_app/testing/stub_models.hpp"
#include "ov_assets/paths.hpp"
#include "ov_render/face/water.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/passes/models/groups.hpp"
#include "ov_render/testing/model_fixture.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/testing/stream_chunks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>

namespace ov_app::stones {
namespace {

using ov_world::chunk_data::ChunkContent;

// A world whose schedule has `update_stones` as the system added here. A pass starts jobs,
// `run_jobs()` finishes the held ones, and only the next `run()` takes their results in, so a test
// needs both calls before it looks at `built`.
struct StonesWorld : ov_app::testing::HeldWorld {
  explicit StonesWorld(unsigned processors = 8) : HeldWorld("stones") {
    world.init_resource<ov_world::streaming::ChunkIndex>();
    world.init_resource<ov_world::MenusOnly>();
    world.insert_resource(models::new_registry(std::nullopt));
    StoneState state;
    // Both hooks have to be set before the state moves into the world, as the first pass already
    // asks them where to start jobs and how many may run.
    state.start_job = hold_jobs();
    state.processors = [processors] { return processors; };
    world.insert_resource(std::move(state));
    schedule.add_systems(ov_ecs::system<update_stones>());
    if (!initialize()) ADD_FAILURE();
  }
  // Spawns a loaded chunk and enters it in the index by hand, as no streaming system runs here to
  // do so.
  ov_ecs::Entity chunk(std::int32_t i, std::int32_t j) {
    const ov_ecs::Entity e = world.spawn(ov_world::streaming::Chunk{.file = {}, .coord = {i, j}},
                                         ChunkContent::make(ov_world::testing::stream_chunk_data({i, j})));
    auto& index = world.resource_mut<ov_world::streaming::ChunkIndex>();
    index.chunks[{i, j}] = e;
    // The generation is part of `wanted_key`. Without the step, a chunk added after a pass would
    // leave the key as it was, and the wanted chunks would not be worked out again.
    index.generation += 1;
    return e;
  }
  StoneState& state() { return world.resource_mut<StoneState>(); }
};

std::size_t stones_of(const BuiltStones& b) {
  std::size_t n = 0;
  for (const auto& block : b.blocks) n += block.size();
  return n;
}

// 25 chunks are loaded but only the 3 × 3 block about the focus is wanted. The number `run()`
// gives back is the work still open, running plus waiting.
TEST(UpdateStones, BuildsTheFocusChunkAndItsNeighboursNearestFirst) {
  StonesWorld w(4);  // 2 workers: 4 jobs at once
  for (std::int32_t j = -2; j <= 2; ++j) {
    for (std::int32_t i = -2; i <= 2; ++i) w.chunk(i, j);
  }
  // (32, 32) is the middle of chunk (0, 0), as chunks are 64 m wide, so that chunk is plainly the
  // nearest.
  w.world.spawn(ov_world::WorldPos{32.0, 0.0, 32.0}, ov_world::streaming::StreamFocus{});
  EXPECT_EQ(w.run(), 9u) << "the 3 × 3 block, 4 running and 5 waiting";
  ASSERT_EQ(w.state().running.size(), 4u);
  EXPECT_EQ(w.state().running[0].coord, (ov_world::ChunkCoord{0, 0})) << "nearest first";
  EXPECT_EQ(w.world.resource<models::ModelRegistry>().entries.count("baked/rock/stream.glb"), 1u);
  // Each turn finishes the held jobs, then lets a pass store them and start the next ones: 4, 4
  // and 1 for the nine chunks. The loop ends once a pass starts nothing more.
  while (!w.held.empty()) {
    w.run_jobs();
    w.run();
  }
  EXPECT_EQ(w.run(), 0u);
  EXPECT_EQ(w.state().built.size(), 9u);
  ASSERT_TRUE(w.state().built.contains({0, 0}));
  EXPECT_GT(stones_of(w.state().built.at({0, 0}).first), 0u) << "the stream has stones";
  // Chunk (2, 0) is loaded and indexed, but two chunks away from the focus chunk.
  EXPECT_FALSE(w.state().built.contains({2, 0}));
}

// Three contents pass through one chunk. The first gets its stones, the second drops them and
// starts a job, and the third arrives while that job is still out, so the job's result no longer
// matches the chunk.
TEST(UpdateStones, AReloadedChunkDropsItsStonesAndALateResult) {
  StonesWorld w;
  const ov_ecs::Entity home = w.chunk(0, 0);
  w.world.spawn(ov_world::WorldPos{32.0, 0.0, 32.0}, ov_world::streaming::StreamFocus{});
  w.run();
  w.run_jobs();
  w.run();
  ASSERT_TRUE(w.state().built.contains({0, 0}));
  // A new `ChunkContent` brings a new attachment, and it is the attachment's identity that marks
  // the stored stones as out of date. The chunk index and the focus stay as they were, so the
  // change of content alone has to trigger the rebuild.
  w.world.insert(home, ChunkContent::make(ov_world::testing::stream_chunk_data({0, 0}, {.slope = 0.0})));
  w.run();
  EXPECT_EQ(w.state().running.size(), 1u) << "rebuilt for the new content";
  EXPECT_FALSE(w.state().built.contains({0, 0}));
  w.world.insert(home, ChunkContent::make(ov_world::testing::stream_chunk_data({0, 0})));
  w.run_jobs();  // the job of the second content finishes after the third arrived
  w.run();
  // The third content has the same data as the first, yet the first one's stones do not come back.
  // Its own job has not been run at this point, so nothing may be stored.
  EXPECT_FALSE(w.state().built.contains({0, 0})) << "a result for content that went is dropped";
}

// Two separate gates: without exactly one focus no chunk is wanted, and without loaded regions
// wanted chunks queue up but no job starts.
TEST(UpdateStones, WaitsForTheRegionsAndNeedsOneFocus) {
  StonesWorld w;
  w.world.resource_mut<ov_world::regions::RegionMapSet>().loaded = false;
  w.chunk(0, 0);
  EXPECT_EQ(w.run(), 0u) << "no focus";
  // The model request depends on neither gate, so loading can begin before there is a focus.
  EXPECT_TRUE(w.state().model_requested);
  w.world.spawn(ov_world::WorldPos{32.0, 0.0, 32.0}, ov_world::streaming::StreamFocus{});
  EXPECT_EQ(w.run(), 1u) << "queued, not started";
  EXPECT_TRUE(w.held.empty());
  // The second focus makes the choice ambiguous, and the open work falls from 1 to 0 although a
  // chunk was queued.
  w.world.spawn(ov_world::WorldPos{0.0, 0.0, 0.0}, ov_world::streaming::StreamFocus{});
  EXPECT_EQ(w.run(), 0u) << "two foci: nothing";
}

TEST(StreamStoneGroups, KeysAndTheCellsWithin48Metres) {
  // Each index is shifted by 32768 = 0x8000 to make it unsigned. For (−1, 2) the upper half is 2 +
  // 0x8000 = 0x8002 and the lower 0x8000 − 1 = 0x7FFF; the third key takes both halves to their
  // ends, 0xFFFF and 0.
  EXPECT_EQ(stream_stone_key(0, 0), 0xF700000080008000ull);
  EXPECT_EQ(stream_stone_key(-1, 2), 0xF700000080027FFFull);
  EXPECT_EQ(stream_stone_key(-32768, 32767), 0xF7000000FFFF0000ull);

  BuiltStones built;
  // Cells without stones never set a bit, so only bits 0, 3 and 15 can appear in the masks below.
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
  // Distance goes to a cell's nearest point, not its middle. From (8, 8) cell 3 begins 48 − 8 = 40
  // m away and counts as near, while cell 15 is 40 m off along both axes, about 56.6 m.
  for (const auto& c : cases) EXPECT_EQ(near_stone_cells(built, 0, 0, c.fx, c.fz), c.mask) << c.fx << ", " << c.fz;
  EXPECT_EQ(near_stone_cells(built, 1, 0, 72.0, 8.0), 0b1001u) << "chunk (1, 0) from its own corner";
  // From (8, 8) chunk (1, 0) begins at x = 64, which is 56 m away.
  EXPECT_EQ(near_stone_cells(built, 1, 0, 8.0, 8.0), 0u);
}

// Checks the transform through what must hold for whatever tilt and turn the randoms give: where
// the part's middle lands, the lengths of the axes and the bounds of their ratio.
TEST(StreamStoneGroups, AStoneStandsFromUnderTheBedToItsTopAboutItsPartsMiddle) {
  const std::vector<StonePart> parts = {{true, 4, {2.0f, 4.0f, 2.0f}, 1, 0.1f}, {false}, {true, 5, {1.0f, 1.0f, 1.0f}, 0, 0.0f}};
  ov_world::stream_stones::StoneRecord stone{.x = 70.0, .z = -60.0, .water = 10.0, .size = 0.5, .height = 0.2,
                                             .ground = 9.6, .yaw = 0.3, .flow = 0.4, .pick = 0.0};
  // pick 0 takes part 0; floor(7919 v) = 1 the missing part; 2 the third.
  const auto inst = stream_stone_instance(stone, 0.25f, 3, 1, -1, parts);
  ASSERT_TRUE(inst.has_value());
  // In numbers: bottom 9.45, top 10.2, half height 0.375 and middle 9.825.
  const double bottom = 9.6 - 0.15, top = 10.2, hs = (top - bottom) / 2, cy = bottom + hs;
  // The part's middle (0, 0.1, 0) lands on (x − 64, cy, z + 64).
  const auto& t = inst->transform;
  const std::array<float, 3> middle{6.0f, static_cast<float>(cy), 4.0f};
  // `t[c][r]` is column c, row r, so the point (0, 0.1, 0) lands on column 3 plus 0.1 times column
  // 1. Column 1 leans with the stone, so the translation has to make up for the part's off-centre
  // middle on all three axes.
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(t[3][r] + 0.1f * t[1][r], middle[r], 1e-5f) << r;
  const auto length = [&](int c) { return std::hypot(t[c][0], t[c][1], t[c][2]); };
  EXPECT_NEAR(length(1), hs * 4.0, 1e-5) << "the half height onto the part's";
  EXPECT_NEAR(length(0) * length(2), (1.12 * 0.5) * (1.12 * 0.5) * 4.0, 1e-5) << "the aspect cancels";
  // An aspect a that multiplies one width and divides the other leaves their product alone and
  // makes their ratio a², here between 0.64 and 1.44.
  EXPECT_GE(length(0) / length(2), 0.8 * 0.8 - 1e-6);
  EXPECT_LE(length(0) / length(2), 1.2 * 1.2 + 1e-6);
  EXPECT_EQ(inst->model_slot, 4u);
  EXPECT_EQ(inst->part, 1);
  EXPECT_EQ(inst->seed, 0u);
  // The red tint is measured from the instance's own origin `t[3][1]`, not from the middle of its
  // box, which lies higher by 0.1 times the up column's height.
  EXPECT_NEAR(inst->tint[0], 10.0f - t[3][1], 1e-6f);
  EXPECT_EQ(inst->tint[1], 0.0f);
  EXPECT_EQ(inst->tint[2], 0.25f);

  // The added 1e-9 puts 7919 · pick about 8e-6 above the whole number, so rounding cannot drop the
  // floor to the part before.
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
  ov_render::testing::HandedGroups handed;
  // Refers into `handed`, which therefore has to be declared before it.
  ov_render::models::ModelState& models = handed.state;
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
  // Puts stones straight into `built`, with no content since no job made them. `cell` alone
  // decides whether they count as near; their positions all start at the chunk's corner, 2 m
  // apart, whatever the cell.
  void add(ov_world::ChunkCoord c, std::size_t cell, std::size_t stones) {
    BuiltStones built;
    for (std::size_t n = 0; n < stones; ++n) {
      built.blocks[cell].push_back({.x = 64.0 * c.i + 2.0 * static_cast<double>(n), .z = 64.0 * c.j, .water = 1.0,
                                    .size = 0.3, .height = 0.1, .ground = 0.7, .pick = 0.1 * static_cast<double>(n)});
    }
    world.resource_mut<StoneState>().built[c] = {std::move(built), nullptr};
  }
  // `sync_stones` only gets the hand-over for group edits, so `apply()` comes before `group()`
  // reads the map.
  void sync() {
    sync_stones(world, handed.handed());
    handed.apply();
  }
};

TEST(StreamStoneGroups, OneGroupAChunkNearTheFocusSetAgainOnlyOnChange) {
  StoneGroupsWorld w;
  w.add({0, 0}, 5, 3);
  w.add({3, 0}, 0, 2);  // 184 m away
  w.sync();
  EXPECT_EQ(w.group(0, 0), nullptr) << "the stone model is not loaded";
  EXPECT_TRUE(w.world.resource<StoneState>().parts.empty());

  // Half extents of 0.5, 0.25 and 0.5 give the scales 1 / 0.5 = 2, 1 / 0.25 = 4 and 2 expected
  // below.
  const models::PartBounds box{-0.5f, -0.25f, -0.5f, 0.5f, 0.25f, 0.5f};
  ov_app::testing::load_now(w.world.resource_mut<models::ModelRegistry>(),
                            ov_assets::baked_model_path(kStoneModel).path, ov_app::testing::contents_of(2, {}, {box, box}));
  w.sync();
  ASSERT_EQ(w.world.resource<StoneState>().parts.size(), 2u);
  EXPECT_EQ(w.world.resource<StoneState>().parts[0].scale, (std::array{2.0f, 4.0f, 2.0f}));
  ASSERT_NE(w.group(0, 0), nullptr);
  EXPECT_EQ(w.group(0, 0)->instances.size(), 3u);
  EXPECT_EQ(w.group(3, 0), nullptr) << "beyond 48 m";
  EXPECT_EQ(w.world.resource<StoneState>().shown.at({0, 0}), (std::pair<std::uint32_t, std::uint32_t>{1u << 5, 0}));

  // The change counter shows a group being set again with equal contents, which comparing the
  // instances would miss.
  const std::uint64_t changes = w.models.groups.changes;
  w.sync();
  EXPECT_EQ(w.models.groups.changes, changes) << "nothing changed";

  // The chunk's cells stay the same, as the focus is a world position; only the move count differs
  // from the one in `shown`. The group is set again, with its chunk corner relative to the new
  // origin: 0 − 64 = −64.
  w.world.resource_mut<ov_world::origin::RenderOrigin>() = ov_world::origin::RenderOrigin{{64.0, 0.0, 0.0}, 1};
  w.sync();
  EXPECT_EQ(w.group(0, 0)->offset, (ov_render::Vec3{-64.0f, 0.0f, 0.0f}));

  // The focus walks east: the far chunk comes in, the first goes.
  w.world.get_mut<ov_world::WorldPos>(w.focus)->x = 200.0;
  // At x = 200 the focus stands over the first cells of chunk (3, 0), which begins at x = 192.
  w.sync();
  EXPECT_EQ(w.group(0, 0), nullptr);
  ASSERT_NE(w.group(3, 0), nullptr);
  EXPECT_EQ(w.group(3, 0)->instances.size(), 2u);
  EXPECT_EQ(w.world.resource<StoneState>().shown.size(), 1u);

  // Without a focus nothing is touched.
  w.world.despawn(w.focus);
  // With its stones gone the group would be removed by a normal pass, so its survival shows that
  // the missing focus stops the pass first.
  w.world.resource_mut<StoneState>().built.clear();
  w.sync();
  EXPECT_NE(w.group(3, 0), nullptr);
}


// A stone of the foam tests: its water line `water`, its bed `ground`, its top `height` over the water.
ov_world::stream_stones::StoneRecord foam_stone(double x, double z, double size, double water, double ground,
                                                double height, double yaw = 0.0) {
  return {.x = x, .z = z, .water = water, .size = size, .height = height, .ground = ground, .yaw = yaw, .flow = 0.8,
          .pick = 0.25};
}

// The collar follows an ellipse over the stone's height. For the last case bottom is −0.5 and top
// 1.5, so the water at 1 lies half a half height over the middle: 1.05 · √(1 − 0.5²) / 2.6 ≈ 0.35.
TEST(StoneFoam, TheCollarRadiusFollowsWhereTheWaterCutsTheStone) {
  // The floor of 0.05 under the root keeps a thin collar where the water only touches the stone or
  // misses it. It also has to cover the case without height, where the half height to divide by is
  // 0.
  const double clamp = 1.05 * std::sqrt(0.05) / 2.6;  // 0.0903
  struct Case {
    const char* name;
    ov_world::stream_stones::StoneRecord stone;
    double radius;
  };
  // Bottom = ground − 0.15, top = water + height; the middle of the two is where the stone is widest.
  const Case cases[] = {
      {"no height: bottom and top at one level", foam_stone(0, 0, 0.5, 1.0, 1.0, -0.15), clamp},
      {"middle: widest", foam_stone(0, 0, 0.5, 1.0, 0.15, 1.0), 1.05 / 2.6},
      {"top at the water, size 2", foam_stone(0, 0, 2.0, 1.0, 0.5, 0.0), clamp},
      {"water over the top", foam_stone(0, 0, 0.3, 1.0, 0.5, -0.4), clamp},
      {"water under the bed", foam_stone(0, 0, 0.3, 0.0, 1.0, 2.0), clamp},
      // Half way between the middle (0.5) and the top (1.5): 1.05 √0.75 / 2.6.
      {"half way up", foam_stone(0, 0, 0.7, 1.0, -0.35, 0.5), 1.05 * std::sqrt(0.75) / 2.6},
  };
  for (const Case& c : cases) EXPECT_NEAR(stone_collar_radius(c.stone), c.radius, 1e-6) << c.name;
  EXPECT_NEAR(clamp, 0.0903, 5e-5);
  // Size cancels out of the radius, which would leave 0 / 0 here; the result has to be a plain 0.
  EXPECT_EQ(stone_collar_radius(foam_stone(0, 0, 0.0, 1.0, 0.5, 0.1)), 0.0f) << "a stone of no size";
}

// Three of the four stones lie in shown cells, hence 3 · 4 vertices and 3 · 6 indices.
TEST(StoneFoam, OneQuadAStoneOfTheShownCellsAlongItsFlowOnTheWater) {
  StoneState state;
  BuiltStones a, b;
  a.blocks[0] = {foam_stone(10.0, 20.0, 1.0, 2.0, 1.0, 0.5), foam_stone(12.0, 20.0, 0.5, 2.0, 1.0, 0.2,
                                                                           std::numbers::pi / 2.0)};
  a.blocks[1] = {foam_stone(30.0, 5.0, 1.0, 2.0, 1.0, 0.5)};  // its cell is not shown
  b.blocks[3] = {foam_stone(-50.0, 60.0, 0.4, 3.0, 2.5, 0.1)};
  state.built[{0, 0}] = {std::move(a), nullptr};
  state.built[{-1, 0}] = {std::move(b), nullptr};
  state.shown[{0, 0}] = {1u << 0, 0};
  state.shown[{-1, 0}] = {1u << 3, 0};
  // Positions come out relative to this origin: the stone at (−50, 60) with water at 3 has its
  // middle at (−50 − 10, 3 + 0.012 − 1, 60 + 20).
  const StoneFoam foam = stone_foam_mesh(state, {10.0, 1.0, -20.0});
  ASSERT_EQ(foam.vertices.size(), 12u);
  ASSERT_EQ(foam.indices.size(), 18u);
  // Compares four components within 1e-5. Its `a` and `b` are the vectors passed in and hide the
  // stones above, which have been moved from by now.
  const auto near = [](const ov_render::Vec4& a, const ov_render::Vec4& b) {
    for (int k = 0; k < 4; ++k) {
      if (std::abs(a[k] - b[k]) > 1e-5f) return false;
    }
    return true;
  };
  // Chunk (−1, 0) comes first in key order.
  EXPECT_TRUE(near(foam.vertices[0].mid, {-60.0f, 2.012f, 80.0f, 0.0f}));
  EXPECT_EQ(std::vector<std::uint32_t>(foam.indices.begin() + 6, foam.indices.begin() + 12),
            (std::vector<std::uint32_t>{4, 5, 6, 4, 6, 7}));
  // The first stone of (0, 0), flowing along +x: q = 2.6, corners from one half size upstream to two down.
  const ov_render::falls::FallVertex* v = &foam.vertices[4];
  const float y = 1.012f;
  EXPECT_TRUE(near(v[0].pos, {-2.6f, y, 37.4f, 0.0f}));
  EXPECT_NEAR(v[1].pos[0], 5.2f, 1e-5f);
  EXPECT_NEAR(v[2].pos[2], 42.6f, 1e-5f);
  EXPECT_NEAR(v[3].pos[0], -2.6f, 1e-5f);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].fall[3], 3.0f) << "a foam collar";
    EXPECT_EQ(v[k].wide, (ov_render::Vec4{0.8f, 0.25f, 0.0f, 0.0f})) << "flow speed and pick";
    EXPECT_TRUE(near(v[k].mid, {0.0f, y, 40.0f, 0.0f}));
  }
  EXPECT_EQ((std::array{v[0].fall[0], v[0].fall[1], v[1].fall[0], v[2].fall[1]}), (std::array{-1.0f, -1.0f, 2.0f, 1.0f}));
  EXPECT_FLOAT_EQ(v[0].fall[2], stone_collar_radius(foam_stone(10.0, 20.0, 1.0, 2.0, 1.0, 0.5)));
  // The second flows along +z: downstream corner (2, −1) lies at z + 2q, x + q.
  EXPECT_NEAR(foam.vertices[9].pos[0], 2.0f + 1.3f, 1e-5f);
  EXPECT_NEAR(foam.vertices[9].pos[2], 40.0f + 2.6f, 1e-5f);

  // `built` still holds the stones, so the empty mesh shows that `shown` decides which collars
  // exist.
  state.shown.clear();
  EXPECT_TRUE(stone_foam_mesh(state, {0.0, 0.0, 0.0}).vertices.empty());
}

// `foam_due` has to follow group changes exactly: a missed one leaves old collars on the water, a
// needless one builds and uploads the mesh again.
TEST(StoneFoam, DueWhenAGroupIsSetOrRemovedAndNotOnAQuietFrame) {
  StoneGroupsWorld w;
  w.add({0, 0}, 5, 3);
  const models::PartBounds box{-0.5f, -0.25f, -0.5f, 0.5f, 0.25f, 0.5f};
  ov_app::testing::load_now(w.world.resource_mut<models::ModelRegistry>(),
                            ov_assets::baked_model_path(kStoneModel).path, ov_app::testing::contents_of(1, {}, {box}));
  // Reads the flag and clears it, in place of `sync_stone_foam`, so that each check sees only the
  // sync just before it.
  const auto due = [&] {
    const bool was = w.world.resource<StoneState>().foam_due;
    w.world.resource_mut<StoneState>().foam_due = false;
    return was;
  };
  w.sync();
  EXPECT_TRUE(due()) << "a group set";
  w.sync();
  EXPECT_FALSE(due()) << "nothing changed";
  // Only the count goes up while the origin's position stays the same, as the count is what
  // `shown` remembers.
  w.world.resource_mut<ov_world::origin::RenderOrigin>().moves += 1;
  w.sync();
  EXPECT_TRUE(due()) << "an origin move sets the group again";
  w.world.get_mut<ov_world::WorldPos>(w.focus)->x = 500.0;
  w.sync();
  EXPECT_TRUE(due()) << "a group removed";
  // The removal must be due even with nothing left to show, since the empty mesh is what clears
  // the old collars.
  EXPECT_TRUE(stone_foam_mesh(w.world.resource<StoneState>(), {0.0, 0.0, 0.0}).vertices.empty());
}

// The collars through the game's step into the falls pass of an offscreen renderer on lavapipe, seen from
// above: foam rings the stone's water line, in the water's foam colour, and nothing shows on the stone itself
// or outside its quad.
TEST(StoneFoamPicture, TheStepUploadsTheCollarsAndTheFoamRingsTheStone) {
  constexpr std::uint32_t kSide = 64;
  std::unique_ptr<ov_render::Renderer> renderer = ov_render::testing::offscreen_renderer(kSide, kSide);
  ov_render::shots::ensure_world(*renderer, {.falls = true});
  ov_ecs::World world;
  world.insert_resource(ov_world::origin::RenderOrigin{});
  StoneState state;
  // A stone 1 m across at the origin, its widest at the water line, the water running along +x.
  state.built[{0, 0}].first.blocks[0] = {foam_stone(0.0, 0.0, 1.0, 0.0, -1.0, 0.85)};
  state.shown[{0, 0}] = {1u, 0};
  // No `sync_stones` runs here, so `shown` and this flag are set by hand; without the flag no
  // collars would be handed over.
  state.foam_due = true;
  world.insert_resource(std::move(state));
  ov_render::world::WorldPasses& passes = renderer->world.passes();
  // Set before the step, which copies the foam colour out of the water's look.
  passes.water.look.foam = {0.6f, 0.7f, 0.8f};
  ov_render::falls::FoamHandOver handed = ov_render::foam_hand_over(*renderer);
  sync_stone_foam(world, handed);
  EXPECT_FALSE(world.resource<StoneState>().foam_due);
  // The step only fills the hand-over's record. `prepare_foam` then uploads it and empties the
  // record, so one mesh is not uploaded twice.
  EXPECT_EQ(passes.falls.foam.index_count, 0u) << "nothing uploaded before the prepare step";
  ov_render::prepare_foam(*renderer, handed);
  EXPECT_FALSE(handed.record.has_value());
  EXPECT_EQ(passes.falls.foam.index_count, 6u);
  EXPECT_EQ(passes.falls.pending.foam, (ov_render::Vec4{0.6f, 0.7f, 0.8f, 0.0f}));

  namespace shots = ov_render::shots;
  // From 9 m above the middle of the quad (x = 1.3), looking down with a 0.1 m lean to keep the view defined;
  // the view of one radian spans 2 · 9 tan 0.5 = 9.8 m, so a metre is about 6.5 pixels.
  const ov_render::Vec3 eye{1.3f, 9.0f, 0.1f}, target{1.3f, 0.0f, 0.0f};
  ov_render::FrameInput in = shots::ground_input(kSide, kSide, eye, target);
  in.camera.view_proj = shots::look_at_perspective(eye, target, 1.0f, 1.0f);
  ov_render::write_frame_views(*renderer, in, nullptr);
  ov_gpu::CommandEncoder encoder = renderer->device.create_command_encoder("stone foam test");
  // Clears the target to black in a pass of its own, so any light read back later comes from the
  // foam.
  ov_render::begin_scene_pass(*renderer, "clear", encoder, renderer->hdr_scene_view,
                              {.clear = true, .clear_color = {0, 0, 0, 0}})
      .end();
  EXPECT_TRUE(ov_render::falls::record_foam(passes.falls, ov_render::scene_context(*renderer), encoder));
  renderer->queue.submit({encoder.finish()});
  const std::vector<std::array<float, 4>> picture = shots::read_rgba16f(*renderer, renderer->hdr_scene);
  ASSERT_EQ(picture.size(), std::size_t{kSide} * kSide);
  // World (x, z) of a pixel centre on the water (a top-down view: x to the right, z downward).
  const float metre = static_cast<float>(kSide) / (18.0f * std::tan(0.5f));
  std::size_t ring = 0, on_stone = 0, outside = 0;
  float bluest = 0.0f;
  for (std::uint32_t py = 0; py < kSide; ++py) {
    for (std::uint32_t px = 0; px < kSide; ++px) {
      const auto& t = picture[std::size_t{py} * kSide + px];
      const bool lit = t[0] + t[1] + t[2] > 1e-3f;
      // Pixel 0 lies at about x = −3.5 and pixel 63 at about 6.1, so the picture holds the whole
      // quad from −2.6 to 5.2 with a border to look for stray foam.
      const float x = eye[0] + (static_cast<float>(px) + 0.5f - 0.5f * kSide) / metre;
      const float z = (static_cast<float>(py) + 0.5f - 0.5f * kSide) / metre;
      const float d = std::hypot(x, z);
      const bool in_quad = x > -2.6f && x < 5.2f && std::abs(z) < 2.6f;
      // The extra 0.3 m, about two pixels, leaves out those at the quad's edge, where the leaning
      // view and pixel coverage blur the limit.
      if (!in_quad && (std::abs(z) > 2.9f || x < -2.9f || x > 5.5f)) outside += lit ? 1 : 0;
      if (d < 0.5f) on_stone += lit ? 1 : 0;
      // The collar's radius is 1.05 · √(1 − 0.15²) ≈ 1.04 m, as the stone's middle lies 0.15 m
      // under the water. The ring is counted just outside it, and the limit on x keeps the
      // downstream side out.
      if (d > 1.1f && d < 1.6f && x < 0.5f) ring += lit ? 1 : 0;
      // Over black, the ratio of blue to red does not depend on how strong the foam is at a pixel,
      // so it can be held against 0.8 / 0.6.
      if (lit) bluest = std::max(bluest, t[2] / std::max(t[0], 1e-6f));
    }
  }
  EXPECT_EQ(outside, 0u) << "nothing beyond the quad";
  EXPECT_EQ(on_stone, 0u) << "no foam on the stone";
  EXPECT_GE(ring, 6u) << "foam at the stone's upstream rim";
  EXPECT_NEAR(bluest, 0.8f / 0.6f, 0.1f) << "the water's foam colour";
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::stones
