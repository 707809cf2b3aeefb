// This file defines `NearFrame`, what the steps of the weather near the view (the rain, the trails) read of the
// frame besides their own resources: the atmosphere record, the render origin, the clock, the weather and the
// stream focus. The frame sync looks them up once for both steps (each look-up and the focus's copy cost a few
// ns a frame, and the two steps asked for the same five); a step run alone looks them up itself.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/face/sky.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/sky.hpp"

#include <array>
#include <optional>

namespace ov_app {

// Borrowed from the play world for one frame's weather steps; nothing in them writes what it refers to.
struct NearFrame {
  const ov_render::sky::Air& air;
  std::array<double, 3> origin{};  // the render origin, world metres
  double seconds = 0.0;            // the game clock
  const ov_world::sky::Weather& weather;
  std::optional<ov_world::WorldPos> focus;  // the stream focus; the steps do nothing without one
};

// The frame of `play_world` as its resources hold it now. A missing atmosphere record, render origin, clock or
// weather stops the program ("Resource does not exist").
NearFrame near_frame(ov_ecs::World& play_world);

}  // namespace ov_app
