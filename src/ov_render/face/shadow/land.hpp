// This file defines what the land-light presenter hands the renderer: the texels of the land's shadow
// heights, as plain values with their size, in a record of its own that the renderer's prepare step writes into
// the texture the sun-shadow pass reads (`face/shadow.hpp`: `prepare_land`), world passes or not.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_render::shadow {

// One upload of the land's shadow heights: `width` × `height` texel pairs (shadow height, the higher of it
// and the ground), row by row from the texture's corner. A size past the texture's or a count other than
// width × height stops the program.
struct LandHeights {
  std::vector<std::array<float, 2>> texels{};
  std::uint32_t width = 0, height = 0;
};

// The land light's record for one step: the heights accepted anew, which the prepare step writes into the land's
// shadow heights (`ShadowResources::land_heights`, Rg32Float) right after the step, before this frame's passes
// read them; then it empties the record.
struct LandHandOver {
  std::optional<LandHeights> heights{};  // none: nothing new this frame
};

}  // namespace ov_render::shadow
