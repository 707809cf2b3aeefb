// This file defines the comparison of a drawn picture with one kept beside the tests: the mean difference of
// the colour channels, on the 0–255 scale of the PNG the shot tool writes from the same texels.
//
//   EXPECT_LE(kept_picture_difference(texels, 256, 256, kept_pictures() / "effects.png").value_or(255.0), 2.0);
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace ov_app::testing {

// The folders of the kept pictures in the checkout: the scenes' (src/ov_app/testing/pictures) and the sample
// world's sky at its times of day (src/ov_app/testing/sample_sky, which `render_shots air-T` writes).
std::filesystem::path kept_pictures();
std::filesystem::path kept_sample_sky();

// The mean over every pixel and colour channel of |sRGB byte of the texel − the kept picture's byte|, or why
// there is none: the file is not a PNG of `width` × `height`, or the texels are not as many.
std::expected<double, std::string> kept_picture_difference(std::span<const std::array<float, 4>> texels, std::uint32_t width,
                               std::uint32_t height, const std::filesystem::path& kept);

}  // namespace ov_app::testing
