#include "ov_render/passes/ground/far.hpp"

#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_render::far {
namespace {

TEST(FarLists, LevelListsByHand) {
  struct Case {
    std::uint32_t level, quads, lines_per_axis;
    std::size_t index_count;
  };
  // Level 0: 128² × 6 + 64 lines × 128 × 6; level 1: 64² × 6 + 4 × 64 × 6; level 2: 128² × 6 + 16 × 128 × 6.
  for (const Case& c : {Case{0, 128, 32, 147'456}, Case{1, 64, 2, 26'112}, Case{2, 128, 8, 110'592}}) {
    const std::vector<SkirtLine> lines = skirt_lines(c.level);
    ASSERT_EQ(lines.size(), 2 * c.lines_per_axis) << "level " << c.level;
    EXPECT_EQ(lines[c.lines_per_axis - 1], (SkirtLine{0, c.quads, -1})) << "the first axis ends at (n, −)";
    EXPECT_EQ(lines[c.lines_per_axis], (SkirtLine{1, 0, 1})) << "the second starts at (0, +)";
    const std::vector<std::uint32_t> indices = grid_indices(c.level);
    ASSERT_EQ(indices.size(), c.index_count) << "level " << c.level;
    const std::uint32_t n = c.quads;
    // The first grid quad, and the first quad of the second row.
    EXPECT_EQ(std::vector(indices.begin(), indices.begin() + 6),
              (std::vector<std::uint32_t>{0, n + 1, 1, 1, n + 1, n + 2}));
    const std::size_t row1 = std::size_t{n} * 6;
    EXPECT_EQ(indices[row1], n + 1);
    EXPECT_EQ(indices[row1 + 1], 2 * (n + 1));
    // The first skirt quad: its top row follows the grid's vertices, its bottom row the top row.
    const std::size_t skirt = std::size_t{n} * n * 6;
    const std::uint32_t top = (n + 1) * (n + 1);
    EXPECT_EQ(std::vector(indices.begin() + static_cast<std::ptrdiff_t>(skirt),
                          indices.begin() + static_cast<std::ptrdiff_t>(skirt) + 6),
              (std::vector<std::uint32_t>{top, top + n + 1, top + 1, top + 1, top + n + 1, top + n + 2}));
    // The last index names the last line's last bottom vertex.
    EXPECT_EQ(indices.back(), top + 2 * static_cast<std::uint32_t>(lines.size()) * (n + 1) - 1);
  }
  const std::vector<SkirtLine> one = skirt_lines(1);
  EXPECT_EQ(one, (std::vector<SkirtLine>{{0, 0, 1}, {0, 64, -1}, {1, 0, 1}, {1, 64, -1}}));
  const std::vector<SkirtLine> two = skirt_lines(2);
  EXPECT_EQ(std::vector(two.begin(), two.begin() + 3), (std::vector<SkirtLine>{{0, 0, 1}, {0, 32, -1}, {0, 32, 1}}));
}

FarTile tile_at(float x, float z, float size, float highest = 50.0f) {
  FarTile t;
  t.origin_x = x;
  t.origin_z = z;
  t.size_x = t.size_z = size;
  t.lowest = 0.0f;
  t.highest = highest;
  return t;
}

TEST(FarVisible, FrustumThenHorizonNearestFirst) {
  const Mat4 view = shots::look_at_perspective({0, 10, 0}, {0, 10, -100}, 1.2f, 1.0f);
  std::map<std::uint64_t, FarTile> tiles;
  tiles[1] = tile_at(-512, -5000, 1024);  // far ahead
  tiles[2] = tile_at(-512, -1600, 1024);  // ahead, nearer
  tiles[3] = tile_at(-512, 2000, 1024);   // behind the eye
  tiles[4] = tile_at(-512, -3000, 1024);
  tiles[5] = tile_at(9000, -1600, 512);   // off to the right
  std::vector<std::uint64_t> out{99};
  visible_tiles(tiles, view, {0, 10, 0}, out);
  EXPECT_EQ(out, (std::vector<std::uint64_t>{2, 4, 1}));

  // A horizon rising everywhere hides the low far tile, not the tall one nor the near tile, which spans
  // more than 48 sectors.
  horizon::Horizon h;
  h.ready = true;
  h.eye = {0, 10, 0};
  for (horizon::Row& row : h.rows) row.slopes.fill(0.1f);
  tiles[4].highest = 1000.0f;
  visible_tiles(tiles, view, {0, 10, 0}, out, &h);
  EXPECT_EQ(out, (std::vector<std::uint64_t>{2, 4}));
  h.ready = false;
  visible_tiles(tiles, view, {0, 10, 0}, out, &h);
  EXPECT_EQ(out, (std::vector<std::uint64_t>{2, 4, 1}));
  tiles.clear();
  visible_tiles(tiles, view, {0, 10, 0}, out, &h);
  EXPECT_TRUE(out.empty());
}

TEST(FarMask, SetTexelsInsideTheSquareOnly) {
  std::vector<std::uint8_t> texels(4 * 4, 0);
  texels[1 * 4 + 2] = 255;  // cell (2, 1)
  const Vec4 place{100, 200, 64, 4};
  EXPECT_TRUE(masked(texels, place, 100 + 2 * 64 + 1, 200 + 64 + 63));
  EXPECT_FALSE(masked(texels, place, 100 + 3 * 64 + 1, 200 + 64 + 1));
  EXPECT_FALSE(masked(texels, place, 99, 201));            // left of the square
  EXPECT_FALSE(masked(texels, place, 100 + 4 * 64, 260));  // right of it
  EXPECT_FALSE(masked(texels, {0, 0, 64, 0}, 1, 1));      // the initial place masks nothing
}

}  // namespace
}  // namespace ov_render::far
