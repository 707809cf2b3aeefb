/*
 * Reads and decodes the kept PNG, checks its size against the drawn texels, then averages the byte
 * differences. Failures come back as text that starts with the file's path.
 */
#include "ov_app/testing/kept_picture.hpp"

#include "ov_assets/image/png.hpp"
#include "ov_base/testing/source_tree.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace ov_app::testing {

std::filesystem::path kept_pictures() { return ov_base::testing::source_tree() / "src/ov_app/testing/pictures"; }

std::filesystem::path kept_sample_sky() { return ov_base::testing::source_tree() / "src/ov_app/testing/sample_sky"; }

std::expected<double, std::string> kept_picture_difference(std::span<const std::array<float, 4>> texels, std::uint32_t width,
                               std::uint32_t height, const std::filesystem::path& kept) {
  // A file that cannot be opened gives no bytes, so it is reported through the decoder's error
  // below.
  std::ifstream file(kept, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto decoded = ov_assets::image::decode_png(bytes);
  const std::size_t pixels = std::size_t{width} * height;
  if (!decoded) return std::unexpected(kept.string() + ": " + decoded.error());
  // Has to pass before the loop, which indexes both pictures by the same pixel number.
  if (decoded->width != width || decoded->height != height || texels.size() != pixels) {
    return std::unexpected(kept.string() + " is not a picture of the drawn size");
  }
  const auto kept_bytes = decoded->pixels.bytes();
  double sum = 0.0;
  for (std::size_t p = 0; p < pixels; ++p) {
    // The kept picture has four bytes a pixel; the fourth, alpha, is left out, hence the division
    // by 3 per pixel below.
    for (std::size_t k = 0; k < 3; ++k) {
      sum += std::abs(int{ov_render::shots::srgb_byte(texels[p][k])} - int{kept_bytes[p * 4 + k]});
    }
  }
  return sum / (3.0 * static_cast<double>(pixels));
}

}  // namespace ov_app::testing
