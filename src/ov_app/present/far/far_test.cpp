/*
 * Drives update_far_meshes frame by frame over small flat maps and checks which meshes are asked
 * for, built and drawn. Jobs go into a queue instead of running, so a test can look at the state
 * between request and result. The usual course is a frame that asks, run_jobs, then another frame
 * that takes the results in and draws them. A frame's return value is the settle count, the meshes
 * still missing. One test checks the packing of keys alone.
 */
#include "ov_app/present/far/far.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace ov_app::far {
namespace {

using ov_world::WorldPos;
using ov_world::far::FarMap;
using ov_world::far::FarTerrain;
using ov_world::far::TileState;

// A square map of side × side samples, 10 m high throughout. The fine grid's origin lies 1024 m
// inside the map's corner, which leaves the coarse map a rim one tile wide.
std::shared_ptr<const FarTerrain> flat_map(std::uint64_t side, std::uint32_t spacing, std::int32_t x, std::int32_t z) {
  FarTerrain m;
  m.columns = m.rows = side;
  m.spacing = spacing;
  m.origin = {x, z};
  m.fine_origin = {x + 1024, z + 1024};
  m.heights.assign(side * side, 10.0f);
  m.colours.assign(side * side, {1, 2, 3});
  m.water.assign(side * side, 0);
  return std::make_shared<const FarTerrain>(std::move(m));
}

// The presenter over a coarse map of 257 × 257 points 32 m apart (a 6 × 6 grid of tiles from (1024, 1024),
// one tile of rim, 2 × 2 blocks), fine tiles of 129 × 129 at 8 m; jobs wait until the test runs them.
struct Presenter {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"far meshes"};
  ov_ecs::Entity focus;
  // Shared, since the start_job callback moved into the world holds a copy of the pointer and must
  // fill the same queue that run_jobs empties.
  std::shared_ptr<std::deque<std::move_only_function<void()>>> held =
      std::make_shared<std::deque<std::move_only_function<void()>>>();

  explicit Presenter(std::uint64_t coarse_side = 257) {
    world.insert_resource(ov_world::settle::Pending{});
    world.insert_resource(ov_world::far::FarConfig{});
    FarMap map;
    map.coarse.state = TileState::Loaded{flat_map(coarse_side, 32, 0, 0)};
    world.insert_resource(std::move(map));
    FarMeshes meshes;
    meshes.start_job = [held = held](std::move_only_function<void()> job) { held->push_back(std::move(job)); };
    // High enough that the limit on jobs in flight plays no part unless a test lowers it.
    meshes.most_in_flight = 1000;
    world.insert_resource(std::move(meshes));
    schedule.add_systems(ov_ecs::system<update_far_meshes>());
    focus = world.spawn(ov_world::streaming::StreamFocus{}, WorldPos{});
  }
  // 128 cells of 8 m span the 1024 m of a tile, so tile (c, r) starts at 1024 + 1024c and 1024 +
  // 1024r.
  void add_fine(std::int32_t c, std::int32_t r) {
    world.resource_mut<FarMap>().insert_fine(
        {c, r}, TileState{TileState::Loaded{flat_map(129, 8, 1024 + 1024 * c, 1024 + 1024 * r)}});
  }
  std::uint32_t frame() {
    // Reset before the run, so that the count returned is this frame's alone.
    world.resource_mut<ov_world::settle::Pending>().reset();
    schedule.run(world);
    return world.resource<ov_world::settle::Pending>().get();
  }
  void run_jobs() {
    while (!held->empty()) {
      // Taken off the queue before it runs, so a job may queue another without disturbing the one
      // in hand.
      auto job = std::move(held->front());
      held->pop_front();
      job();
    }
  }
  void move(double x, double z) { *world.get_mut<WorldPos>(focus) = WorldPos{.x = x, .z = z}; }
  const FarMeshes& meshes() const { return world.resource<FarMeshes>(); }
  bool asked(FarKey key) const { return meshes().pending.contains(key); }
  bool drawn(FarKey key) const { return std::ranges::find(meshes().drawn, key) != meshes().drawn.end(); }
};

