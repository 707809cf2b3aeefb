// The controls and small widgets: buttons (with the two-press confirm look), toggles, sliders, choice items,
// settings rows, bars, swatches, icons and images.
#include "ov_app/ui/kinds.hpp"

#include "ov_base/numeric.hpp"
#include "ov_render/face/overlay.hpp"

#include <algorithm>

namespace ov_app::ui::draw {
namespace {

using tree::NodeKind;
using tree::UiNode;
using tree::UiTree;

// Activated buttons show the pressed look this long (key and pad activations included).
constexpr float kFlashSeconds = 0.12f;

// Takes 0xRRGGBBAA values and packs them at compile time, which lets the tables below be
// constants.
constexpr ButtonColours colours(std::uint32_t fill, std::uint32_t edge, std::uint32_t band, std::uint32_t label) {
  return {rgba(fill), rgba(edge), rgba(band), rgba(label)};
}

// One button style. `size` is the nominal label size. A `link` is drawn as underlined text and
// never reads its two colour sets; a `dimmed` style is drawn at 0.55 of its alpha unless the
// button is armed.
struct ButtonLook {
  float size;
  ButtonColours resting, hovered;
  bool link, dimmed;
};
constexpr ButtonColours kStandard = colours(0x2A2218FF, 0x5A4630FF, 0x1A140EFF, 0xE8DCC0FF);
constexpr ButtonColours kStandardHover = colours(0x3A3020FF, 0x8A6A40FF, 0x1A140EFF, 0xE8DCC0FF);
constexpr ButtonColours kPrimary = colours(0x4A3618FF, 0xF0C060FF, 0x2A1E0CFF, 0xFFE6A8FF);
constexpr ButtonColours kPrimaryHover = colours(0x5C4420FF, 0xFFD47AFF, 0x2A1E0CFF, 0xFFE6A8FF);
// Stands in for both the resting and the hovered colours while a button waits for its second
// press.
constexpr ButtonColours kArmed = colours(0x5A2418FF, 0xF0A050FF, 0x2A100AFF, 0xFFE0C8FF);
// Indexed by the button's `style`, so the order of the rows is fixed by the values the tree
// stores. A new row also needs the limit of 6 in `draw_button` raised, or it is never reached.
constexpr ButtonLook kLooks[7] = {
    {18, kStandard, kStandardHover, false, false}, {22, kPrimary, kPrimaryHover, false, false},
    {15, kStandard, kStandardHover, false, false}, {15, kStandard, kStandardHover, false, true},
    {15, {}, {}, true, false},                     {13, {}, {}, true, false},
    {22, kPrimary, kPrimaryHover, false, true},
};

// Moves each colour channel 12 % of the way to 255 and keeps the alpha, so an already faded button
// stays as faded. For example 0x2A (42) becomes 42 + 213 × 0.12 = 67.56, rounded to 68.
std::uint32_t lighten(std::uint32_t c) {
  std::uint32_t out = c & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const float v = static_cast<float>((c >> shift) & 0xFFu);
    out |= alpha_byte((255.0f - v) * 0.12f + v) << shift;
  }
  return out;
}

void draw_link(UiDrawCtx& ctx, const UiNode& n, const ButtonLook& look, bool hovered, float f,
               std::string_view label) {
  const std::uint32_t colour = with_alpha(rgba(hovered ? 0xFFF0C4FF : 0xF0C060FF), kinds::unit_alpha(ov_base::min_num(f, 1.0f)));
  const Rect& r = n.rect;
  draw_centred_text(ctx, r, look.size, colour, kinds::plain(ctx.font), label);
  if (alpha_of(colour) == 0) return;
  // The underline is as wide as the measured label, not the node, and is centred the same way so
  // that both start at the same x. It lies half the text size below the middle of the rectangle:
  // 7.5 units for size 15.
  const float w = text_width(ctx, ctx.font, look.size, label);
  push_solid(ctx.overlay, ctx.pixel_scale, r[0] + (r[2] - w) / 2, r[1] + r[3] / 2 + look.size / 2, w, hovered ? 2.0f : 1.0f,
             colour);
}

}  // namespace

