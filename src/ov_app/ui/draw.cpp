/*
 * Turns a laid-out UI tree into overlay quads, text and sprites in one list, where order decides
 * what lies on top. `draw_tree` makes the drawing context and `draw_node` picks a drawing routine
 * by node kind, recursing through the child and sibling links; the tooltip comes last. Node
 * rectangles are in layout units and become pixels late, through `to_pixels` or `draw_text_at`.
 * The wrappers in `kinds` forward to the overlay and, while a recording is set on this thread,
 * note the call first, so `replay` can repeat it without the tree.
 */
#include "ov_app/ui/draw.hpp"

#include "ov_app/ui/kinds.hpp"
#include "ov_app/ui/palette.hpp"
#include "ov_app/ui/text.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/face/overlay.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::ui::draw {
namespace {

using tree::kNone;
using tree::NodeKind;
using tree::UiNode;
using tree::UiTree;

constexpr std::uint32_t kFocusRing = palette::kGold;
constexpr std::uint32_t kScrollTrack = rgba(0x14100C99);
constexpr std::uint32_t kScrollThumb = rgba(0x5A4630FF);
constexpr std::uint32_t kVignette = rgba(0x04050AFF);
constexpr std::uint32_t kTipRim = rgba(0x0A0806FF);
constexpr std::uint32_t kTipFill = rgba(0x1A1410FF);
constexpr std::uint32_t kTipEdge = rgba(0x3A2C1EFF);
constexpr std::uint32_t kTipText = rgba(0xE8DCC0FF);
// Tooltips appear after the pointer rested this long on a node (at once under pad navigation).
constexpr float kTipDelay = 0.5f;
constexpr float kTipSize = 13;
constexpr float kTipHeight = 25.6f;  // 13 × 1.2 + 10

// Label tones 0..4: parchment, gold, muted, warning orange, faint.
constexpr std::uint32_t kLabelTones[5] = {rgba(0xE8DCC0FF), palette::kGold, rgba(0xB8A888FF), rgba(0xF0A050FF),
                                          rgba(0xE8DCC0A6)};
constexpr std::uint32_t kHeadingColour = palette::kGold;
constexpr std::uint32_t kHeadingShadow = rgba(0x3A1E10FF);
constexpr std::uint32_t kKeyLabel = rgba(0x1A1410FF);
constexpr std::size_t kKeyPanel = 8;  // "key"

// Siblings are drawn in link order, so a later one covers an earlier one where they overlap. A
// node without children starts at `kNone` and draws nothing.
void draw_children(const UiTree& t, UiDrawCtx& ctx, const UiNode& n) {
  for (std::uint32_t c = n.first_child; c != kNone; c = t.node(c).next_sibling) draw_node(t, ctx, c);
}

// Null when the tree keeps no scroll state under this key; the box is then drawn without a bar.
const tree::ScrollState* scroll_of(const UiTree& t, std::uint64_t key) {
  for (const tree::ScrollState& s : t.scrolls) {
    if (s.key == key) return &s;
  }
  return nullptr;
}

// The order matters: the backdrop goes down before the clip is narrowed, the children are cut to
// the box, and the bar is drawn after the clip is back, on top of the children.
void draw_scroll(const UiTree& t, UiDrawCtx& ctx, const UiNode& n) {
  const auto& style = n.as<tree::UiStyle>();
  const Rect& r = n.rect;
  draw_backdrop(ctx.overlay, ctx.pixel_scale, style.panel, r);
  const std::array<float, 4> saved = kinds::push_clip(ctx, r);
  draw_children(t, ctx, n);
  kinds::pop_clip(ctx, saved);
  // The layout's content height: a scroll box always stacks its children as a column.
  const tree::ScrollState* state = scroll_of(t, n.key);
  if (state == nullptr) return;
  const float content = state->content, h = r[3];
  // Half a unit of slack keeps rounding from raising a bar on content that fits. Written as a
  // negation so that a NaN height also ends here, and past it `content - h` cannot be zero.
  if (!(content > h + 0.5f)) return;
  push_solid(ctx.overlay, ctx.pixel_scale, r[0] + r[2] - 4, r[1], 4, h, kScrollTrack);
  // The thumb takes the visible share of the track, but at least 16 units. With h = 200 and
  // content = 800 it is 50 high; at offset 300, f = 300 / 600 = 0.5 and it starts 75 down.
  const float thumb = ov_base::max_num(h * h / content, 16.0f);
  float f = state->offset / (content - h);
  // Only NaN differs from itself; such an offset puts the thumb at the top.
  f = f == f ? ov_base::clamp(f, 0.0f, 1.0f) : 0.0f;
  push_solid(ctx.overlay, ctx.pixel_scale, r[0] + r[2] - 4, r[1] + f * (h - thumb), 4, thumb, kScrollThumb);
}

void draw_label(UiDrawCtx& ctx, const UiTree& t, const UiNode& n) {
  const auto& d = n.as<tree::LabelData>();
  const std::string_view text = t.text_of(d.text);
  const Rect& r = n.rect;
  float x = r[0];
  // 1 centres and 2 aligns right; any other value stays at the left edge and needs no measuring.
  if (d.align == 1 || d.align == 2) {
    const float w = text_width(ctx, ctx.font, d.size, text);
    x = d.align == 1 ? r[0] + (r[2] - w) / 2 : r[0] + r[2] - w;
  }
  const float line = 1.2f * d.size;
  const float y = baseline(ctx, ctx.font, r[1] + (r[3] - line) / 2, line, d.size);
  // Tones above 4 fall back to the last one, which keeps the index inside the table.
  const std::uint32_t tone = kLabelTones[std::min<std::uint8_t>(d.tone, 4)];
  // The node's alpha multiplies the tone's own: the faint tone's 0xA6 is 166, so a node at 0.5
  // draws it at 83.
  const std::uint32_t colour = with_alpha(tone, alpha_byte(kinds::node_alpha(n) * static_cast<float>(alpha_of(tone))));
  draw_text_at(ctx, x, y, d.size, colour, kinds::plain(ctx.font), text);
}

void draw_heading(UiDrawCtx& ctx, const UiTree& t, const UiNode& n) {
  const auto& d = n.as<tree::HeadingData>();
  const std::string_view text = t.text_of(d.text);
  const Rect& r = n.rect;
  const float w = text_width(ctx, 1, d.size, text);
  // Centres the text together with 0.06 × size for its shadow: text 100 wide at size 50 in a box
  // of 203 starts at (203 - 100 - 3) / 2 = 50.
  const float x = r[0] + (r[2] - w - 0.06f * d.size) / 2;
  const float line = 1.2f * d.size;
  overlay::TextStyle style;
  style.shadow_offset = ov_base::max_num(rnd(0.06f * d.size), 1.0f);
  style.shadow_color = kHeadingShadow;
  style.font = 1;
  // The line starts at the top of the box, whereas a label is centred in its height.
  draw_text_at(ctx, x, baseline(ctx, 1, r[1], line, d.size), d.size, kHeadingColour, style, text);
}

// One run of a paragraph line from `x`; returns where the next run starts.
float draw_run(UiDrawCtx& ctx, float x, float y, float size, std::uint32_t colour, const overlay::TextStyle& style,
               std::string_view run) {
  if (run.empty()) return x;
  // The next run starts where this one's pen stopped (the advance in pixels, back in layout units).
  const float advance = draw_text_at(ctx, x, y, size, colour, style, run);
  // At scale 0 there is no way back from pixels to layout units, so the pen stays put instead of
  // dividing by zero.
  return ctx.pixel_scale > 0.0f ? x + advance / ctx.pixel_scale : x;
}

// Draws a paragraph line by line, each line as up to three runs: before, inside and after the
// highlighted range. The range is given in byte offsets of the whole text.
void draw_para(UiDrawCtx& ctx, const UiTree& t, const UiNode& n) {
  const auto& d = n.as<tree::ParaData>();
  const std::string_view text = t.text_of(d.text);
  if (text.empty()) return;
  const Rect& r = n.rect;
  const float f = kinds::node_alpha(n);
  const std::uint32_t colour = with_alpha(d.colour, alpha_byte(ov_base::clamp(f, 0.0f, 1.0f) * static_cast<float>(alpha_of(d.colour))));
  const std::uint32_t chosen =
      with_alpha(d.highlight_colour,
                 alpha_byte(ov_base::clamp(f, 0.0f, 1.0f) * static_cast<float>(alpha_of(d.highlight_colour))));
  const overlay::TextStyle style = kinds::shadowed(ctx.font, 1.0f);
  // The two ends may come in either order, as in a selection dragged backwards.
  const std::size_t sel_a = std::min(d.highlight_start, d.highlight_end);
  const std::size_t sel_b = std::max(d.highlight_start, d.highlight_end);
  std::uint32_t line_number = 0;
  const auto emit = [&](std::size_t a, std::size_t b) {
    // Lines are 1.3 × size apart and 1.2 high, centred by the extra 0.05. At size 20 the second
    // line starts at 26 + 1 = 27, ends at 51, and the third line's slot begins at 52.
    const float top = r[1] + static_cast<float>(line_number) * 1.3f * d.size + 0.05f * d.size;
    const float y = baseline(ctx, ctx.font, top, 1.2f * d.size, d.size);
    const std::size_t p = std::clamp(sel_a, a, b), q = std::clamp(sel_b, a, b);
    float x = r[0];
    x = draw_run(ctx, x, y, d.size, colour, style, text.substr(a, p - a));
    x = draw_run(ctx, x, y, d.size, chosen, style, text.substr(p, q - p));
    draw_run(ctx, x, y, d.size, colour, style, text.substr(q, b - q));
    ++line_number;
  };
  // Zero, negative or NaN means no wrapping: the whole text goes on one line.
  if (!(d.wrap > 0)) {
    emit(0, text.size());
    return;
  }
  // Greedy wrap at ASCII spaces against the node's width, each candidate line measured from its start.
  const float width = ov_base::max_num(r[2], 1.0f);
  constexpr std::size_t kNoWord = std::string_view::npos;
  std::size_t line_start = 0, word_end = kNoWord, at = 0;
  // `word_end` is the last break known to fit. Take "aa bb cc" with room for five characters:
  // breaks at 2 and 5 fit, the one at 8 does not, so 0 to 5 is emitted, the next line starts at 6,
  // and the rest follows after the loop.
  while (true) {
    std::size_t brk = text.find(' ', at);
    if (brk == std::string_view::npos) brk = text.size();
    // Without an earlier break on the line there is nothing to wrap at, so a single word wider
    // than the node runs over its edge. Testing `word_end` first also ensures that `brk` lies past
    // `line_start`, so the subtraction cannot wrap round.
    if (word_end != kNoWord && text_width(ctx, ctx.font, d.size, text.substr(line_start, brk - line_start)) > width) {
      emit(line_start, word_end);
      line_start = word_end;
      while (line_start < text.size() && text[line_start] == ' ') ++line_start;
      word_end = kNoWord;
    }
    // Fails for spaces at the line's start or skipped by the wrap, so no empty line is emitted for
    // them.
    if (brk > line_start) word_end = brk;
    if (brk >= text.size()) break;
    at = brk + 1;
  }
  // Nothing is left when the wrap skipped trailing spaces up to the end of the text.
  if (line_start < text.size()) emit(line_start, text.size());
}

void draw_tooltip_at(const UiTree& t, UiDrawCtx& ctx, const UiNode& n) {
  const std::string_view tip = t.text_of(n.tip);
  const float tw = text_width(ctx, ctx.font, kTipSize, tip);
  const float m = tw + 16;
  const Rect& r = n.rect;
  float x = r[0] + r[2] / 2 - m / 2;
  // Keeps the tip 4 units from both sides. The inner maximum stops the upper bound from falling
  // below the lower one: a tip wider than the tree starts at 4 and runs out on the right.
  x = ov_base::clamp(x, 4.0f, ov_base::max_num(t.size[0] - m - 4, 4.0f));
  if (x != x) x = 4;
  float y = r[1] + r[3] + 8;
  // Flips above the node when there is no room below. In a tree 720 high, a node ending at 690
  // would put the tip's foot at 698 + 25.6 = 723.6, past 716.
  if (y + kTipHeight > t.size[1] - 4) y = r[1] - kTipHeight - 8;
  const float s = ctx.pixel_scale;
  push_solid(ctx.overlay, s, x - 2, y - 2, m + 4, kTipHeight + 4, kTipRim);
  const PixelRect px = to_pixels(s, {x, y, m, kTipHeight});
  overlay::OverlayQuad q;
  q.rect = {px.x, px.y, px.w, px.h};
  q.color = kTipFill;
  q.color2 = kTipEdge;
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Box);
  q.a = ov_base::max_num(rnd(s), 1.0f);
  kinds::quad(ctx.overlay, q, true);
  const float line = 1.2f * kTipSize;
  // The height is made up of 5 above, a line of 15.6 and 5 below, so changing the tip's text size
  // means changing `kTipHeight` too.
  draw_text_at(ctx, x + (m - tw) / 2, baseline(ctx, ctx.font, y + 5, line, kTipSize), kTipSize, kTipText,
               kinds::plain(ctx.font), tip);
}

}  // namespace

