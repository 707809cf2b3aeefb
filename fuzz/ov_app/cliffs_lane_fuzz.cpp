// Any bytes given to the two cliff lanes' mesh decoders decode or fail with a text; nothing is read past the
// end. The first byte picks the decoder ("cliffs" when even, "middle-cliffs" when odd), the rest are its
// message. What decodes writes back to the same bytes but for the flag bytes, which write back as 0 or 1.
#include "ov_app/present/ground/cliffs.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace c = ov_app::cliffs;
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  std::vector<std::uint8_t> again;
  if (data[0] % 2 == 0) {
    const auto result = c::decode_cliff_result(bytes);
    if (!result) {
      if (result.error().empty()) std::abort();
      return 0;
    }
    again = c::encode_cliff_result(*result);
    const auto twice = c::decode_cliff_result(again);
    if (!twice || c::encode_cliff_result(*twice) != again) std::abort();
  } else {
    const auto mesh = c::decode_middle_cliff_mesh(bytes);
    if (!mesh) {
      if (mesh.error().empty()) std::abort();
      return 0;
    }
    again = c::encode_middle_cliff_mesh(*mesh);
    if (again.size() != bytes.size()) std::abort();
    // The two flag bytes end the message.
    if (!std::equal(again.begin(), again.end() - 2, bytes.begin())) std::abort();
  }
  if (again.size() != bytes.size()) std::abort();
  return 0;
}
