// Any bytes given to the far mesh result decoder decode or fail with a text; nothing is read past the end,
// and what decodes writes back to the very same bytes.
#include "ov_app/far_mesh.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto mesh = ov_app::far::decode_far_mesh(bytes);
  if (!mesh) {
    if (mesh.error().empty()) std::abort();
    return 0;
  }
  const std::vector<std::uint8_t> again = ov_app::far::encode_far_mesh(*mesh);
  if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
  return 0;
}
