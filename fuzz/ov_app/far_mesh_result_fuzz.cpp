// Any bytes given to the far mesh result decoder decode or fail with a text; nothing is read past the end,
// and what decodes writes back to the same bytes (its presence byte as 0 or 1).
#include "ov_app/present/far/mesh.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto mesh = ov_app::far::decode_far_mesh(bytes);
  if (!mesh) {
    if (mesh.error().empty()) std::abort();
    return 0;
  }
  const std::vector<std::uint8_t> again = ov_app::far::encode_far_mesh(*mesh);
  // Any byte but 0 reads as "a mesh", and is written back as 1: the rest comes back byte for byte.
  if (again.size() != size || !std::equal(again.begin() + 1, again.end(), bytes.begin() + 1)) std::abort();
  if ((again[0] == 0) != (bytes[0] == 0)) std::abort();
  return 0;
}
