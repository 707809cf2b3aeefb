/*
 * Checks the far tiles' mesh building, colour curve, lane messages, draw ranges and keys as plain
 * functions, then runs the three systems frame by frame in a small world. That world, `FarWorld`,
 * replaces the job starter with a queue, so a test decides when a job runs and can look at the
 * state while it is still out. A frame starts jobs, `run_jobs` runs them, and it takes a further
 * frame for the systems to pick the results up. Most world tests put decoded tiles straight into
 * the resource; the loading tests write a real file into a scratch directory instead. The steps
 * inside a test build on each other, so their order matters.
 */
#include "ov_app/present/far/buildings.hpp"

#include "ov_app/testing/recorded_log.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_world/sample/far_writers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

namespace ov_app::far_buildings {
namespace {

using ov_world::far_buildings::FarBuildingChunk;
using ov_world::far_buildings::FarBuildingTile;

// The expected positions are compared exactly. That works because each is a whole number of 1/256
// m small enough for a float to hold without rounding.
TEST(FarBuildingTile, PlacesVerticesFromTheChunkCornerWithinItsTile) {
  // Chunks are 64 m a side, 16 to a tile, so tile (−1, 2) begins at chunk (−16, 32). Chunk (−14,
  // 35) is then offset by 2 × 64 = 128 m in x and 3 × 64 = 192 m in z, which are the values vertex
  // 3 must have.
  FarBuildingTile tile{.x = -1, .z = 2, .chunks = {}};
  // Chunk (−16, 32) is the tile's west-north chunk; (−14, 35) lies 2 chunks east and 3 south of it.
  tile.chunks.push_back(FarBuildingChunk{.i = -16, .j = 32, .base = 0,
                                         .coords = {16384, 256, 16384, 0, 0, 65535, 65535, 512, 0},
                                         .colours = {255, 255, 255, 0, 0, 0, 10, 128, 200}});
  // This chunk has no colours at all, yet its three vertices must still appear: the vertex count
  // follows the coordinates alone. Vertex 4 has x 16640, which is 256 above the corner's 16384 and
  // so 1 m east of it: 128 + 1 = 129.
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
  // The absolute value accepts either winding of the triangle.
  EXPECT_EQ(std::abs(mesh.chunk_walls[3].normal[1]), 127);
}

TEST(FarBuildingTile, ColoursGoFromSrgbToLinear) {
  struct Case {
    float srgb;
    float linear;
  };
  // 0.04045 is the last value of the straight part of the curve, so it must still be divided by
  // 12.92. 0.5 takes the power branch: (0.555 / 1.055)^2.4 ≈ 0.21404.
  for (const Case c : {Case{0.0f, 0.0f}, Case{1.0f, 1.0f}, Case{0.04045f, 0.04045f / 12.92f},
                       Case{0.5f, 0.21404114f}}) {
    EXPECT_NEAR(srgb_to_linear(c.srgb), c.linear, 1e-6f) << c.srgb;
  }
  // The loop above tolerates an error of 1e-6; white has to come out as exactly 1.
  EXPECT_EQ(srgb_to_linear(1.0f), 1.0f);
  FarBuildingTile tile;
  tile.chunks.push_back(FarBuildingChunk{.i = 0, .j = 0, .base = 0,
                                         .coords = {16384, 0, 16384, 16640, 0, 16384, 16384, 0, 16640},
                                         .colours = {255, 255, 255, 255, 255, 255, 255, 255, 255}});
  const walls::WallMeshes full = build_far_building_tile(tile);
  // Only the colours change between the two builds. The geometry is the same, so a difference in
  // the vertex colour can come from nothing else.
  tile.chunks[0].colours.assign(9, 0);
  const walls::WallMeshes none = build_far_building_tile(tile);
  ASSERT_EQ(full.chunk_walls.size(), 3u);
  EXPECT_GT(full.chunk_walls[0].color[0], none.chunk_walls[0].color[0]);
  EXPECT_EQ(none.chunk_walls[0].color[0], 0);
}

// A chunk of `triangles` flat triangles at its corner.
FarBuildingChunk shell(std::int32_t i, std::int32_t j, std::size_t triangles) {
  FarBuildingChunk chunk{.i = i, .j = j, .base = 0, .coords = {}, .colours = {}};
  for (std::size_t t = 0; t < triangles; ++t) {
    chunk.coords.insert(chunk.coords.end(), {16384, 0, 16384, 16640, 0, 16384, 16384, 0, 16640});
    chunk.colours.insert(chunk.colours.end(), {200, 100, 50, 200, 100, 50, 200, 100, 50});
  }
  return chunk;
}

// A decoder's error text, empty on success.
template <class Result>
std::string text(const Result& result) {
  return result ? std::string() : result.error();
}

TEST(FarBuildingsLanes, MessagesRoundTripAndRefuseCutOrLongerBytes) {
  // The coordinates are negative and at the tile's edges: tile (−2, 3) covers chunks −32 to −17 by
  // 48 to 63. With the base of −700 they show that the signed fields keep their sign on the way
  // through the bytes.
  FarBuildingTile tile{.x = -2, .z = 3, .chunks = {shell(-32, 48, 1), shell(-31, 63, 2)}};
  tile.chunks[1].base = -700;
  const DecodeAnswer tiles{std::vector{tile, FarBuildingTile{.x = 0, .z = 0, .chunks = {}}}};
  const DecodeAnswer error{std::unexpected(std::string("far buildings file cut short"))};
  // Both outcomes of the file reader must travel as values: for `error`, `back` itself succeeds
  // and holds the failed answer inside. A failure of `back` would mean a damaged message.
  for (const DecodeAnswer& answer : {tiles, error}) {
    const auto back = decode_decode_answer(encode_decode_answer(answer));
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, answer);
  }
  // The job carries the file's bytes unread, so seven bytes that are no complete file will do.
  const std::vector<std::uint8_t> file{'O', 'V', 'F', 'B', 1, 0, 9};
  const ov_platform::LaneMessage decode_job = encode_decode_job(file);
  EXPECT_TRUE(decode_job.attachments.empty());
  EXPECT_EQ(decode_decode_job(decode_job.bytes), file);

