/*
 * Turns the pause state, the curtain notice and a clock into boxes and lines of text over the
 * screen. The online banner works in two steps: the layout is measured from the texts first, and
 * the drawing then reads its rectangles from that layout, so a button hit-tested with the same
 * layout lies where it is seen. Positions are worked out in HUD units, and the box helper turns
 * them into whole pixels. Each overlay pushes its backdrop before what lies on it, since later
 * quads cover earlier ones.
 */
#include "ov_app/hud/pause.hpp"

#include "ov_app/ui/kinds.hpp"
#include "ov_render/face/overlay.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace ov_app::play::hud {
namespace {

namespace overlay = ov_render::overlay;
namespace kinds = ui::draw::kinds;
using ui::draw::rnd;

// Packs a colour with red in the lowest byte and alpha in the highest: (240, 192, 96) becomes
// 0xFF60C0F0.
constexpr std::uint32_t pause_col(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
  return r | (g << 8) | (b << 16) | (a << 24);
}
constexpr std::uint32_t kPauseGold = pause_col(240, 192, 96);
constexpr std::uint32_t kPauseBlack = pause_col(0, 0, 0);
constexpr std::string_view kPausedBy = "Paused by ";
constexpr std::string_view kResume = "Resume the world";
constexpr std::string_view kPhoneLine = "Turn your phone sideways to play";

float pause_width(const HudCtx& ctx, float size, std::string_view text) {
  return ui::draw::text_width(ctx.ui, ctx.ui.font, size, text);
}

// A box over a rectangle of units by the pixel rule: corners × p rounded, sides × p rounded and at least one
// pixel; `border` pixels of `edge` inside it.
void pause_box(HudCtx& ctx, float x, float y, float w, float h, std::uint32_t fill, std::uint32_t edge = 0,
               float border = 0) {
  const float p = ctx.ui.pixel_scale;
  overlay::OverlayQuad q;
  q.rect = {rnd(x * p), rnd(y * p), std::max(rnd(w * p), 1.0f), std::max(rnd(h * p), 1.0f)};
  q.color = fill;
  // Without a border the edge colour is the fill itself, so a caller that leaves out `edge` gets
  // no stray colour.
  q.color2 = border > 0 ? edge : fill;
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Box);
  q.a = border;
  kinds::quad(ctx.ui.overlay, q, true);
}

// `text` centred on `cx` in a line box (top, line) at `size`, its shadow rnd(min(0.07 size, 1) p) pixels.
void pause_centred(HudCtx& ctx, float cx, float top, float line, float size, std::uint32_t fill, std::string_view text,
                   overlay::TextStyle style) {
  style.shadow_offset = 1;
  style.shadow_color = kPauseBlack;
  const float y = ui::draw::baseline(ctx.ui, ctx.ui.font, top, line, size);
  ui::draw::draw_text_at(ctx.ui, cx - pause_width(ctx, size, text) / 2, y, size, fill, style, text);
}

}  // namespace

void pause_from_text(PauseState& pause, const party::PauseText& text) {
  pause.paused = text.shown;
  if (pause.by != text.pauser) pause.by = text.pauser;
  if (pause.second != text.sentence) pause.second = text.sentence;
  // Both tests are needed: not_host has a third value, 2, for a text that is not shown, and only 0
  // means the host.
  pause.may_resume = text.shown && text.not_host == 0;
}

PauseBannerLayout pause_banner(const HudCtx& ctx, const PauseState& pause) {
  PauseBannerLayout out;
  if (!pause.paused) return out;
  const float w1 = pause_width(ctx, 22, kPausedBy), w2 = pause_width(ctx, 22, pause.by);
  const float w3 = pause_width(ctx, 14, pause.second);
  const float room = ctx.width - 32;
  // The second line may fill the panel's room less 32. On a screen 320 wide that is 256: a line
  // measuring 320 at size 14 shrinks to 256 × 14 / 320 = 11.2, and one measuring 512 would come to
  // 7 and is held at 9. The width is then measured again at the new size.
  const float r = room - 32 >= w3 ? 14.0f : std::max((room - 32) * 14 / w3, 9.0f);
  const float t = pause_width(ctx, r, pause.second);
  // The wider of the title and the second line decides, with 19 units to spare on either side, but
  // never more than the room. A long name therefore cannot push the panel off the screen.
  const float v = std::min(std::max(std::max(w1, 0.0f) + w2, t) + 38, room);
  out.second_size = r;
  out.panel_width = v;
  out.panel_x = (ctx.width - v) / 2;
  out.panel_y = 12;
  out.panel_height = 1.2f * r + 48.4f;
  out.kind = 0;
  if (pause.may_resume) {
    out.button_width = pause_width(ctx, 16, kResume) + 36;
    out.button_height = 27.2f;
    out.button_x = (ctx.width - out.button_width) / 2;
    // The button's y is on the screen, not within the panel, and must be taken before the height
    // grows. With a second line of size 14 the panel is 65.2 high, so the button starts at 71.2
    // and ends at 98.4; the panel grows to 98.4 and, starting at 12, ends at 110.4.
    out.button_y = out.panel_height + 6;
    out.panel_height += 33.2f;
    out.kind = 1;
  }
  return out;
}

