// Any bytes given to the reflection map lane's result decoder decode or fail with a text; nothing is read
// past the end, and what decodes writes back to the very same bytes.
#include "ov_app/present/water/map.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto map = ov_app::water::decode_reflection_map(bytes);
  if (!map) {
    if (map.error().empty()) std::abort();
    return 0;
  }
  const std::vector<std::uint8_t> again = ov_app::water::encode_reflection_map(*map);
  if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
  return 0;
}
