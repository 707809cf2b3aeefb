// This file defines the falls' vertex as plain data: the waterfalls' and the foam collars' meshes are lists
// of `FallVertex` (with 32-bit indices) that the falls presenter and the stream stones build and hand in, and
// that the falls pass draws (`falls.hpp`). Nothing here touches the GPU.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"

#include <cstdint>

namespace ov_render::falls {

// The kinds, in `fall.w`.
enum class Kind : std::uint8_t { Sheet = 0, Billow = 1, FarRibbon = 2, FoamCollar = 3 };

// One vertex: `pos` relative to the render origin (w 1 far geometry, 0 near), `fall` the kind's coordinates
// (w the kind), `wide` (far ribbon: the outward widening vector, its length the half width; billow: x the
// across coordinate; foam collar: x the flow speed, y the seed), `mid` the fall's middle point.
struct FallVertex {
  Vec4 pos{};
  Vec4 fall{};
  Vec4 wide{};
  Vec4 mid{};
};
static_assert(sizeof(FallVertex) == 64);

}  // namespace ov_render::falls
