#include "ov_app/sample/map_pictures.hpp"

#include "ov_app/sample/sample_kit.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/screens/map/tiles_frame.hpp"
#include "ov_assets/image/png.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/utf8.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/install.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ov_assets::image::DecodedImage read_png(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = read_bytes(path);
  auto image = ov_assets::image::decode_png(bytes);
  EXPECT_TRUE(image.has_value()) << path;
  return image ? std::move(*image) : ov_assets::image::DecodedImage{};
}

TEST(MapPictures, APyramidOfShadedTilesWithItsIndexAndIcons) {
  ov_platform::testing::ScratchDir dir;
  // A hill in the middle of 512 m, sea below height 0 at the west edge.
  const ov_app::sample::MapPicturesSource source{
      .origin = -256, .size = 512, .mpp = 1, .levels = 2, .height = [](double x, double z) {
        return 80 * std::exp(-(x * x + z * z) / 20000.0) + (x + 256) * 0.2 - 10;
      }};
  ASSERT_TRUE(ov_app::sample::write_map_pictures(dir.path(), source).has_value());
  EXPECT_EQ(ov_platform::testing::read_text(dir.path() / "map/index.txt"),
            "# the map pictures: a pyramid of 2 levels of 256-pixel tiles\norigin -256\nsize 512\nmpp 1\nlevels 2\n"
            "tile 256\n");

  const auto top = read_png(dir.path() / "map/1/0_0.png");
  ASSERT_EQ(top.width, 256u);
  ASSERT_EQ(top.height, 256u);
  // Each coarser pixel is the mean of the four below it: here the top-left pixel of the top tile from the
  // first two rows of tile (0, 0, 0).
  const auto fine_image = read_png(dir.path() / "map/0/0_0.png");
  const auto fine = fine_image.pixels.bytes();
  const auto coarse = top.pixels.bytes();
  for (int c = 0; c < 4; ++c) {
    const unsigned sum = fine[c] + fine[4 + c] + fine[256 * 4 + c] + fine[257 * 4 + c];
    EXPECT_EQ(coarse[c], (sum + 2) / 4);
  }
  for (const char* tile : {"map/0/1_0.png", "map/0/0_1.png", "map/0/1_1.png"}) {
    EXPECT_EQ(read_png(dir.path() / tile).width, 256u) << tile;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "map/0/2_0.png"));
  // West edge under water, the hill's north-west face lighter than its south-east face.
  auto at = [&](std::uint32_t x, std::uint32_t y, int c) { return coarse[(std::size_t{y} * 256 + x) * 4 + c]; };
  EXPECT_EQ(at(0, 128, 0), 118);
  EXPECT_EQ(at(0, 128, 2), 150);
  EXPECT_GT(at(110, 110, 0), at(146, 146, 0));

  // The icon sheet: 21 glyphs in ink with a halo, nothing after them.
  const auto icons = read_png(dir.path() / "map/icons.png");
  ASSERT_EQ(icons.width, 256u);
  auto cell_ink = [&](std::size_t n) {
    std::size_t inked = 0;
    for (std::uint32_t y = 0; y < 32; ++y) {
      for (std::uint32_t x = 0; x < 32; ++x) {
        const std::uint8_t* p =
            icons.pixels.bytes().data() + ((std::size_t{(n / 8) * 32 + y} * 256) + (n % 8) * 32 + x) * 4;
        inked += (p[3] == 255 && p[0] < 200) ? 1 : 0;
      }
    }
    return inked;
  };
  for (std::size_t n = 0; n < 21; ++n) EXPECT_GT(cell_ink(n), 12u) << n;
  EXPECT_EQ(cell_ink(21), 0u);
}

