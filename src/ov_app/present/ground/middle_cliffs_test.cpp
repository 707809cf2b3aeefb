// The middle-distance cliffs: the plan's levels, flags, blocks and tile wants; the far clip and the waterfall
// window of a job; a block's chunks placed under its corner; the sample cliff chunk's middle mesh from a rock
// tile (the same bytes on one and eight job threads); and the system over a small world with its files
// (the missing index's one warning, at most four tile reads, meshes built and dropped).
#include "ov_app/present/ground/middle_cliffs.hpp"

#include "ov_app/testing/lane_world.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_world/sample/cliff_chunk.hpp"
#include "ov_world/sample/far_writers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ov_app::middle_cliffs {
namespace {

using ov_world::far_rock::FarRockTile;

constexpr std::uint32_t kSide = 265;  // 1024 m and a 16 m margin on each side, 4 m apart

std::shared_ptr<const ov_platform::LaneAttachment> attach(FarRockTile tile) {
  return ov_platform::LaneAttachment::make(std::make_shared<const FarRockTile>(std::move(tile)));
}

// A tile of the plan tests: only its steep mask matters, every cell steep unless told otherwise.
FarRockTile mask_tile(std::int32_t i, std::int32_t j, std::array<std::int32_t, 2> tile_origin, std::uint8_t steep = 1) {
  FarRockTile t;
  t.origin = {tile_origin[0] + 1024 * i - 16, tile_origin[1] + 1024 * j - 16};
  t.steep.assign(256, steep);
  return t;
}

// Rock tile (i, j) of tile origin (0, 0) whose ground `ground(x, z)` gives height and kind.
template <class Ground>
FarRockTile ground_tile(std::int32_t i, std::int32_t j, Ground ground) {
  FarRockTile t;
  t.side = kSide;
  t.origin = {1024 * i - 16, 1024 * j - 16};
  t.heights.resize(std::size_t{kSide} * kSide);
  t.kinds.resize(t.heights.size());
  for (std::uint32_t r = 0; r < kSide; ++r) {
    for (std::uint32_t c = 0; c < kSide; ++c) {
      const auto [h, k] = ground(t.origin[0] + 4.0 * c, t.origin[1] + 4.0 * r);
      t.heights[c + std::size_t{kSide} * r] = h;
      t.kinds[c + std::size_t{kSide} * r] = k;
    }
  }
  t.build_steep_mask();
  return t;
}

// A 20 m step running north-south at x = 200 across the whole tile.
FarRockTile step_tile() {
  return ground_tile(0, 0, [](double x, double) { return std::pair{x < 200 ? 10.0f : 30.0f, std::uint8_t{0}}; });
}

struct PlanWorld {
  std::array<std::int32_t, 2> tile_origin{};
  std::unordered_set<Coord, CoordHash> streamed, index;
  TileSlots slots;
  void load_all(std::int32_t from, std::int32_t to, std::uint8_t steep = 1) {
    for (std::int32_t j = from; j <= to; ++j) {
      for (std::int32_t i = from; i <= to; ++i) {
        index.insert({i, j});
        slots[{i, j}] = TileLoaded{attach(mask_tile(i, j, tile_origin, steep))};
      }
    }
  }
  MiddleCliffPlan plan(Coord focus, std::int32_t reach, std::int32_t near_rings = 8) const {
    return make_plan({.focus = focus,
                      .reach = reach,
                      .near_rings = near_rings,
                      .tile_origin = tile_origin,
                      .streamed = &streamed,
                      .index = &index,
                      .slots = &slots});
  }
};

const PlannedChunk* find(const MiddleCliffPlan& plan, std::int32_t x, std::int32_t z) {
  for (const PlannedChunk& p : plan.chunks) {
    if (p.x == x && p.z == z) return &p;
  }
  return nullptr;
}

TEST(MiddleCliffPlan, LevelsFlagsReachAndTheStreamedChunks) {
  EXPECT_EQ(middle_level(0), 0);
  EXPECT_EQ(middle_level(3), 0);
  EXPECT_EQ(middle_level(4), 1);
  EXPECT_EQ(middle_level(6), 1);
  EXPECT_EQ(middle_level(7), 2);
  EXPECT_EQ(middle_level(11), 2);
  EXPECT_EQ(middle_level(12), 3);
  EXPECT_EQ(middle_level(27), 3);
  EXPECT_EQ(middle_level(28), 4);
  EXPECT_EQ(middle_settings(0), (std::pair{12.0, 11.0}));
  EXPECT_EQ(middle_settings(3), (std::pair{20.0, 22.0}));
  EXPECT_EQ(middle_settings(9), (std::pair{32.0, 36.0}));
  EXPECT_EQ(rock_tile_path(-3, 12), "far/rock/-3_12.bin");

  PlanWorld w;
  w.load_all(-2, 2);
  // cliffReach 0: only the focus chunk, inside the streamed rings.
  const MiddleCliffPlan none = w.plan({0, 0}, 0);
  EXPECT_TRUE(none.chunks.empty());
  EXPECT_TRUE(none.wants.empty());
  EXPECT_EQ(none.needed_tiles.size(), 1u);

  // cliffReach 1.0: 20 rings, none of them far clipped.
  w.streamed.insert({10, 0});
  const MiddleCliffPlan plan = w.plan({0, 0}, 20);
  ASSERT_FALSE(plan.chunks.empty());
  std::int32_t last_ring = 0;
  for (const PlannedChunk& p : plan.chunks) {
    EXPECT_EQ(p.flags & kFarClip, 0) << p.x << " " << p.z;
    EXPECT_GT(p.ring, 8) << "the streamed rings are the near cliffs'";
    EXPECT_GE(p.ring, last_ring) << "nearest first";
    last_ring = p.ring;
    EXPECT_EQ(plan.flags_by_chunk.at({p.x, p.z}), p.flags);
  }
  ASSERT_NE(find(plan, 9, 0), nullptr);
  EXPECT_EQ(find(plan, 9, 0)->flags, 2);
  EXPECT_EQ(find(plan, -12, 5)->flags, 3);
  EXPECT_EQ(find(plan, 10, 0), nullptr) << "a streamed chunk has near cliffs";
  // 16 rings out the blocks of 4 × 4 chunks take over, one entry at their corner.
  ASSERT_NE(find(plan, 16, 0), nullptr);
  EXPECT_EQ(find(plan, 16, 0)->flags, kBlock | 3);
  EXPECT_EQ(find(plan, 17, 0), nullptr);
  EXPECT_EQ(find(plan, -20, -20)->flags, kBlock | 3);

  // Farther, the far clip and level 4.
  const MiddleCliffPlan far = w.plan({0, 0}, 40);
  ASSERT_NE(find(far, 28, 0), nullptr);
  EXPECT_EQ(find(far, 28, 0)->flags, kBlock | kFarClip | 4);
  EXPECT_EQ(find(far, 20, 0)->flags, kBlock | 3) << "block distance 20: no clip yet";
  EXPECT_EQ(find(far, 24, 0)->flags, kBlock | kFarClip | 3);
}

TEST(MiddleCliffPlan, ARingSeventeenChunkBesideRingFifteenIsPlannedAloneAndATileBorderSplitsBlocks) {
  PlanWorld w;
  w.load_all(-2, 2);
  // Focus chunk (1, 0): block 16–19 starts at ring 15, so chunk (18, 0) is its own mesh at its own ring.
  const MiddleCliffPlan plan = w.plan({1, 0}, 20);
  ASSERT_NE(find(plan, 18, 0), nullptr);
  EXPECT_EQ(find(plan, 18, 0)->flags, 3);
  EXPECT_EQ(find(plan, 18, 0)->ring, 17);
  EXPECT_EQ(find(plan, 16, 0)->flags, 3) << "a chunk, not a block";

  // Tiles starting at chunk 2 (128 m): block 32–35 straddles the border at chunk 34, block 36–39 does not.
  PlanWorld shifted;
  shifted.tile_origin = {128, 0};
  shifted.load_all(-3, 3);
  const MiddleCliffPlan split = shifted.plan({0, 0}, 40);
  for (const std::int32_t x : {32, 33, 34, 35}) {
    ASSERT_NE(find(split, x, 1), nullptr) << x;
    EXPECT_EQ(find(split, x, 1)->flags & kBlock, 0) << x;
    EXPECT_EQ(find(split, x, 1)->flags, 4 | kFarClip) << x;
  }
  ASSERT_NE(find(split, 36, 0), nullptr);
  EXPECT_EQ(find(split, 36, 0)->flags, kBlock | kFarClip | 4);
  EXPECT_EQ(find(split, 37, 0), nullptr);
  EXPECT_EQ(tile_of_chunk(33, 0, {128, 0}), (Coord{1, 0}));
  EXPECT_EQ(tile_of_chunk(34, 0, {128, 0}), (Coord{2, 0}));
  EXPECT_EQ(tile_of_chunk(-1, -16, {0, 0}), (Coord{-1, -1}));
}

TEST(MiddleCliffPlan, TilesAreWantedNearestFirstFailedOnesGiveNothingAndFlatOnesNoMeshes) {
  PlanWorld w;
  for (std::int32_t j = -2; j <= 2; ++j) {
    for (std::int32_t i = -2; i <= 2; ++i) w.index.insert({i, j});
  }
  const MiddleCliffPlan waiting = w.plan({8, 8}, 20);
  EXPECT_TRUE(waiting.chunks.empty());
  // Chunks −12 … 28 lie on tiles −1 … 1; all of tile (0, 0) lies within the focus's eight streamed rings.
  ASSERT_EQ(waiting.wants.size(), 8u);
  EXPECT_EQ(waiting.needed_tiles.size(), 9u);
  EXPECT_EQ(waiting.wants[0].ring, 9);
  for (const TileWant& t : waiting.wants) EXPECT_NE(t, (TileWant{0, 0, t.ring}));
  for (std::size_t k = 1; k < waiting.wants.size(); ++k) EXPECT_GE(waiting.wants[k].ring, waiting.wants[k - 1].ring);

  for (auto& [tile, slot] : w.slots) slot = TileFailed{};
  for (std::int32_t j = -2; j <= 2; ++j) {
    for (std::int32_t i = -2; i <= 2; ++i) w.slots[{i, j}] = TileFailed{};
  }
  const MiddleCliffPlan failed = w.plan({8, 8}, 20);
  EXPECT_TRUE(failed.chunks.empty());
  EXPECT_TRUE(failed.wants.empty());

  PlanWorld flat;
  flat.load_all(-2, 2, 0);
  EXPECT_TRUE(flat.plan({0, 0}, 40).chunks.empty());
  PlanWorld unlisted;
  unlisted.load_all(-2, 2);
  unlisted.index.clear();
  EXPECT_TRUE(unlisted.plan({0, 0}, 40).chunks.empty());
  EXPECT_TRUE(unlisted.plan({0, 0}, 40).wants.empty());
}

ov_world::cliffs::CliffPieces triangle_at(double cx, double cz, std::array<double, 3> ys) {
  ov_world::cliffs::CliffPieces p;
  p.positions = {{cx - 1, ys[0], cz}, {cx + 1, ys[1], cz}, {cx, ys[2], cz}};
  p.shades = {0.1f, 0.2f, 0.3f};
  return p;
}

TEST(MiddleCliffMesh, TheFarClipKeepsFacesAHundredMetresBelowTheFarGroundAndTheFallsWindowIs90Metres) {
  ov_world::far::FarTerrain map;
  map.columns = 3;
  map.rows = 3;
  map.spacing = 32;
  map.origin = {0, 0};
  map.heights.assign(9, 200.0f);
  map.heights[1 + 3 * 1] = 250.0f;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double cx, cz;
    std::array<double, 3> ys;
    bool kept;
  } cases[] = {
      {32, 32, {150, 170, 160}, true},                                           // exactly 100 m below the sample (250)
      {32, 32, {150.01, 170, 160}, false},     {40, 20, {150, 170, 160}, true},  // nearest sample (1, 1)
      {0, 0, {100, 120, 110}, true},           {0, 0, {100.5, 120, 110}, false},
      {-100, 0, {64435, 64500, 64440}, true},                                    // off the map: the limit is 64435 m
      {-100, 0, {64436, 64500, 64440}, false}, {32, 32, {nan, 200, 150}, true},  // a NaN height is passed over
      {32, 32, {nan, nan, nan}, false},
  };
  for (const Case& c : cases) {
    ov_world::cliffs::CliffPieces p = triangle_at(c.cx, c.cz, c.ys);
    far_clip(map, p);
    EXPECT_EQ(p.positions.size(), c.kept ? 3u : 0u) << c.cx << " " << c.ys[0];
    EXPECT_EQ(p.shades.size(), p.positions.size());
  }
  // Kept triangles keep their order and their shades.
  ov_world::cliffs::CliffPieces three = triangle_at(0, 0, {300, 300, 300});
  const ov_world::cliffs::CliffPieces keep = triangle_at(32, 32, {100, 100, 100});
  three.positions.insert(three.positions.begin(), keep.positions.begin(), keep.positions.end());
  three.shades.insert(three.shades.begin(), {0.7f, 0.8f, 0.9f});
  three.positions.insert(three.positions.end(), keep.positions.begin(), keep.positions.end());
  three.shades.insert(three.shades.end(), {0.4f, 0.5f, 0.6f});
  far_clip(map, three);
  ASSERT_EQ(three.positions.size(), 6u);
  EXPECT_EQ(three.shades, (std::vector<float>{0.7f, 0.8f, 0.9f, 0.4f, 0.5f, 0.6f}));

