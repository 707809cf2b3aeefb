// This file defines what the land-light presenter hands the renderer: the texels of the land's shadow
// heights, as plain values with their size, and the renderer's call that writes them into the texture the
// sun-shadow pass reads. It exists with the renderer, world passes or not (`frame/land_hand_over.hpp`).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace ov_render::shadow {

// One upload of the land's shadow heights: `width` × `height` texel pairs (shadow height, the higher of it
// and the ground), row by row from the texture's corner. A size past the texture's or a count other than
// width × height stops the program.
struct LandHeights {
  std::span<const std::array<float, 2>> texels{};
  std::uint32_t width = 0, height = 0;
};

// The land light's share of the renderer, for one step: `write_heights` writes the texels into the land's
// shadow heights (`ShadowResources::land_heights`, Rg32Float) before this frame's passes read them.
struct LandHandOver {
  std::function<void(const LandHeights& heights)> write_heights{};
};

}  // namespace ov_render::shadow
