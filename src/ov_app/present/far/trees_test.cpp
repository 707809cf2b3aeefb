/*
 * Pins down how far trees are thinned, keyed, loaded and planned. The group tests call the job's
 * body directly on a hand-made `PlanJob` and compare its instances with a hash and numbers worked
 * out here. The loading and planning tests run both systems in a small world, with files written
 * to a scratch folder and a job starter that queues jobs in place of the pool. A plan therefore
 * takes three steps: a frame starts it, `run_jobs` builds it, and a further frame takes it in.
 * Tests that skip one of these steps look at the state in between.
 */
#include "ov_app/present/far/trees.hpp"

#include "ov_app/testing/recorded_log.hpp"
#include "ov_app/testing/stub_models.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_world/sample/far_writers.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <deque>
#include <fstream>
#include <thread>

namespace ov_app::far_trees {
namespace {

using ov_world::WorldPos;
using ov_world::far_trees::FarTree;

// The tree hash as written out: the MurmurHash3 finaliser's multipliers over the tile-local bits.
double tree_u(float x, float z) {
  // The bits of x are mixed and multiplied before z comes in, so swapping x and z gives another
  // number. All steps wrap at 32 bits.
  std::uint32_t h = std::bit_cast<std::uint32_t>(z) ^ ((std::bit_cast<std::uint32_t>(x) ^ 0x9E3779B9u) * 0x85EBCA6Bu);
  h = ((h >> 15) ^ h) * 0xC2B2AE35u;
  h ^= h >> 16;
  // The top 24 bits over 2^24 give a value from 0 up to but not including 1, so a keep fraction of
  // 1 keeps every tree under `u < keep`.
  return static_cast<double>(h >> 8) / 16777216.0;
}

// A job over one tile (0, 0) of the given trees, one model whose variant 0 is slot 7 part 0.
PlanJob one_tile_job(std::vector<FarTree> trees) {
  auto data = std::make_shared<FarTreesData>();
  data->model_names = {"tree/oak"};
  data->tiles[{0, 0}] = std::move(trees);
  PlanJob job;
  // Tile (5, 5) is asked for but absent from the data, so a correct result has one group, not two.
  job.tiles = {{0, 0}, {5, 5}};
  job.data = std::move(data);
  // One table with one filled entry: variants 1 to 255 of model 0 have no part, and a model index
  // from 1 up lies past the end of `parts`.
  job.parts.resize(1);
  job.parts[0][0] = models::PartRef{7, 0};
  return job;
}

TEST(FarTreeGroups, ThinWithDistanceAndGrowTheKeptTrees) {
  // Trees along z = 0 at 640 m from the focus at (0, 0): keep fraction 0.5, so exactly those with u < 0.5.
  std::vector<FarTree> trees;
  for (int k = 0; k < 64; ++k) {
    const float z = 8.0f * static_cast<float>(k);
    // Solving for x puts every tree on one circle round the focus, so they share one keep fraction
    // while their positions, and so their hashes, differ. For k = 63, z is 504 and x about 394,
    // still inside tile (0, 0).
    const float x = std::sqrt(640.0f * 640.0f - z * z);
    trees.push_back({.x = x, .y = 20, .z = z, .yaw = 0, .width_scale = 1, .height_scale = 2, .model = 0, .variant = 0});
  }
  // Added last, so that it is also the last instance; the checks on `back()` rest on that order.
  trees.push_back({.x = 100, .y = 5, .z = 0, .yaw = 0, .width_scale = 1, .height_scale = 1});  // 100 m: kept
  PlanJob job = one_tile_job(trees);
  // The focus stays at world (0, 0). Moving the origin must change the corner and leave distances
  // and instance positions alone.
  job.origin = {64, 3, -128};
  const std::vector<FarTreeGroup> groups = build_far_tree_groups(job);
  ASSERT_EQ(groups.size(), 1u) << "tile (5, 5) is not in the file";
  const FarTreeGroup& g = groups[0];
  EXPECT_EQ(g.corner, (std::array<float, 3>{-64, -3, 128}));
  std::size_t expected = 0;
  for (int k = 0; k < 64; ++k) expected += tree_u(trees[k].x, trees[k].z) < 0.5 ? 1 : 0;
  // The two bounds make sure the hash really splits the 64 trees; an all-or-nothing result would
  // make the count below prove little. They also ensure that `front()` is a far tree.
  ASSERT_GT(expected, 10u);
  ASSERT_LT(expected, 54u);
  ASSERT_EQ(g.instances.size(), expected + 1);
  const ov_render::models::ModelInstance& far_one = g.instances.front();
  // At keep fraction 0.5 the width grows by 0.5^-0.5, about 1.414, and the height by 0.5^-0.2,
  // about 1.149, so a height scale of 2 becomes about 2.297.
  EXPECT_NEAR(far_one.transform[0][0], std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(far_one.transform[1][1], 2.0f * std::pow(0.5f, -0.2f), 1e-5f);
  EXPECT_EQ(far_one.model_slot, 7u);
  EXPECT_EQ(far_one.transform[3][1], 20.0f) << "heights stay absolute";
  const ov_render::models::ModelInstance& near_one = g.instances.back();
  EXPECT_EQ(near_one.transform[0][0], 1.0f);
  EXPECT_EQ(near_one.transform[1][1], 1.0f);
  EXPECT_EQ(near_one.transform[3][0], 100.0f);
}

TEST(FarTreeGroups, LeaveOutTreesOfStreamedChunksAndPartsNotThere) {
  const std::vector<FarTree> trees = {
      {.x = 10, .z = 10, .width_scale = 1, .height_scale = 1},                // chunk (0, 0)
      {.x = 70, .z = 10, .width_scale = 1, .height_scale = 1},                // chunk (1, 0)
      {.x = 10, .z = 70, .width_scale = 1, .height_scale = 1, .variant = 3},  // no part 3
      {.x = 30, .z = 70, .width_scale = 1, .height_scale = 1, .model = 4},    // no model 4
      {.x = 100, .z = 100, .yaw = 1.5707964f, .width_scale = 2, .height_scale = 1},
  };
  PlanJob job = one_tile_job(trees);
  // Chunks are 64 m wide, so x = 10 falls in chunk 0 and x = 70 in chunk 1. With the first tree's
  // chunk streamed and two trees without a part, the second and the last remain.
  job.chunks = {{0, 0}};
  const std::vector<FarTreeGroup> groups = build_far_tree_groups(job);
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].instances.size(), 2u);
  EXPECT_EQ(groups[0].instances[0].transform[3][0], 70.0f);
  // A quarter turn: the x axis points to −z.
  const auto& turned = groups[0].instances[1].transform;
  // The first index is the column: column 0 is the turned x axis, (0, 0, -2) at width 2, and
  // column 2 the turned z axis, (2, 0, 0).
  EXPECT_NEAR(turned[0][0], 0.0f, 1e-6f);
  EXPECT_NEAR(turned[0][2], -2.0f, 1e-6f);
  EXPECT_NEAR(turned[2][0], 2.0f, 1e-6f);
  job.chunks.clear();
  EXPECT_EQ(build_far_tree_groups(job)[0].instances.size(), 3u) << "the unloaded chunk shows its tree";
}

TEST(FarTreeGroups, KeysTakeTopByteF9) {
  // i = -1 gives 32767 = 0x7FFF in the low bits, j = 2 gives 32770 = 0x8002 above them.
  EXPECT_EQ(far_tree_group_key(-1, 2), 0xF900000080027FFFull);
  EXPECT_EQ(far_tree_group_key(0, 0), 0xF900000080008000ull);
  // 32768 + 32768 is 65536, which wraps to 0x0000; -32769 + 32768 is -1, which wraps to 0xFFFF.
  EXPECT_EQ(far_tree_group_key(32768, -32769), 0xF9000000FFFF0000ull) << "both wrap";
}

// The two systems over a world of one focus; jobs wait until the test runs them.
struct TreeWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"far trees"};
  ov_ecs::Entity focus;
  // Shared with the starter stored in the `FarTrees` resource, so both reach the same queue.
  std::shared_ptr<std::deque<std::move_only_function<void()>>> held =
      std::make_shared<std::deque<std::move_only_function<void()>>>();

  explicit TreeWorld(std::optional<ov_platform::assets::Assets> reader, bool menus_only = false) {
    world.insert_resource(ov_world::settle::Pending{});
    world.insert_resource(ov_world::MenusOnly{menus_only});
    world.insert_resource(ov_world::streaming::ChunkIndex{});
    world.insert_resource(ov_world::origin::RenderOrigin{});
    world.insert_resource(models::new_registry(std::nullopt));
    far::FarMeshes meshes;
    meshes.grid = ov_world::far::FarGrid{-512, 0, 4, 4, 1};
    meshes.drawn_tiles = {{0, 0}};
    world.insert_resource(std::move(meshes));
    FarTrees trees;
    trees.reader = std::move(reader);
    // Jobs run on the test's thread, and not before `run_jobs` is called, so a test can change the
    // world while a plan is in flight.
    trees.start_job = [held = held](std::move_only_function<void()> job) { held->push_back(std::move(job)); };
    world.insert_resource(std::move(trees));
    // Loading comes before planning, so the frame that takes the file's reply also starts the
    // first plan.
    schedule.add_systems(ov_ecs::chain(ov_ecs::system<load_far_trees>(), ov_ecs::system<plan_far_trees>()));
    focus = world.spawn(ov_world::streaming::StreamFocus{}, WorldPos{});
  }
  std::uint32_t frame() {
    // Cleared first, so the returned count is what this one frame waits for.
    world.resource_mut<ov_world::settle::Pending>().reset();
    schedule.run(world);
    return world.resource<ov_world::settle::Pending>().get();
  }
  // Frames until the file's reply is taken.
  void until_read() {
    frame();
    ov_platform::testing::eventually([&] {
      // The state is looked at before another frame is run. No frame follows the one that took the
      // reply, and its plan is still in flight for the caller.
      if (!std::holds_alternative<Requested>(trees().state)) return true;
      frame();
      return false;
    });
  }
  std::size_t run_jobs() {
    std::size_t n = 0;
    for (; !held->empty(); ++n) {
      // The job leaves the queue before it runs, so one that queued another job would not disturb
      // the loop, and the new job would run and be counted too.
      auto job = std::move(held->front());
      held->pop_front();
      job();
    }
    return n;
  }
  FarTrees& trees() { return world.resource_mut<FarTrees>(); }
};

