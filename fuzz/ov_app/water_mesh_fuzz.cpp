// Any bytes given to the water lane's result decoder decode or fail with a text; nothing is read past the
// end, and what decodes writes back to the very same bytes.
#include "ov_app/present/water/codec.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto mesh = ov_app::water::decode_water_mesh(bytes);
  if (!mesh) {
    if (mesh.error().empty()) std::abort();
    return 0;
  }
  const std::vector<std::uint8_t> again = ov_app::water::encode_water_mesh(*mesh);
  // A presence byte other than 0 or 1 reads as a mesh and writes back as 1.
  if (again.size() != size || !std::equal(again.begin() + 1, again.end(), bytes.begin() + 1)) std::abort();
  if ((again[0] == 0) != (bytes[0] == 0)) std::abort();
  return 0;
}
