// Item pictures (the tier tint and the items page), item slots, list entries and pad button glyphs.
#include "ov_app/ui/kinds.hpp"
#include "ov_app/ui/text.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/utf8.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_rules/items.hpp"

#include <algorithm>

namespace ov_app::ui::draw {
namespace {

constexpr std::uint32_t kItemLayer = 4;  // the items page of the overlay layers
constexpr std::size_t kSlotPanel = 3;    // "slot"
constexpr std::size_t kSlotOnPanel = 4;  // "slot_on"
constexpr std::size_t kQuickSprite = 16;    // "quick"
constexpr std::size_t kTriggerSprite = 34;  // "pad_trigger"
constexpr std::size_t kDpadSprite = 35;     // "pad_dpad"
constexpr std::size_t kStartSprite = 36;    // "pad_start"
constexpr std::size_t kViewSprite = 37;     // "pad_view"

constexpr std::uint32_t kDark = rgba(0x1A1410FF);
constexpr std::uint32_t kLight = rgba(0xE8DCC0FF);
constexpr std::uint32_t kMuted = rgba(0xB8A888FF);

// The tint behind an item's picture: trinkets gold, graded gear by its tier; 0 for none.
std::uint32_t tint_of(std::uint8_t item) {
  // The range check has to come before `item_def`, since `item` may be the "no item" value or
  // another number outside the item kinds.
  if (item >= ov_rules::items::kItemKindCount) return 0;
  const ov_rules::items::ItemDef& def = ov_rules::items::item_def(item);
  if (def.category == ov_rules::items::ItemCategory::Trinket) return rgba(0xF0B050FF);
  if (def.category == ov_rules::items::ItemCategory::Gear) {
    switch (def.tier) {
      case 1:
        return rgba(0x6FD06AFF);
      case 2:
        return rgba(0x5A9CF0FF);
      case 3:
        return rgba(0xB46CF0FF);
      default:
        break;
    }
  }
  return 0;
}

// Maps each item kind to its texture rectangle by looking up the kind's key among the overlay's
// icons. The binary search relies on `icons` being sorted by name; in an unsorted list some icons
// would simply not be found.
std::array<ItemIconEntry, 66> build_icon_table() {
  std::array<ItemIconEntry, 66> table{};
  const std::vector<overlay::ItemIcon>& icons = overlay::item_icons();
  for (std::size_t kind = 0; kind < table.size(); ++kind) {
    const std::string_view key = ov_rules::items::item_key(static_cast<std::uint8_t>(kind));
    const auto it = std::lower_bound(icons.begin(), icons.end(), key,
                                     [](const overlay::ItemIcon& icon, std::string_view k) { return icon.name < k; });
    // `lower_bound` gives the first name not less than the key, which can be a different icon, so
    // the names are compared again. A kind without a match keeps its value-initialised entry.
    if (it != icons.end() && it->name == key) table[kind] = {true, {it->u0, it->v0, it->u1, it->v1}};
  }
  return table;
}

// Centre, side and edge width are in pixels here, so callers scale first. The circle counts as
// visible when either fill or edge has some alpha, which lets a ring with a fill of 0 through.
void push_circle(overlay::QuadList& list, float cx, float cy, float side, std::uint32_t fill, std::uint32_t edge,
                 float edge_px) {
  overlay::OverlayQuad q;
  q.rect = {cx - side / 2, cy - side / 2, side, side};
  q.color = fill;
  q.color2 = edge;
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Circle);
  q.a = edge_px;
  kinds::quad(list, q, alpha_of(fill) != 0 || alpha_of(edge) != 0);
}

// The longest prefix of `text` (ending on a character boundary, trailing white space dropped) that leaves room
// for "…" in `room`.
std::string_view shortened(UiDrawCtx& ctx, float size, std::string_view text, float room) {
  const float dots = text_width(ctx, ctx.font, size, text::kEllipsis);
  // Measures the prefix snapped back to a character boundary, so any byte offset may be tried
  // without splitting a character.
  const auto fits = [&](std::size_t at) {
    return text_width(ctx, ctx.font, size, text.substr(0, text::snap_back(text, at))) + dots <= room;
  };
  std::size_t lo = 0, hi = text.size();
  while (lo < hi) {
    // Rounding the middle up guarantees progress: with `lo` 4 and `hi` 5 it tries 5, whereas
    // rounding down would try 4 again and never finish once 4 fits. Offset 0 is not measured, so
    // the result is empty when no longer prefix leaves room for the ellipsis.
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (fits(mid)) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return ov_base::trim_end(text.substr(0, text::snap_back(text, lo)));
}

}  // namespace

const std::array<ItemIconEntry, 66>& item_icon_table() {
  // Built on the first call and never freed, so the reference stays valid even while other statics
  // are destroyed at exit.
  static const auto& table = *new std::array<ItemIconEntry, 66>(build_icon_table());
  return table;
}

void draw_item_icon(overlay::QuadList& list, std::uint8_t item, const PixelRect& px, float fade) {
  // Written as a negated comparison so that a NaN size is turned away along with zero and negative
  // ones.
  if (!(px.w > 0.0f) || !(px.h > 0.0f)) return;
  if (const std::uint32_t tint = tint_of(item); tint != 0) {
    overlay::OverlayQuad q;
    q.rect = {px.x, px.y, px.w, px.h};
    q.color = with_alpha(tint, kinds::unit_alpha(0.14f * fade));
    q.color2 = with_alpha(tint, kinds::unit_alpha(0.85f * fade));
    q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Box);
    // The border follows the picture's width, rounded to whole pixels but at least 1: a picture 50
    // pixels wide gets 0.06 × 50 = 3.
    q.a = ov_base::max_num(rnd(0.06f * px.w), 1.0f);
    kinds::quad(list, q, alpha_of(q.color) != 0 || alpha_of(q.color2) != 0);
  }
  // The tint above may already be in the list at this point. The bound keeps the index inside the
  // 66 table entries.
  if (item >= 66 || !(fade > 0.0f)) return;
  const ItemIconEntry& entry = item_icon_table()[item];
  if (!entry.present) return;
  overlay::OverlayQuad q;
  q.rect = {px.x, px.y, px.w, px.h};
  q.uv = entry.uv;
  q.color = with_alpha(rgba(0xFFFFFFFF), kinds::unit_alpha(fade));
  q.color2 = q.color;
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Layer);
  q.layer = kItemLayer;
  kinds::quad(list, q, alpha_of(q.color) != 0);
}