ButtonColours fade_style(const ButtonColours& c, float factor) {
  const auto fade = [factor](std::uint32_t colour) {
    // Only NaN differs from itself; it is caught before the clamp and fades to 0. A factor of 0.55
    // turns alpha 255 into 140.25, stored as 140.
    const float f = factor == factor ? ov_base::clamp(factor, 0.0f, 1.0f) : 0.0f;
    return with_alpha(colour, alpha_byte(f * static_cast<float>(alpha_of(colour))));
  };
  return {fade(c.fill), fade(c.edge), fade(c.band), fade(c.label)};
}

void draw_button_box(UiDrawCtx& ctx, const Rect& r, const ButtonColours& c, float size, std::string_view label) {
  const float s = ctx.pixel_scale;
  push_box(ctx.overlay, s, r, c.fill, c.edge, 3);
  // The edge is 3 units wide, so the band is inset by 3 at the sides and ends 3 above the bottom,
  // touching the edge without covering it.
  push_solid(ctx.overlay, s, r[0] + 3, r[1] + r[3] - 6, r[2] - 6, 3, c.band);
  draw_centred_text(ctx, r, size, c.label, kinds::plain(ctx.font), label);
}

void draw_button_box_pressed(UiDrawCtx& ctx, const Rect& r, const ButtonColours& c, float size,
                             std::string_view label) {
  const float s = ctx.pixel_scale;
  push_box(ctx.overlay, s, r, lighten(c.fill), lighten(c.edge), 3);
  push_solid(ctx.overlay, s, r[0] + 3, r[1] + 3, r[2] - 6, 3, c.band);
  // Moving the top down while keeping the height shifts the centre, and with it the label, by
  // exactly one unit.
  draw_centred_text(ctx, {r[0], r[1] + 1, r[2], r[3]}, size, c.label, kinds::plain(ctx.font), label);
}

namespace kinds {

void draw_button(const UiTree& t, UiDrawCtx& ctx, const UiNode& n) {
  const auto& d = n.as<tree::ButtonData>();
  // Style values above 6 use the last row, which keeps the index inside the table.
  const ButtonLook& look = kLooks[std::min<std::uint8_t>(d.style, 6)];
  const bool hovered = holds(t.hover, n.key) && n.enabled();
  const bool armed = holds(t.armed, n.key);
  const std::string_view label = t.text_of(armed ? d.confirm : d.text);
  float f = node_alpha(n);
  if (look.dimmed && !armed) f *= 0.55f;
  // Links leave before the pressed look and the armed colours are chosen: an armed link changes
  // only its text to the confirm label.
  if (look.link) {
    draw_link(ctx, n, look, hovered, f, label);
    return;
  }
  // Two ways to look pressed. A held press counts only while the pointer is still over the button;
  // a flash needs no hover and lasts 0.12 s on the tree's clock, so one from 10.00 still shows at
  // 10.10 but not at 10.13. The key is tested first, so the flash's time is read only when it
  // belongs to this button.
  const bool pressed =
      n.enabled() && ((holds(t.press, n.key) && hovered) ||
                      (holds(t.flash, n.key) && t.clock - t.flash->time < kFlashSeconds));
  const ButtonColours c = fade_style(armed ? kArmed : (hovered ? look.hovered : look.resting), f);
  if (pressed) {
    draw_button_box_pressed(ctx, n.rect, c, look.size, label);
  } else {
    draw_button_box(ctx, n.rect, c, look.size, label);
  }
}

void draw_toggle(const UiTree& t, UiDrawCtx& ctx, const UiNode& n) {
  const auto& d = n.as<tree::ToggleData>();
  const float f = node_alpha(n);
  const bool lit = holds(t.hover, n.key) && n.enabled();
  const Rect& r = n.rect;
  const float s = ctx.pixel_scale;
  // The compact form is a check box and returns early; the other form looks like a button labelled
  // "On" or "Off".
  if (d.compact) {
    push_box(ctx.overlay, s, r, faded(0x14100C, f), faded(lit ? 0xF0C060 : 0x5A4630, f), 3);
    if (!d.value) return;
    // The check mark: nine dots along each of two strokes, in fractions of the box.
    constexpr std::array<std::array<float, 2>, 3> kStroke = {{{0.24f, 0.52f}, {0.42f, 0.72f}, {0.78f, 0.28f}}};
    const std::uint32_t dot = faded(0xF0C060, f);
    for (std::size_t seg = 0; seg < 2; ++seg) {
      for (int i = 0; i <= 8; ++i) {
        // Runs from 0 to 1 inclusive, so the dots reach both ends of a stroke and the two strokes
        // meet at the middle point.
        const float u = static_cast<float>(i) / 8.0f;
        const float fx = kStroke[seg][0] + (kStroke[seg + 1][0] - kStroke[seg][0]) * u;
        const float fy = kStroke[seg][1] + (kStroke[seg + 1][1] - kStroke[seg][1]) * u;
        // The dot's side follows the pixel scale but not the size of the box. In a box 24 units
        // wide and high the longer stroke is about 13.6 units, which puts its dots 1.7 apart; at
        // 3.8 across they overlap into a line. A much larger box would pull them apart.
        const float cx = (r[0] + fx * r[2]) * s, cy = (r[1] + fy * r[3]) * s, side = 3.8f * s;
        overlay::OverlayQuad q;
        q.rect = {cx - side / 2, cy - side / 2, side, side};
        q.color = dot;
        q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Circle);
        kinds::quad(ctx.overlay, q, alpha_of(dot) != 0);
      }
    }
    return;
  }
  // The colours of the "on" state, which hovering does not change; only the "off" state has a lit
  // variant.
  std::uint32_t fill = 0x3A5A24, edge = 0x7AB050, band = 0x1E300F;
  if (!d.value) {
    fill = lit ? 0x3A3020 : 0x2A2218;
    edge = lit ? 0x8A6A40 : 0x5A4630;
    band = 0x1A140E;
  }
  push_box(ctx.overlay, s, r, faded(fill, f), faded(edge, f), 3);
  push_solid(ctx.overlay, s, r[0] + 3, r[1] + r[3] - 6, r[2] - 6, 3, faded(band, f));
  draw_centred_text(ctx, r, 15, faded(0xE8DCC0, f), plain(ctx.font), d.value ? "On" : "Off");
}

