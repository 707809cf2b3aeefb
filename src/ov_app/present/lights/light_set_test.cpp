/*
 * Tests the lights file from text to chunk index. The parser, `lights_setup` and
 * `lights_from_values` are called directly on plain values, while the `LoadLights` tests run the
 * system in a small world against a scratch folder, frame by frame. Expected chunks follow from 64
 * m cells, with coordinates divided and rounded down.
 */
#include "ov_app/present/lights/light_set.hpp"

#include "ov_app/present/lights/chimneys.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace ov_app::lights {
namespace {

using ov_world::ChunkCoord;
using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// Height and flame are fixed, because only x and z decide a lamp's chunk.
Lamp at(double x, double z) { return Lamp{.x = x, .y = 1.0, .z = z, .flame = true}; }

TEST(ParseLights, ReadsTheThreeKindsAndSkipsWhatDoesNotFit) {
  const std::string text =
      "b 10 20 1 0 8 6 6.5 22 0.4\r\n"   // a Windows line end reads the same
      "b 70 20 0 1 4 4 5 23 -1\n"        // negative gloom: no threshold
      "b 1 2 3 4 5 6 7 8\n"              // eight numbers: ignored
      "b 1 2 word 3 4 5 6 7 8 nan\n"     // a stray word is skipped; NaN gloom: no threshold
      "l 1 2 3 0.5\n"                     // exactly 0.5: not a flame
      "l 4 5 6 0.51\n"
      "bb 1 2 3 4 5 6 7 8 9\n"            // two letters
      "B 1 2 3 4 5 6 7 8 9\n"             // upper case
      "s 1 2 3 1 2\n"                     // chimneys are not lamps
      "l\t7  8 9 INF";                    // runs of blanks, no final line feed
  const ParsedLights parsed = parse_lights(text);
  // The first, second and fourth `b` lines count. In the fourth, "word" drops out and "nan" still
  // reads as a number, which makes nine.
  ASSERT_EQ(parsed.buildings.size(), 3u);
  // The initializer follows the order of the struct's fields, not of the line: the threshold, last
  // in the file, comes first here, then wake and bed, then the footprint.
  EXPECT_EQ(parsed.buildings[0], (BuildingLight{0.4f, 6.5f, 22.0f, 10, 20, 1, 0, 8, 6}));
  EXPECT_FALSE(parsed.buildings[1].gloom_threshold.has_value());
  EXPECT_EQ(parsed.buildings[1].bed, 23.0f);
  EXPECT_FALSE(parsed.buildings[2].gloom_threshold.has_value());
  EXPECT_EQ(parsed.buildings[2].x, 1.0);
  // INF is above 0.5, so the last lamp is a flame.
  EXPECT_THAT(parsed.lamps, ElementsAre(Lamp{1, 2, 3, false}, Lamp{4, 5, 6, true}, Lamp{7, 8, 9, true}));
}

// A world with just the resources `load_lights` takes, and a schedule that runs only that system.
struct LightsWorld {
  explicit LightsWorld(const std::filesystem::path& root, bool menus = false) {
    world.init_resource<ov_world::settle::Pending>();
    world.insert_resource(ov_world::MenusOnly{menus});
    LightSet set;
    set.assets = ov_platform::assets::Assets::start(root.string());
    world.insert_resource(std::move(set));
    world.init_resource<smoke::Chimneys>();
    schedule.add_systems(ov_ecs::system<load_lights>());
    // A constructor cannot use the fatal ASSERT macros, so a failed setup is recorded this way.
    if (!schedule.initialize(world)) ADD_FAILURE();
  }
  std::uint32_t frame() {
    // Cleared before each run, so the returned count is what this one frame added.
    world.resource_mut<ov_world::settle::Pending>().reset();
    schedule.run(world);
    return world.resource<ov_world::settle::Pending>().get();
  }
  const LightSet& set() const { return world.resource<LightSet>(); }
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"lights"};
};

TEST(LoadLights, FilesSchedulesLampsAndChimneysOnceAndHoldsLoadingUntilThen) {
  ov_platform::testing::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "chunks");
  ov_platform::testing::write_text(dir.path() / "chunks/lights.txt",
                                   "b 10 20 1 0 8 6 6 22 0.5\nb -10 130 1 0 8 6 6 22 0.5\nl 100 1 5 1\ns 12 9 21 1 2\n");
  LightsWorld w(dir.path());
  // The reply may take several frames. Each one checks that the counter is held exactly as long as
  // `loaded` is false.
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    const std::uint32_t pending = w.frame();
    EXPECT_EQ(pending, w.set().loaded ? 0u : 1u);
    return w.set().loaded;
  }));
  EXPECT_EQ(w.frame(), 0u);
  EXPECT_EQ(w.set().read, 0u) << "asked for once";
  EXPECT_EQ(w.set().buildings.at({0, 0}).size(), 1u);
  // x -10 rounds down to column -1, and z 130 / 64 = 2.03 gives row 2.
  EXPECT_EQ(w.set().buildings.at({-1, 2}).size(), 1u);
  // x 100 / 64 = 1.56 gives column 1; the only lamp has index 0.
  EXPECT_THAT(w.set().lamp_cells.at({1, 0}), ElementsAre(0u));
  const auto& chimneys = w.world.resource<smoke::Chimneys>();
  EXPECT_EQ(chimneys.chimney_count, 1u);
  EXPECT_EQ(chimneys.chimney_cells.at({0, 0}).size(), 1u);
}