void write_file(const std::filesystem::path& root, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(root / "chunks");
  // The stream is a temporary: it is flushed and closed at the end of this statement, before any
  // reader starts.
  std::ofstream(root / "chunks/fartrees.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The file names two models, so `model` 0 and 1 are valid and 2 is the first index out of range,
// which the failure test uses.
std::vector<std::uint8_t> trees_file(std::uint16_t model) {
  ov_world::sample::FarTreesFile file;
  file.names = {"tree/oak", "tree/pine"};
  ov_world::sample::FileTreeTile tile{.x = -1, .z = 0, .base = 10};
  tile.trees.push_back({.model = model, .x = 64 * 1000, .z = 64 * 10});
  file.tiles.push_back(tile);
  return ov_world::sample::wrap_far_body("OVFT", 1, ov_world::sample::far_trees_body(file));
}

TEST(FarTreesLoading, ReadsTheFileOnceAsksForItsModelsAndPlansOnFlooredTiles) {
  ov_platform::testing::ScratchDir dir;
  write_file(dir.path(), trees_file(1));
  ov_app::testing::RecordedLog log(ov_base::LogLevel::Info);
  TreeWorld w(ov_platform::assets::Assets::start(dir.path().string()));
  EXPECT_GE(w.frame(), 1u) << "the file is waited for";
  w.until_read();
  ASSERT_TRUE(std::holds_alternative<Loaded>(w.trees().state));
  EXPECT_EQ(log.count_containing("ov_app::far_trees: far trees: 1 in 1 tiles"), 1u);
  EXPECT_EQ(w.trees().model_paths, (std::vector<std::string>{"baked/tree/oak.glb", "baked/tree/pine.glb"}));
  const models::ModelRegistry& registry = w.world.resource<models::ModelRegistry>();
  EXPECT_NE(models::find_entry(registry, "baked/tree/pine.glb"), nullptr);
  EXPECT_EQ(w.world.resource<far::FarMeshes>().canopy, 0) << "the trees stand in for the canopy";

  // The drawn grid tile (0, 0) starts at x = −512: world tile −1 (floor), not 0.
  ASSERT_TRUE(w.trees().in_flight.has_value());
  EXPECT_EQ(w.trees().in_flight->second.tiles, (std::vector<TileKey>{{-1, 0}}));
  EXPECT_EQ(w.run_jobs(), 1u);
  w.frame();
  ASSERT_TRUE(w.trees().pending.has_value());
  ASSERT_EQ(w.trees().pending->size(), 1u);
  // The tile still gets its group, with no instances, because the file holds the tile.
  EXPECT_TRUE(w.trees().pending->front().instances.empty()) << "its model is not loaded yet";

  // Loading the model changes the readiness count: a new plan shows the tree.
  ov_app::testing::load_now(w.world.resource_mut<models::ModelRegistry>(), "baked/tree/pine.glb");
  w.frame();
  EXPECT_EQ(w.run_jobs(), 1u);
  w.frame();
  ASSERT_TRUE(w.trees().pending.has_value());
  EXPECT_EQ(w.trees().pending->front().instances.size(), 1u);
}

TEST(FarTreesPlanning, MovesOfUpTo48MetresKeepThePlan) {
  ov_platform::testing::ScratchDir dir;
  write_file(dir.path(), trees_file(0));
  TreeWorld w(ov_platform::assets::Assets::start(dir.path().string()));
  w.until_read();
  ASSERT_EQ(w.run_jobs(), 1u);
  w.frame();
  ASSERT_TRUE(w.trees().plan.has_value());
  const struct {
    double x;
    std::size_t jobs;
  } steps[] = {{20, 0}, {40, 0}, {50, 1}, {50, 0}};
  for (const auto& s : steps) {
    *w.world.get_mut<WorldPos>(w.focus) = WorldPos{.x = s.x, .z = 0};
    w.frame();
    EXPECT_EQ(w.run_jobs(), s.jobs) << "focus at x " << s.x;
    // Takes the finished plan in, so the next step starts with no job in flight.
    w.frame();
  }
  // The chunk index changing, or the render origin moving, plans again.
  w.world.resource_mut<ov_world::streaming::ChunkIndex>().generation += 1;
  w.frame();
  EXPECT_EQ(w.run_jobs(), 1u);
  w.frame();
  // A plan whose origin moved before it came back is dropped, and the next frame plans again.
  w.world.resource_mut<ov_world::origin::RenderOrigin>().moves += 1;
  w.frame();
  // Moves the origin while the job still waits, which makes its inputs out of date before it has
  // run.
  w.world.resource_mut<ov_world::origin::RenderOrigin>().moves += 1;
  // Emptied so that a value found below could come from nothing but the outdated plan.
  w.trees().pending.reset();
  EXPECT_EQ(w.run_jobs(), 1u);
  // This one frame both drops the outdated plan and starts its successor, hence the job found two
  // lines down.
  w.frame();
  EXPECT_FALSE(w.trees().pending.has_value());
  EXPECT_EQ(w.run_jobs(), 1u);
  w.frame();
  EXPECT_TRUE(w.trees().pending.has_value());
}

TEST(FarTreesLoading, FailuresLogOneWarningAndNeverRetry) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::uint8_t>> bytes;  // none: no file
    const char* warning;
  };
  const Case cases[] = {
      {"no file", std::nullopt, "chunks/fartrees.bin: not found; no far trees"},
      {"5 bytes", std::vector<std::uint8_t>{'O', 'V', 'F', 'T', 1}, "not a far trees file (no OVFT)"},
      {"model index M", trees_file(2), "tree of model 2, 2 models; no far trees"},
  };
  for (const Case& c : cases) {
    ov_platform::testing::ScratchDir dir;
    if (c.bytes) write_file(dir.path(), *c.bytes);
    ov_app::testing::RecordedLog log;
    TreeWorld w(ov_platform::assets::Assets::start(dir.path().string()));
    w.until_read();
    EXPECT_TRUE(std::holds_alternative<Failed>(w.trees().state)) << c.name;
    // Exactly one warning, although several frames may have run while the reply was awaited.
    EXPECT_EQ(log.count_containing(c.warning), 1u) << c.name;
    // One more frame after the failure waits for nothing and, as the next line shows, starts no
    // job.
    EXPECT_EQ(w.frame(), 0u) << c.name;
    EXPECT_EQ(w.run_jobs(), 0u) << c.name;
  }
}

TEST(FarTreesLoading, NothingIsAskedBehindTheMenus) {
  ov_platform::testing::ScratchDir dir;
  write_file(dir.path(), trees_file(0));
  TreeWorld w(ov_platform::assets::Assets::start(dir.path().string()), true);
  EXPECT_EQ(w.frame(), 0u);
  // The state stays `Unrequested` rather than `Failed`, so the file can still be asked for once
  // play begins.
  EXPECT_TRUE(std::holds_alternative<Unrequested>(w.trees().state));
}

}  // namespace
}  // namespace ov_app::far_trees