// Takes layout units and the scale. A fully transparent colour adds no quad, and so is not
// recorded either; fill and edge share one colour.
void push_solid(overlay::QuadList& list, float s, float x, float y, float w, float h, std::uint32_t colour) {
  if (alpha_of(colour) == 0) return;
  const PixelRect px = to_pixels(s, {x, y, w, h});
  overlay::OverlayQuad q;
  q.rect = {px.x, px.y, px.w, px.h};
  q.color = colour;
  q.color2 = colour;
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Box);
  kinds::quad(list, q, true);
}

// Skipped only when both colours are transparent, so a fill of 0 leaves just the frame, as the
// focus ring uses it. The edge is rounded in pixels and kept at 1 or more, so a thin frame does
// not vanish at a small scale.
void push_box(overlay::QuadList& list, float s, const Rect& r, std::uint32_t fill, std::uint32_t edge,
              float edge_width) {
  if (alpha_of(fill) == 0 && alpha_of(edge) == 0) return;
  const PixelRect px = to_pixels(s, r);
  overlay::OverlayQuad q;
  q.rect = {px.x, px.y, px.w, px.h};
  q.color = fill;
  q.color2 = edge;
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Box);
  q.a = ov_base::max_num(rnd(edge_width * s), 1.0f);
  kinds::quad(list, q, true);
}