TEST(LoadLights, AMissingFileWarnsOnceAndReleasesLoadingAtOnce) {
  ov_platform::testing::ScratchDir dir;
  testing::RecordedLog log;
  LightsWorld w(dir.path());
  // With the menus off, a count of 0 can only mean that `loaded` was set. Frames run before that
  // do not warn, so the single warning below holds however many were needed.
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return w.frame() == 0; }));
  EXPECT_TRUE(w.set().loaded);
  EXPECT_TRUE(w.set().lamps.empty());
  EXPECT_EQ(log.count_containing("chunks/lights.txt: not found; every building by the clock's hours, no lamps' light ("),
            1u);
}

TEST(LoadLights, BehindTheMenusNothingIsAskedForOrHeld) {
  ov_platform::testing::ScratchDir dir;
  // `true` sets `MenusOnly`, so the system returns before it touches the set.
  LightsWorld w(dir.path(), true);
  EXPECT_EQ(w.frame(), 0u);
  EXPECT_FALSE(w.set().read.has_value());
  EXPECT_FALSE(w.set().loaded);
}

TEST(LightsFromValues, FirePlacesBecomeFlamesAboveThemAfterTheFileLamps) {
  LightSet set;
  set.file_lamps = {Lamp{1, 1, 1, false}};
  const std::array<double, 3> fire{70.0, 2.0, 3.0};
  lights_from_values(set, std::span(&fire, 1));
  // The flame's height is 2.0 + 1.25 = 3.25, which binary floating point holds exactly, so plain
  // equality works.
  EXPECT_THAT(set.lamps, ElementsAre(Lamp{1, 1, 1, false}, Lamp{70.0, 3.25, 3.0, true}));
  // The file lamp takes index 0, so the fire lamp is 1; its x of 70 lies in column 1.
  EXPECT_THAT(set.lamp_cells.at({1, 0}), ElementsAre(1u));
}


TEST(LightsSetup, IndexesEachLightUnderTheChunkHoldingItByFloor) {
  LightSet set;
  // These sit at the cell edges: -0.5 belongs to column -1 and not 0, 64.0 opens column 1, and
  // 63.999 is still in column 0.
  set.file_lamps = {at(-0.5, 63.9), at(64.0, 0.0), at(63.999, 10.0), at(-64.0, -0.0)};
  EXPECT_EQ(lights_setup(set), 4u);
  EXPECT_EQ(set.lamps, set.file_lamps) << "no fire lamps: the lamp list is the file's";
  // The map has no fixed order, but the indices within a chunk do, hence the two kinds of matcher.
  EXPECT_THAT(set.lamp_cells, UnorderedElementsAre(Pair(ChunkCoord{-1, 0}, ElementsAre(0u, 3u)),
                                                  Pair(ChunkCoord{1, 0}, ElementsAre(1u)),
                                                  Pair(ChunkCoord{0, 0}, ElementsAre(2u))))
      << "z -0 lies in row 0, x -64 in column -1";
}

TEST(LightsSetup, FireLampsFollowTheFileLampsAndSharedChunksKeepFlatOrder) {
  LightSet set;
  set.file_lamps = {at(10, 10), at(200, 200)};
  set.fire_lamps = std::vector<Lamp>{at(20, 20), at(30, 30)};
  EXPECT_EQ(lights_setup(set), 4u);
  ASSERT_EQ(set.lamps.size(), 4u);
  EXPECT_EQ(set.lamps[2], at(20, 20));
  // Indices 0, 2 and 3 share the chunk: the file lamp at 10 and both fire lamps. The lamp at 200
  // takes index 1, in cell 3 (200 / 64 = 3.125).
  EXPECT_THAT(set.lamp_cells.at(ChunkCoord{0, 0}), ElementsAre(0u, 2u, 3u));
  EXPECT_THAT(set.lamp_cells.at(ChunkCoord{3, 3}), ElementsAre(1u));
}

TEST(LightsSetup, ARebuildAfterAChangeDropsStaleEntriesAndSaturatesFarCoordinates) {
  LightSet set;
  set.file_lamps = {at(10, 10)};
  set.fire_lamps = std::vector<Lamp>{at(100, 100)};
  lights_setup(set);
  // Changing the sources does not touch `lamps` or `lamp_cells`; they stay as they were until the
  // next `lights_setup`.
  set.fire_lamps.reset();
  set.file_lamps.push_back(at(std::numeric_limits<double>::quiet_NaN(), 1e300));
  EXPECT_EQ(lights_setup(set), 2u);
  EXPECT_FALSE(set.lamp_cells.contains(ChunkCoord{1, 1})) << "the removed fire lamp is gone";
  // The NaN x lands in column 0, and the z of 1e300 is clamped to the largest 32-bit row instead
  // of overflowing.
  EXPECT_THAT(set.lamp_cells.at(ChunkCoord{0, std::numeric_limits<std::int32_t>::max()}), ElementsAre(1u));
}

}  // namespace
}  // namespace ov_app::lights
