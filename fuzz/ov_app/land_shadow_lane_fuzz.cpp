// Any bytes given to the land shadow lane's result decoder decode or fail with a text; what decodes is a
// count and that many heights, nothing left over, and encodes back to the same bytes.
#include "ov_app/present/ground/terrain_light.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto heights = ov_app::terrain_light::decode_land_shadow_heights(std::span<const std::uint8_t>(data, size));
  if (heights) {
    if (8 + heights->size() * 4 != size) std::abort();
    const auto again = ov_app::terrain_light::encode_land_shadow_heights(*heights);
    if (again.size() != size || (size != 0 && std::memcmp(again.data(), data, size) != 0)) std::abort();
  } else if (heights.error().empty()) {
    std::abort();
  }
  return 0;
}
