// This file defines the program's own title screen on the overlay: `draw_title_banner` fills the screen with
// the dark backdrop and writes "Ombrevel" large in the middle, and `draw_overlay_text` draws an optional
// progress bar with a centred caption under it. The first-run download window and the loading view use the
// banner; the caption routine also stands alone. Lengths are layout units; `scale` turns them into pixels.
#pragma once

#include "ov_render/overlay/quads.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_app::ui::draw {

// What both routines draw on: the text-size factor, the caption's font, the interface scale and the screen.
struct BannerFrame {
  float text_factor = 1;       // k: multiplies every text size
  std::uint8_t caption_font = 0;
  float scale = 1;             // pixels per layout unit
  float width = 0, height = 0;  // the screen, layout units
};

// The title's nominal size for a screen: 9 % of the width held within 48..120; on screens at most 480 high,
// at most 12 % of the height but at least 36.
float title_size(float width, float height);

// The backdrop, the title with its shadow, then the caption (and bar) at full opacity.
void draw_title_banner(ov_render::overlay::QuadList& list, const BannerFrame& frame, std::string_view caption,
                       std::optional<float> progress);

// The progress bar (when given; held within 0..1) and the caption (when not empty) at `opacity`; nothing at
// an opacity of 0 or less.
void draw_overlay_text(ov_render::overlay::QuadList& list, const BannerFrame& frame, std::string_view caption,
                       std::optional<float> progress, float opacity);

}  // namespace ov_app::ui::draw
