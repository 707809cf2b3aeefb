/*
 * Overwrites the frame's lamp and window values from the selected block.
 */
#include "ov_app/game/lights.hpp"

namespace ov_app::game {

void hand_light_block(const lights::LightBlock& block, ov_render::FrameLight& light) {
  light.lamps = block.lamps;
  light.lamp_colors = block.lamp_colors;
  // Position alone tells these apart: midnight gives {1, 0, 24, 1}, hour third.
  light.windows = {block.night, block.gloom, block.hour, block.lamp_level};
  light.windows2 = {block.off_factor, block.gloom_gain};
}

}  // namespace ov_app::game
