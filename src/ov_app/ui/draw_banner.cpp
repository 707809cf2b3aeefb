#include "ov_app/ui/draw_banner.hpp"

#include "ov_app/ui/draw.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/face/overlay.hpp"

#include <cstddef>

namespace ov_app::ui::draw {
namespace {

namespace overlay = ov_render::overlay;

constexpr std::string_view kTitle = "Ombrevel";
constexpr std::uint8_t kTitleFont = 1;

// A box over layout corners (x0, y0)..(x1, y1): each edge scaled and rounded, at least a pixel each way.
void push_frame_box(overlay::QuadList& list, float scale, float x0, float y0, float x1, float y1,
                    std::uint32_t fill, std::uint32_t edge, float edge_px) {
  const PixelRect px = to_pixels(scale, {x0, y0, x1 - x0, y1 - y0});
  overlay::OverlayQuad q;
  q.rect = {px.x, px.y, px.w, px.h};
  q.color = fill;
  q.color2 = edge;
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Box);
  q.a = edge_px;
  overlay::push_quad(list, q, alpha_of(fill) != 0 || alpha_of(edge) != 0);
}

}  // namespace

float title_size(float width, float height) {
  float s = ov_base::clamp(width * 0.09f, 48.0f, 120.0f);
  if (height <= 480.0f) s = ov_base::max_num(ov_base::min_num(s, height * 0.12f), 36.0f);
  return s;
}

void draw_title_banner(overlay::QuadList& list, const BannerFrame& f, std::string_view caption,
                       std::optional<float> progress) {
  const float w_px = f.width * f.scale, h_px = f.height * f.scale;
  if (w_px > 0.0f && h_px > 0.0f) {
    overlay::OverlayQuad q;
    q.rect = {0, 0, w_px, h_px};
    q.color = rgba(0x05060AFF);
    q.color2 = q.color;
    q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Box);
    overlay::push_quad(list, q, true);
  }
  float s = title_size(f.width, f.height);
  if (s != s) s = 48;  // a screen size that is not a number
  const float size = s * f.text_factor;
  const float width = overlay::text_width(list.atlas_tables(), kTitleFont, size, kTitle).first;
  const float x = (f.width - width) * 0.5f, y = f.height * 0.45f;
  overlay::TextStyle style;
  style.font = kTitleFont;
  style.shadow_offset = rnd(s * 0.06f * f.scale);
  style.shadow_color = rgba(0x3A1E10FF);
  overlay::push_text(list, x * f.scale, y * f.scale, size * f.scale, rgba(0xF0C060FF), style, kTitle);
  draw_overlay_text(list, f, caption, progress, 1.0f);
}

// The progress by reference: packed into a register for a call by value, its flag and value were stored apart
// and read back as one word, which stalled on every banner frame.
void draw_title_banner(overlay::QuadList& list, const BannerFrame& f, std::string_view caption,
                       const std::optional<float>& progress, BannerMemo& memo) {
  // Floats compared by value: a NaN anywhere is never the same, and that banner is drawn afresh.
  const bool same = memo.held && memo.frame.text_factor == f.text_factor && memo.frame.caption_font == f.caption_font &&
                    memo.frame.scale == f.scale && memo.frame.width == f.width && memo.frame.height == f.height &&
                    memo.caption == caption && memo.progress == progress && memo.tables == &list.atlas_tables() &&
                    memo.clip == list.clip;
  if (same) {
    overlay::append_quads(list, memo.quads);
    return;
  }
  const std::size_t first = list.quads.size();
  draw_title_banner(list, f, caption, progress);
  memo.quads.assign(list.quads.begin() + static_cast<std::ptrdiff_t>(first), list.quads.end());
  memo.frame = f;
  memo.caption.assign(caption);
  memo.progress = progress;
  memo.tables = &list.atlas_tables();
  memo.clip = list.clip;
  memo.held = true;
}

void draw_overlay_text(overlay::QuadList& list, const BannerFrame& f, std::string_view caption,
                       std::optional<float> progress, float opacity) {
  if (!(opacity > 0.0f)) return;
  const std::uint32_t alpha = alpha_byte(ov_base::min_num(opacity, 1.0f) * 255.0f);
  float line = f.height * 0.82f;
  if (progress) {
    const float t = ov_base::max_num(ov_base::min_num(f.width - 64, 360.0f), 80.0f);
    const float u = (f.width - t) * 0.5f, v = line + 14;
    if (alpha != 0) {
      push_frame_box(list, f.scale, u - 2, v - 2, u + t + 2, v + 12, with_alpha(rgba(0x14100CFF), alpha),
                     with_alpha(rgba(0x5A4630FF), alpha), ov_base::max_num(rnd(2 * f.scale), 1.0f));
      const float p = *progress == *progress ? ov_base::clamp(*progress, 0.0f, 1.0f) : 0.0f;
      // An empty bar has no fill (the one-pixel floor of the pixel rule would show a sliver).
      if (rnd((u + p * t) * f.scale) > rnd(u * f.scale)) {
        const std::uint32_t fill = with_alpha(rgba(0xD8A848FF), alpha);
        push_frame_box(list, f.scale, u, v, u + p * t, v + 10, fill, fill, 0);
      }
    }
    line = v + 10;
  }
  if (caption.empty()) return;
  const float size = 14 * f.text_factor;
  const float width = overlay::text_width(list.atlas_tables(), f.caption_font, size, caption).first;
  overlay::TextStyle style;
  style.font = f.caption_font;
  style.shadow_offset = rnd(0.98f * f.scale);
  style.shadow_color = rgba(0x000000FF);
  overlay::push_text(list, (f.width - width) * 0.5f * f.scale, (line + 22) * f.scale, size * f.scale,
                     with_alpha(rgba(0xB8A888FF), alpha), style, caption);
}

}  // namespace ov_app::ui::draw
