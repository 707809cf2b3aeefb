// This file defines how the figure picture tests draw: the figures the renderer holds, prepared for a view,
// drawn by the depth prepass and the colour pass as the frame draws them, over a scene cleared to −1, and the
// scene read back.
#pragma once

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/figures/figures.hpp"

#include <array>
#include <string_view>
#include <vector>

namespace ov_render::testing {

std::vector<std::array<float, 4>> draw_figures(Renderer& r, const figures::PlanView& view, const char* label);

}  // namespace ov_render::testing
