// The one-line text field: box, text scrolled to keep the caret in view, selection, composition underline,
// blinking caret, and dots for a masked field.
#include "ov_app/ui/kinds.hpp"
#include "ov_app/ui/edit.hpp"
#include "ov_app/ui/text.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>

namespace ov_app::ui::draw::kinds {
namespace {

// Sizes here are in unscaled UI units; the drawing code multiplies them by `ctx.pixel_scale` on
// the way to quads.
constexpr float kSize = edit::kFieldTextSize;
constexpr float kLine = 21.6f;      // 1.2 × 18
constexpr float kInset = 13;        // the box edge (3) and the text's margin (10)
constexpr float kBlinkHalf = 0.53f;  // seconds the caret shows, then hides
constexpr float kDot = 7;           // a masked character's dot

}  // namespace

// Everything after the frame is drawn inside a clip 3 units in from the box, so scrolled text
// cannot cover the border. The selection, glyphs or dots, underline and caret share the origin
// `tx`, so they scroll together.
void draw_field(const tree::UiTree& t, UiDrawCtx& ctx, const tree::UiNode& n) {
  const auto& d = n.as<tree::TextFieldData>();
  const float f = node_alpha(n);
  const Rect& r = n.rect;
  const float s = ctx.pixel_scale;
  // The edited key, the focused key and this node must all agree; otherwise the field shows its
  // stored text, with no caret and no selection.
  const bool editing = t.editing.has_value() && t.focus.has_value() && *t.editing == *t.focus && *t.editing == n.key;
  push_box(ctx.overlay, s, r, faded(0x14100C, f), faded(editing ? 0xF0C060 : 0x5A4630, f), 3);
  const std::array<float, 4> saved = push_clip(ctx, {r[0] + 3, r[1] + 3, r[2] - 6, r[3] - 6});

  const std::string_view shown = editing ? std::string_view(t.edit.text) : t.text_of(d.text);
  const bool masked = d.masked;
  const auto off = [&](std::uint64_t p) { return edit::caret_offset(t, shown, p, masked).first; };
  const float caret = editing ? off(t.edit.cursor) : 0.0f;
  // The 2 keeps the caret's own width in view. In a box 150 wide the text has 124 units, so a
  // caret at 200 scrolls by 200 - 124 + 2 = 78 and lands 135 from the box's left edge.
  const float scroll = editing ? ov_base::max_num(caret - (r[2] - 2 * kInset) + 2, 0.0f) : 0.0f;
  const float tx = r[0] + kInset - scroll;
  const std::uint32_t text_colour = faded(0xE8DCC0, f);

  if (editing) {
    const std::uint64_t lo = std::min(t.edit.cursor, t.edit.anchor), hi = std::max(t.edit.cursor, t.edit.anchor);
    if (lo < hi) {
      const float a = off(lo), b = off(hi);
      push_solid(ctx.overlay, s, tx + a, r[1] + 6, b - a, r[3] - 12,
                 with_alpha(rgba(0xD8A848FF), alpha_byte(ov_base::clamp(f, 0.0f, 1.0f) * 110.0f)));
    }
  }
  const float y = baseline(ctx, ctx.font, r[1] + (r[3] - kLine) / 2, kLine, kSize);
  if (!shown.empty()) {
    if (masked) {
      // Dots advance by the width of "*", one step per character and not per byte, so a two-byte
      // letter still gets one dot.
      const float m = text_width(ctx, ctx.font, kSize, "*");
      const std::size_t chars = text::char_count(shown);
      for (std::size_t j = 0; j < chars; ++j) {
        const float cx = (tx + (static_cast<float>(j) + 0.5f) * m) * s, cy = (r[1] + r[3] / 2) * s;
        overlay::OverlayQuad q;
        q.rect = {cx - kDot * s / 2, cy - kDot * s / 2, kDot * s, kDot * s};
        q.color = text_colour;
        q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Circle);
        kinds::quad(ctx.overlay, q, alpha_of(text_colour) != 0);
      }
    } else {
      draw_text_at(ctx, tx, y, kSize, text_colour, plain(ctx.font), shown);
    }
  } else {
    draw_text_at(ctx, r[0] + kInset, y, kSize, faded(0x5A4E3C, f), plain(ctx.font), t.text_of(d.placeholder));
  }
  if (editing) {
    // The platform's composing mode: the uncommitted text is underlined.
    if (t.edit.mode == 1) {
      const float a = off(t.edit.marked[0]), b = off(t.edit.marked[1]);
      push_solid(ctx.overlay, s, tx + a, y + 3, b - a, 2, text_colour);
    }
    // Even half-periods show the caret: a clock of 0.6 s gives phase 1 and hides it, 1.1 s gives
    // phase 2 and shows it again.
    const auto phase = ov_base::saturating_cast<std::uint32_t>(t.caret_clock / kBlinkHalf);
    if (phase % 2 == 0) push_solid(ctx.overlay, s, tx + caret, r[1] + 7, 2, r[3] - 14, rgba(0xF0C060FF));
  }
  kinds::pop_clip(ctx, saved);
}

}  // namespace ov_app::ui::draw::kinds
