// Any bytes read as a map index without failing; an index that reads is one the map can draw: a tile side
// above 0, 1 to 16 levels, a size and a scale above 0.
#include "ov_app/screens/map/tiles_frame.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto index = ov_app::ui::screens::map::tiles::parse_index(text);
  if (!index) return 0;
  if (index->tile == 0 || index->levels < 1 || index->levels > 16 || !(index->size > 0) || !(index->mpp > 0)) {
    std::abort();
  }
  return 0;
}