// Takes its size in pixels, unlike the two helpers above, and starts at pixel 0, 0. A zero,
// negative or NaN size adds nothing.
void push_vignette(overlay::QuadList& list, float w_px, float h_px, float strength) {
  if (!(w_px > 0.0f) || !(h_px > 0.0f)) return;
  overlay::OverlayQuad q;
  q.rect = {0, 0, w_px, h_px};
  q.uv = {0, 0, 1, 1};
  q.color = kVignette;
  q.color2 = kVignette;
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Vignette);
  q.a = strength;
  kinds::quad(list, q, true);
}

void draw_backdrop(overlay::QuadList& list, float s, std::uint8_t style, const Rect& r) {
  const float x = r[0], y = r[1], w = r[2], h = r[3];
  switch (style) {
    case 0:
      return;
    case 2:
      // Painted back to front: a rim 3 units outside, the edge colour over the whole box, then the
      // fill inset by 2, which leaves the edge showing as a frame.
      push_solid(list, s, x - 3, y - 3, w + 6, h + 6, rgba(0x0A0806FF));
      push_solid(list, s, x, y, w, h, rgba(0x3A2C1EFF));
      push_solid(list, s, x + 2, y + 2, w - 4, h - 4, rgba(0x1A1410FF));
      return;
    case 3:
      push_solid(list, s, x, y, w, h, rgba(0x080A129E));
      push_vignette(list, w * s, h * s, 0.8f);
      return;
    case 4:
      push_vignette(list, w * s, h * s, 0.3f);
      return;
    case 5:
      push_solid(list, s, x, y + h - 1, w, 1, rgba(0x5A463059));
      return;
    case 6:
      push_solid(list, s, x, y + h - 3, w, 3, rgba(0x3A2C1EFF));
      return;
    case 7:
      push_solid(list, s, x, y, w, h, rgba(0x05060AFF));
      return;
    case 8:
      push_solid(list, s, x, y, w, h, rgba(0x0A08068C));
      return;
    default:  // 1, and every value above 8
      // The first two boxes have no fill and add only their edges; the 3 and 4 by which the boxes
      // step inwards match those edge widths. The last one alone is filled.
      push_box(list, s, {x - 3, y - 3, w + 6, h + 6}, 0, rgba(0x0A0806FF), 3);
      push_box(list, s, {x, y, w, h}, 0, rgba(0x5A4630FF), 4);
      push_box(list, s, {x + 4, y + 4, w - 8, h - 8}, rgba(0x100D0AF0), rgba(0x2A2016FF), 2);
      return;
  }
}

