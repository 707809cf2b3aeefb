/*
 * Exercises town and glow parsing on literal text, then the loading of both files through a real
 * schedule and asset source. The parsing tests call `parse_towns`, `glow_spot` and
 * `parse_grove_glow` directly. The loading tests fill a scratch directory, build a `PlacesWorld`
 * on it and run frames until the places report loaded, because a file may arrive some frames after
 * it is asked for. The pending count that `frame()` returns tells whether loading is still held
 * up.
 */
#include "ov_app/present/places/places.hpp"

#include "ov_app/testing/recorded_log.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace ov_app::places {
namespace {

// A glow line of twelve numbers with the given x, z, tall and variant numbers.
std::string glow_line(double x, double z, std::string_view tall, std::string_view variant) {
  return fmt::format("{} 7.5 {} {} {} 0.25 1.5 2.5 0.1 0.2 0.3 0.4\n", x, z, tall, variant);
}

TEST(DataLines, KeepsLinesOfExactlyTheCountAndSkipsComments) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<Town> towns;
  };
  // Numbers are counted after words are dropped: "Oakfield 10 -20.5 3e2" leaves three and gives
  // (10, -20.5, 300), while "1 2 3 4" is refused whole rather than cut to its first three.
  const Case cases[] = {
      {"plain", "1 2 3\n", {{1, 2, 3}}},
      {"indented comment", "   # 1 2 3\n", {}},
      {"word among numbers", "Oakfield 10 -20.5 3e2\n", {{10, -20.5, 300}}},
      {"two and four numbers", "1 2\n1 2 3 4\n", {}},
      {"blank lines and no final feed", "\n\n4 5 6", {{4, 5, 6}}},
      {"carriage return and tabs", "7\t8  9\r\n", {{7, 8, 9}}},
      // U+00A0 and U+3000 split pieces like spaces; an invalid byte is a piece that is no number.
      {"unicode white space", "1\xC2\xA0" "2\xE3\x80\x80" "3\n", {{1, 2, 3}}},
      {"invalid byte", "1 \xFF 2 3\n", {{1, 2, 3}}},
      {"number sign after a number is a word", "1 # 2 3\n", {{1, 2, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_towns(c.text), c.towns) << c.name;
}

TEST(GroveGlow, FieldsFromTheTwelveNumbers) {
  const GroveGlowSpot spot = glow_spot({1, 2, 3, 0.51, 6.7, 0.25, 1.5, 2.5, 0.1, 0.2, 0.3, 0.4});
  EXPECT_EQ(spot.x, 1.0);
  EXPECT_EQ(spot.y, 2.0f);
  EXPECT_EQ(spot.z, 3.0);
  EXPECT_TRUE(spot.tall);
  EXPECT_EQ(spot.variant, 2u) << "6.7 cuts to 6, whose low two bits are 2";
  EXPECT_EQ(spot.yaw, 0.25f);
  EXPECT_EQ(spot.horizontal_scale, 1.5f);
  EXPECT_EQ(spot.vertical_scale, 2.5f);
  EXPECT_EQ(spot.glow, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));

  struct Case {
    double tall_number;
    double variant_number;
    bool tall;
    std::uint32_t variant;
  };
  // Tall needs more than 0.5, so 0.5 itself and NaN are not tall. A variant below zero or NaN
  // gives 0. 1e12 is a multiple of 4, so wrapping would give 0; the expected 3 comes from holding
  // it at the largest 32-bit value, whose low two bits are both set.
  const Case cases[] = {{0.5, -1, false, 0},  {0.51, 6.7, true, 2}, {1, NAN, true, 0},
                        {0, 1e12, false, 3},   {0, 5, false, 1},     {NAN, 3.99, false, 3}};
  for (const Case& c : cases) {
    const GroveGlowSpot s = glow_spot({0, 0, 0, c.tall_number, c.variant_number, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(s.tall, c.tall) << c.tall_number;
    EXPECT_EQ(s.variant, c.variant) << c.variant_number;
  }
}

TEST(GroveGlow, SpotsAreFiledByChunkInFileOrder) {
  // x = -0.5 must land in chunk -1, which rounding towards zero would put in chunk 0. The comment
  // line and the line with one number add no spot.
  const std::string text = glow_line(-0.5, 10, "0", "0") + glow_line(63.9, 63.9, "1", "1") + "# 1 2 3\n" +
                           glow_line(0, 0, "0", "2") + "too 1 few\n";
  const GlowMap map = parse_grove_glow(text);
  ASSERT_EQ(map.size(), 2u);
  ASSERT_EQ(map.at({-1, 0}).size(), 1u);
  EXPECT_EQ(map.at({-1, 0})[0].x, -0.5);
  const auto& home = map.at({0, 0});
  ASSERT_EQ(home.size(), 2u);
  EXPECT_EQ(home[0].variant, 1u);
  EXPECT_TRUE(home[0].tall);
  EXPECT_EQ(home[1].variant, 2u);
  // A spot whose position is not a number is filed at chunk (0, 0) rather than lost.
  EXPECT_EQ(parse_grove_glow("nan 0 nan 0 0 0 1 1 0 0 0 0\n").count({0, 0}), 1u);
}

// Holds a world and a schedule with the places installed; the pending count and the menus switch
// go in before `install` and the schedule's initialization.
struct PlacesWorld {
  explicit PlacesWorld(const std::filesystem::path& root, bool menus = false) {
    world.init_resource<ov_world::settle::Pending>();
    world.insert_resource(ov_world::MenusOnly{menus});
    install(world, schedule, ov_platform::assets::Assets::start(root.string()));
    // A fatal gtest assertion cannot be used in a constructor, so the failure is recorded without
    // leaving it.
    if (!schedule.initialize(world)) ADD_FAILURE();
  }
  std::uint32_t frame() {
    // Reset before each run, so the number returned is what this frame alone holds up.
    world.resource_mut<ov_world::settle::Pending>().reset();
    schedule.run(world);
    return world.resource<ov_world::settle::Pending>().get();
  }
  const Places& places() const { return world.resource<Places>(); }
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"places"};
};

// Parent folders are made first because the paths include one. Binary mode keeps line ends as
// given, and the temporary stream closes at the end of its statement, so the file is complete on
// return.
void write_text(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

TEST(LoadPlaces, LoadsBothFilesAndHoldsLoadingUntilThen) {
  ov_platform::testing::ScratchDir dir;
  write_text(dir.path() / kTownsPath, "# towns\n100 5 -200\n300 6 400\n");
  write_text(dir.path() / kGroveGlowPath, glow_line(70, 10, "1", "3"));
  PlacesWorld w(dir.path());
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    const std::uint32_t pending = w.frame();
    // One hold stands for both files together, and it goes in the same frame that the places
    // become loaded.
    EXPECT_EQ(pending, w.places().loaded() ? 0u : 1u);
    return w.places().loaded();
  }));
  EXPECT_EQ(w.frame(), 0u);
  // Request numbers count up from 0 with the towns asked for first; asking again on a later frame
  // would leave a higher number here.
  EXPECT_EQ(w.places().towns_request, 0u) << "asked for once";
  EXPECT_EQ(w.places().glow_request, 1u);
  EXPECT_EQ(w.places().towns, (std::vector<Town>{{100, 5, -200}, {300, 6, 400}}));
  // x = 70 lies in chunk 1; a chunk without spots gives null rather than an empty list.
  ASSERT_NE(w.places().spots_in({1, 0}), nullptr);
  EXPECT_EQ(w.places().spots_in({1, 0})->at(0).variant, 3u);
  EXPECT_EQ(w.places().spots_in({0, 0}), nullptr);
  EXPECT_TRUE(w.places().has_spots());
}

TEST(LoadPlaces, MissingFilesWarnOnceEachAndLeaveTheirPartsEmpty) {
  ov_platform::testing::ScratchDir dir;
  testing::RecordedLog log;
  PlacesWorld w(dir.path());
  // A missing file must end the wait as a found one does, or loading would never finish.
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return w.frame() == 0; }));
  EXPECT_TRUE(w.places().loaded());
  EXPECT_TRUE(w.places().towns.empty());
  EXPECT_FALSE(w.places().has_spots());
  EXPECT_EQ(log.count_containing("chunks/towns.txt: not found; no town mood ("), 1u);
  EXPECT_EQ(log.count_containing("chunks/groveglow.txt: not found; no grove glowcaps ("), 1u);
}

TEST(LoadPlaces, MenusOnlyAsksForNothing) {
  ov_platform::testing::ScratchDir dir;
  PlacesWorld w(dir.path(), true);
  EXPECT_EQ(w.frame(), 0u);
  // A second frame shows that the request is not merely put off by one frame.
  EXPECT_EQ(w.frame(), 0u);
  EXPECT_FALSE(w.places().towns_request.has_value());
  EXPECT_FALSE(w.places().loaded());
}

}  // namespace
}  // namespace ov_app::places