  const auto fall = [](double x, double z) { return std::vector{ov_world::Fall{.x = x, .z = z}}; };
  EXPECT_TRUE(falls_near(fall(1000 - 89, 1010), 1000, 1000));
  EXPECT_FALSE(falls_near(fall(1000 - 90, 1010), 1000, 1000));
  EXPECT_FALSE(falls_near(fall(1000 - 100, 1010), 1000, 1000));
  EXPECT_TRUE(falls_near(fall(1153.5, 1010), 1000, 1000));
  EXPECT_FALSE(falls_near(fall(1154, 1010), 1000, 1000));
  EXPECT_FALSE(falls_near(fall(1010, 1000 - 90), 1000, 1000));
  EXPECT_FALSE(falls_near({}, 1000, 1000));
}

MiddleCliffJob job_of(FarRockTile tile, std::int32_t x, std::int32_t z, std::uint8_t flags) {
  MiddleCliffJob job;
  job.tile = attach(std::move(tile));
  job.falls = ov_platform::LaneAttachment::make(std::make_shared<const falls::FallList>());
  job.x = x;
  job.z = z;
  job.flags = flags;
  job.half_world = 2048;
  return job;
}

TEST(MiddleCliffMesh, ABlockBuildsItsSteepChunksUnderItsCornerAndTheMessageIs29Bytes) {
  // The step at x = 200 m runs through chunk column 3 only.
  const FarRockTile tile = step_tile();
  ASSERT_EQ(tile.steep_at(3, 5), 1);
  ASSERT_EQ(tile.steep_at(1, 5), 0);
  const cliffs::CliffMesh block = build_middle_cliff_mesh(job_of(tile, 0, 4, kBlock | 2));
  ASSERT_FALSE(block.vertices.empty());
  EXPECT_EQ(block.shadow, 0);
  EXPECT_EQ(block.pass, 1) << "drawn with depth writes, outside the prepass";
  std::size_t chunks = 0;
  for (std::int32_t b = 0; b < 4; ++b) {
    for (std::int32_t a = 0; a < 4; ++a) {
      const cliffs::CliffMesh one = build_middle_cliff_mesh(job_of(tile, a, 4 + b, 2));
      if (tile.steep_at(a, 4 + b) == 0) continue;
      chunks += one.vertices.size();
    }
  }
  EXPECT_EQ(block.vertices.size(), chunks) << "only the chunks with steep cells";
  for (const cliffs::CliffVertex& v : block.vertices) {
    EXPECT_GE(v.pos[0], 190.0f - 10) << "the step lies 200 m east of the block's corner";
    EXPECT_LE(v.pos[0], 210.0f + 10);
    EXPECT_GE(v.pos[2], -6.0f) << "the relief pushes a little across the chunks' borders";
    EXPECT_LE(v.pos[2], 262.0f);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_GE(v.pos[k], block.min[k]);
      EXPECT_LE(v.pos[k], block.max[k]);
    }
  }
  EXPECT_LE(block.min[1], 12.0f);
  EXPECT_GE(block.max[1], 28.0f);
  // A block of flat chunks, or with no tile, builds nothing and keeps infinite bounds.
  const cliffs::CliffMesh flat = build_middle_cliff_mesh(job_of(tile, 8, 4, kBlock | 2));
  EXPECT_TRUE(flat.vertices.empty());
  EXPECT_FALSE(std::isfinite(flat.min[0]));
  MiddleCliffJob none = job_of(tile, 0, 0, 0);
  none.tile = nullptr;
  EXPECT_TRUE(build_middle_cliff_mesh(none).vertices.empty());
  // A tile of one point reads as sound, but it has no cell to sample: its chunks build nothing, even marked steep.
  FarRockTile single;
  single.side = 1;
  single.heights = {5};
  single.kinds = {0};
  single.steep.assign(256, 1);
  EXPECT_TRUE(build_middle_cliff_mesh(job_of(single, 0, 0, kBlock | 2)).vertices.empty());
  EXPECT_TRUE(build_middle_cliff_mesh(job_of(single, 0, 0, 2)).vertices.empty());

  const ov_platform::LaneMessage message = encode_middle_cliff_job(job_of(tile, -3, 7, kBlock | 1));
  EXPECT_EQ(message.bytes.size(), 29u);
  EXPECT_EQ(message.attachments.size(), 2u) << "tile and falls; no far map";
  EXPECT_EQ(message.bytes[8], kBlock | 1);
}