void draw_slider(const UiTree& t, UiDrawCtx& ctx, const UiNode& n) {
  const auto& d = n.as<tree::SliderData>();
  float f = 0;
  // An empty or reversed range, or a bound that is NaN, fails this test and leaves the knob at the
  // left end, which also avoids dividing by zero.
  if (d.min < d.max) {
    f = (d.value - d.min) / (d.max - d.min);
    f = f == f ? ov_base::clamp(f, 0.0f, 1.0f) : 0.0f;
  }
  const float a = node_alpha(n);
  const Rect& r = n.rect;
  const float s = ctx.pixel_scale;
  const float cy = r[1] + r[3] / 2;
  // The track starts 8 units in and leaves 74 at the right for the value text. A node 282 wide has
  // a track of 200; a value of 25 on 0..100 then fills 50 units and centres the knob 58 from the
  // left. The trough box is 4 wider than the track to make room for its 2-unit edge on both sides.
  const float tw = ov_base::max_num(r[2] - 82, 1.0f);
  push_box(ctx.overlay, s, {r[0] + 6, cy - 5, tw + 4, 10}, faded(0x14100C, a), faded(0x5A4630, a), 2);
  push_solid(ctx.overlay, s, r[0] + 8, cy - 3, tw * f, 6, faded(0xD8A848, a));
  const float kx = r[0] + 8 + tw * f;
  const bool lit = holds(t.hover, n.key) || holds(t.focus, n.key);
  push_box(ctx.overlay, s, {kx - 6, cy - 10, 12, 20}, faded(lit ? 0xFFF2D0 : 0xE8DCC0, a), faded(0x0A0806, a), 2);
  const std::string_view value = t.text_of(d.value_text);
  const float w = text_width(ctx, ctx.font, 16, value);
  // The rectangle is exactly as wide as the text, so centring in it aligns the value to the node's
  // right end.
  draw_centred_text(ctx, {r[0] + r[2] - w, r[1], w, r[3]}, 16, faded(0xF0C060, a), plain(ctx.font), value);
}

