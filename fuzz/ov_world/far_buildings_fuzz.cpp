// The far buildings reader refuses or accepts any bytes without reading past them, allocating beyond its
// fixed reserve and what the body holds, or stopping; every chunk it accepts lies in its tile and holds nine
// coordinates and nine colours a triangle. The first input byte picks the form of the rest: odd, a whole
// file as it is; even, a body deflated behind a sound header.
#include "ov_world/far_buildings.hpp"
#include "ov_world/sample/far_writers.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const std::vector<std::uint8_t> file = (data[0] & 1) ? std::vector<std::uint8_t>(rest.begin(), rest.end())
                                                       : ov_world::sample::wrap_far_body("OVFB", 1, rest);
  const auto read = ov_world::far_buildings::read_far_buildings(file);
  if (!read) return 0;
  for (const auto& tile : *read) {
    for (const auto& chunk : tile.chunks) {
      if ((chunk.i >> 4) != tile.x || (chunk.j >> 4) != tile.z) std::abort();
      if (chunk.coords.size() % 9 != 0 || chunk.coords.size() != chunk.colours.size()) std::abort();
    }
  }
  return 0;
}
