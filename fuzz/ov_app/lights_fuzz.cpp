// Any bytes read as the lights file give buildings, lamps and chimneys and nothing else: never more records
// than lines, every chimney's style 0, 1 or 2 and its carry in [0, 1), and every record filed under the chunk
// of its own x and z.
#include "ov_app/present/lights/light_set.hpp"
#include "ov_app/present/lights/chimneys.hpp"
#include "ov_base/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = ov_base::from_utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  ov_app::lights::LightSet set;
  ov_app::smoke::Chimneys chimneys;
  ov_app::lights::apply_lights(set, chimneys, text);
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  std::size_t buildings = 0;
  for (const auto& [coord, list] : set.buildings) {
    buildings += list.size();
    for (const auto& b : list) {
      if (!(ov_world::ChunkCoord::containing(b.x, b.z) == coord)) std::abort();
      if (b.gloom_threshold && !(*b.gloom_threshold >= 0.0f)) std::abort();
    }
  }
  if (buildings + set.lamps.size() + chimneys.chimney_count > lines) std::abort();
  for (const auto& [coord, list] : chimneys.chimney_cells) {
    for (const auto& c : list) {
      if (c.style > 2 || !(c.carry >= 0.0f && c.carry < 1.0f)) std::abort();
      if (!(ov_world::ChunkCoord::containing(c.x, c.z) == coord)) std::abort();
    }
  }
  return 0;
}
