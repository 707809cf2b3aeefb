// This file defines the "sky" scene of `render_shots`: a dusk sky looking west toward the low sun, a heaped
// cloud layer lit from below the horizon's glow, cirrus above it and a storm cell to the south-west, drawn
// by the sky pass alone over a cleared "hdr scene".
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <cstdint>

namespace ov_render::shots {

// The scene's frame input at width × height.
FrameInput dusk_sky_input(std::uint32_t width, std::uint32_t height);

// Draws the scene and waits for the GPU.
void draw_sky_scene(Renderer& renderer);

}  // namespace ov_render::shots
