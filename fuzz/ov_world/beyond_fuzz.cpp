// The beyond file reader refuses or accepts any bytes without reading past them or inflating past its cap,
// and a refusal is one line of text.
#include "ov_world/far_files.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto maps = ov_world::far::read_beyond(std::span(data, size));
  if (!maps) {
    if (maps.error().empty() || maps.error().find('\n') != std::string::npos) std::abort();
    return 0;
  }
  for (const ov_world::far::FarTerrain& m : *maps) {
    if (m.heights.size() != m.columns * m.rows) std::abort();
  }
  return 0;
}
