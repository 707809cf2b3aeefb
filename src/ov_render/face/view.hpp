// This file hands out what the frame sync's view step reads of the renderer (`view_hand_over`): the sizes the
// frame's camera is made for and whether the adapter is a software rasteriser.
#pragma once

#include "ov_render/face/renderer/fwd.hpp"

#include <cstdint>
#include <utility>

namespace ov_render {

// What the view step is handed, read at the step.
struct ViewHandOver {
  std::pair<std::uint32_t, std::uint32_t> display{1, 1};  // the display size, pixels
  float render_scale = 1.0f;                               // the quality's render scale
  float dynamic_scale = 1.0f;                              // the dynamic resolution's applied scale
  bool software = false;                                   // the adapter is a CPU rasteriser
};
ViewHandOver view_hand_over(const Renderer& renderer);

}  // namespace ov_render
