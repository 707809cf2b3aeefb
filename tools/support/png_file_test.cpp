/*
 * Checks the PNG writer by a round trip through the separate decoder: generated pictures are
 * written, read back, compared with the in-memory encoding and then decoded to the pixels they
 * started from. A second test covers the arguments that must give no picture and a path that
 * cannot be opened.
 */
#include "support/png_file.hpp"

#include "ov_assets/image/png.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A picture that every filter gets to handle: smooth ramps, hard edges and noise.
std::vector<std::uint8_t> sample(std::uint32_t width, std::uint32_t height, std::uint32_t channels) {
  std::vector<std::uint8_t> pixels;
  // A fixed start value gives the same picture on every run, so a failure can be repeated.
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      // `channels` cuts this list short: grey gets only the ramp along x, RGB adds the ramp along
      // y and the hard edge, and only RGBA gets the noise. The x ramp wraps past 255 at x 86,
      // where 258 becomes 2.
      const std::uint8_t values[4] = {static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 5),
                                      static_cast<std::uint8_t>(x < width / 2 ? 0 : 255),
                                      static_cast<std::uint8_t>(noise >> 24)};
      pixels.insert(pixels.end(), values, values + channels);
    }
  }
  return pixels;
}

// The expected side of the comparison, since the decoded pixels are compared as RGBA: grey is
// repeated in three channels, and pictures without alpha become opaque.
std::vector<std::uint8_t> as_rgba(const std::vector<std::uint8_t>& pixels, std::uint32_t channels) {
  if (channels == 4) return pixels;
  std::vector<std::uint8_t> rgba;
  if (channels == 1) {
    for (const std::uint8_t v : pixels) rgba.insert(rgba.end(), {v, v, v, 255});
    return rgba;
  }
  for (std::size_t i = 0; i < pixels.size(); i += 3) rgba.insert(rgba.end(), {pixels[i], pixels[i + 1], pixels[i + 2], 255});
  return rgba;
}

TEST(PngFile, WrittenPicturesDecodeToTheSamePixels) {
  struct Case {
    std::uint32_t width, height, channels;
  };
  // Includes single pixels, which have no left or upper neighbour, odd widths, and a grey, an RGB
  // and an RGBA picture of more than one row.
  for (const Case c : {Case{1, 1, 3}, Case{1, 1, 4}, Case{37, 11, 3}, Case{64, 48, 4}, Case{300, 2, 4}, Case{1, 1, 1},
                       Case{66, 33, 1}}) {
    const std::vector<std::uint8_t> pixels = sample(c.width, c.height, c.channels);
    // The process id keeps test runs at the same time from sharing a file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("png_file_" + std::to_string(::getpid()) + "_" + std::to_string(c.width) + "_" +
                                        std::to_string(c.channels) + ".png");
    ASSERT_TRUE(ov_tools::write_png(path, c.width, c.height, c.channels, pixels));
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Removed before the checks below, so a failed one leaves no file behind.
    std::filesystem::remove(path);
    EXPECT_EQ(bytes, ov_tools::encode_png(c.width, c.height, c.channels, pixels));

    const auto decoded = ov_assets::image::decode_png(bytes);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
    const auto got = decoded->pixels.bytes();
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), as_rgba(pixels, c.channels))
        << c.width << " x " << c.height << " x " << c.channels;
  }
}

TEST(PngFile, SizesThatDoNotFitThePixelsWriteNothing) {
  const std::vector<std::uint8_t> four(4, 0);
  // One RGB pixel needs 3 bytes, not 4.
  EXPECT_TRUE(ov_tools::encode_png(1, 1, 3, four).empty());
  EXPECT_TRUE(ov_tools::encode_png(0, 1, 4, {}).empty());
  // The byte count fits here, so it is the channel count of 2 that is refused.
  EXPECT_TRUE(ov_tools::encode_png(1, 1, 2, std::vector<std::uint8_t>(2, 0)).empty());
  // These pixels do encode, as the last check shows, so false comes from the path.
  EXPECT_FALSE(ov_tools::write_png("/nonexistent/folder/x.png", 1, 1, 4, four));
  EXPECT_FALSE(ov_tools::encode_png(1, 1, 4, four).empty());
}

}  // namespace