std::string_view text_slice(std::string_view buffer, std::uint32_t start, std::uint32_t length) {
  // Added in 64 bits: in 32, a start of 4294967295 and a length of 2 would wrap to 1 and pass the
  // check. A range ending exactly at the buffer's end is allowed.
  const std::uint64_t end = std::uint64_t{start} + length;
  if (end > buffer.size()) ov_base::fatal("ui draw: a text range outside the tree's text");
  if (!text::is_boundary(buffer, start) || !text::is_boundary(buffer, end)) {
    ov_base::fatal("ui draw: a text range off a character boundary");
  }
  return buffer.substr(start, length);
}

// Position and size come in layout units; the result is the advance in pixels. The text scale
// enlarges the glyphs but not the position.
float draw_text_at(UiDrawCtx& ctx, float x, float y, float size, std::uint32_t colour,
                   const overlay::TextStyle& style, std::string_view text) {
  const float s = ctx.pixel_scale;
  overlay::TextStyle scaled = style;
  scaled.outline_width = style.outline_width * s;
  // The shadow is capped at 0.07 × size before scaling: at size 10 a heading's minimum of 1 unit
  // becomes 0.7. Rounding comes last, on the pixel value.
  scaled.shadow_offset = rnd(ov_base::min_num(style.shadow_offset, 0.07f * size) * s);
  return kinds::text(ctx.overlay, x * s, y * s, size * ctx.text_scale * s, colour, scaled, text);
}

