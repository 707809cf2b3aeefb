#include "ov_app/testing/kept_picture.hpp"

#include "ov_assets/image/png.hpp"
#include "ov_render/shots.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace ov_app::testing {

double kept_picture_difference(const std::vector<std::array<float, 4>>& texels, std::uint32_t width,
                               std::uint32_t height, const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto decoded = ov_assets::image::decode_png(bytes);
  EXPECT_TRUE(decoded.has_value()) << path << ": " << (decoded ? "" : decoded.error());
  const std::size_t pixels = std::size_t{width} * height;
  if (!decoded || decoded->width != width || decoded->height != height || texels.size() != pixels) return 255.0;
  const auto kept = decoded->pixels.bytes();
  double sum = 0.0;
  for (std::size_t p = 0; p < pixels; ++p) {
    for (std::size_t k = 0; k < 3; ++k)
      sum += std::abs(int(ov_render::shots::srgb_byte(texels[p][k])) - int(kept[p * 4 + k]));
  }
  return sum / (3.0 * static_cast<double>(pixels));
}

}  // namespace ov_app::testing
