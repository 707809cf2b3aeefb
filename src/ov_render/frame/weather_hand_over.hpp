// This file defines how the renderer hands its weather passes to the presenters of the air near the view
// (`passes/weather/hand_over.hpp`): the passes' hand-over exists only once the world passes are in
// (`Renderer::world_ready`); the snow trails' window is the renderer's own and is handed every frame.
#pragma once

#include "ov_render/frame/fwd.hpp"
#include "ov_render/passes/weather/hand_over.hpp"
#include "ov_render/passes/weather/trail_window.hpp"

#include <optional>

namespace ov_render {

// The rain, rain shafts, mist and cave haze passes; none before the world passes are in.
std::optional<weather::HandOver> weather_hand_over(Renderer& renderer);
// The window the trails presenter stamps into.
TrailWindow& trails_hand_over(Renderer& renderer);

}  // namespace ov_render