  // Only the id is in the bytes; the tile itself goes as the message's attachment. Both must name
  // the same object, or the job would look up another tile than the one sent.
  const TileObject object = ov_platform::LaneAttachment::make(std::make_shared<const FarBuildingTile>(tile));
  const ov_platform::LaneMessage tile_job = encode_tile_job(object);
  ASSERT_EQ(tile_job.attachments.size(), 1u);
  EXPECT_EQ(tile_job.attachments[0]->id(), object->id());
  EXPECT_EQ(decode_tile_job(tile_job.bytes), object->id());

  walls::WallMeshes mesh = build_far_building_tile(tile);
  // A mesh built from a tile leaves this list empty, so one triple is put in to have the last part
  // of the message carry data. It also means that the byte cut off below belongs to a triple.
  mesh.part_ranges = {{7, 0, 3}};
  const auto mesh_back = decode_tile_mesh(encode_tile_mesh(mesh));
  ASSERT_TRUE(mesh_back.has_value()) << mesh_back.error();
  ASSERT_EQ(mesh_back->chunk_walls.size(), 9u);
  EXPECT_EQ(std::memcmp(mesh_back->chunk_walls.data(), mesh.chunk_walls.data(), 9 * sizeof(walls::WallVertex)), 0);
  EXPECT_EQ(mesh_back->flag, 1);
  EXPECT_EQ(mesh_back->part_ranges, mesh.part_ranges);
  EXPECT_TRUE(mesh_back->walls.empty() && mesh_back->parts.empty() && mesh_back->surface21_walls.empty());

