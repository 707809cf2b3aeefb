// This file defines the studio's records as the portraits' painter fills them: `StudioRecord`, one portrait to
// draw with its figures whole (`PortraitFigure`: sheet, parts, placement, bones and look), its rectangle of an
// overlay layer, its camera and its light. The studio passes draw them (`studio_and_overlay.hpp`).
#pragma once

#include "ov_render/face/figures/figures_frame.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_render::studio {

// One figure of a studio record, placed in the studio's own space.
struct PortraitFigure {
  std::uint32_t sheet = 0;
  std::uint64_t parts = 1;
  figures::Columns transform{figures::Row{1, 0, 0, 0}, figures::Row{0, 1, 0, 0}, figures::Row{0, 0, 1, 0},
                             figures::Row{0, 0, 0, 1}};
  std::vector<figures::Matrix> bones;  // none for a rigid figure
  std::optional<figures::FigureLook> look;
};

// One portrait to draw: its figures, its rectangle of overlay layer `layer`, its camera and its light.
struct StudioRecord {
  std::vector<PortraitFigure> figures;
  std::uint32_t x = 0, y = 0;
  std::uint32_t width = 128, height = 128;  // 0 counts as 1, above 512 as 512
  std::uint32_t layer = 0;
  Vec3 eye{0.0f, 1.0f, 3.0f};
  Vec3 target{0.0f, 1.0f, 0.0f};
  float fov = 0.5f;  // vertical, radians
  float light_scale = 1.0f;
};

}  // namespace ov_render::studio