void draw_option(const UiTree& t, UiDrawCtx& ctx, const UiNode& n) {
  const auto& d = n.as<tree::ChoiceItemData>();
  const UiNode& parent = t.node(n.parent);
  const bool choice = parent.kind == NodeKind::Choice || parent.kind == NodeKind::ChoiceLarge;
  // The selection is stored in the parent. The kind is checked first because `ChoiceData` may be
  // read only from the two choice kinds.
  const bool selected = choice && parent.as<tree::ChoiceData>().selected == d.index;
  const Rect& r = n.rect;
  bool hovered = false;
  // Hover is looked up under the parent's key, so the option under the pointer is found from its
  // position. The right and bottom borders are excluded, so two options sharing a border are not
  // both lit.
  if (holds(t.hover, parent.key) && t.last_pointer.has_value()) {
    const auto [px, py] = *t.last_pointer;
    hovered = r[0] <= px && px < r[0] + r[2] && r[1] <= py && py < r[1] + r[3];
  }
  const bool large = (d.style & 1) != 0;
  ButtonColours c;
  float size = d.style == 1 ? 16.0f : 15.0f;
  // Selection outranks hover: a selected option looks the same with the pointer over it.
  if (selected && large) {
    c = colours(0x6A4A24FF, 0xD8A848FF, 0x2A1E0CFF, 0xFFF2D0FF);
    size = 16;
  } else if (selected) {
    c = colours(0x5A4630FF, 0xF0C060FF, 0x2A1E0CFF, 0xFFFFFFFF);
    size = 15;
  } else if (hovered) {
    c = colours(0x3A3020FF, 0x8A6A40FF, 0x1A140EFF, 0xE8DCC0FF);
  } else {
    c = colours(0x2A2218FF, 0x5A4630FF, 0x1A140EFF, 0xE8DCC0FF);
  }
  // A disabled choice shows all its options at 0.55, in place of each option's own alpha.
  const float g = !choice || parent.enabled() ? node_alpha(n) : 0.55f;
  const std::uint32_t alpha = unit_alpha(g);
  // Every colour set above is opaque, so replacing the alpha gives the same result as scaling it.
  c = {with_alpha(c.fill, alpha), with_alpha(c.edge, alpha), with_alpha(c.band, alpha), with_alpha(c.label, alpha)};
  draw_button_box(ctx, r, c, size, t.text_of(d.text));
}

void draw_row(const UiTree& t, UiDrawCtx& ctx, const UiNode& n) {
  const auto& d = n.as<tree::RowData>();
  const float f = node_alpha(n);
  const bool hovered = holds(t.hover, n.key);
  const Rect& r = n.rect;
  const float s = ctx.pixel_scale;
  if (d.current) {
    push_box(ctx.overlay, s, r, faded(0x4A3618, f), faded(0x0A0806, f), 2);
    push_solid(ctx.overlay, s, r[0] + 2, r[1] + 2, r[2] - 4, 2, faded(0xF0C060, f));
    push_solid(ctx.overlay, s, r[0] + 2, r[1] + r[3] - 4, r[2] - 4, 2, faded(0xF0C060, f));
  } else {
    push_box(ctx.overlay, s, r, faded(hovered && n.enabled() ? 0x32261A : 0x281E14, f), faded(0x0A0806, f), 2);
  }
  const std::string_view value = t.text_of(d.value);
  const float vw = text_width(ctx, ctx.font, 13, value);
  // Keeps the caption clear of the value. With a row 300 wide and a value 40 wide, the room is 52
  // and the caption is cut at 240, while the value starts at 252: a gap of 12. Without a value the
  // caption may run to 8 units from the right end.
  const float room = value.empty() ? 0.0f : vw + 12;
  const std::array<float, 4> saved = push_clip(ctx, {r[0], r[1], r[2] - 8 - room, r[3]});
  const std::string_view caption = t.text_of(d.caption);
  draw_text_at(ctx, r[0] + 8, baseline(ctx, ctx.font, r[1] + (r[3] - 18) / 2, 18, 15), 15, faded(0xE8DCC0, f),
               shadowed(ctx.font, 1), caption);
  // The clip must be restored before the value is drawn, since the value lies outside it, and
  // before the early return, or it would also cut whatever is drawn next.
  kinds::pop_clip(ctx, saved);
  if (value.empty()) return;
  draw_text_at(ctx, r[0] + r[2] - 8 - vw, baseline(ctx, ctx.font, r[1] + (r[3] - 15.6f) / 2, 15.6f, 13), 13,
               faded(0xF0C060, f), shadowed(ctx.font, 1), value);
}