TEST(FarKeys, PackTileAndClass) {
  const FarKey key = far_key(KeyClass::FineFar, -1, 2);
  // The class sits from bit 32 up, then the second tile index and the first, 16 bits each and
  // offset by 32768 so that negatives fit: −1 is stored as 32767.
  EXPECT_EQ(key, (std::uint64_t{3} << 32) | (std::uint64_t{2 + 32768} << 16) | std::uint64_t{32767});
  EXPECT_EQ(key_tile(key), (std::array<std::int32_t, 2>{-1, 2}));
  EXPECT_EQ(key_level(key), FarLevel::FineFar);
  EXPECT_EQ(key_level(far_key(KeyClass::Coarse, 0, 0)), FarLevel::Coarse);
  EXPECT_EQ(key_level(far_key(KeyClass::Beyond, 0, 0)), FarLevel::Beyond);
  // A class number outside the known ones reads as Beyond.
  EXPECT_EQ(key_level(std::uint64_t{9} << 32), FarLevel::Beyond);
}

TEST(UpdateFarMeshes, TileLevelFollowsTheDistance) {
  // Tile (0, 0) spans x 1024 … 2048; the focus east of it at z = 1536.
  struct Case {
    double distance;
    bool fine_already_asked;
    FarLevel level;
  };
  // The switch depends on what came before: at 1300 m a tile starts as FineFar, but one already
  // asked for as Fine stays Fine until 1350 m. This keeps a focus moving about the limit from
  // flipping the level.
  const Case cases[] = {{1199, false, FarLevel::Fine},    {1300, false, FarLevel::FineFar},
                        {1300, true, FarLevel::Fine},     {1349, true, FarLevel::Fine},
                        {1350, true, FarLevel::FineFar},  {0, false, FarLevel::Fine}};
  for (const Case& c : cases) {
    Presenter p;
    p.add_fine(0, 0);
    if (c.fine_already_asked) {
      // 100 m is well within Fine range. The job is never run, so the request is still pending
      // when the focus moves on.
      p.move(2048 + 100, 1536);
      p.frame();
      ASSERT_TRUE(p.asked(far_key(KeyClass::Fine, 0, 0)));
    }
    p.move(2048 + c.distance, 1536);
    p.frame();
    const bool fine = c.level == FarLevel::Fine;
    // A Fine request made earlier stays out until its result comes.
    EXPECT_EQ(p.asked(far_key(KeyClass::Fine, 0, 0)), fine || c.fine_already_asked) << c.distance;
    EXPECT_EQ(p.asked(far_key(KeyClass::FineFar, 0, 0)), !fine) << c.distance;
  }
}

// A change of level must not leave a hole: the old mesh is drawn until the new one is in, and
// released in the same frame that the new one takes over.
TEST(UpdateFarMeshes, OtherLevelStaysDrawnUntilTheWantedOneArrives) {
  Presenter p;
  p.add_fine(0, 0);
  const FarKey fine = far_key(KeyClass::Fine, 0, 0), fine_far = far_key(KeyClass::FineFar, 0, 0);
  p.move(2048 + 1500, 1536);
  p.frame();
  p.run_jobs();
  p.frame();
  ASSERT_TRUE(p.drawn(fine_far));
  // Tiles first, then the 2 × 2 coarse blocks row by row.
  ASSERT_EQ(p.meshes().drawn.size(), 5u);
  EXPECT_EQ(p.meshes().drawn[0], fine_far);
  EXPECT_EQ(p.meshes().drawn[2], far_key(KeyClass::Coarse, 1, 0));
  EXPECT_EQ(p.meshes().drawn[3], far_key(KeyClass::Coarse, 0, 1));
  EXPECT_EQ(p.meshes().drawn_tiles, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}}));

  // Now within Fine range with nothing built for it: the frame counts one missing mesh and asks
  // for it.
  p.move(2048 + 500, 1536);
  EXPECT_EQ(p.frame(), 1u);  // the Fine mesh is missing
  EXPECT_TRUE(p.asked(fine));
  EXPECT_TRUE(p.drawn(fine_far));
  EXPECT_EQ(p.meshes().drawn_tiles.size(), 1u);
  p.run_jobs();
  EXPECT_EQ(p.frame(), 0u);
  EXPECT_TRUE(p.drawn(fine));
  EXPECT_FALSE(p.drawn(fine_far));
  EXPECT_FALSE(p.meshes().built.contains(fine_far));
  // The corner of the tile mesh is the tile's, of a block its rim-shifted corner.
  EXPECT_EQ(p.meshes().built.at(fine).x, 1024);
  // A block spans 128 × 32 = 4096 m, four tiles, and the blocks start at the rim's corner, 1024 −
  // 1024 = 0; block 1 therefore lies at 4096.
  EXPECT_EQ(p.meshes().built.at(far_key(KeyClass::Coarse, 1, 1)).x, 4096);
  // 129 × 129 = 16,641 grid vertices and 16 skirt lines of 2 × 129, another 4,128.
  EXPECT_EQ(p.meshes().built.at(far_key(KeyClass::Coarse, 1, 1)).mesh->vertices.size(), 20'769u);
  // 256 cells of 32 m make eight tiles a side; less one tile of rim at either end, six remain.
  EXPECT_EQ(p.meshes().grid, (FarGrid{1024, 1024, 6, 6, 1}));
}

