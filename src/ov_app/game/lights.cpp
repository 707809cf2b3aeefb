#include "ov_app/game/lights.hpp"

#include "ov_base/numeric.hpp"

namespace ov_app::game {

std::uint32_t lights_setup(lights::LightSet& set) {
  set.lamps.clear();
  set.lamps.insert(set.lamps.end(), set.file_lamps.begin(), set.file_lamps.end());
  if (set.fire_lamps) set.lamps.insert(set.lamps.end(), set.fire_lamps->begin(), set.fire_lamps->end());
  set.lamp_cells.clear();  // keeps the buckets
  const std::uint32_t count = ov_base::narrow<std::uint32_t>(set.lamps.size());
  for (std::uint32_t i = 0; i < count; ++i) {
    const lights::Lamp& lamp = set.lamps[i];
    set.lamp_cells[ov_world::ChunkCoord::containing(lamp.x, lamp.z)].push_back(i);
  }
  return count;
}

void hand_light_block(const lights::LightBlock& block, ov_render::FrameLight& light) {
  light.lamps = block.lamps;
  light.lamp_colors = block.lamp_colors;
  light.windows = {block.night, block.gloom, block.hour, block.lamp_level};
  light.windows2 = {block.off_factor, block.gloom_gain};
}

}  // namespace ov_app::game
