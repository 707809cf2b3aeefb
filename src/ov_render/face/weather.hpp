// This file defines how the renderer hands its weather passes to the presenters of the air near the view
// and takes their records back (`face/weather/hand_over.hpp`): the passes' hand-over exists only once the
// world passes are in (`Renderer::world_ready`), and its prepare step, right after the presenters that filled
// it, makes every write and upload; the snow trails' window is the trails presenter's, which the renderer's
// frame draws as its last prepare step left it.
#pragma once

#include "ov_render/face/renderer/fwd.hpp"
#include "ov_render/face/weather/cave_haze_light.hpp"
#include "ov_render/face/weather/hand_over.hpp"
#include "ov_render/face/weather/mist.hpp"
#include "ov_render/face/weather/rain.hpp"
#include "ov_render/face/weather/rain_shafts.hpp"
#include "ov_render/face/weather/trail_window.hpp"

#include <optional>

namespace ov_render {

// The rain, rain shafts, mist and cave haze passes; none before the world passes are in.
std::optional<weather::HandOver> weather_hand_over(Renderer& renderer);
// What was handed in: the mist's record, the rain's and the shafts', then the cave haze's corner and switch
// with its light map when the record says so; each taken is emptied, so that a second run takes only what
// came in since.
void prepare_weather(Renderer& renderer, weather::HandOver& handed);
// The trails presenter's window, followed and stamped this frame, becomes what the frame draws (its records,
// its square and whether trails are on). The window is the presenter's, kept between frames: its square and
// its marks carry on there. The step takes its request for a whole clear, which the frame's pass makes (a
// request still waiting from an earlier step stands), so the presenter's next `follow` knows the picture
// cleared, as it would know from the pass.
void prepare_trails(Renderer& renderer, TrailWindow& handed);

}  // namespace ov_render