// Measures with the font of `style`, not the context's, so the width used for centring belongs to
// the font that is drawn.
float draw_centred_text(UiDrawCtx& ctx, const Rect& r, float size, std::uint32_t colour,
                        const overlay::TextStyle& style, std::string_view text) {
  const float w = text_width(ctx, style.font, size, text);
  const float line = 1.2f * size;
  return draw_text_at(ctx, r[0] + (r[2] - w) / 2, baseline(ctx, style.font, r[1] + (r[3] - line) / 2, line, size),
                      size, colour, style, text);
}

float draw_key_cap(UiDrawCtx& ctx, const Rect& r, std::string_view text) {
  const float s = ctx.pixel_scale;
  const PixelRect px = to_pixels(s, r);
  kinds::panel(ctx.overlay, kKeyPanel, px.x, px.y, px.w, px.h, s, rgba(0xFFFFFFFF));
  const overlay::TextStyle style = kinds::plain(ctx.font);
  const float w = text_width(ctx, ctx.font, 14, text);
  // 16.8 is the line height of size 14, centred and then raised by 1.5. In a cap 30 high the line
  // starts at 6.6 - 1.5 = 5.1.
  const float top = r[1] - 1.5f + (r[3] - 16.8f) / 2;
  return draw_text_at(ctx, r[0] + (r[2] - w) / 2, baseline(ctx, ctx.font, top, 16.8f, 14), 14, kKeyLabel, style, text);
}

std::size_t count_chars(std::string_view bytes) { return text::char_count(bytes); }

void draw_tree(const UiTree& t, overlay::QuadList& list, float pixel_scale) {
  // An empty tree has no node 0 to read.
  if (t.nodes.empty()) return;
  UiDrawCtx ctx{t.text_scale, t.font, list, pixel_scale};
  const UiNode& root = t.node(0);
  // A root box is passed over: its children are drawn, but not its own backdrop or focus ring.
  if (root.kind == NodeKind::Box) {
    draw_children(t, ctx, root);
  } else {
    draw_node(t, ctx, 0);
  }
  draw_tooltip(t, ctx);
}