  // Each decoder: one byte more is left over; one byte less runs past the end.
  using Decode = std::string (*)(std::span<const std::uint8_t>);
  // The decoders return different types. Each lambda captures nothing and turns its result into
  // text, so all of them fit one function pointer type and can share the checks below.
  const struct {
    std::string_view name;
    std::vector<std::uint8_t> bytes;
    Decode run;
  } lanes[] = {
      {"decode job", decode_job.bytes, [](std::span<const std::uint8_t> b) { return text(decode_decode_job(b)); }},
      {"decode result", encode_decode_answer(tiles),
       [](std::span<const std::uint8_t> b) { return text(decode_decode_answer(b)); }},
      {"decode error", encode_decode_answer(error),
       [](std::span<const std::uint8_t> b) { return text(decode_decode_answer(b)); }},
      {"tile job", tile_job.bytes, [](std::span<const std::uint8_t> b) { return text(decode_tile_job(b)); }},
      {"tile result", encode_tile_mesh(mesh), [](std::span<const std::uint8_t> b) { return text(decode_tile_mesh(b)); }},
  };
  for (const auto& lane : lanes) {
    const Decode run = lane.run;
    std::vector<std::uint8_t> longer = lane.bytes;
    longer.push_back(0);
    EXPECT_EQ(run(longer), "1 bytes left over") << lane.name;
    const std::span<const std::uint8_t> shorter(lane.bytes.data(), lane.bytes.size() - 1);
    EXPECT_NE(run(shorter).find("past the end"), std::string::npos) << lane.name << ": " << run(shorter);
    // An empty message must fail as well, since each format begins with a fixed field: a length, a
    // tag or an id.
    EXPECT_NE(run({}).find("past the end"), std::string::npos) << lane.name;
  }
  // A tile count far beyond the bytes fails on the first missing tile, before anything is made for it.
  std::vector<std::uint8_t> absurd{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  EXPECT_NE(text(decode_decode_answer(absurd)).find("past the end"), std::string::npos);
}

TEST(FarBuildingsRanges, WalledChunksSplitTheDrawAndMergeBack) {
  using ov_render::walls::Range;
  // Three vertices a triangle give 6, 3, 0 and 9 vertices. A range is written as its first vertex
  // and the one past its last, so the whole tile is {0, 18}.
  const FarBuildingTile tile{.x = 0, .z = 0, .chunks = {shell(0, 0, 2), shell(1, 0, 1), shell(2, 0, 0), shell(3, 0, 3)}};
  // Vertex ranges: chunk (0, 0) 0-6, (1, 0) 6-9, (2, 0) empty at 9, (3, 0) 9-18.
  const struct {
    std::vector<ov_world::ChunkCoord> walled;
    std::vector<Range> ranges;
  } cases[] = {
      {{}, {{0, 18}}},
      {{{1, 0}}, {{0, 6}, {9, 18}}},  // a chunk in the middle splits the draw
      {{{0, 0}}, {{6, 18}}},
      {{{3, 0}}, {{0, 9}}},
      {{{2, 0}}, {{0, 18}}},  // an empty chunk changes nothing
      {{{0, 0}, {3, 0}}, {{6, 9}}},
      {{{0, 0}, {1, 0}, {3, 0}}, {}},
      {{{5, 5}}, {{0, 18}}},  // a chunk of another place
  };
  for (const auto& c : cases) {
    std::map<ov_world::ChunkCoord, std::uint32_t> walled;
    // The value counts the entities at that chunk, as `track_walls` keeps it; a count of one is
    // enough to hide the range.
    for (const ov_world::ChunkCoord coord : c.walled) walled[coord] = 1;
    EXPECT_EQ(draw_ranges(tile, walled), c.ranges) << c.walled.size();
  }
}

TEST(FarBuildingsKeys, TileKeysAndTilesOfChunks) {
  EXPECT_EQ(far_building_key(0, 0), 0xF800000080008000ull);
  // j = 2 gives 2 + 32768 = 0x8002 for the upper 16 bits and i = −1 gives 0x7FFF for the lower, so
  // a negative i does not borrow from j's bits.
  EXPECT_EQ(far_building_key(-1, 2), 0xF80000008002'7FFFull);
  // The walls' prepare step tells the tiles' keys by the run the walls step names.
  ov_render::walls::HandOver walls;
  walls.shell_keys = kFarBuildingKeys;
  // These two are the extremes of the 16-bit fields: their low 32 bits are 0xFFFF0000 and
  // 0x0000FFFF. The keys refused below have the top byte one higher, and the value just before the
  // first far key.
  EXPECT_TRUE(walls.is_shell(far_building_key(-32768, 32767)));
  EXPECT_TRUE(walls.is_shell(far_building_key(32767, -32768)));
  EXPECT_FALSE(walls.is_shell(0xF900000080008000ull));
  EXPECT_FALSE(walls.is_shell(0xF7FFFFFFFFFFFFFFull));
  // Negative chunks tell rounding down from C++'s division, which cuts toward zero: −1 / 16 would
  // be 0 and −17 / 16 would be −1, where −1 and −2 are needed.
  EXPECT_EQ(tile_of({-1, 15}), (TileKey{-1, 0}));
  EXPECT_EQ(tile_of({-16, 16}), (TileKey{-1, 1}));
  EXPECT_EQ(tile_of({-17, 31}), (TileKey{-2, 1}));
}

// The three systems over a world of one focus; jobs wait in `held` until the test runs them.
struct FarWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"far buildings"};
  ov_ecs::Entity focus;
  // Shared between this struct and the starter stored in the world's resource. The starter is a
  // `std::function`, which needs a copyable target, and a queue of move-only jobs could not be
  // captured by value.
  std::shared_ptr<std::deque<std::move_only_function<void()>>> held =
      std::make_shared<std::deque<std::move_only_function<void()>>>();

