/*
 * Writes map pictures into a scratch directory and reads them back from disk, so the index text,
 * the PNG tiles and the icon sheet are checked as a reader of the files gets them. One test
 * follows a two-level pyramid from its height function down to single pixels; the other gives
 * sources and a font path that must be refused, and checks that they leave no map directory.
 */
#include "ov_app/testing/map_pictures.hpp"

#include "ov_assets/image/png.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file that can't be opened gives an empty vector, which then shows up as a failed decode in
// read_png.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A failed decode is recorded without ending the test, and an empty image comes back, so callers
// check the width before they index pixels.
ov_assets::image::DecodedImage read_png(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = read_bytes(path);
  auto image = ov_assets::image::decode_png(bytes);
  EXPECT_TRUE(image.has_value()) << path;
  return image ? std::move(*image) : ov_assets::image::DecodedImage{};
}

TEST(MapPictures, APyramidOfShadedTilesWithItsIndexAndIcons) {
  ov_platform::testing::ScratchDir dir;
  // A hill in the middle of 512 m, sea below height 0 at the west edge.
  const ov_app::testing::MapPicturesSource source{
      .origin = -256, .size = 512, .mpp = 1, .levels = 2, .height = [](double x, double z) {
        return 80 * std::exp(-(x * x + z * z) / 20000.0) + (x + 256) * 0.2 - 10;
      }};
  ASSERT_TRUE(ov_app::testing::write_map_pictures(dir.path(), source).has_value());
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
    // The top-left 2x2 block: pixels 0 and 1 of row 0, then 256 and 257, which start row 1. Adding
    // 2 before dividing rounds to nearest: a sum of 10 gives 3, not 2.
    const unsigned sum = fine[c] + fine[4 + c] + fine[256 * 4 + c] + fine[257 * 4 + c];
    EXPECT_EQ(coarse[c], (sum + 2) / 4);
  }
  for (const char* tile : {"map/0/1_0.png", "map/0/0_1.png", "map/0/1_1.png"}) {
    EXPECT_EQ(read_png(dir.path() / tile).width, 256u) << tile;
  }
  // Level 0 is 512 / 256 = 2 tiles on a side, so tile numbers stop at 1.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "map/0/2_0.png"));
  // West edge under water, the hill's north-west face lighter than its south-east face.
  auto at = [&](std::uint32_t x, std::uint32_t y, int c) { return coarse[(std::size_t{y} * 256 + x) * 4 + c]; };
  // A top-level pixel spans 2 m, so (0, 128) lies near x = -255, z = 1, where the height is about
  // 3.1 + 0.2 - 10 = -6.7.
  EXPECT_EQ(at(0, 128, 0), 118);
  EXPECT_EQ(at(0, 128, 2), 150);
  // Pixels 110 and 146 lie 18 either side of the centre at 128, about 36 m from the hilltop on
  // each axis.
  EXPECT_GT(at(110, 110, 0), at(146, 146, 0));

  // The icon sheet: 21 glyphs in ink with a halo, nothing after them.
  const auto icons = read_png(dir.path() / "map/icons.png");
  ASSERT_EQ(icons.width, 256u);
  auto cell_ink = [&](std::size_t n) {
    std::size_t inked = 0;
    for (std::uint32_t y = 0; y < 32; ++y) {
      for (std::uint32_t x = 0; x < 32; ++x) {
        // Cells run eight to a row: cell 21 starts at x = 160, y = 64.
        const std::uint8_t* p = icons.pixels.bytes().data() + ((std::size_t{(n / 8) * 32 + y} * 256) + (n % 8) * 32 + x) * 4;
        // Only opaque pixels with red below 200 count, which keeps a pale halo out of the tally.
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
  // 300 m is no whole number of 256-pixel tiles at 1 m a pixel.
  EXPECT_FALSE(ov_app::testing::write_map_pictures(dir.path(), {.size = 300, .mpp = 1, .levels = 1, .height = flat}));
  // Three levels need 256 * 4 = 1024 m for one top tile.
  EXPECT_FALSE(ov_app::testing::write_map_pictures(dir.path(), {.size = 512, .mpp = 1, .levels = 3, .height = flat}));
  EXPECT_FALSE(ov_app::testing::write_map_pictures(dir.path(), {.size = 512, .mpp = 1, .levels = 0, .height = flat}));
  // This size and level count make a whole pyramid, so only the font can cause the refusal.
  const auto no_font =
      ov_app::testing::write_map_pictures(dir.path(), {.size = 256, .mpp = 1, .levels = 1, .height = flat}, "/nowhere.ttf");
  ASSERT_FALSE(no_font);
  EXPECT_EQ(no_font.error(), "the font /nowhere.ttf can't be read");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "map"));
}

}  // namespace