// A kind without a case here is fatal, so a new node kind needs one even if it draws nothing, as
// `Space` does.
void draw_node(const UiTree& t, UiDrawCtx& ctx, std::uint32_t index) {
  const UiNode& n = t.node(index);
  switch (n.kind) {
    case NodeKind::Box:
      draw_backdrop(ctx.overlay, ctx.pixel_scale, n.as<tree::UiStyle>().panel, n.rect);
      draw_children(t, ctx, n);
      break;
    case NodeKind::Scroll:
      draw_scroll(t, ctx, n);
      break;
    case NodeKind::Choice:
    case NodeKind::ChoiceLarge:
      draw_children(t, ctx, n);
      break;
    case NodeKind::Label:
      draw_label(ctx, t, n);
      break;
    case NodeKind::Heading:
      draw_heading(ctx, t, n);
      break;
    case NodeKind::Para:
      draw_para(ctx, t, n);
      break;
    case NodeKind::KeyCap:
      draw_key_cap(ctx, n.rect, t.text_of(n.as<tree::KeyCapData>().text));
      break;
    case NodeKind::Button:
      kinds::draw_button(t, ctx, n);
      break;
    case NodeKind::Toggle:
      kinds::draw_toggle(t, ctx, n);
      break;
    case NodeKind::Slider:
      kinds::draw_slider(t, ctx, n);
      break;
    case NodeKind::ChoiceItem:
      kinds::draw_option(t, ctx, n);
      break;
    case NodeKind::Row:
      kinds::draw_row(t, ctx, n);
      break;
    case NodeKind::TextField:
      kinds::draw_field(t, ctx, n);
      break;
    case NodeKind::PadButton:
      draw_pad_glyph(ctx, n.rect, n.as<tree::PadButtonData>().button);
      break;
    case NodeKind::Slot:
      kinds::draw_slot(t, ctx, n);
      break;
    case NodeKind::Bar:
      kinds::draw_bar(ctx, n);
      break;
    case NodeKind::Swatch:
      kinds::draw_swatch(ctx, n);
      break;
    case NodeKind::Icon:
      kinds::draw_icon(ctx, n);
      break;
    case NodeKind::Image:
      kinds::draw_image(ctx, n);
      break;
    case NodeKind::Space:
      break;
    case NodeKind::Entry:
      kinds::draw_entry(t, ctx, n);
      break;
    default:
      ov_base::fatal("ui draw: a node kind out of range");
  }
  // Comes after the node and its children, so the ring lies over them, 5 units outside the
  // rectangle. Inside a scroll box the children's clip is still set and cuts the ring too; the
  // scroll box's own ring is drawn after its clip is undone.
  if (t.keyboard_nav && kinds::holds(t.focus, n.key)) {
    const Rect& r = n.rect;
    push_box(ctx.overlay, ctx.pixel_scale, {r[0] - 5, r[1] - 5, r[2] + 10, r[3] + 10}, 0, kFocusRing, 3);
  }
}

void draw_tooltip(const UiTree& t, UiDrawCtx& ctx) {
  std::optional<std::uint64_t> target;
  // Under keyboard navigation the focus alone counts, even if the pointer rests on another node.
  if (t.keyboard_nav) {
    target = t.focus;
  } else if (t.hover.has_value() && t.hover_time >= kTipDelay) {
    target = t.hover;
  }
  if (!target) return;
  const std::optional<std::uint32_t> index = t.find(*target);
  // The key may name a node that the current tree does not hold; then no tip is drawn.
  if (!index) return;
  const UiNode& n = t.node(*index);
  if (n.tip.length == 0) return;
  draw_tooltip_at(t, ctx, n);
}

