// This file defines the program's own title screen on the overlay: `draw_title_banner` fills the screen with
// the dark backdrop and writes "Ombrevel" large in the middle, and `draw_overlay_text` draws an optional
// progress bar with a centred caption under it. The first-run download window and the loading view use the
// banner; the caption routine also stands alone. Lengths are layout units; `scale` turns them into pixels.
#pragma once

#include "ov_render/face/overlay.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The quads of the last banner drawn through it and what they were drawn from. The loading screen asks for
// the same banner frame after frame; its text is laid out again only when something it depends on changed
// (the frame, the caption, the progress, the list's atlas tables or clip rectangle).
struct BannerMemo {
  BannerFrame frame;
  std::string caption;
  std::optional<float> progress;
  const ov_render::overlay::Atlas* tables = nullptr;
  std::array<float, 4> clip{};
  bool held = false;
  std::vector<ov_render::overlay::OverlayQuad> quads;
};

// The same banner, copied from `memo` when it was drawn for the same inputs, else drawn and kept there.
void draw_title_banner(ov_render::overlay::QuadList& list, const BannerFrame& frame, std::string_view caption,
                       const std::optional<float>& progress, BannerMemo& memo);

// The progress bar (when given; held within 0..1) and the caption (when not empty) at `opacity`; nothing at
// an opacity of 0 or less.
void draw_overlay_text(ov_render::overlay::QuadList& list, const BannerFrame& frame, std::string_view caption,
                       std::optional<float> progress, float opacity);

}  // namespace ov_app::ui::draw
