/*
 * Runs the loading of the cover inputs against a scratch directory, once with the sample world's
 * files and once with none, and joins a region map with a damaged snow line directly. The loading
 * tests poll until the load reports its end, then look at the resulting map or at the recorded log
 * lines.
 */
#include "ov_app/present/ground/cover.hpp"

#include "ov_app/testing/recorded_log.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

namespace ov_app::cover {
namespace {

// The resource comes first, then the installed systems, then the schedule's initialisation, so the
// schedule is set up before `loaded` first runs it.
struct CoverWorld {
  explicit CoverWorld(const std::filesystem::path& root) {
    world.init_resource<ov_world::MenusOnly>();
    install(world, schedule, ov_platform::assets::Assets::start(root.string()));
    if (!schedule.initialize(world)) ADD_FAILURE();
  }
  // Runs the schedule once a call, so the polling in the tests is what drives the load forward.
  bool loaded() {
    schedule.run(world);
    return world.resource<ov_world::regions::RegionMapSet>().loaded;
  }
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"cover"};
};

TEST(LoadCoverInputs, JoinsTheFourFilesOfTheSampleWorld) {
  ov_platform::testing::ScratchDir dir;
  ov_world::sample::write_sample_world(dir.path());
  CoverWorld w(dir.path());
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return w.loaded(); }));
  const ov_world::regions::RegionMap* map = w.world.resource<ov_world::regions::RegionMapSet>().map();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->names, (std::vector<std::string>{"meadow", "moor"}));
  EXPECT_EQ(map->snow.side, 16u);
  EXPECT_EQ(map->glows.size(), 2u);
  EXPECT_TRUE(map->wood_shade.has_value());
  EXPECT_FALSE(w.world.resource<CoverInputs>().regions.has_value()) << "the answers are let go once joined";
}

TEST(LoadCoverInputs, WithoutTheRegionsFileLoadsWithoutAMapAndWarnsOnce) {
  ov_platform::testing::ScratchDir dir;
  testing::RecordedLog log;
  CoverWorld w(dir.path());
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return w.loaded(); }));
  // A missing regions file still ends the load: `loaded` is true while the data stays null.
  EXPECT_EQ(w.world.resource<ov_world::regions::RegionMapSet>().data, nullptr);
  EXPECT_EQ(log.count_containing("chunks/regions.txt: not found; ground classes are guessed ("), 1u);
  EXPECT_EQ(log.count_containing("chunks/snowline.bin: not found; snow by the world's line ("), 1u);
  EXPECT_EQ(log.count_containing("chunks/woodshade.bin: not found; the woods' shade guessed from their trees ("), 1u);
  // A missing cave glow file is passed over without a log line, unlike the three above.
  EXPECT_EQ(log.count_containing("caveglow"), 0u);
}

TEST(BuildRegionMapData, ABadSnowLineKeepsTheRegionsFilesLine) {
  testing::RecordedLog log;
  auto map = ov_world::regions::RegionMap::parse("OVREGIONS 1 128 32 7 400 1300\nmeadow\n0000\n0000\n0000\n0000\n");
  ASSERT_TRUE(map.has_value()) << map.error();
  const std::vector<std::uint8_t> bad{'X', 'X', 'X', 'X'};
  // The snow line goes in as a pointer: bytes that fail to parse are logged as an error and leave
  // the map's own line, while null, as in the last check, stands for no file.
  const auto joined = build_region_map_data(*map, {}, std::nullopt, &bad);
  const auto* record = joined->data<ov_world::regions::RegionMap>().get();
  EXPECT_EQ(record->snow.side, map->snow.side);
  EXPECT_EQ(record->snow.base, map->snow.base);
  EXPECT_EQ(log.count_containing("chunks/snowline.bin: "), 1u);
  EXPECT_EQ(log.count_containing("; snow by the world's line ("), 0u) << "no hint for a bad file";
  EXPECT_NE(build_region_map_data(*map, {}, std::nullopt, nullptr)->id(), joined->id());
}

}  // namespace
}  // namespace ov_app::cover
