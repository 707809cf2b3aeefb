// Any bytes read as a towns file or a grove glow file give their data lines and nothing else: every town
// holds three numbers, every spot's variant is below 4 and lies filed under its own chunk.
#include "ov_app/present/places/places.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto towns = ov_app::places::parse_towns(text);
  if (towns.size() > size / 2 + 1) std::abort();
  for (const auto& [coord, spots] : ov_app::places::parse_grove_glow(text)) {
    for (const auto& spot : spots) {
      if (spot.variant > 3) std::abort();
      if (!(ov_world::ChunkCoord::containing(spot.x, spot.z) == coord)) std::abort();
    }
  }
  return 0;
}
