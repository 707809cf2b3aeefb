// This file defines the "snow" scene of `render_shots`: a flat snowfield seen from a walker's eye height, in which
// a walker's footprints, a horse's hoof prints and a cart's two ruts are pressed through the real trail path:
// the renderer's `TrailWindow` follows the eye and takes the stamps, the "snow trails" pass draws them, and the
// ground is drawn with the view's `trail` value the frame takes (`view_trail`). The render origin lies far from
// the world's zero, so the picture's wrap and the view's remainders are both in play.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/weather/trails.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace ov_render::shots {

// The scene's render origin (world metres): render point (x, y, z) is world (x + 1000, y, z - 2000).
inline constexpr std::array<double, 3> kSnowOrigin{1000.0, 0.0, -2000.0};

// The stamps of the scene, in world metres.
std::vector<TrailStamp> snow_trail_stamps();

// The scene's frame input at width × height.
FrameInput snow_input(std::uint32_t width, std::uint32_t height);

// Lays the snowfield's ground chunks (once), then draws the scene into "hdr scene"; with `trails` false the
// window is left off, so the same ground shows untrodden. Waits for the GPU and gives the main view.
View draw_snow_scene(Renderer& renderer, bool trails = true);

}  // namespace ov_render::shots
