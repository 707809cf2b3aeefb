// This file defines `kept_picture_difference`, which holds a drawn picture to a picture kept in the source
// tree (written by the shot tool and looked at by a person): the mean difference of the colour channels in
// sRGB bytes, as the shot tool encodes the hdr scene (each channel min(c, 1)).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace ov_app::testing {

// The mean channel difference between `texels` (a `width` × `height` hdr scene read back, rows from the top)
// and the PNG at `path`; 255 (and a test failure) when the file is missing, does not decode or is of another
// size.
double kept_picture_difference(const std::vector<std::array<float, 4>>& texels, std::uint32_t width,
                               std::uint32_t height, const std::filesystem::path& path);

}  // namespace ov_app::testing