// Writes the digits from the back of the buffer towards the front and returns a view into it, so
// `digits` must outlive the result. Ten characters hold the largest 32-bit value, 4294967295.
std::string_view format_count(std::uint32_t value, std::array<char, 10>& digits) {
  std::size_t at = digits.size();
  // The body runs before the test, so a value of 0 still gives "0" and not an empty string.
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return {digits.data() + at, digits.size() - at};
}

// Every measure is a fraction of `c`, the shorter side, around the rectangle's centre, so the
// glyph keeps its proportions in a box of any shape. Colours are fixed and no node alpha is
// applied; a button above 16 draws nothing.
void draw_pad_glyph(UiDrawCtx& ctx, const Rect& r, std::uint8_t button) {
  const float s = ctx.pixel_scale;
  const float c = ov_base::min_num(r[2], r[3]);
  const float cx = r[0] + r[2] / 2, cy = r[1] + r[3] / 2;
  overlay::QuadList& list = ctx.overlay;
  const overlay::TextStyle style = kinds::plain(ctx.font);
  const auto circle = [&](float d, std::uint32_t fill, std::uint32_t edge, float edge_width) {
    push_circle(list, cx * s, cy * s, d * s, fill, edge, edge_width * s);
  };
  const auto sprite = [&](std::size_t id, float size, std::uint32_t colour) {
    kinds::sprite(list, id, cx * s, cy * s, size * s, colour);
  };
  constexpr std::string_view kFace[4] = {"A", "B", "X", "Y"};
  constexpr std::uint32_t kFaceColour[4] = {rgba(0x7AB050FF), rgba(0xD8604AFF), rgba(0x5A8AD0FF), rgba(0xE8C050FF)};
  switch (button) {
    case 0:
    case 1:
    case 2:
    case 3:
      circle(c, kDark, kFaceColour[button], 2);
      draw_centred_text(ctx, r, 0.55f * c, kFaceColour[button], style, kFace[button]);
      return;
    case 4:
    case 5: {
      // Wider than the glyph's square: with `c` at 24 the box is 31.2 by 16.8, so it reaches 3.6
      // units past a square rectangle on either side.
      const Rect box = {cx - 0.65f * c, cy - 0.35f * c, 1.3f * c, 0.7f * c};
      const PixelRect px = to_pixels(s, box);
      overlay::OverlayQuad q;
      q.rect = {px.x, px.y, px.w, px.h};
      q.color = kDark;
      q.color2 = kLight;
      q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Box);
      q.a = 2 * s;
      q.b = 0.21f * c * s;
      kinds::quad(list, q, true);
      draw_centred_text(ctx, box, 0.42f * c, kLight, style, button == 4 ? "LB" : "RB");
      return;
    }
    case 6:
    case 7:
      sprite(kTriggerSprite, c, kLight);
      // The same sprite again, smaller and dark, leaves the first one showing as a light rim. The
      // order matters, as the larger sprite would cover this one.
      sprite(kTriggerSprite, 0.72f * c, kDark);
      draw_centred_text(ctx, {r[0], r[1] - 0.08f * c, r[2], r[3]}, 0.36f * c, kLight, style,
                        button == 6 ? "LT" : "RT");
      return;
    case 8:
    case 9:
      circle(c, kDark, kLight, 2);
      circle(0.6f * c, 0, kMuted, 1.5f);
      draw_centred_text(ctx, r, 0.45f * c, kLight, style, button == 8 ? "L" : "R");
      return;
    case 10:
    case 11:
    case 12:
    case 13: {
      // The whole pad is drawn half transparent first, then the chosen arm is laid over it at full
      // strength.
      sprite(kDpadSprite, c, rgba(0xB8A8888C));
      const std::array<Rect, 4> arms = {{{cx - 0.15f * c, cy - 0.5f * c, 0.3f * c, 0.36f * c},
                                         {cx - 0.15f * c, cy + 0.14f * c, 0.3f * c, 0.36f * c},
                                         {cx - 0.5f * c, cy - 0.15f * c, 0.36f * c, 0.3f * c},
                                         {cx + 0.14f * c, cy - 0.15f * c, 0.36f * c, 0.3f * c}}};
      // The arms are listed top, bottom, left, right to match buttons 10 to 13. Button 12 takes
      // index 2, the arm that starts at the centre's x minus half of `c`.
      const Rect& arm = arms[button - 10];
      push_solid(list, s, arm[0], arm[1], arm[2], arm[3], kLight);
      return;
    }
    case 14:
      sprite(kDpadSprite, c, kLight);
      return;
    case 15:
    case 16:
      circle(c, kDark, kLight, 2);
      sprite(button == 15 ? kStartSprite : kViewSprite, 0.55f * c, kLight);
      return;
    default:
      return;
  }
}

