/*
 * Decodes the embedded PNG with the asset decoder and samples its pixels, so a picture whose size,
 * edge colours or alpha stop matching what the window expects fails here.
 */
#include "ov_app/shell/banner.hpp"

#include "ov_assets/image/png.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ov_app::banner {
namespace {

TEST(Banner, IsAnOpaquePictureThatFadesIntoTheBackdropAtTopAndBottom) {
  const auto png = banner_png();
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[0], 0x89);
  const auto decoded = ov_assets::image::decode_png(png);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  ASSERT_EQ(decoded->width, kBannerWidth);
  ASSERT_EQ(decoded->height, kBannerHeight);
  const auto pixels = decoded->pixels.bytes();
  // Rows are packed without padding at four bytes a pixel: x 1, y 2 starts at byte (2 * 2048 + 1)
  // * 4 = 16388.
  const auto at = [&](std::uint32_t x, std::uint32_t y) { return pixels.subspan((std::size_t{y} * kBannerWidth + x) * 4, 4); };
  for (const std::uint32_t y : {0u, kBannerHeight - 1}) {
    for (const std::uint32_t x : {0u, kBannerWidth / 2, kBannerWidth - 1}) {
      const auto p = at(x, y);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], kBackdrop[c], 1) << x << ", " << y << " channel " << c;
    }
  }
  // Counted first and checked once, since a check per pixel could print over a million failures.
  std::size_t translucent = 0;
  for (std::size_t i = 3; i < pixels.size(); i += 4) translucent += pixels[i] != 255;
  EXPECT_EQ(translucent, 0u);
  // Something is drawn between: the glow over the horizon is warmer than the backdrop.
  const auto glow = at(kBannerWidth * 45 / 100, 370);
  EXPECT_GT(glow[0], glow[2]);
  EXPECT_GT(glow[0], 40);
}

}  // namespace
}  // namespace ov_app::banner