// The sample cliff chunk's ground as a rock tile: the chunk's own 1 m grid sampled every 4 m, its edges held
// beyond it.
FarRockTile sample_cliff_tile() {
  const ov_world::chunk_data::ChunkData chunk = ov_world::sample::cliff_chunk_data();
  const double x0 = chunk.coord.origin_x(), z0 = chunk.coord.origin_z();
  return ground_tile(0, 0, [&](double x, double z) {
    const auto c = static_cast<std::size_t>(std::clamp(x - x0, 0.0, 64.0));
    const auto r = static_cast<std::size_t>(std::clamp(z - z0, 0.0, 64.0));
    return std::pair{chunk.heights[r * 65 + c], chunk.ground_a[r * 65 + c]};
  });
}

std::uint64_t digest_of(const cliffs::CliffMesh& mesh) {
  ov_base::testing::Digest digest;
  digest.bytes(cliffs::encode_middle_cliff_mesh(mesh));
  return digest.value();
}

TEST(MiddleCliffMesh, TheSampleCliffChunksMiddleMeshesAreTheSameOnOneAndEightJobThreads) {
  const auto tile = attach(sample_cliff_tile());
  const ov_world::ChunkCoord c = ov_world::sample::kSampleCliffChunk;
  ASSERT_EQ(tile->data<FarRockTile>()->steep_at(c.i, c.j), 1) << "the mesa is steep";
  std::vector<std::vector<std::uint64_t>> runs;
  for (const unsigned threads : {1u, 8u}) {
    ov_platform::testing::ScopedJobWorkers workers(threads);
    MiddleLane lane{kLane, &encode_middle_cliff_job, &cliffs::decode_middle_cliff_mesh};
    std::vector<std::uint64_t> tickets;
    for (const std::uint8_t flags : {0, 1, 2, 3, 4, kBlock | 3}) {
      MiddleCliffJob job;
      job.tile = tile;
      job.x = flags & kBlock ? 0 : c.i;
      job.z = flags & kBlock ? 0 : c.j;
      job.flags = flags;
      job.half_world = 2048;
      tickets.push_back(lane.spawn(std::move(job), &build_middle_cliff_mesh));
    }
    auto answers = lane.collect_all(&build_middle_cliff_mesh);
    std::sort(answers.begin(), answers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::uint64_t> digests;
    std::size_t last = std::numeric_limits<std::size_t>::max();
    for (std::size_t k = 0; k < answers.size(); ++k) {
      const cliffs::CliffMesh& mesh = answers[k].second;
      EXPECT_FALSE(mesh.vertices.empty()) << k;
      if (k < 5) {
        EXPECT_LE(mesh.vertices.size(), last) << "coarser levels build no more";
        last = mesh.vertices.size();
      }
      digests.push_back(digest_of(mesh));
    }
    EXPECT_EQ(answers.size(), tickets.size());
    runs.push_back(std::move(digests));
  }
  EXPECT_EQ(runs[0], runs[1]);
}

TEST(MiddleCliffMesh, TheSampleCliffChunksMiddleMeshesKeepTheirBytes) {
  // Pinned, as the near meshes are: the same bytes on every machine and build. Pinned anew when the rock
  // tile's kind came to be read at the low corner of its cell, as the tile's own reading has it.
  const auto tile = attach(sample_cliff_tile());
  const ov_world::ChunkCoord c = ov_world::sample::kSampleCliffChunk;
  const struct {
    std::uint8_t flags;
    std::uint64_t digest;
  } cases[] = {{0, 0x3864af9355aac76a}, {2, 0xed9d521b0d7771c7}, {kBlock | 3, 0xb1de88b6d977dab7}};
  for (const auto& k : cases) {
    MiddleCliffJob job;
    job.tile = tile;
    job.x = k.flags & kBlock ? 0 : c.i;
    job.z = k.flags & kBlock ? 0 : c.j;
    job.flags = k.flags;
    job.half_world = 2048;
    const std::uint64_t got = digest_of(build_middle_cliff_mesh(job));
    EXPECT_EQ(got, k.digest) << "flags " << int{k.flags} << ": 0x" << std::hex << got;
  }
}

// The system over a small world: the files in a scratch folder, the coarse far map loaded, one focus.
struct MiddleWorld : ov_app::testing::LaneWorld {
  ov_platform::testing::ScratchDir dir;
  ov_ecs::Entity focus;
  explicit MiddleWorld(bool with_index = true) : LaneWorld("middle cliffs") {
    if (with_index) {
      write("far/rock/index.txt", "0 0\n-1 0\nnot a line\n0 -1\n-1 -1\n");
      write("far/rock/0_0.bin", ov_world::sample::write_far_rock(rock_file(step_tile())));
      // Tiles (−1, 0), (0, −1) and (−1, −1) are listed and missing.
    }
    MiddleCliffState state;
    state.reader = ov_platform::assets::Assets::start(dir.path().string());
    state.start_job = keep_jobs();
    state.processors = [] { return 4u; };
    world.insert_resource(std::move(state));
    ov_world::far::FarMap far;
    auto map = std::make_shared<ov_world::far::FarTerrain>();
    map->columns = map->rows = 65;
    map->spacing = 32;
    map->origin = {-1024, -1024};
    map->heights.assign(65 * 65, 0.0f);
    far.coarse.state = ov_world::far::TileState::Loaded{map};
    world.insert_resource(std::move(far));
    ov_world::regions::RegionMapSet regions;
    regions.loaded = true;
    world.insert_resource(std::move(regions));
    falls::Falls falls;
    falls.loaded = true;
    world.insert_resource(std::move(falls));
    world.insert_resource(ov_world::streaming::StreamConfig{.max_pending = 8, .rings = 2});
    world.insert_resource(ov_world::MenusOnly{false});
    quality::QualityKnobs knobs;
    knobs.cliff_reach = 1.0f;
    world.insert_resource(knobs);
    focus = world.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{.x = 100, .z = 300});
    schedule.add_systems(ov_ecs::system<update_middle_cliffs>());
    if (!schedule.initialize(world)) ADD_FAILURE();
  }
  static ov_world::sample::FarRockFile rock_file(const FarRockTile& t) {
    ov_world::sample::FarRockFile f;
    f.origin = t.origin;
    f.side = static_cast<std::uint32_t>(t.side);
    f.lowest = 0;
    f.highest = 65535.0f / 256.0f;
    for (const float h : t.heights) f.levels.push_back(static_cast<std::uint16_t>(std::lround(h * 256.0f)));
    f.kinds = t.kinds;
    return f;
  }
  void write(const std::string& path, std::string_view text) {
    write(path, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path full = dir.path() / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  MiddleCliffState& state() { return world.resource_mut<MiddleCliffState>(); }
  std::uint32_t frame() {
    run();
    return world.resource<ov_world::settle::Pending>().get();
  }
  // Runs frames (waiting for the reader) until `done` holds; false when it never does.
  template <class Done>
  bool until(Done done) {
    return ov_platform::testing::eventually([&] {
      if (done()) return true;
      frame();
      return false;
    });
  }
};

TEST(MiddleCliffs, AMissingIndexWarnsOnceAndStopsWaiting) {
  ov_app::testing::RecordedLog log(ov_base::LogLevel::Info);
  MiddleWorld w(false);
  EXPECT_EQ(w.frame(), 1u) << "the index is waited for";
  ASSERT_TRUE(w.until([&] { return std::holds_alternative<IndexReady>(w.state().index); }));
  EXPECT_EQ(w.frame(), 0u);
  EXPECT_EQ(w.frame(), 0u);
  EXPECT_TRUE(w.state().built.empty());
  EXPECT_TRUE(w.state().tiles.empty());
  EXPECT_EQ(log.count_containing("ov_app::middle_cliffs: far/rock/index.txt: not found; no middle-distance cliffs ("),
            1u);
}

TEST(MiddleCliffs, TilesAreReadFourAtMostAndTheSteepChunksGetMeshesThatGoWhenStreamed) {
  ov_app::testing::RecordedLog log(ov_base::LogLevel::Info);
  MiddleWorld w;
  ASSERT_TRUE(w.until([&] { return std::holds_alternative<IndexReady>(w.state().index); }));
  EXPECT_EQ(std::get<IndexReady>(w.state().index).tiles.size(), 4u);
  w.frame();
  EXPECT_EQ(w.state().tiles.size(), 4u) << "four listed tiles under 20 rings";
  ASSERT_TRUE(w.until([&] {
    for (const auto& [tile, slot] : w.state().tiles) {
      if (std::holds_alternative<TileRequested>(slot)) return false;
    }
    return true;
  }));
  EXPECT_TRUE(std::holds_alternative<TileLoaded>(w.state().tiles.at({0, 0})));
  EXPECT_TRUE(std::holds_alternative<TileFailed>(w.state().tiles.at({-1, 0})));
  EXPECT_EQ(log.count_containing("far/rock/-1_0.bin: not found"), 1u);
  // The plan after the tiles: chunk column 3 from ring 3 out, blocks from 16 rings; jobs nearest first.
  const std::uint32_t waiting = w.frame();
  EXPECT_GT(waiting, 0u) << "the unbuilt meshes hold the loading screen";
  EXPECT_EQ(w.queued.size(), 4u) << "twice the two job threads of four processors";
  for (int k = 0; k < 20 && w.frame() > 0; ++k) w.finish_jobs();
  EXPECT_EQ(w.frame(), 0u);
  const MiddleCliffState& s = w.state();
  EXPECT_FALSE(s.built.contains({3, 5})) << "the streamed rings are the near cliffs'";
  EXPECT_FALSE(s.built.contains({1, 8})) << "flat";
  ASSERT_TRUE(s.built.contains({3, 8}));
  ASSERT_TRUE(s.built.contains({3, 15}));
  EXPECT_FALSE(s.built.at({3, 8}).mesh->vertices.empty());
  EXPECT_EQ(s.built.at({3, 8}).flags, 1) << "ring 4";
  EXPECT_EQ(s.built.at({3, 15}).flags, 2) << "ring 11";
  const std::uint32_t kept = s.built.at({3, 9}).serial;
  // A streamed chunk loses its middle mesh at the next plan; the others stay as built.
  w.world.spawn(ov_world::streaming::Chunk{.file = {}, .coord = {3, 8}});
  w.frame();
  EXPECT_FALSE(w.state().built.contains({3, 8}));
  EXPECT_EQ(w.state().built.at({3, 9}).serial, kept);
  EXPECT_TRUE(w.queued.empty()) << "nothing rebuilt";
}

TEST(MiddleCliffs, NoMoreThanFourTilesAreReadAtOnceHoweverManyAreWanted) {
  ov_app::testing::RecordedLog log(ov_base::LogLevel::Info);
  MiddleWorld w;
  // The 20 rings around chunk (1, 4) lie on tiles −2 … 1 by −1 … 1: all twelve listed, only (0, 0) written.
  std::string index;
  for (std::int32_t j = -1; j <= 1; ++j) {
    for (std::int32_t i = -2; i <= 1; ++i) index += fmt::format("{} {}\n", i, j);
  }
  w.write("far/rock/index.txt", index);
  ASSERT_TRUE(w.until([&] { return std::holds_alternative<IndexReady>(w.state().index); }));
  const auto reading = [&] {
    return std::count_if(w.state().tiles.begin(), w.state().tiles.end(),
                         [](const auto& entry) { return std::holds_alternative<TileRequested>(entry.second); });
  };
  // The frame that read the index may have asked for tiles already, and a read that ends is answered at a
  // later frame: twelve are wanted, never more than four asked before one is answered.
  EXPECT_LE(w.state().tiles.size(), 4u);
  std::ptrdiff_t most = reading();
  w.frame();
  most = std::max(most, reading());
  EXPECT_LE(w.state().tiles.size(), 8u);
  ASSERT_TRUE(w.until([&] {
    most = std::max(most, reading());
    return w.state().tiles.size() == 12 && reading() == 0;
  }));
  EXPECT_EQ(most, 4) << "the next tiles wait for a read to end";
  EXPECT_TRUE(std::holds_alternative<TileLoaded>(w.state().tiles.at({0, 0})));
  EXPECT_EQ(log.count_containing(": not found"), 11u) << "each missing tile once";
}

}  // namespace
}  // namespace ov_app::middle_cliffs