  explicit FarWorld(std::optional<ov_platform::assets::Assets> reader, bool menus_only = false) {
    world.insert_resource(ov_world::settle::Pending{});
    world.insert_resource(ov_world::MenusOnly{menus_only});
    world.insert_resource(ov_world::far::FarConfig{});
    FarBuildings far;
    far.reader = std::move(reader);
    far.start_job = [held = held](std::move_only_function<void()> job) { held->push_back(std::move(job)); };
    world.insert_resource(std::move(far));
    // The chain fixes the order within a frame: loading, then building, then wall tracking.
    schedule.add_systems(ov_ecs::chain(ov_ecs::system<load_far_buildings>(), ov_ecs::system<build_far_buildings>(),
                                       ov_ecs::system<track_walls>()));
    focus = world.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{});
  }
  std::uint32_t frame() {
    // The counter is cleared first, so the returned number is what the systems counted in this
    // frame alone.
    world.resource_mut<ov_world::settle::Pending>().reset();
    schedule.run(world);
    return world.resource<ov_world::settle::Pending>().get();
  }
  std::size_t run_jobs() {
    std::size_t n = 0;
    for (; !held->empty(); ++n) {
      // The job is taken off the queue before it runs, and the queue is looked at again after each
      // one. A job that starts another is therefore allowed, and the new one runs in the same call
      // and is counted.
      auto job = std::move(held->front());
      held->pop_front();
      job();
    }
    return n;
  }
  void move_to(double x, double z) { *world.get_mut<ov_world::WorldPos>(focus) = ov_world::WorldPos{.x = x, .z = z}; }
  FarBuildings& far() { return world.resource_mut<FarBuildings>(); }
  // Loaded with one empty tile a tile key, no file read.
  void load(std::initializer_list<TileKey> keys) {
    // Each tile gets one chunk of one triangle at its west-north corner, so its mesh has three
    // vertices. Setting the state to `Loaded` by hand lets the choice of tiles begin without a
    // reader.
    for (const TileKey& key : keys) {
      far().tiles[key] = ov_platform::LaneAttachment::make(
          std::make_shared<const FarBuildingTile>(FarBuildingTile{key.first, key.second, {shell(16 * key.first, 16 * key.second, 1)}}));
    }
    far().state = Loaded{};
  }
  std::set<TileKey> in_flight() {
    std::set<TileKey> out;
    for (const auto& [key, job] : far().in_flight) out.insert(key);
    return out;
  }
};