TEST(MapPictures, RefusesWhatIsNoWholePyramidOrHasNoFont) {
  ov_platform::testing::ScratchDir dir;
  auto flat = [](double, double) { return 0.0; };
  EXPECT_FALSE(ov_app::sample::write_map_pictures(dir.path(), {.size = 300, .mpp = 1, .levels = 1, .height = flat}));
  EXPECT_FALSE(ov_app::sample::write_map_pictures(dir.path(), {.size = 512, .mpp = 1, .levels = 3, .height = flat}));
  EXPECT_FALSE(ov_app::sample::write_map_pictures(dir.path(), {.size = 512, .mpp = 1, .levels = 0, .height = flat}));
  const auto no_font = ov_app::sample::write_map_pictures(
      dir.path(), {.size = 256, .mpp = 1, .levels = 1, .height = flat}, "/nowhere.ttf");
  ASSERT_FALSE(no_font);
  EXPECT_EQ(no_font.error(), "the font /nowhere.ttf can't be read");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "map"));
}

// The sample map over the block's realm is that realm's square, fine enough that a house is several pixels, with the
// lights file's houses drawn as buildings and the pond as water over the chunks' shaded ground.
TEST(MapPictures, TheSampleMapCoversTheSampleRealmWithItsHousesAndPond) {
  const ov_realm::RealmHeader header = ov_world::sample::sample_world_realm().header;
  const ov_app::sample::MapPicturesSource source = ov_app::sample::sample_map_source(header);
  EXPECT_EQ(source.origin, header.centre - header.half_extent);
  EXPECT_EQ(source.size, 2 * header.half_extent);
  EXPECT_LE(source.mpp, 1.0) << "a house of 8 by 6 m is at least 8 by 6 pixels";
  ASSERT_TRUE(source.cover);
  std::size_t houses = 0;
  const std::string lights = ov_app::sample::sample_lights();
  for (const std::string_view line : ov_base::split_lines(lights)) {
    const auto words = ov_base::split_whitespace(line);
    if (words.empty() || words[0] != "b") continue;
    ++houses;
    const double x = *ov_base::parse_f64(words[1]), z = *ov_base::parse_f64(words[2]);
    EXPECT_EQ(source.cover(x, z), ov_app::sample::MapCover::Building) << line;
    EXPECT_EQ(source.cover(x + 5, z), ov_app::sample::MapCover::Ground) << "beside " << line;
  }
  EXPECT_EQ(houses, 4u * 49u);
  const ov_world::sample::PondShape& pond = ov_world::sample::kSamplePond;
  const double pond_x = 64.0 * ov_world::sample::kSamplePondChunk.i + pond.x;
  const double pond_z = 64.0 * ov_world::sample::kSamplePondChunk.j + pond.z;
  EXPECT_EQ(source.cover(pond_x, pond_z), ov_app::sample::MapCover::Water);
  EXPECT_NEAR(source.height(pond_x, pond_z), pond.level - 1.5, 0.01) << "the pond's bed";
  // The drawn picture: buildings in their colour, water in its own, shaded ground between.
  const std::vector<std::uint8_t> level = ov_app::sample::shade_ground(source, 512);
  const auto pixel = [&](double x, double z) {
    const auto px = static_cast<std::size_t>((x - source.origin) / source.mpp);
    const auto pz = static_cast<std::size_t>((z - source.origin) / source.mpp);
    const std::uint8_t* p = level.data() + (pz * 512 + px) * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel(12, 11), (std::array<int, 3>{132, 74, 58})) << "the house at (12, 11)";
  EXPECT_EQ(pixel(pond_x, pond_z), (std::array<int, 3>{118, 146, 150}));
  ASSERT_EQ(source.cover(40, 40), ov_app::sample::MapCover::Ground);
  EXPECT_NE(pixel(40, 40), pixel(12, 11));
  EXPECT_NE(pixel(40, 40), pixel(pond_x, pond_z));
}

