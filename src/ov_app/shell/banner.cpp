#include "ov_app/shell/banner.hpp"

namespace ov_app::banner {
namespace {

// One string literal, so the bytes cost the program their own size (plus the closing zero).
constexpr char kBannerPng[] =
#include "ov_app/shell/banner_png.inc"
    ;

}  // namespace

std::span<const std::uint8_t> banner_png() {
  // unsigned char may alias any object, so reading the characters as bytes is sound.
  return {reinterpret_cast<const std::uint8_t*>(kBannerPng), sizeof kBannerPng - 1};
}

}  // namespace ov_app::banner
