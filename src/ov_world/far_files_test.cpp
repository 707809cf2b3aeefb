/*
 * Tests the far loader at three levels: `read_beyond`, `far_grid` and `fine_tile_path` on values
 * built in memory, `load_far_files` with `count_far_pending` on real files, and `far_pending` on a
 * `FarMap` filled by hand. The loader tests write sample maps into a scratch folder, run the two
 * systems frame by frame, and judge the outcome by the `FarMap` states, the settle counter and the
 * log. Replies arrive at their own pace, so these tests poll for a condition before they look at
 * loaded data. Each builds its own `FarFiles`, so no state passes from one test to the next.
 */
#include "ov_world/far_files.hpp"

#include "ov_platform/testing/helpers.hpp"
#include "ov_world/sample/far_writers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <thread>

namespace ov_world::far {
namespace {

using ov_platform::testing::ScratchDir;
using testing_files = ov_world::sample::FarTerrainFile;

// `origin` goes into both axes and serves as a label: a test that reads it back knows which file a
// decoded map came from.
std::vector<std::uint8_t> small_map(std::int32_t origin = 0) {
  testing_files f = ov_world::sample::sample_far_terrain(3, 2);
  f.origin = {origin, origin};
  return ov_world::sample::write_far_terrain(f);
}

// `count` is written as given, not taken from `maps`, so a test can declare more maps than it
// packs. Each length is the map's true size; a wrong one has to be made by editing the finished
// bytes.
std::vector<std::uint8_t> beyond_file(std::uint16_t count, const std::vector<std::vector<std::uint8_t>>& maps,
                                      std::uint16_t version = 1) {
  std::vector<std::uint8_t> out{'O', 'V', 'F', 'B', static_cast<std::uint8_t>(version),
                                static_cast<std::uint8_t>(version >> 8), static_cast<std::uint8_t>(count),
                                static_cast<std::uint8_t>(count >> 8)};
  for (const auto& m : maps) {
    const auto n = static_cast<std::uint32_t>(m.size());
    // The length goes out low byte first: 300 (0x12C) becomes 0x2C, 1, 0, 0.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(n >> (8 * k)));
    out.insert(out.end(), m.begin(), m.end());
  }
  return out;
}

TEST(ReadBeyond, ReadsItsMapsInOrder) {
  auto maps = read_beyond(beyond_file(2, {small_map(10), small_map(20)}));
  ASSERT_TRUE(maps.has_value()) << maps.error();
  ASSERT_EQ(maps->size(), 2u);
  EXPECT_EQ((*maps)[0].origin[0], 10);
  EXPECT_EQ((*maps)[1].origin[0], 20);
  // An 8-byte file of no maps, and bytes past the last map, are fine.
  EXPECT_EQ(read_beyond(beyond_file(0, {})).value().size(), 0u);
  std::vector<std::uint8_t> trailing = beyond_file(1, {small_map()});
  trailing.insert(trailing.end(), {1, 2, 3});
  EXPECT_EQ(read_beyond(trailing).value().size(), 1u);
}

TEST(ReadBeyond, RefusesBrokenFiles) {
  std::vector<std::uint8_t> broken_map = small_map();
  broken_map[0] = 'X';
  // Five map headers declaring 64 MiB bodies: 320 MiB together.
  std::vector<std::vector<std::uint8_t>> huge(5, std::vector<std::uint8_t>(44, 0));
  // The rest of each header stays zero, magic included, so the size error expected below also
  // shows that the total is checked before the first map is decoded. Four such maps make exactly
  // 256 MiB, which is still allowed; the fifth goes past it.
  for (auto& h : huge) h[43] = 4;  // 0x04000000 little-endian at byte 40
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  // The short file carries the right magic and still gets the magic's message, so both faults
  // share one text. In the broken map case the first map is sound: one bad map fails the whole
  // file.
  const Case cases[] = {
      {"seven bytes", {'O', 'V', 'F', 'B', 1, 0, 0}, "not a beyond file (no OVFB)"},
      {"another magic", {'O', 'V', 'F', 'R', 1, 0, 0, 0}, "not a beyond file (no OVFB)"},
      {"version 2", beyond_file(0, {}, 2), "beyond file version 2; this engine reads 1"},
      {"3 maps declared, 2 present", beyond_file(3, {small_map(), small_map()}), "beyond file cut short"},
      {"a length past the end", [] {
         std::vector<std::uint8_t> b = beyond_file(1, {small_map()});
         // The declared length n stays, but only n − 1 bytes follow it.
         b.pop_back();
         return b;
       }(), "beyond file cut short"},
      {"a broken map", beyond_file(2, {small_map(), broken_map}), "not a far terrain file (no OVFR)"},
      {"maps past 256 MiB together", beyond_file(5, huge), "beyond file larger than 268435456 bytes"},
  };
  for (const Case& c : cases) {
    const auto got = read_beyond(c.bytes);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(got.error(), c.error) << c.name;
  }
}

TEST(FarGrid, FollowsTheCoarseMapAndClampsItsCounts) {
  FarTerrain coarse;
  coarse.columns = coarse.rows = 257;
  coarse.spacing = 32;
  coarse.origin = {-1000, 0};
  coarse.fine_origin = {24, 1024};
  // margin = floor(min(1024, 1024) / 1024) = 1; nx = floor((8192 − 2048) / 1024) = 6.
  EXPECT_EQ(far_grid(coarse), (FarGrid{24, 1024, 6, 6, 1}));
  // Along x the rim is −1500 − (−1000) = −500 m, and floor(−500 / 1024) = −1. Rounding toward zero
  // would give 0 instead.
  coarse.fine_origin = {-1500, 0};  // the tile origin before the samples: a negative rim
  EXPECT_EQ(far_grid(coarse).margin, -1);
  // 32,770 points a row at 65,535 m: (w − 1) s passes 32 bits; the count is kept to 2^31 − 1.
  coarse.columns = coarse.rows = 4'000'000'000;
  // (4,000,000,000 − 1) × 65,535 / 1024 is about 2.56 × 10^11 tiles, far above what the 32-bit
  // count can hold.
  coarse.spacing = 65'535;
  coarse.origin = coarse.fine_origin = {0, 0};
  EXPECT_EQ(far_grid(coarse).columns, 2'147'483'647);
  // A single point spans (1 − 1) × 65,535 = 0 m, so not one whole tile fits.
  coarse.columns = 1;
  EXPECT_EQ(far_grid(coarse).columns, 0);
}

TEST(FineTilePath, NamesNegativeTilesWithAMinus) {
  EXPECT_EQ(fine_tile_path({-3, 12}), "far/fine/-3_12.bin");
  EXPECT_EQ(fine_tile_path({0, -1}), "far/fine/0_-1.bin");
}

// A world with the two far systems over a data folder and one focus.
struct FarFiles {
  // Declared first and so destroyed last: the folder outlives the world whose resources read from
  // it.
  ScratchDir dir;
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"far files"};
  ov_ecs::Entity focus;

  FarFiles() {
    settle_up();
  }
  void settle_up() {
    world.insert_resource(settle::Pending{});
    world.insert_resource(MenusOnly{});
    install_far_resources(world, ov_platform::assets::Assets::start(dir.path().string()));
    // Chained so that the counter is worked out from the map as this frame's load left it.
    schedule.add_systems(ov_ecs::chain(ov_ecs::system<load_far_files>(), ov_ecs::system<count_far_pending>()));
    // The systems take their centre from this entity's `WorldPos`; `move` changes it in place.
    focus = world.spawn(streaming::StreamFocus{}, WorldPos{});
  }
  void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // An output stream does not create folders, and the tiles lie two levels down in "far/fine".
    std::filesystem::create_directories((dir.path() / path).parent_path());
    // The stream is a temporary, so the file is flushed and closed before `write` returns and the
    // loader cannot meet a half-written one.
    std::ofstream(dir.path() / path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The coarse map of the sample world: 257 × 257 points 32 m apart, the tile origin one tile in.
  void write_coarse() {
    // The map spans (257 − 1) × 32 = 8192 m a side. Taking the 1024 m rim off both ends leaves
    // 6144 m, a grid of 6 × 6 tiles.
    testing_files f = ov_world::sample::sample_far_terrain(257, 257);
    f.spacing = 32;
    f.origin = {0, 0};
    f.fine_origin = {1024, 1024};
    write("far/coarse.bin", ov_world::sample::write_far_terrain(f));
  }
  std::uint32_t frame() {
    // `count_far_pending` adds to the counter, so without the reset each frame's share would pile
    // on top of the last one's.
    world.resource_mut<settle::Pending>().reset();
    schedule.run(world);
    return world.resource<settle::Pending>().get();
  }
  const FarMap& map() const { return world.resource<FarMap>(); }
  // Runs a frame before each check of `done` and gives up when `eventually` does. A `done` that
  // calls `frame` itself therefore runs two frames a round.
  bool frames_until(const std::function<bool()>& done) {
    return ov_platform::testing::eventually([&] {
      frame();
      return done();
    });
  }
  void move(WorldPos at) { *world.get_mut<WorldPos>(focus) = at; }
};

TEST(LoadFarFiles, NothingIsAskedForBehindTheMenus) {
  FarFiles f;
  f.write_coarse();
  // Set before the first frame; a coarse map already asked for would still be counted behind the
  // menus.
  f.world.resource_mut<MenusOnly>().value = true;
  for (int k = 0; k < 5; ++k) EXPECT_EQ(f.frame(), 0u);
  EXPECT_TRUE(std::holds_alternative<TileState::Unrequested>(f.map().coarse.state));
}

TEST(LoadFarFiles, LoadsCoarseThenBeyondThenTheNearestTilesFourAtATime) {
  FarFiles f;
  f.write_coarse();
  f.write("far/beyond.bin", beyond_file(2, {small_map(1), small_map(2)}));
  // Tiles of the grid (6 × 6 from (1024, 1024)); the focus at (1536, 1536) is inside tile (0, 0).
  for (std::int32_t i = 0; i < 6; ++i) {
    // Each tile's label is its own index, 201 for tile (2, 1), so a reply filed under the wrong
    // tile shows up below.
    for (std::int32_t j = 0; j < 6; ++j) f.write(fine_tile_path({i, j}), small_map(i * 100 + j));
  }
  f.move({.x = 1536, .z = 1536});
  EXPECT_EQ(f.frame(), 1u);  // the coarse map asked for
  // Fine tiles can only be asked for once the coarse map has given the grid, so a first entry in
  // `fine` means the coarse map is in.
  ASSERT_TRUE(f.frames_until([&] { return !f.map().fine.empty(); }));
  EXPECT_NE(std::get_if<TileState::Loaded>(&f.map().coarse.state), nullptr);
  EXPECT_LE(std::ranges::count_if(f.map().fine, [](const auto& e) {
              return std::holds_alternative<TileState::Requested>(e.second.state);
            }),
            4);
  // Zero means that the coarse map, the beyond file and each tile within the load distance are in.
  ASSERT_TRUE(f.frames_until([&] { return f.frame() == 0; }));
  const auto* beyond = std::get_if<FarFileState<SharedBeyond>::Loaded>(&f.map().beyond.state);
  ASSERT_NE(beyond, nullptr);
  EXPECT_EQ(beyond->value->size(), 2u);
  // Tiles within 1800 m of the focus: columns and rows 0 to 2 (tile 2 starts 1536 m off).
  const std::vector<std::array<std::int32_t, 2>> near =
      far_tile_helper(far_grid(*std::get<TileState::Loaded>(f.map().coarse.state).value).tiles(), 1536, 1536, 1800);
  EXPECT_EQ(f.map().fine.size(), near.size());
  for (const auto& [i, j] : near) {
    const auto at = f.map().fine.find({i, j});
    ASSERT_NE(at, f.map().fine.end());
    const auto* loaded = std::get_if<TileState::Loaded>(&at->second.state);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->value->origin[0], i * 100 + j);
  }

  // 2,600 m past the tiles' squares: every tile dropped, replies of reads still out passed over.
  const std::uint32_t revision = f.map().revision;
  f.move({.x = -20'000, .z = 1536});
  f.frame();
  EXPECT_TRUE(f.map().fine.empty());
  // All the tiles go in one frame and raise the revision by one together, not by one for each
  // tile.
  EXPECT_EQ(f.map().revision, revision + 1);
  for (int k = 0; k < 20; ++k) f.frame();
  EXPECT_TRUE(f.map().fine.empty());
}

TEST(LoadFarFiles, LateReplyOfADroppedTileIsPassedOver) {
  FarFiles f;
  f.write_coarse();
  for (std::int32_t i = 0; i < 6; ++i) {
    for (std::int32_t j = 0; j < 6; ++j) f.write(fine_tile_path({i, j}), small_map());
  }
  f.move({.x = 1536, .z = 1536});
  // Stops at the very frame that takes the coarse map. The same run of `load_far_files` already
  // asks for fine tiles, which the next check confirms.
  ASSERT_TRUE(f.frames_until([&] { return std::get_if<TileState::Loaded>(&f.map().coarse.state) != nullptr; }));
  // The reads are asked for, and the focus leaves in the very next frame, before most replies can be filed.
  ASSERT_FALSE(f.map().fine.empty());
  f.move({.x = -20'000, .z = -20'000});
  f.frame();
  EXPECT_TRUE(f.map().fine.empty());
  // Thirty frames at least 2 ms apart give the reads still out time to answer; a reply that put
  // its tile back would fill `fine` again.
  for (int k = 0; k < 30; ++k) {
    f.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(f.map().fine.empty());
}

TEST(LoadFarFiles, MissingAndBrokenFilesAreLoggedAndSettle) {
  // Declared before the fixture, so it is in place for the whole life of the world.
  ov_platform::testing::CapturingLogger log;
  FarFiles f;
  f.write_coarse();
  // The beyond file is refused whole, its two sound maps included, and ends as `Loaded` with an
  // empty list. That way it counts as in, and the settle counter can reach zero.
  f.write("far/beyond.bin", beyond_file(3, {small_map(), small_map()}));
  std::vector<std::uint8_t> broken = small_map();
  // Byte 4 is the low byte of the version, so the magic still passes and the version check is what
  // refuses the tile. Tile (1, 1) gets no file at all, which covers the other way to end as
  // `Missing`.
  broken[4] = 9;
  f.write(fine_tile_path({0, 0}), broken);
  f.move({.x = 1536, .z = 1536});
  ASSERT_TRUE(f.frames_until([&] { return f.frame() == 0; }));
  const auto* beyond = std::get_if<FarFileState<SharedBeyond>::Loaded>(&f.map().beyond.state);
  ASSERT_NE(beyond, nullptr);
  EXPECT_TRUE(beyond->value->empty());
  EXPECT_TRUE(std::holds_alternative<TileState::Missing>(f.map().fine.at({0, 0}).state));
  EXPECT_TRUE(std::holds_alternative<TileState::Missing>(f.map().fine.at({1, 1}).state));
  const std::vector<std::string> records = log.records();
  const auto has = [&](std::string_view line) { return std::ranges::find(records, line) != records.end(); };
  // Compares only the start of a line, because the text in the brackets after "not found" is not
  // fixed here.
  const auto starts = [&](std::string_view head) {
    return std::ranges::any_of(records, [&](const std::string& r) { return r.starts_with(head); });
  };
  EXPECT_TRUE(has("ERROR ov_world::far: far/beyond.bin: beyond file cut short"));
  EXPECT_TRUE(has("ERROR ov_world::far: far/fine/0_0.bin: far file version 9; this engine reads 1"));
  EXPECT_TRUE(starts("WARN ov_world::far: far/fine/1_1.bin: not found ("));
  EXPECT_TRUE(has("INFO ov_world::far: far terrain: 257 x 257 points at 32 m"));
  // A failed tile is not asked for again.
  const std::size_t lines = log.records().size();
  // A repeated request would fail again and log another line, so an unchanged count of records
  // shows that none was made.
  for (int k = 0; k < 5; ++k) f.frame();
  EXPECT_EQ(log.records().size(), lines);
}

TEST(FarPending, CountsWhatIsStillOutstanding) {
  FarMap map;
  const FarConfig config;
  // Without a coarse map there is no grid, so neither the beyond file nor any tile is counted yet.
  EXPECT_EQ(far_pending(map, config, false, nullptr), 1u);
  EXPECT_EQ(far_pending(map, config, true, nullptr), 0u);
  // The menus only excuse a coarse map that was not asked for; a read already under way counts
  // until its reply is taken.
  map.coarse.state = TileState::Requested{0};
  EXPECT_EQ(far_pending(map, config, true, nullptr), 1u);
  // A failed coarse map ends the far data altogether: the beyond file is still unrequested here,
  // yet adds nothing.
  map.coarse.state = TileState::Missing{};
  EXPECT_EQ(far_pending(map, config, false, nullptr), 0u);
  FarTerrain coarse;
  coarse.columns = coarse.rows = 257;
  coarse.spacing = 32;
  coarse.fine_origin = {1024, 1024};
  map.coarse.state = TileState::Loaded{std::make_shared<const FarTerrain>(coarse)};
  EXPECT_EQ(far_pending(map, config, false, nullptr), 1u) << "only the beyond file without a focus";
  // An empty list counts as in, just like a full one.
  map.beyond.state = FarFileState<SharedBeyond>::Loaded{std::make_shared<const std::vector<FarTerrain>>()};
  EXPECT_EQ(far_pending(map, config, false, nullptr), 0u);
  const WorldPos at{.x = 1536, .z = 1536};
  // The 1800 m must match the load distance of a default `FarConfig`, or the two counts part.
  const std::size_t near = far_tile_helper(far_grid(coarse).tiles(), at.x, at.z, 1800).size();
  EXPECT_EQ(far_pending(map, config, false, &at), near);
  // Of these three tiles, all within the load distance, only the requested one is still
  // outstanding. The missing and the loaded one are settled, hence `near - 2`.
  map.insert_fine({0, 0}, TileState{TileState::Requested{4}});
  map.insert_fine({1, 0}, TileState{TileState::Missing{}});
  map.insert_fine({0, 1}, TileState{TileState::Loaded{std::make_shared<const FarTerrain>()}});
  EXPECT_EQ(far_pending(map, config, false, &at), near - 2);
}

}  // namespace
}  // namespace ov_world::far
