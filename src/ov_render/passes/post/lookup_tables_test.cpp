/*
 * Checks the area and search tables against the embedded PNG pictures, against coverages worked
 * out by hand and against the symmetry the geometry implies. The tables are rebuilt in memory and
 * compared byte for byte with the decoded pictures, so changing the construction or a picture
 * alone makes a test fail. The functions behind single texels are tried on small cases, which tell
 * a wrong rule from a wrong table layout. The last test hands broken pictures to `load_lookup` and
 * expects the process to stop.
 */
#include "ov_render/passes/post/lookup_tables.hpp"

#include "ov_assets/image/png.hpp"
#include "ov_render/core/post.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_render::post {
namespace {

// The checks in here are non-fatal, so a picture that does not decode gives an empty vector, and
// the caller's size assertion ends the test before it indexes. The bytes are copied out because
// `decoded` dies with the call.
std::vector<std::uint8_t> decoded_rgba(std::span<const std::uint8_t> png, std::uint32_t width, std::uint32_t height) {
  auto decoded = ov_assets::image::decode_png(png);
  EXPECT_TRUE(decoded.has_value());
  if (!decoded) return {};
  EXPECT_EQ(decoded->width, width);
  EXPECT_EQ(decoded->height, height);
  const auto bytes = decoded->pixels.bytes();
  return {bytes.begin(), bytes.end()};
}

TEST(LookupTables, ARebuildEqualsTheEmbeddedPictures) {
  const std::vector<std::uint8_t> area = area_table();
  const std::vector<std::uint8_t> area_rgba = decoded_rgba(area_png(), kAreaWidth, kAreaHeight);
  // The rebuild has three bytes a texel and the decoded picture four: 160 × 560 = 89600 texels
  // make 268800 and 358400 bytes. The assertion is fatal because the loop below indexes by these
  // sizes.
  ASSERT_EQ(area_rgba.size(), area.size() / 3 * 4);
  for (std::size_t i = 0; i < area.size() / 3; ++i) {
    ASSERT_EQ(area_rgba[i * 4], area[i * 3]) << "texel " << i;
    ASSERT_EQ(area_rgba[i * 4 + 1], area[i * 3 + 1]) << "texel " << i;
    ASSERT_EQ(area_rgba[i * 4 + 2], area[i * 3 + 2]) << "texel " << i;
  }
  const std::vector<std::uint8_t> search = search_table();
  const std::vector<std::uint8_t> search_rgba = decoded_rgba(search_png(), kSearchWidth, kSearchHeight);
  ASSERT_EQ(search_rgba.size(), search.size() * 4);
  for (std::size_t i = 0; i < search.size(); ++i) {
    ASSERT_EQ(search_rgba[i * 4], search[i]) << "texel " << i;
    ASSERT_LE(search[i], 2u);
  }
}

// The line's coverage by hand: an L from one end to the middle, a Z from end to end.
TEST(EdgeArea, CoverageFollowsTheLineThroughThePixel) {
  struct Case {
    const char* name;
    std::uint32_t left, right;
    double dl, dr;
    double red, green;
  };
  // The middle-pixel Z has height −1/6 at 1, 0 at 1.5 and +1/6 at 2, so each side is a triangle of
  // 1/2 × 1/2 × 1/6 = 1/24. The U has −1/6 at 2 and −1/2 at 3, a mean of 1/3 over one pixel.
  const Case cases[] = {
      {"no crossing at either end", 0, 0, 3, 5, 0.0, 0.0},
      {"both crossings at an end bend nothing", 4, 4, 0, 0, 0.0, 0.0},
      {"L down from the left, a one-pixel edge", 3, 0, 0, 0, 0.125, 0.0},
      {"L up from the left, a one-pixel edge", 1, 0, 0, 0, 0.0, 0.125},
      {"L down from the right end", 0, 3, 0, 0, 0.125, 0.0},
      {"Z across one pixel: both halves", 3, 1, 0, 0, 0.125, 0.125},
      // The segment spans [0, 4], the pixel [1, 2]; the line rises from −1/2 at 0 to 0 at 2.
      {"L over a longer edge", 3, 0, 1, 2, 0.125, 0.0},
      // The segment spans [0, 3]; a Z from −1/2 to +1/2 crosses zero in the middle pixel.
      {"Z through the middle pixel", 3, 1, 1, 1, 1.0 / 24.0, 1.0 / 24.0},
      // The segment spans [0, 3]; the right half falls from 0 at 1.5 to −1/2 at 3.
      {"U: both ends down, the pixel past the middle", 3, 3, 2, 0, 1.0 / 3.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [red, green] = edge_area(c.left, c.right, c.dl, c.dr, 0.0);
    EXPECT_NEAR(red, c.red, 1e-12);
    EXPECT_NEAR(green, c.green, 1e-12);
  }
}

TEST(LookupTables, PatternZeroZeroCoversNothingAndMirroredPatternsSwapRedAndGreen) {
  const std::vector<std::uint8_t> area = area_table();
  const auto texel = [&](std::uint32_t s, std::uint32_t e1, std::uint32_t e2, std::uint32_t i, std::uint32_t j) {
    const std::size_t x = kAreaBlock * e1 + i;
    const std::size_t y = 5 * kAreaBlock * s + kAreaBlock * e2 + j;
    const std::size_t at = (y * kAreaWidth + x) * 3;
    return std::array<std::uint8_t, 3>{area[at], area[at + 1], area[at + 2]};
  };
  // Reflecting the picture across the edge swaps the row before with the row after, so code 1
  // becomes 3 and 3 becomes 1, while 0, 2 and 4 stay.
  const std::uint32_t mirror[5] = {0, 3, 2, 1, 4};
  std::uint32_t covered = 0;
  for (std::uint32_t s = 0; s < kAreaSubTables; ++s) {
    for (std::uint32_t j = 0; j < kAreaBlock; ++j) {
      for (std::uint32_t i = 0; i < kAreaBlock; ++i) {
        EXPECT_EQ(texel(s, 0, 0, i, j), (std::array<std::uint8_t, 3>{0, 0, 0}));
        for (std::uint32_t e1 = 0; e1 < 5; ++e1) {
          for (std::uint32_t e2 = 0; e2 < 5; ++e2) {
            // Sub-table 0 is read here because its offset is 0. Another offset moves a line and
            // its mirrored form the same way, so their red and green would not swap.
            const auto [r, g, b] = texel(0, e1, e2, i, j);
            const auto mirrored = texel(0, mirror[e1], mirror[e2], i, j);
            ASSERT_EQ(mirrored[0], g) << e1 << " " << e2 << " " << i << " " << j;
            ASSERT_EQ(mirrored[1], r) << e1 << " " << e2 << " " << i << " " << j;
            EXPECT_EQ(b, 0u);
            // A part is at most 1/2, and 0.5 × 255 = 127.5 rounds away from zero to 128.
            EXPECT_LE(r, 128u);
            covered += r > 0 ? 1 : 0;
          }
        }
      }
    }
  }
  EXPECT_GT(covered, 1000u);  // the table is not empty
}

// The packed fetch of four flags, and the steps a search still takes at its last pair.
TEST(SearchTable, StepsCountTheTexelsOfTheLastPairThatStillCarryTheEdge) {
  bool found = false;
  // 28 = 7 × (1 + 3 × 1): both flags of the edge's own row and none of the row before.
  EXPECT_EQ(unpack_edge_flags(28, found), (std::array<bool, 4>{false, false, true, true}));
  EXPECT_TRUE(found);
  unpack_edge_flags(2, found);  // 2 / 32 is no bilinear mix of flags
  EXPECT_FALSE(found);

  struct Case {
    const char* name;
    std::uint32_t crossing, along;
    bool toward_end;
    std::uint8_t steps;
  };
  // As packed values, 21 = 7 × 3 is the near texel's flag alone, 7 the far texel's and 28 both; 22
  // = 21 + 1 adds the far flag of the row before.
  const Case cases[] = {
      {"no edge in the edge's row", 0, 0, false, 0},
      {"only the near texel carries it", 0, 21, false, 1},
      {"both texels carry it", 0, 28, false, 2},
      {"both, but the far texel's edge is in the row before only", 0, 22, false, 1},
      {"a crossing between the two ends at the near texel", 21, 28, false, 1},
      {"toward the end: a crossing before the near texel stops at once", 21, 28, true, 0},
      {"toward the end: a crossing between the two keeps the near one", 7, 28, true, 1},
      {"toward the end: both texels", 0, 28, true, 2},
      {"a value no flags give counts nothing", 2, 28, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(search_steps(c.crossing, c.along, c.toward_end), c.steps);
  }
  const std::vector<std::uint8_t> table = search_table();
  EXPECT_EQ(table[28 * kSearchWidth + 0], 2u);
  // Column 33 + 21 lies in the right half, so it holds crossing 21 searched toward the end, the
  // sixth case above.
  EXPECT_EQ(table[28 * kSearchWidth + 33 + 21], 0u);
}

TEST(LoadLookupDeathTest, ADamagedPictureStopsConstruction) {
  std::vector<std::uint8_t> damaged(area_png().begin(), area_png().end());
  damaged.resize(damaged.size() / 2);
  Target lookup;
  // The statement runs in a child process, and the message pattern ties the stop to the picture
  // and not to the empty device and queue.
  EXPECT_DEATH(load_lookup(lookup, ov_gpu::Device{}, ov_gpu::Queue{}, "smaa area", damaged), "SMAA lookup picture");
  std::vector<std::uint8_t> flipped(search_png().begin(), search_png().end());
  flipped[20] ^= 0xFF;  // inside the header: its checksum no longer holds
  EXPECT_DEATH(load_lookup(lookup, ov_gpu::Device{}, ov_gpu::Queue{}, "smaa search", flipped), "SMAA lookup picture");
}

}  // namespace
}  // namespace ov_render::post