TEST(UpdateFarMeshes, NarrowCoarseMapHasNoBlocks) {
  // nx + 2 × margin: 161 points give 3 + 2 (one block), 129 give 2 + 2 (one), 97 give 1 + 2 (none).
  for (const auto& [side, blocks] : {std::pair<std::uint64_t, std::size_t>{161, 1}, {129, 1}, {97, 0}}) {
    Presenter p(side);
    p.move(1536, 1536);
    p.frame();
    EXPECT_EQ(p.meshes().pending.size(), blocks) << side;
  }
}

TEST(UpdateFarMeshes, FullSlotsStillCountButAskForNothing) {
  Presenter p;
  for (std::int32_t c = 0; c < 3; ++c) p.add_fine(c, 0);
  // Lowered after the set-up, before the first frame asks for anything.
  p.world.resource_mut<FarMeshes>().most_in_flight = 2;
  p.move(1536, 1536);
  // Three tiles and four blocks missing, two asked for.
  EXPECT_EQ(p.frame(), 7u);
  EXPECT_EQ(p.meshes().pending.size(), 2u);
  EXPECT_TRUE(p.asked(far_key(KeyClass::Fine, 0, 0)));
  // No job has run, so both slots are still taken. The count must stay at seven, as a mesh asked
  // for is still missing.
  EXPECT_EQ(p.frame(), 7u);
  EXPECT_EQ(p.meshes().pending.size(), 2u);
}

TEST(UpdateFarMeshes, ResultOfAPrunedTileIsPassedOverAndAMissingMeshLogged) {
  ov_platform::testing::CapturingLogger log;
  Presenter p;
  p.add_fine(0, 0);
  p.add_fine(1, 0);
  // Tile (1, 0)'s map is one sample short of its window: no mesh.
  FarTerrain short_map = *flat_map(128, 8, 2048, 1024);
  p.world.resource_mut<FarMap>().insert_fine({1, 0}, TileState{TileState::Loaded{std::make_shared<const FarTerrain>(short_map)}});
  p.move(1536, 1536);
  p.frame();
  // The tile goes while its job still waits in the queue: the next frame drops the request, and
  // the late result must not bring the mesh back.
  p.world.resource_mut<FarMap>().fine.erase({0, 0});
  p.frame();
  EXPECT_FALSE(p.asked(far_key(KeyClass::Fine, 0, 0)));
  p.run_jobs();
  p.frame();
  EXPECT_FALSE(p.meshes().built.contains(far_key(KeyClass::Fine, 0, 0)));
  EXPECT_FALSE(p.meshes().built.contains(far_key(KeyClass::Fine, 1, 0)));
  EXPECT_TRUE(p.asked(far_key(KeyClass::Fine, 1, 0))) << "asked for again";
  const auto records = log.records();
  // One record alone: the removed tile's result passes without this message, and the second
  // request for (1, 0) has not run yet.
  EXPECT_EQ(std::ranges::count(records, std::string("WARN ov_app::far: far Fine (1, 0): outside its grid")), 1);
}

TEST(UpdateFarMeshes, QuietSquareAndNoFocusChangeNothingAndNoCoarseMapReleasesAll) {
  Presenter p;
  p.add_fine(0, 0);
  p.move(1536, 1536);
  p.frame();
  p.run_jobs();
  p.frame();
  ASSERT_FALSE(p.meshes().drawn.empty());
  const std::size_t built = p.meshes().built.size();
  // Inside the quiet square drawing stops and nothing counts as missing, but the built meshes stay
  // for the way out. Here z = 19583.9 is still inside; x = 19584 below is already out.
  p.move(19136, 19583.9);
  EXPECT_EQ(p.frame(), 0u);
  EXPECT_TRUE(p.meshes().drawn.empty());
  EXPECT_EQ(p.meshes().built.size(), built);
  EXPECT_EQ(p.meshes().drawn_tiles.size(), 1u);
  p.move(19584, 19200);
  p.frame();
  EXPECT_FALSE(p.meshes().drawn.empty());
  // Losing the focus acts like the quiet square: nothing drawn, built meshes kept.
  p.world.despawn(p.focus);
  p.frame();
  EXPECT_TRUE(p.meshes().drawn.empty());
  EXPECT_EQ(p.meshes().built.size(), built);

  // Without the coarse map there is no grid to place anything on, so built meshes and open
  // requests both go.
  p.world.resource_mut<FarMap>().coarse.state = TileState::Missing{};
  p.frame();
  EXPECT_TRUE(p.meshes().built.empty());
  EXPECT_TRUE(p.meshes().pending.empty());
}