void write_file(const std::filesystem::path& root, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(root / "far");
  // Binary mode keeps the bytes as they are on every platform. The stream is a temporary, so the
  // file is closed, and its contents written out, before the function returns.
  std::ofstream(root / "far/buildings.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(FarBuildingsLoading, DecodesTheFileOnTheLaneOrWarnsOnceAndStopsWaiting) {
  ov_world::sample::FarBuildingsFile file;
  // Chunk (17, −3) belongs to tile (1, −1), as both divisions by 16 round down. Its 18 coordinates
  // are two triangles and the other tile's chunk has none, which gives the logged 2 chunks, 2
  // tiles and 2 triangles.
  file.tiles.push_back({.x = 1, .z = -1, .chunks = {{.i = 17, .j = -3, .coords = std::vector<std::uint16_t>(18, 16384),
                                                    .colours = std::vector<std::uint8_t>(18, 9)}}});
  file.tiles.push_back({.x = 0, .z = 0, .chunks = {{.i = 0, .j = 0}}});
  const std::vector<std::uint8_t> good =
      ov_world::sample::wrap_far_body("OVFB", 1, ov_world::sample::far_buildings_body(file));
  // With j = 5 the chunk's own tile would be (1, 0). The error shows up only when the file is
  // decoded, so this case still goes through the decode lane, unlike the missing file.
  file.tiles[0].chunks[0].j = 5;  // not in tile (1, −1)
  const std::vector<std::uint8_t> misfiled =
      ov_world::sample::wrap_far_body("OVFB", 1, ov_world::sample::far_buildings_body(file));
  const struct {
    std::optional<std::vector<std::uint8_t>> bytes;  // none: no file
    std::string_view line;
    bool loaded;
  } cases[] = {
      {good, "ov_app::far_buildings: far buildings: 2 chunks in 2 tiles, 2 triangles", true},
      {std::nullopt, "ov_app::far_buildings: far/buildings.bin: not found; no far buildings (", false},
      {misfiled, "far/buildings.bin: chunk ChunkCoord { i: 17, j: 5 } filed under tile (1, -1); no far buildings", false},
  };
  for (const auto& c : cases) {
    ov_platform::testing::ScratchDir dir;
    if (c.bytes) write_file(dir.path(), *c.bytes);
    ov_app::testing::RecordedLog log(ov_base::LogLevel::Info);
    FarWorld w(ov_platform::assets::Assets::start(dir.path().string()));
    // The first frame asks for the file and may already hold the answer (a missing file is answered at once);
    // while it is waited for or decoded, the frame counts it as pending.
    const std::uint32_t first = w.frame();
    const bool waiting = std::holds_alternative<Requested>(w.far().state) || std::holds_alternative<Decoding>(w.far().state);
    EXPECT_EQ(first, waiting ? 1u : 0u) << "the file is waited for";
    // The file is read outside the frame, so the number of frames until the answer comes is not
    // fixed.
    ov_platform::testing::eventually([&] {
      if (!std::holds_alternative<Requested>(w.far().state)) return true;
      w.frame();
      return false;
    });
    if (c.bytes) {
      ASSERT_TRUE(std::holds_alternative<Decoding>(w.far().state));
      EXPECT_EQ(w.frame(), 1u) << "still decoding";
      // The job has now run, but the state changes only in the next frame, which takes the answer
      // from the lane.
      EXPECT_EQ(w.run_jobs(), 1u);
    }
    EXPECT_EQ(w.frame(), 0u) << c.line;
    EXPECT_EQ(std::holds_alternative<Loaded>(w.far().state), c.loaded) << c.line;
    EXPECT_EQ(std::holds_alternative<Failed>(w.far().state), !c.loaded) << c.line;
    // For a missing file the failure came in an earlier frame, and one more has run since; a count
    // of one shows that the warning is not repeated.
    EXPECT_EQ(log.count_containing(c.line), 1u) << c.line;
    if (c.loaded) {
      ASSERT_TRUE(w.far().tiles.contains({1, -1}));
      EXPECT_EQ(w.far().tiles.at({1, -1})->data<FarBuildingTile>()->chunks.at(0).coords.size(), 18u);
    }
  }
}

TEST(FarBuildingsLoading, TheSampleWorldsShellsLoadAndBuildOnTheirLanes) {
  ov_platform::testing::ScratchDir dir;
  for (const auto& [path, bytes] : ov_world::sample::sample_far_files()) {
    if (path == kFarBuildingsPath) write_file(dir.path(), bytes);
  }
  FarWorld w(ov_platform::assets::Assets::start(dir.path().string()));
  // Nothing lands in `held` from here on, so the test waits for a ready mesh instead of calling
  // `run_jobs`.
  w.far().start_job = ov_platform::jobs::spawn;  // both lanes on the job pool
  ov_platform::testing::eventually([&] {
    if (!w.far().ready.empty()) return true;
    w.frame();
    return false;
  });
  ASSERT_TRUE(std::holds_alternative<Loaded>(w.far().state));
  EXPECT_EQ(w.far().wanted, (std::set<TileKey>{{0, 0}}));
  ASSERT_EQ(w.far().ready.size(), 1u);
  const walls::WallMeshes& mesh = *w.far().ready[0].mesh;
  ASSERT_EQ(mesh.chunk_walls.size(), 6u) << "the house shell's two triangles";
  // Chunk (3, 2) lies 192 m east and 128 m south of the tile's corner; the shell spans 10 m from there, 20 to 30 m up.
  for (const walls::WallVertex& v : mesh.chunk_walls) {
    EXPECT_TRUE(v.position[0] == 192.0f || v.position[0] == 202.0f) << v.position[0];
    EXPECT_TRUE(v.position[1] == 20.0f || v.position[1] == 30.0f) << v.position[1];
    EXPECT_TRUE(v.position[2] == 128.0f || v.position[2] == 138.0f) << v.position[2];
  }
}

TEST(FarBuildingsLoading, NothingIsAskedForBehindTheMenus) {
  ov_platform::testing::ScratchDir dir;
  FarWorld w(ov_platform::assets::Assets::start(dir.path().string()), true);
  EXPECT_EQ(w.frame(), 0u);
  EXPECT_TRUE(std::holds_alternative<Unrequested>(w.far().state));
}

TEST(FarBuildingsWanted, LoadAndKeepRadiiTheMemoAndTheQuietSquare) {
  FarWorld w(std::nullopt);
  // Tiles east of the focus at x = 0: (1, 0)'s square begins 1,024 m away, (2, 0) 2,048 m, (3, 0) 3,072 m.
  w.load({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {18, 18}, {19, 18}});
  // At x = −100 the distances grow by 100 m: (1, 0) is 1,124 m away and (2, 0) 2,148 m. z = 512
  // lies within the row of tiles at j = 0, so only x counts.
  w.move_to(-100, 512);
  w.frame();
  EXPECT_EQ(w.far().wanted, (std::set<TileKey>{{0, 0}, {1, 0}})) << "(2, 0) at 2,148 m is past the load radius";
  // At most two tiles are built at a time, the nearest first.
  EXPECT_EQ(w.in_flight(), (std::set<TileKey>{{0, 0}, {1, 0}}));
  EXPECT_EQ(w.held->size(), 2u);

  const struct {
    double x;
    std::set<TileKey> wanted;
    double memo_x;
  } steps[] = {
      {-40, {{0, 0}, {1, 0}}, -100},          // 60 m: the set and the memo are kept
      {-30, {{0, 0}, {1, 0}}, -30},           // 70 m: chosen again
      {300, {{0, 0}, {1, 0}, {2, 0}}, 300},   // (2, 0) at 1,748 m comes in
      {-500, {{0, 0}, {1, 0}, {2, 0}}, -500}, // at 2,548 m it is kept
      {-570, {{0, 0}, {1, 0}}, -570},         // at 2,618 m it leaves
      {-900, {{0, 0}, {1, 0}}, -900},         // (1, 0) at 1,924 m is kept, as it was wanted
  };
  // Each step starts from the set the one before it left, so the rows cannot be reordered. The
  // move is measured from the memo and not from the last frame: −30 is 10 m from −40 but 70 m from
  // −100. The set is the same for both, and only the memo's x tells whether it was chosen again.
  for (const auto& s : steps) {
    w.move_to(s.x, 512);
    w.frame();
    EXPECT_EQ(w.far().wanted, s.wanted) << s.x;
    ASSERT_TRUE(w.far().memo.has_value());
    EXPECT_EQ(w.far().memo->x, s.memo_x) << s.x;
  }
  w.move_to(19200, 19200);
  w.frame();
  EXPECT_TRUE(w.far().wanted.empty()) << "inside the quiet square";
  // The two held jobs were never run. Their entries are gone because their tiles are no longer
  // wanted, not because they finished.
  EXPECT_TRUE(w.far().in_flight.empty());
  // x = 19584 is 384 m further east, in tile 19 (from 19,456 m), while z stays in tile 18. Being
  // outside the square again is enough for both tiles to be chosen.
  w.move_to(19584, 19200);
  w.frame();
  EXPECT_EQ(w.far().wanted, (std::set<TileKey>{{18, 18}, {19, 18}}));
}

TEST(FarBuildingsBuild, MeshesOfTilesStillWantedAreReadyOthersAreDropped) {
  FarWorld w(std::nullopt);
  w.load({{0, 0}, {1, 0}, {-1, 0}});
  w.move_to(512, 512);
  w.frame();
  // All three are wanted; (0, 0) holds the focus and goes first; (1, 0) and (−1, 0) are both 512 m away, and
  // of equal distances the larger i waits longer: (−1, 0) is next.
  EXPECT_EQ(w.in_flight(), (std::set<TileKey>{{0, 0}, {-1, 0}}));
  // West: (0, 0) at 1,600 m stays, (1, 0) at 2,624 m leaves before it was built.
  w.move_to(-1600, 512);
  w.frame();
  EXPECT_EQ(w.far().wanted, (std::set<TileKey>{{-1, 0}, {0, 0}}));
  // (1, 0) was still queued, so it has to leave `work` too; otherwise it would be built once a
  // place on the lane came free.
  EXPECT_TRUE(w.far().work.empty());
  w.move_to(-2700, 512);  // (0, 0) at 2,700 m leaves; its running job's mesh is dropped
  w.frame();
  EXPECT_EQ(w.far().wanted, (std::set<TileKey>{{-1, 0}}));
  // Both jobs still run, as dropping a tile does not take its job back from the queue. The frame
  // after this must tell the two results apart and keep only that of (−1, 0).
  EXPECT_EQ(w.run_jobs(), 2u);
  w.frame();
  ASSERT_EQ(w.far().ready.size(), 1u);
  EXPECT_EQ((TileKey{w.far().ready[0].i, w.far().ready[0].j}), (TileKey{-1, 0}));
  EXPECT_EQ(w.far().ready[0].mesh->chunk_walls.size(), 3u);
  EXPECT_TRUE(w.far().in_flight.empty());
  EXPECT_EQ(w.held->size(), 0u) << "nothing left to build";
}

TEST(FarBuildingsWalls, ChunksWithNearWallsAreTrackedByTheirTiles) {
  FarWorld w(std::nullopt);
  ov_world::chunk_data::ChunkData built;
  built.mesh_c = ov_world::chunk_data::ChunkMesh{};
  built.mesh_c->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const auto spawn = [&](std::int32_t i, std::int32_t j, bool buildings) {
    ov_world::streaming::Chunk chunk;
    chunk.coord = {i, j};
    return w.world.spawn(std::move(chunk), ov_world::chunk_data::ChunkContent::make(
                                               buildings ? built : ov_world::chunk_data::ChunkData{}));
  };
  // a and b share a chunk, which puts a count of two on it; c has content but no buildings. Chunk
  // (17, −1) lies in tile (1, −1), chunk (3, 3) in tile (0, 0).
  const ov_ecs::Entity a = spawn(17, -1, true), b = spawn(17, -1, true), c = spawn(3, 3, false);
  w.frame();
  EXPECT_TRUE(w.far().walled.empty()) << "no walls built yet";
  for (const ov_ecs::Entity e : {a, b, c}) w.world.insert(e, walls::Walls{});
  w.frame();
  EXPECT_EQ(w.far().walled, (std::map<ov_world::ChunkCoord, std::uint32_t>{{{17, -1}, 2}}))
      << "a chunk without buildings is not walled";
  EXPECT_EQ(w.far().refresh, (std::set<TileKey>{{1, -1}}));
  // The frame sync, which empties this set, is not part of the test's schedule, so it is cleared
  // by hand to see what the next step adds.
  w.far().refresh.clear();

  w.world.remove<walls::Walls>(a);
  w.frame();
  EXPECT_EQ(w.far().walled.at({17, -1}), 1u) << "b still maps there";
  // The count fell from 2 to 1, so the chunk stays walled and the tile's draw ranges would come
  // out the same; no refresh is due.
  EXPECT_TRUE(w.far().refresh.empty());
  // After the despawn the entity's `Chunk` can no longer be read, so its coordinate has to come
  // from what was remembered in `walls_map`.
  w.world.despawn(b);
  w.frame();
  EXPECT_TRUE(w.far().walled.empty());
  EXPECT_EQ(w.far().refresh, (std::set<TileKey>{{1, -1}}));
  w.far().refresh.clear();

  // Content replaced: the chunk gains buildings.
  w.world.insert(c, ov_world::chunk_data::ChunkContent::make(built));
  w.frame();
  EXPECT_EQ(w.far().walled, (std::map<ov_world::ChunkCoord, std::uint32_t>{{{3, 3}, 1}}));
  EXPECT_EQ(w.far().refresh, (std::set<TileKey>{{0, 0}}));
  // `Walls` stays on the entity here. Losing the content must be enough to drop the chunk, both
  // from the counts and from the entity map.
  w.world.remove<ov_world::chunk_data::ChunkContent>(c);
  w.frame();
  EXPECT_TRUE(w.far().walled.empty()) << "content gone: not walled";
  EXPECT_TRUE(w.far().walls_map.empty());
}

}  // namespace
}  // namespace ov_app::far_buildings
