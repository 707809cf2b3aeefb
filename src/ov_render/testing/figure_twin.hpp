// This file defines the C++ twin of the figure shader's vertex stage (hiding by the shows row, skinning from
// the palette, tints with the figure's variation, the coat of arms' field tints and charge cut, the fade
// value), of the velocity stages (the previous position and the motion a pixel), of the fragment stages' base colour (texel × material colour × vertex colour) and a coverage twin: which pixel centres of a W × H target the triangles of one primitive of a
// figure cover, as a rasteriser samples them.
#pragma once

#include "ov_render/face/figures/figures_frame.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/passes/figures/figures_sheet.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_render::testing {

// A skinned strip 1 m wide and 2 m tall facing +z, its base at the origin: four quads of their own vertices,
// the lower two of look part 1 and driven by bone 0, the upper two of look part 2 and bone 1, the middle row
// shared half and half. Two joints rest at (0, 0, 0) and (0, 1, 0).
ov_assets::model::Model strip_model();

// The strip with vertex colours: its lower half (look part 1) `lower`, its upper half `upper` (linear RGBA).
ov_assets::model::Model coloured_strip_model(const std::array<float, 4>& lower, const std::array<float, 4>& upper);

// Squares 2 m on a side facing +z, centred on the origin, without skin, for the coat of arms and the coat:
// `arms_field_model` one quad of look part 1 whose field coordinates run from 0 at the left to 1 at the right
// ("_TABU") and from 0 at the top to 1 at the bottom ("_TABV"); `charge_grid_model` 9 × 9 quads of look part 2,
// the quad in row j and column i (from the top left) of charge cell 9j + i, but `missing` without a cell (a
// "_CELL" of −1, stored as code 0); `coat_square_model` one quad in coat mode (show group 0, so look part 1,
// coat-toned) whose right edge carries mark zone a.x in full ("_ZONE" 1) and its left edge none.
ov_assets::model::Model arms_field_model();
ov_assets::model::Model charge_grid_model(std::uint32_t missing);
ov_assets::model::Model coat_square_model();

// Which side of the arms field the point (u, v) lies on (1: the second tint), for divisions 1 to 7.
float field_side(std::uint32_t division, float u, float v);

// The coat's factor `fs_main` multiplies into the albedo at a point of model position `body` and mark weight
// `mark_weight`: the coat and mark colours mixed by the weight (and, patched, by the patch noise), greyed and
// brightened.
std::array<float, 3> coat_factor(const figures::FigureCoat& coat, const std::array<float, 3>& body, float mark_weight);

struct TwinVertex {
  bool hidden = false;
  bool cut = false;
  std::array<float, 3> world{};
  std::array<float, 3> tint{1.0f, 1.0f, 1.0f};
  float fade = 0.0f;
};

TwinVertex figure_vertex(const figures::SheetVertex& v, const figures::GpuFigure& instance,
                         std::span<const figures::Row> palette, const figures::FigureMaterialParams& material);

// The colour the fragment stages test against the alpha cutoff and `fs_main` lights (its rgb × the tint): the
// base texture's texel × the material's base colour × the sheet's vertex colour, read as unorm8.
std::array<float, 4> figure_base_colour(const std::array<float, 4>& texel, const std::array<float, 4>& material,
                                        const figures::SheetColour& vertex);

// The previous position `vs_velocity` gives a shown vertex: skinned by last frame's palette at the before
// record's bone start (this frame's skinning for `kPaletteSame`, none for `kNone`), through the before rows.
std::array<float, 3> figure_before(const figures::SheetVertex& v, const figures::GpuFigure& instance,
                                   const figures::GpuBefore& before, std::span<const figures::Row> palette,
                                   std::span<const figures::Row> palette_before);

// What `fs_velocity` writes a pixel (row 0 at the top) where a shown triangle of `primitive` covers its centre:
// the motion between the corners' positions now and before, each interpolated at the centre as the rasteriser
// does (perspective-correct), through `ov_motion`; NaN where nothing covers it or where overlapping triangles
// disagree by more than 1e-5.
std::vector<std::array<float, 2>> figure_motion(const figures::SheetMesh& mesh, std::uint32_t primitive,
                                                const figures::GpuFigure& instance, const figures::GpuBefore& before,
                                                std::span<const figures::Row> palette,
                                                std::span<const figures::Row> palette_before, const View& view,
                                                std::uint32_t width, std::uint32_t height);

// One byte a pixel, row 0 at the top: 1 where a shown, uncut triangle of `primitive` covers the pixel centre.
std::vector<std::uint8_t> figure_coverage(const figures::SheetMesh& mesh, std::uint32_t primitive,
                                          const figures::GpuFigure& instance, std::span<const figures::Row> palette,
                                          const figures::FigureMaterialParams& material,
                                          const std::array<float, 16>& view_proj, std::uint32_t width,
                                          std::uint32_t height);

}  // namespace ov_render::testing
