// The regions file reader accepts or refuses any text without stopping, and a map it accepts holds
// together (side × side codes, each below 36). On an accepted map the weights, the blend and the region tint
// answer at points taken from the input and at points no world has, and finish: a cell size of 0, negative
// or tiny must not make them walk without end.
#include "ov_world/cover/region_tint.hpp"
#include "ov_world/regions.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

using namespace ov_world;

void ask(const regions::RegionMap& map, double x, double y, double z) {
  const regions::RegionWeights w = map.weights_at(x, z);
  for (const double v : w.weights) {
    if (v < 0.0) std::abort();
  }
  if (w.sum < 0.0) std::abort();
  if (map.side > 0 && map.code_at(x, z) >= regions::kCodes) std::abort();
  (void)map.blend_at(x, y, z);
  (void)cover::region_tint_at(&map, "moor", x, z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto map = regions::RegionMap::parse(text);
  if (!map) {
    if (map.error().empty()) std::abort();
    return 0;
  }
  if (map->cells.size() != map->side * map->side) std::abort();
  for (const std::uint8_t code : map->cells) {
    if (code >= regions::kCodes) std::abort();
  }
  // Points from the input's last bytes, then the points no world has.
  double x = 0.0;
  double z = 0.0;
  if (size >= 16) {
    std::memcpy(&x, data + size - 16, 8);
    std::memcpy(&z, data + size - 8, 8);
  }
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  ask(*map, x, z, z);
  ask(*map, 0.0, 0.0, 0.0);
  ask(*map, map->size / 2, 1e4, -map->size / 2);
  ask(*map, kNaN, kNaN, kNaN);
  ask(*map, kInf, -kInf, 1e300);
  return 0;
}
