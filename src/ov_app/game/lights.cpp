#include "ov_app/game/lights.hpp"

#include "ov_base/numeric.hpp"

namespace ov_app::game {

std::uint32_t lights_setup(lights::LightSet& set) {
  set.flat.clear();
  set.flat.insert(set.flat.end(), set.loaded.begin(), set.loaded.end());
  if (set.run_time) set.flat.insert(set.flat.end(), set.run_time->begin(), set.run_time->end());
  set.by_chunk.clear();  // keeps the buckets
  const std::uint32_t count = ov_base::narrow<std::uint32_t>(set.flat.size());
  for (std::uint32_t i = 0; i < count; ++i) {
    const lights::Light& light = set.flat[i];
    set.by_chunk[ov_world::ChunkCoord::containing(light.x, light.z)].push_back(i);
  }
  return count;
}

}  // namespace ov_app::game