void draw_pause_banner(HudCtx& ctx, const PauseState& pause, const PauseBannerLayout& layout) {
  if (layout.kind == 2) return;
  const float x = layout.panel_x, v = layout.panel_width, h = layout.panel_height;
  pause_box(ctx, x, 12, v, h, kPauseGold);
  pause_box(ctx, x + 3, 15, v - 6, h - 6, pause_col(10, 8, 6, 217));
  // The title: "Paused by " and the name, the pair centred on the panel.
  overlay::TextStyle style = kinds::plain(ctx.ui.font);
  style.shadow_offset = 1;
  style.shadow_color = kPauseBlack;
  const float w1 = pause_width(ctx, 22, kPausedBy), w2 = pause_width(ctx, 22, pause.by);
  const float start = x + v / 2 - (w1 + w2) / 2;
  const float base = ui::draw::baseline(ctx.ui, ctx.ui.font, 23, 26.4f, 22);
  // The drawn advance comes back in pixels and is divided by the pixel scale, as the name's start
  // is in units.
  const float advance =
      ui::draw::draw_text_at(ctx.ui, start, base, 22, kPauseGold, style, kPausedBy) / ctx.ui.pixel_scale;
  ui::draw::draw_text_at(ctx.ui, start + advance, base, 22, kPauseGold, style, pause.by);
  const float r = layout.second_size;
  // 49.4 is a screen position, 37.4 below the panel's top. With the line's 1.2 r and 11 units
  // under it this makes up the 1.2 r + 48.4 of the layout's height.
  pause_centred(ctx, x + v / 2, 49.4f, 1.2f * r, r, pause_col(232, 220, 192, 204), pause.second,
                kinds::plain(ctx.ui.font));
  if (layout.kind == 1) {
    const float bx = layout.button_x, by = layout.button_y, bw = layout.button_width;
    pause_box(ctx, bx, by, bw, 27.2f, kPauseGold);
    pause_box(ctx, bx + 2, by + 2, bw - 4, 23.2f, pause_col(42, 34, 24));
    pause_centred(ctx, bx + bw / 2, by + 4, 19.2f, 16, pause_col(232, 220, 192), kResume, kinds::plain(ctx.ui.font));
  }
}

void draw_pause_word(HudCtx& ctx) {
  overlay::TextStyle style = kinds::plain(ctx.ui.font);
  style.outline_width = 0.6f;
  style.outline_color = pause_col(0, 0, 0, 204);
  // The line box is 1.2 × 48 = 57.6 high, so starting 28.8 above the middle centres it.
  pause_centred(ctx, ctx.width / 2, ctx.height / 2 - 28.8f, 57.6f, 48, pause_col(242, 230, 204), "Pause", style);
}

namespace {

std::uint32_t curtain_alpha(const CurtainNotice& curtain) {
  // NaN is caught first because std::clamp would hand it on unchanged.
  const float a = std::isnan(curtain.alpha) ? 0.0f : std::clamp(curtain.alpha, 0.0f, 1.0f);
  return kinds::unit_alpha(a);
}

}  // namespace

// Asks for the same alpha byte as draw_curtain, so the two cannot disagree about a very faint
// curtain.
bool curtain_shown(const CurtainNotice& curtain) { return curtain_alpha(curtain) != 0; }

void draw_curtain(HudCtx& ctx, const CurtainNotice& curtain) {
  const std::uint32_t alpha = curtain_alpha(curtain);
  if (alpha == 0) return;
  pause_box(ctx, 0, 0, ctx.width, ctx.height, pause_col(5, 6, 10, alpha));
  overlay::TextStyle style = kinds::plain(ctx.ui.font);
  style.shadow_offset = 1;
  style.shadow_color = kPauseBlack;
  ui::draw::draw_text_at(ctx.ui, (ctx.width - pause_width(ctx, kCurtainSize, curtain.text)) / 2,
                         kCurtainLine * ctx.height, kCurtainSize, pause_col(244, 232, 200, alpha), style, curtain.text);
}

float phone_turn(double clock) {
  if (!std::isfinite(clock)) clock = 0.0;
  // The share of the current 2.4 s period, 0 up to 1. At 1.2 s it is 0.5, so u = 0.25 / 0.3 =
  // 0.833 and the eased turn is about 0.926.
  const double f = clock / 2.4 - std::floor(clock / 2.4);
  const double u = std::clamp((f - 0.25) / 0.3, 0.0, 1.0);
  return static_cast<float>((3 - 2 * u) * u * u);
}

void draw_phone_hint(HudCtx& ctx, double clock) {
  const float p = ctx.ui.pixel_scale;
  const float W = ctx.width, H = ctx.height;
  const float e = phone_turn(clock);
  pause_box(ctx, 0, 0, W, H, pause_col(10, 8, 6, 245));
  const float cx = 0.5f * W, cy = 0.4f * H;
  // The two sides trade 30 units: 34 × 64 upright, 64 × 34 once turned.
  const float w = 34 + 30 * e, h = 64 - 30 * e;
  pause_box(ctx, cx - w / 2, cy - h / 2, w, h, pause_col(20, 16, 12), kPauseGold, std::max(rnd(3 * p), 1.0f));
  // The button: on the bottom edge upright, on the right edge on its side.
  const float dx = cx + e * (w / 2 - 7), dy = cy + (1 - e) * (h / 2 - 7);
  const float d = 5 * p;
  overlay::OverlayQuad q;
  // This quad bypasses pause_box, so the centre is scaled to pixels here and the dot is left
  // unrounded.
  q.rect = {dx * p - d / 2, dy * p - d / 2, d, d};
  q.color = q.color2 = kPauseGold;
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Circle);
  kinds::quad(ctx.ui.overlay, q, true);
  pause_centred(ctx, W / 2, 0.4f * H + 56, 21.6f, 18, pause_col(232, 220, 192), kPhoneLine, kinds::plain(ctx.ui.font));
}

}  // namespace ov_app::play::hud