namespace kinds {

void draw_slot(const tree::UiTree& t, UiDrawCtx& ctx, const tree::UiNode& n) {
  const auto& d = n.as<tree::SlotData>();
  const float f = node_alpha(n);
  const Rect& r = n.rect;
  const float s = ctx.pixel_scale;
  const PixelRect frame = to_pixels(s, r);
  // Selection and hover share one frame, so a selected slot looks the same with or without the
  // pointer on it.
  const bool lit = d.selected || holds(t.hover, n.key);
  kinds::panel(ctx.overlay, lit ? kSlotOnPanel : kSlotPanel, frame.x, frame.y, frame.w, frame.h, s,
                      with_alpha(rgba(0xFFFFFFFF), unit_alpha(f)));
  if (d.item != ov_rules::items::kNoItem) {
    // The inset comes from the width alone and is used on all four sides: a slot of 46 by 46 gets
    // 7.36 and a picture of 31.28.
    const float inset = 0.16f * r[2];
    draw_item_icon(ctx.overlay, d.item, to_pixels(s, {r[0] + inset, r[1] + inset, r[2] - 2 * inset, r[3] - 2 * inset}), f);
    // Nested under the item test, so a count left on an empty slot is not shown, nor is a count of
    // 0 or 1.
    if (d.count > 1) {
      std::array<char, 10> digits{};
      const std::string_view count = format_count(d.count, digits);
      const float w = text_width(ctx, ctx.font, 12, count);
      draw_text_at(ctx, r[0] + r[2] - 5 - w, r[1] + r[3] - 5, 12, rgba(0xE8DCC0FF), shadowed(ctx.font, 1), count);
    }
  }
  if (d.mark) {
    // The badge grows with the slot between two limits: a 64-wide slot asks for 9.6 and gets 9, a
    // 20-wide one asks for 3 and gets 5.
    const float radius = std::clamp(0.15f * r[2], 5.0f, 9.0f);
    const float cx = (r[0] + radius + 2) * s, cy = (r[1] + radius + 2) * s;
    push_circle(ctx.overlay, cx, cy, 2 * radius * s, with_alpha(rgba(0x0A0806FF), unit_alpha(ov_base::min_num(0.85f * f, 1.0f))),
                0, 0);
    kinds::sprite(ctx.overlay, kQuickSprite, cx, cy, 1.5f * radius * s, faded(0xF0C060, f));
  }
}

// The left texts are drawn with the pen moving right from `tx` and are clipped at `limit`; the
// right-hand texts are measured beforehand to set that limit, and drawn once the clip is restored.
void draw_entry(const tree::UiTree& t, UiDrawCtx& ctx, const tree::UiNode& n) {
  const tree::EntryRecord& e = t.entry(n.as<tree::EntryData>().entry);
  const float g = e.dimmed ? node_alpha(n) * 0.55f : node_alpha(n);
  const float text_g = ov_base::min_num(g, 1.0f);
  const bool hovered = n.enabled() && holds(t.hover, n.key);
  const Rect& r = n.rect;
  const float x = r[0], y = r[1], w = r[2], h = r[3];
  const float s = ctx.pixel_scale;
  // The background keeps at least half its strength however faint the texts get, so a dimmed and
  // disabled entry still reads as a row.
  const float back = ov_base::max_num(g, 0.5f);
  push_box(ctx.overlay, s, r, faded(hovered ? 0x32261A : 0x281E14, back), faded(0x0A0806, back), 2);
  if (hovered) push_box(ctx.overlay, s, {x + 2, y + 2, w - 4, h - 4}, 0, rgba(0xF0C060CC), 2);
  float tx = x + 8;
  if (e.item != ov_rules::items::kNoItem) {
    draw_item_icon(ctx.overlay, e.item, to_pixels(s, {x + 5, y + 5, h - 10, h - 10}), g);
    // The picture is a square of side `h - 10` starting 5 units in, so the text begins 7 units
    // after it.
    tx = x + h + 2;
  }
  // Scales the record's own alpha by the fade, where `faded` starts from a colour without alpha.
  const auto coloured = [&](std::uint32_t colour) {
    return with_alpha(colour, alpha_byte(text_g * static_cast<float>(alpha_of(colour))));
  };
  const std::string_view tag = t.text_of(e.texts[0]), title = t.text_of(e.texts[1]);
  const std::string_view subtitle = t.text_of(e.texts[2]), right1 = t.text_of(e.texts[3]);
  const std::string_view right2 = t.text_of(e.texts[4]);
  const bool two_lines = !subtitle.empty() || !right2.empty();
  const float top1 = two_lines ? y + 4 : y + (h - 19.2f) / 2;
  const float base1 = baseline(ctx, ctx.font, top1, 19.2f, 16);
  const float top2 = y + h - 5 - 16.8f;
  const float base2 = baseline(ctx, ctx.font, top2, 16.8f, 14);
  const float w1 = text_width(ctx, ctx.font, 14, right1), w2 = text_width(ctx, ctx.font, 14, right2);
  const float wr = ov_base::max_num(w1, w2);
  // Reserves the wider right-hand text plus a gap of 10. Never letting the limit fall left of `tx`
  // keeps the subtitle's room from going negative in a narrow row.
  const float limit = ov_base::max_num(x + w - 8 - (wr > 0 ? wr + 10 : 0.0f), tx);
  const overlay::TextStyle shadow = shadowed(ctx.font, 1);

  const std::array<float, 4> saved = push_clip(ctx, {x, y, limit - x, h});
  float pen = tx;
  if (e.hotkey != 0) {
    // One character is all the space there is, so hotkeys above 9 are shown as 9. The array has no
    // terminator, hence the explicit length of the view.
    const char digit[1] = {static_cast<char>('0' + std::min<std::uint8_t>(e.hotkey, 9))};
    const std::string_view key(digit, 1);
    draw_text_at(ctx, pen, base1, 16, faded(0xF0C060, text_g), shadow, key);
    pen += text_width(ctx, ctx.font, 16, key) + 6;
  }
  if (!tag.empty()) {
    const float wt = text_width(ctx, ctx.font, 12, tag);
    const overlay::Font& f = ctx.overlay.atlas_tables().fonts[ctx.font == 1 ? 1 : 0];
    const float ascent16 = f.metric_1 * 16 * ctx.text_scale / f.nominal_size;
    // The tag's box hangs from the title's baseline, measured by the ascent at size 16, so the
    // smaller tag text stays level with the title whichever font and text scale are in use.
    const float box_top = base1 - 0.85f * ascent16;
    const std::uint32_t colour = coloured(e.tag_colour);
    overlay::OverlayQuad q;
    const PixelRect px = to_pixels(s, {pen, box_top, wt + 10, 16.4f});
    q.rect = {px.x, px.y, px.w, px.h};
    q.color2 = colour;
    q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Box);
    q.a = ov_base::max_num(rnd(s), 1.0f);
    kinds::quad(ctx.overlay, q, alpha_of(colour) != 0);
    draw_text_at(ctx, pen + 5, baseline(ctx, ctx.font, box_top + 1, 14.4f, 12), 12, colour, shadow, tag);
    // The box is `wt + 10` wide, which leaves 6 units before the title.
    pen += wt + 16;
  }
  const float title_px = draw_text_at(ctx, pen, base1, 16, coloured(e.title_colour), shadow, title);
  if (e.stack > 1) {
    std::array<char, 10> digits{};
    const std::string_view count = format_count(e.stack, digits);
    // `draw_text_at` returns the title's width in pixels while the pen is in UI units, so it is
    // divided by the scale; the test avoids dividing by zero.
    const float times_x = pen + (s > 0.0f ? title_px / s : 0.0f) + 6;
    constexpr std::string_view kTimes = "\xC3\x97";  // ×
    draw_text_at(ctx, times_x, base1, 14, faded(0xB8A888, text_g), shadow, kTimes);
    draw_text_at(ctx, times_x + text_width(ctx, ctx.font, 14, kTimes) + 2, base1, 14, faded(0xB8A888, text_g), shadow,
                 count);
  }
  if (!subtitle.empty()) {
    const std::uint32_t colour = faded(0x9A8A70, text_g);
    // The second line starts at `tx` and not at `pen`, which has moved past the hotkey and tag on
    // the first line.
    const float room = limit - tx;
    if (text_width(ctx, ctx.font, 14, subtitle) > room) {
      const std::string_view cut = shortened(ctx, 14, subtitle, room);
      draw_text_at(ctx, tx, base2, 14, colour, shadow, cut);
      // The ellipsis is drawn as a separate text right after the cut. `shortened` has dropped
      // trailing white space and kept room for it, so it sits against the last word and inside the
      // limit.
      draw_text_at(ctx, tx + text_width(ctx, ctx.font, 14, cut), base2, 14, colour, shadow, text::kEllipsis);
    } else {
      draw_text_at(ctx, tx, base2, 14, colour, shadow, subtitle);
    }
  }
  kinds::pop_clip(ctx, saved);
  if (!right1.empty()) {
    // The added 1.2 is half the difference between the 19.2 and 16.8 line heights, which centres
    // the smaller text on the title's line.
    draw_text_at(ctx, x + w - 8 - w1, baseline(ctx, ctx.font, top1 + 1.2f, 16.8f, 14), 14, coloured(e.value_colour),
                 shadow, right1);
  }
  if (!right2.empty()) {
    draw_text_at(ctx, x + w - 8 - w2, base2, 14, coloured(e.note_colour), shadow, right2);
  }
}

}  // namespace kinds

}  // namespace ov_app::ui::draw
