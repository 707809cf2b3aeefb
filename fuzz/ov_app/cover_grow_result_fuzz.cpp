// Any bytes given to the "cover-grow" lane's result decoder decode or fail with a text; a decoded list
// writes back to the very bytes it came from (every value travels as its bits).
#include "ov_app/present/ground/cover_grow.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto plants = ov_app::cover::decode_cover_grow_result(bytes);
  if (plants) {
    const auto again = ov_app::cover::encode_cover_grow_result(*plants);
    if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
  } else if (plants.error().empty()) {
    std::abort();
  }
  return 0;
}
