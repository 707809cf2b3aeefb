// This file defines the first-run window's banner picture: a PNG compiled into the program, 2048 x 576 8-bit
// RGBA, a dusk sky over a dark ridge fading into the window's backdrop colour (5, 6, 10) at the top and
// bottom edges. The entry copies the bytes into a decode job (image_decode.hpp). The bytes are written by
// tools/make_banner, which draws the picture; change the picture there and write banner_png.inc again.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ov_app::banner {

inline constexpr std::uint32_t kBannerWidth = 2048;
inline constexpr std::uint32_t kBannerHeight = 576;
// The window's backdrop colour, which the banner's top and bottom rows match.
inline constexpr std::array<std::uint8_t, 3> kBackdrop{5, 6, 10};

// The banner's PNG bytes, alive as long as the program.
std::span<const std::uint8_t> banner_png();

}  // namespace ov_app::banner