TEST(UpdateFarMeshes, LoadedFarTreesTakeTheCanopyOffTheTileLevelsAlone) {
  // Every map carries a canopy 5 m over ground 10 m high. The far trees stand only on the tiles, so the
  // coarse blocks keep their canopy once the trees are in.
  const auto with_canopy = [](std::shared_ptr<const FarTerrain> flat) {
    FarTerrain m = *flat;
    m.quarter_values.assign(m.heights.size(), 5.0f);
    return std::make_shared<const FarTerrain>(std::move(m));
  };
  struct Case {
    std::uint8_t canopy;  // what the far trees presenter left
    float tile_top, block_top;
  };
  // Ground at 10 m plus 5 m of canopy gives 15; with the flag at 0 the tile falls to 10 while the
  // block stays at 15.
  for (const Case c : {Case{1, 15.0f, 15.0f}, Case{0, 10.0f, 15.0f}}) {
    Presenter p;
    FarMap& map = p.world.resource_mut<FarMap>();
    map.coarse.state = TileState::Loaded{with_canopy(flat_map(257, 32, 0, 0))};
    map.insert_fine({0, 0}, TileState{TileState::Loaded{with_canopy(flat_map(129, 8, 1024, 1024))}});
    // Set before the first frame, because the flag travels with each mesh request.
    p.world.resource_mut<FarMeshes>().canopy = c.canopy;
    p.move(1536, 1536);
    p.frame();
    p.run_jobs();
    p.frame();
    const auto& built = p.meshes().built;
    ASSERT_TRUE(built.contains(far_key(KeyClass::Fine, 0, 0)));
    // max_height is taken from the grid's surface and not from the skirts, so it shows directly
    // whether the canopy was added.
    EXPECT_EQ(built.at(far_key(KeyClass::Fine, 0, 0)).mesh->max_height, c.tile_top) << int{c.canopy};
    EXPECT_EQ(built.at(far_key(KeyClass::Coarse, 0, 0)).mesh->max_height, c.block_top) << int{c.canopy};
  }
}

TEST(UpdateFarMeshes, BeyondMapsComeLastAndAnEmptyListAddsNothing) {
  Presenter p;
  p.move(1536, 1536);
  auto list = std::make_shared<std::vector<FarTerrain>>();
  p.world.resource_mut<FarMap>().beyond.state =
      ov_world::far::FarFileState<ov_world::far::SharedBeyond>::Loaded{list};
  // A loaded but empty list must count no mesh: the 2 × 2 blocks make up the four.
  EXPECT_EQ(p.frame(), 4u);  // the blocks alone
  list->push_back(*flat_map(5, 1000, -3000, -3000));
  // A fresh presenter, so that its first frame already sees the list with one map.
  Presenter q;
  q.move(1536, 1536);
  q.world.resource_mut<FarMap>().beyond.state =
      ov_world::far::FarFileState<ov_world::far::SharedBeyond>::Loaded{list};
  EXPECT_EQ(q.frame(), 5u);
  q.run_jobs();
  q.frame();
  ASSERT_EQ(q.meshes().drawn.size(), 5u);
  // Beyond meshes are keyed by their index in the list, here 0, and follow the tiles and blocks in
  // drawing order.
  EXPECT_EQ(q.meshes().drawn.back(), far_key(KeyClass::Beyond, 0, 0));
  EXPECT_EQ(q.meshes().built.at(q.meshes().drawn.back()).x, -3000);
  // Unlike tiles and blocks, a Beyond mesh has no fixed size and so brings its own index list.
  EXPECT_FALSE(q.meshes().built.at(q.meshes().drawn.back()).mesh->indices.empty());
}

}  // namespace
}  // namespace ov_app::far
