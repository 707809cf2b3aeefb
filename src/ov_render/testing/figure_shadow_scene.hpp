// This file defines the figure shadow scene of the picture tests and `tools/render_shots` ("figure-shadow"):
// the skinned strip of the figure twin (1 m wide, 2 m tall, facing +z) standing at the origin on flat ground,
// its upper half bent (or, "figure-textured", the same strip whose material's base colour is a checker picture
// of cream and dark red squares, 8 × 16 of them, so that the sheet's texture shows), under a sun from the right,
// the front and above. The frame is drawn as the renderer draws one: the sun-shadow plan, the figures prepared for the
// view and its near cascade, the cascades drawn by the renderer's shadow casters (the figures' among them), then the
// ground, a ray cast onto y = 0 shaded with the prelude's sun shadow, then the figures by the depth prepass and the
// colour pass.
//
//   auto r = ov_render::testing::offscreen_renderer(128, 128);
//   const ov_render::testing::FigureShadowScene scene = ov_render::testing::draw_figure_shadow_scene(*r, {});
//   const auto texels = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
//
// `figure_shadowed` is the scene's twin: whether the sun's ray from a ground point meets a shown triangle of
// the figure, skinned as the figure twin skins it.
#pragma once

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/figures/figures_sheet.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace ov_render::testing {

inline constexpr std::uint32_t kShadowStripSheet = 41;
inline constexpr std::uint32_t kCheckeredStripSheet = 42;
inline constexpr std::array<float, 3> kShadowGroundAlbedo{0.45f, 0.5f, 0.35f};

struct FigureShadowOptions {
  shots::Look look = shots::Look::Anchor;
  // 1: the figure casts but is not drawn in the main view (as the player's own figure in first person).
  std::uint8_t shadow_only = 0;
  float bend = 0.5f;  // the upper bone's turn about the middle joint, radians
  bool checkered = false;  // the strip textured with the checker picture, its tints white
};

// The strip with a base-colour picture (image 0) and that picture: 32 × 64 texels of sRGB RGBA8 in squares of
// 4 × 4, cream (240, 226, 196) and dark red (140, 30, 26), with its halved levels down to 1 × 2.
ov_assets::model::Model checkered_strip_model();
PictureLevels checker_picture();

// What the scene drew with: the main view as written, and the figure's planned instance and palette.
struct FigureShadowScene {
  View view{};
  figures::SheetMesh mesh;
  figures::GpuFigure figure{};
  std::vector<figures::Row> palette;
  std::uint64_t shadow_instances = 0;
};

FigureShadowScene draw_figure_shadow_scene(Renderer& renderer, const FigureShadowOptions& options);

// The scene's sun direction (unit, towards the sun).
std::array<float, 3> figure_shadow_sun();

// True when the ray from `point` towards the sun (`sun`, unit) meets a shown triangle of the scene's figure.
bool figure_shadowed(const FigureShadowScene& scene, const std::array<float, 3>& point,
                     const std::array<float, 3>& sun);

}  // namespace ov_render::testing
