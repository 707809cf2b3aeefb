// Any bytes given to the map fog lane's answer decoder decode or fail with a text; nothing is read past the
// end, nothing is allocated past the input's length, and what decodes writes back to the very same bytes.
#include "ov_app/screens/map/fog.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto picture = ov_app::ui::screens::map::fog::decode_fog_picture(bytes);
  if (!picture) {
    if (picture.error().empty()) std::abort();
    return 0;
  }
  if (picture->size() > size) std::abort();
  const std::vector<std::uint8_t> again = ov_app::ui::screens::map::fog::encode_fog_picture(*picture);
  if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
  return 0;
}
