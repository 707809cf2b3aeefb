// This file defines the GLSL of the model pipelines (the text named "model.wgsl"), after the prelude and the
// `ov_bayer` snippet, the snow-depth piece (`snow_depth_text`: the world-fixed hashes and noise of the stones'
// fine detail and `stream_hash`), then the `kit_noise`, `kit_parallax`, `carried_light`, `glass_bands` and
// `glass_glow` snippets: `vs_main` over the 48-byte vertex and the 80-byte instance, `vs_velocity` over the
// 96-byte motion record, and the fragment entries chosen by the pipeline's entry (`fs_opaque`, `fs_cutout`,
// `fs_depth`, `fs_depth_fading`, `fs_cutout_depth`, `fs_shadow`, `fs_velocity`).
//
// The shaded entries light the own texel (base texture × `base_color` × vertex colour), or on a kit surface
// (the instance's kit number, the vertex's kit part) the kit's (`kit_piece` over the "kit surfaces" group 2:
// its paints in their drift and moss, its atlas rows, its dark window glass, the instance's tint), with the
// prelude's solid and leaf models, lanterns (glow from 0.75) with their dark tinted glass, its sky sheen and
// its light, lit windows (glow below 0.75) with theirs (`glass_glow`), the looks of `params.w`: stone (above
// 0.5, up to 1.5; `stone_grain` over the stone maps of group 3, and the snow-depth piece's `stone_detail` where
// a pixel is smaller than two of its texels), stream stone (up to 2.5; `stream_stone`, lit by `shade_moss` over
// its flat faces, its tint x the water line above its root, y its speckles' seed, z the canopy over it) and ice
// (above 2.5). A painted kit layer with a relief depth is marched into (`kit_march`) and lit by its relief's
// normal (`kit_relief`); elsewhere the material's own relief picture (`ov_relief`, on from `params.z` 0.5,
// leaning less on a tree's leaves) turns it, over the frame of the model's uv. The lean text below paints the
// same kit texels (so its discards are the depth entries'), without the march or either relief, and leaves the
// looks of the stone maps out.
// Screen derivatives are taken at the top of every fragment entry, before any discard. The prepass and the
// "equal" stage share one vertex stage text and compiler, so their positions agree bit for bit without an
// `invariant` declaration (which glslang puts on a member of gl_PerVertex, where SPIR-V does not allow it).
//
// A text that starts with `kFlatModelsDefine` (a software rasteriser's, `terrain::GroundDetail::Flat`) lights
// the shaded entries the lean way: the same texels, discards and snow, the sun over the normal shaded by the
// land alone, the sky and ground fill, the lamps, the panes' own light, the cave glow, the carried light and the air.
#pragma once

#include <string_view>
#include <vector>

namespace ov_render::models::internal {

inline constexpr std::string_view kFlatModelsDefine = "#define OV_FLAT_MODELS\n";

std::string_view snow_depth_text();
std::string_view model_text();
// The snippets the body needs after the prelude, in order, ending with the body.
std::vector<std::string_view> model_pieces();

}  // namespace ov_render::models::internal
