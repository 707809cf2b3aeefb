// This file defines how much of the land's shading the ground's and the far tiles' colour pipelines run.
#pragma once

#include "ov_gpu/types.hpp"

#include <cstdint>

namespace ov_render::terrain {

// `Flat` is the software rasteriser's land: the ground marches no relief (moss, mats, road stones, rock,
// stream beds and paving show their flat record) and grows no grass in the paving's joints, the far tiles
// draw their rock and snow shares without the rock's cells, ribs and painted detail, the walls take their
// plain text (no parallax, the paint's drift and warmth at their mean, the shelves behind a lit pane bare in
// an even light, the glass without its wobble; relief normals and moss kept), the models light their shaded
// pixels the lean way (one cascade tap, no lamps, rim or wet sheen), and pictures are filtered without
// anisotropy. On a software rasteriser the ground pass, then the far pass, were most of the
// frame.
enum class GroundDetail : std::uint8_t { Full, Flat };

// The ground detail for an adapter of this type: `Flat` on the processor (a software rasteriser), else `Full`.
GroundDetail ground_detail_for(ov_gpu::DeviceType type);

// The anisotropy of the land's and scenery's picture samplers: `full` at the `Full` detail, none (1) at
// `Flat`. A software rasteriser takes every probe of an anisotropic lookup as a whole trilinear lookup: at 8,
// a frame looking along a slope was fifteen times dearer than without.
std::uint16_t picture_anisotropy(GroundDetail detail, std::uint16_t full = 8);

}  // namespace ov_render::terrain