namespace kinds {

// The shift makes room for the alpha byte: 0x5A4630 becomes 0x5A463000, and `with_alpha` then
// fills in the low byte.
std::uint32_t faded(std::uint32_t rrggbb, float f) { return with_alpha(rgba(rrggbb << 8), unit_alpha(f)); }

overlay::TextStyle shadowed(std::uint8_t font, float offset) {
  overlay::TextStyle style;
  style.shadow_offset = offset;
  style.shadow_color = rgba(0x000000FF);
  style.font = font;
  return style;
}

namespace {

// Guarded by being this thread's: drawing runs on the main thread.
thread_local PushRecording* t_recording = nullptr;

// Clip changes are noted among the drawing calls, as a replay has to apply them at the same points
// in the order.
void record_clip(const std::array<float, 4>& clip) {
  if (t_recording == nullptr) return;
  PushRecording::Call c;
  c.op = PushRecording::Op::Clip;
  c.quad.clip = clip;
  t_recording->calls.push_back(c);
}

}  // namespace

// Narrows the clip to its overlap with `r` and returns the old one, which the caller must hand to
// `pop_clip`. The four values are left, top, right and bottom in pixels: {0, 0, 800, 600} cut by a
// box at 700, 100 of 200 x 100 gives {700, 100, 800, 200}. A nested clip can therefore never reach
// outside its parent.
std::array<float, 4> push_clip(UiDrawCtx& ctx, const Rect& r) {
  const std::array<float, 4> saved = ctx.overlay.clip;
  const PixelRect px = to_pixels(ctx.pixel_scale, r);
  ctx.overlay.clip = {ov_base::max_num(saved[0], px.x), ov_base::max_num(saved[1], px.y),
                      ov_base::min_num(saved[2], px.x + px.w), ov_base::min_num(saved[3], px.y + px.h)};
  record_clip(ctx.overlay.clip);
  return saved;
}

void pop_clip(UiDrawCtx& ctx, const std::array<float, 4>& saved) {
  ctx.overlay.clip = saved;
  record_clip(saved);
}

// Notes the quad before pushing it, with the visible flag kept beside it. The op is left at its
// default, which `replay` has to read as a quad.
void quad(overlay::QuadList& list, const overlay::OverlayQuad& q, bool visible) {
  if (t_recording != nullptr) {
    PushRecording::Call c;
    c.quad = q;
    c.visible = visible;
    t_recording->calls.push_back(c);
  }
  overlay::push_quad(list, q, visible);
}

float text(overlay::QuadList& list, float x, float y, float size, std::uint32_t fill, const overlay::TextStyle& style,
           std::string_view text) {
  if (t_recording != nullptr) {
    PushRecording::Call c;
    c.op = PushRecording::Op::Text;
    c.quad.rect = {x, y, size, 0};
    c.quad.color = fill;
    c.style = style;
    // Taken before the append, so it is where this text will begin. Offsets rather than views are
    // stored because the buffer may move as it grows and the caller's text may be gone by the time
    // of the replay.
    c.text_start = static_cast<std::uint32_t>(t_recording->text.size());
    c.text_length = static_cast<std::uint32_t>(text.size());
    t_recording->text.append(text);
    t_recording->calls.push_back(c);
  }
  return overlay::push_text(list, x, y, size, fill, style, text);
}

void sprite(overlay::QuadList& list, std::size_t id, float cx, float cy, float size, std::uint32_t colour) {
  if (t_recording != nullptr) {
    PushRecording::Call c;
    c.op = PushRecording::Op::Sprite;
    // The rectangle's slots are reused for centre and size, and `replay` must read them back in
    // this order.
    c.quad.rect = {cx, cy, size, 0};
    c.quad.color = colour;
    c.id = static_cast<std::uint32_t>(id);
    t_recording->calls.push_back(c);
  }
  overlay::push_sprite(list, id, cx, cy, size, colour);
}

void panel(overlay::QuadList& list, std::size_t id, float x, float y, float w, float h, float scale,
           std::uint32_t colour) {
  if (t_recording != nullptr) {
    PushRecording::Call c;
    c.op = PushRecording::Op::Panel;
    c.quad.rect = {x, y, w, h};
    c.quad.color = colour;
    c.id = static_cast<std::uint32_t>(id);
    c.scale = scale;
    t_recording->calls.push_back(c);
  }
  overlay::push_panel(list, id, x, y, w, h, scale, colour);
}

}  // namespace kinds

// Keeps only the pointer: the recording stays the caller's and must live until another one or null
// is set. It affects the calling thread alone.
void set_recording(PushRecording* recording) { kinds::t_recording = recording; }

bool recording() { return kinds::t_recording != nullptr; }

// Calls the overlay directly, not the recording wrappers, so a replay is not itself recorded and
// `calls` cannot grow while the loop walks it.
void replay(const PushRecording& recording, overlay::QuadList& list) {
  const std::string_view text(recording.text);
  for (const PushRecording::Call& c : recording.calls) {
    const auto& r = c.quad.rect;
    switch (c.op) {
      case PushRecording::Op::Quad:
        overlay::push_quad(list, c.quad, c.visible);
        break;
      case PushRecording::Op::Text:
        overlay::push_text(list, r[0], r[1], r[2], c.quad.color, c.style, text.substr(c.text_start, c.text_length));
        break;
      case PushRecording::Op::Sprite:
        overlay::push_sprite(list, c.id, r[0], r[1], r[2], c.quad.color);
        break;
      case PushRecording::Op::Panel:
        overlay::push_panel(list, c.id, r[0], r[1], r[2], r[3], c.scale, c.quad.color);
        break;
      case PushRecording::Op::Clip:
        // Replaces the clip instead of intersecting it: the recorded values are final pixels, so
        // they fit only a list that starts from the same clip as the recorded one. Paired pushes
        // and pops leave that starting clip in place at the end.
        list.clip = c.quad.clip;
        break;
    }
  }
}

}  // namespace ov_app::ui::draw