void draw_bar(UiDrawCtx& ctx, const UiNode& n) {
  const auto& d = n.as<tree::BarData>();
  const float f = node_alpha(n);
  const Rect& r = n.rect;
  const float s = ctx.pixel_scale;
  const std::uint32_t a = alpha_byte(f * 255.0f);
  if (a != 0) push_box(ctx.overlay, s, r, with_alpha(rgba(0x0A0806FF), a), with_alpha(rgba(0x3A2C1EFF), a), 2);
  // A fraction that is not a number draws as 0; above 1 the bar runs past the frame (cut only by the clip).
  if (!(d.fraction > 0.0f)) return;
  // The fill sits inside the 2-unit frame: a bar 104 wide at a fraction of 0.25 gets 25 units. Its
  // colour carries its own alpha, which is multiplied by the node's.
  push_solid(ctx.overlay, s, r[0] + 2, r[1] + 2, ov_base::max_num(r[2] - 4, 0.0f) * d.fraction,
             ov_base::max_num(r[3] - 4, 1.0f), with_alpha(d.colour, alpha_byte(f * static_cast<float>(alpha_of(d.colour)))));
}

void draw_swatch(UiDrawCtx& ctx, const UiNode& n) {
  const auto& d = n.as<tree::SwatchData>();
  const float f = node_alpha(n);
  const Rect& r = n.rect;
  const float s = ctx.pixel_scale;
  // The selection ring has a transparent fill and lies 4 units outside the swatch; its edge takes
  // 2 of them, leaving a 2-unit gap.
  if (d.selected) push_box(ctx.overlay, s, {r[0] - 4, r[1] - 4, r[2] + 8, r[3] + 8}, 0, rgba(0xF0C060FF), 2);
  push_box(ctx.overlay, s, r, with_alpha(d.colour, alpha_byte(f * static_cast<float>(alpha_of(d.colour)))),
           faded(0x0A0806, f), 3);
}

void draw_icon(UiDrawCtx& ctx, const UiNode& n) {
  const auto& d = n.as<tree::IconData>();
  // An id past the last sprite draws nothing.
  if (d.icon >= overlay::kSpriteCount) return;
  const Rect& r = n.rect;
  const float s = ctx.pixel_scale;
  const std::uint32_t colour = with_alpha(d.colour, alpha_byte(node_alpha(n) * static_cast<float>(alpha_of(d.colour))));
  // The sprite is a square on the shorter side, centred, so it is never stretched: a node of 64 ×
  // 32 gets a 32-unit icon.
  kinds::sprite(ctx.overlay, d.icon, (r[0] + r[2] / 2) * s, (r[1] + r[3] / 2) * s,
                       ov_base::min_num(r[2], r[3]) * s, colour);
}

void draw_image(UiDrawCtx& ctx, const UiNode& n) {
  const auto& d = n.as<tree::ImageData>();
  const std::uint32_t a = alpha_byte(node_alpha(n) * 255.0f);
  if (a == 0) return;
  const PixelRect px = to_pixels(ctx.pixel_scale, n.rect);
  overlay::OverlayQuad q;
  q.rect = {px.x, px.y, px.w, px.h};
  q.uv = d.uv;
  q.color = with_alpha(rgba(0xFFFFFFFF), a);
  q.color2 = q.color;
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Layer);
  // Slots above 4 are drawn from layer 4.
  q.layer = std::min<std::uint32_t>(d.slot, 4);
  kinds::quad(ctx.overlay, q, true);
}

}  // namespace kinds

}  // namespace ov_app::ui::draw