// The program plays the people's realm, so its map is that realm's square: the square the explored grid covers
// (the map draws the fog's cells over the pictures' square), every tile of the pyramid written, the block's
// houses on the tile under the knight's start and bare land over the rest.
TEST(MapPictures, TheProgramsMapIsTheSquareOfTheRealmItPlaysAndOfItsExploredGrid) {
  const ov_realm::RealmHeader header = ov_app::sample::sample_people_realm().header;
  const ov_app::sample::MapPicturesSource source = ov_app::sample::sample_map_source(header);
  const ov_sim::ExploredGrid grid = ov_sim::explored_grid(header.half_extent);
  ASSERT_GT(grid.side, 0u);
  EXPECT_EQ(source.origin, header.centre - header.half_extent);
  EXPECT_DOUBLE_EQ(source.size, static_cast<double>(grid.side) * grid.cell);
  EXPECT_LE(source.mpp, 2.0) << "a house of 8 by 6 m is 4 by 3 pixels";

  ov_platform::testing::ScratchDir dir;
  ASSERT_TRUE(ov_app::sample::write_sample_map(dir.path()).has_value());
  const std::string index_text = ov_platform::testing::read_text(dir.path() / "map/index.txt").value_or("");
  const auto index = ov_app::ui::screens::map::tiles::parse_index(index_text);
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->origin, source.origin);
  EXPECT_EQ(index->size, source.size);
  const auto tiles = static_cast<std::uint32_t>(source.size / source.mpp) / 256;
  ASSERT_EQ(tiles >> (index->levels - 1), 1u) << "the coarsest level is one tile";
  for (std::uint32_t level = 0; level < index->levels; ++level) {
    const std::uint32_t count = tiles >> level;
    for (std::uint32_t j = 0; j < count; ++j) {
      for (std::uint32_t i = 0; i < count; ++i) {
        EXPECT_TRUE(std::filesystem::exists(dir.path() / fmt::format("map/{}/{}_{}.png", level, i, j)))
            << level << " " << i << " " << j;
      }
    }
  }
  const auto tile_of = [&](double x, double z) {
    return fmt::format("map/0/{}_{}.png", static_cast<int>((x - source.origin) / (256 * source.mpp)),
                       static_cast<int>((z - source.origin) / (256 * source.mpp)));
  };
  const auto count_colour = [](const ov_assets::image::DecodedImage& image, std::array<int, 3> colour) {
    std::size_t n = 0;
    const auto bytes = image.pixels.bytes();
    for (std::size_t k = 0; k + 3 < bytes.size(); k += 4) {
      n += bytes[k] == colour[0] && bytes[k + 1] == colour[1] && bytes[k + 2] == colour[2] ? 1 : 0;
    }
    return n;
  };
  const auto start = read_png(dir.path() / tile_of(ov_app::sample::kPeopleStartX, ov_app::sample::kPeopleStartZ));
  EXPECT_GT(count_colour(start, {132, 74, 58}), 100u) << "the houses around the start";
  const auto corner = read_png(dir.path() / "map/0/0_0.png");
  const auto corner_bytes = corner.pixels.bytes();
  ASSERT_GE(corner_bytes.size(), 4u);
  EXPECT_EQ(count_colour(corner, {corner_bytes[0], corner_bytes[1], corner_bytes[2]}), 256u * 256u)
      << "bare land, one colour";
}

// Drawing only inside the detail rectangle changes no pixel: the source says nothing beyond it.
TEST(MapPictures, TheDetailRectangleLeavesThePictureAsDrawnEverywhere) {
  const ov_app::sample::MapPicturesSource source =
      ov_app::sample::sample_map_source(ov_world::sample::sample_world_realm().header);
  ASSERT_NE(source.detail, (std::array<double, 4>{}));
  ov_app::sample::MapPicturesSource everywhere = source;
  everywhere.detail = {};
  // And a larger square around the block, much of it beyond the rectangle.
  ov_app::sample::MapPicturesSource wide = source;
  wide.origin = -704;
  wide.size = 1024;
  ov_app::sample::MapPicturesSource wide_everywhere = wide;
  wide_everywhere.detail = {};
  EXPECT_EQ(ov_app::sample::shade_ground(wide, 512), ov_app::sample::shade_ground(wide_everywhere, 512));
  EXPECT_EQ(ov_app::sample::shade_ground(source, 512), ov_app::sample::shade_ground(everywhere, 512));
}

}  // namespace
