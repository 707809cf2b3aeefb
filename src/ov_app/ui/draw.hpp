// This file defines the drawing of a laid-out `UiTree` onto the overlay's quad list: the walk over the nodes
// (`draw_tree`, `draw_node`), the pixel rule, the disabled alpha, container backdrops, scroll containers with
// their scrollbar, the pad focus ring and the tooltip, and the drawing of every node kind: text nodes, controls,
// text fields, item slots, list entries and pad glyphs. Drawing only reads the tree and appends quads; it keeps
// no state. The whole-tree entry with screen cross-fades is ui/transition.hpp.
//
// Pixels. A rectangle x, y, w, h in layout units becomes x0 = rnd(x·s), y0 = rnd(y·s), x1 = rnd((x + w)·s),
// y1 = rnd((y + h)·s) with s the pixel scale and rnd rounding halves away from zero; the quad has width
// max(x1 − x0, 1) and height max(y1 − y0, 1). Circles and pad glyph shapes are placed from their centre and
// side, scaled but not rounded. Text of nominal size n is drawn at n × text scale × s pixels.
//
// Colours in this file's tables are written 0xRRGGBBAA (as a person reads them) and packed with `rgba` into
// the overlay's form (red in the lowest byte).
//
// Names: the tree's node kinds are those of tree.hpp (`Box` for a group, `Entry` for a list row, `Slot`,
// `Image`, `Bar`, `PadButton`); a panel or sprite goes by its atlas name and id (ov_render/face/overlay/atlas.hpp).
#pragma once

#include "ov_app/ui/tree.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/face/overlay.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::ui::draw {

namespace overlay = ov_render::overlay;

// 0xRRGGBBAA packed with red in the lowest byte.
constexpr std::uint32_t rgba(std::uint32_t rrggbbaa) {
  return ((rrggbbaa >> 24) & 0xFFu) | (((rrggbbaa >> 16) & 0xFFu) << 8) | (((rrggbbaa >> 8) & 0xFFu) << 16) |
         ((rrggbbaa & 0xFFu) << 24);
}

// rnd: halves away from zero. This and the small helpers below are defined here, inline: the HUD and the
// screens call them for every quad and text line.
inline float rnd(float v) { return ov_base::round_half_away(v); }
// An alpha byte from a value on 0..255: rnd, held within 0..255; NaN gives 0.
inline std::uint32_t alpha_byte(float v) { return ov_base::saturating_cast<std::uint8_t>(rnd(v)); }
// `colour` with its alpha byte replaced.
constexpr std::uint32_t with_alpha(std::uint32_t colour, std::uint32_t alpha) {
  return (colour & 0x00FFFFFFu) | (alpha << 24);
}
// The alpha byte of a packed colour.
constexpr std::uint32_t alpha_of(std::uint32_t colour) { return colour >> 24; }

// What the walk passes down: built once per drawn tree.
struct UiDrawCtx {
  float text_scale = 1;  // multiplies every text size
  std::uint8_t font = 0;  // the tree's font
  overlay::QuadList& overlay;
  float pixel_scale = 1;  // pixels per layout unit
};

// A layout rectangle: x, y, width, height.
using Rect = std::array<float, 4>;

// A quad's place in pixels by the pixel rule.
struct PixelRect {
  float x = 0, y = 0, w = 1, h = 1;
};
inline PixelRect to_pixels(float s, const Rect& r) {
  const float x0 = rnd(r[0] * s), y0 = rnd(r[1] * s);
  const float x1 = rnd((r[0] + r[2]) * s), y1 = rnd((r[1] + r[3]) * s);
  return {x0, y0, ov_base::max_num(x1 - x0, 1.0f), ov_base::max_num(y1 - y0, 1.0f)};
}

// Draws the whole tree without the root's own backdrop (a `Box` root draws only its children), then the
// tooltip. An empty tree draws nothing.
void draw_tree(const tree::UiTree& tree, overlay::QuadList& list, float pixel_scale);
// Draws node `index` by its kind, its children, then its focus ring.
void draw_node(const tree::UiTree& tree, UiDrawCtx& ctx, std::uint32_t index);
// The tooltip of the focused node (pad navigation) or of the node hovered for 0.5 s.
void draw_tooltip(const tree::UiTree& tree, UiDrawCtx& ctx);

// A solid box of `colour` over a layout rectangle by the pixel rule; nothing when the alpha is 0.
void push_solid(overlay::QuadList& list, float s, float x, float y, float w, float h, std::uint32_t colour);
// A box with fill, edge and nominal edge width `edge_width` (pixels max(rnd(e·s), 1)) over a layout rectangle.
void push_box(overlay::QuadList& list, float s, const Rect& r, std::uint32_t fill, std::uint32_t edge,
              float edge_width);
// The container backdrop `style` (0 none, 1 framed panel, 2 flat panel, 3 dim modal with vignette, 4 vignette,
// 5 faint rule, 6 thick rule, 7 opaque screen, 8 translucent screen; 9 and above as 1) over `r`.
void draw_backdrop(overlay::QuadList& list, float s, std::uint8_t style, const Rect& r);
// A vignette quad from the pixel origin over w × h pixels; nothing when a side is not positive.
void push_vignette(overlay::QuadList& list, float w_px, float h_px, float strength);
// The text of a byte range of a tree's text buffer; outside it or off a character boundary stops the program.
std::string_view text_slice(std::string_view buffer, std::uint32_t start, std::uint32_t length);

// Text nodes.
// The baseline of a line box of height `line` starting at `top` for nominal size `size` (layout units).
inline float baseline(const UiDrawCtx& ctx, std::uint8_t font, float top, float line, float size) {
  const overlay::Font& f = ctx.overlay.atlas_tables().fonts[font == 1 ? 1 : 0];
  const float k = size * ctx.text_scale / f.nominal_size;
  const float ascent = f.metric_1 * k, descent = f.metric_2 * k;
  return top + (line - ascent - descent) / 2 + ascent;
}
// The width of `text` in layout units at `size` × text scale.
inline float text_width(const UiDrawCtx& ctx, std::uint8_t font, float size, std::string_view text) {
  return overlay::text_width(ctx.overlay.atlas_tables(), font, size * ctx.text_scale, text).first;
}
// The text with its left end at x and baseline at y (layout units); the style's outline is scaled and its
// shadow capped at 0.07 × size, both into pixels. Returns the advance in pixels.
float draw_text_at(UiDrawCtx& ctx, float x, float y, float size, std::uint32_t colour,
                   const overlay::TextStyle& style, std::string_view text);
// The text centred in `r` horizontally, its line of 1.2 × size centred vertically.
float draw_centred_text(UiDrawCtx& ctx, const Rect& r, float size, std::uint32_t colour,
                        const overlay::TextStyle& style, std::string_view text);
// A key cap: the "key" panel over `r` and the key's name; returns the label's advance in pixels.
float draw_key_cap(UiDrawCtx& ctx, const Rect& r, std::string_view text);

// Controls.
struct ButtonColours {
  std::uint32_t fill = 0, edge = 0, band = 0, label = 0;
};
// Each alpha times `factor` held within 0..1, rounded.
ButtonColours fade_style(const ButtonColours& colours, float factor);
// The resting look: box, band along the bottom, the label centred.
void draw_button_box(UiDrawCtx& ctx, const Rect& r, const ButtonColours& colours, float size, std::string_view label);
// The pressed look: lightened box, band along the top, the label one unit lower.
void draw_button_box_pressed(UiDrawCtx& ctx, const Rect& r, const ButtonColours& colours, float size,
                             std::string_view label);

// Text fields.
// The number of characters of UTF-8 bytes (bytes that are not continuation bytes).
std::size_t count_chars(std::string_view bytes);

// Item slots and list entries.
// One item kind's picture in the items page: present or not, and its texture rectangle.
struct ItemIconEntry {
  bool present = false;
  std::array<float, 4> uv{};  // left, top, right, bottom
};
// The 66 item kinds' pictures, looked up by key in the overlay's item icons once and kept.
const std::array<ItemIconEntry, 66>& item_icon_table();
// The tint box and the item's picture over a pixel rectangle, faded by `fade`.
void draw_item_icon(overlay::QuadList& list, std::uint8_t item, const PixelRect& px, float fade);
// The decimal digits of `value` written into `digits`.
std::string_view format_count(std::uint32_t value, std::array<char, 10>& digits);

// Pad glyphs: button `button` (0..16: A, B, X, Y, LB, RB, LT, RT, L, R, D-pad up, down, left, right, any,
// Start, View) centred in `r`; never faded.
void draw_pad_glyph(UiDrawCtx& ctx, const Rect& r, std::uint8_t button);

// A record of the overlay calls drawings made (quads, texts, sprites, panels, clip changes), to replay them
// without a tree: the drawing benchmark's floor.
struct PushRecording {
  enum class Op : std::uint8_t { Quad, Text, Sprite, Panel, Clip };
  struct Call {
    Op op = Op::Quad;
    overlay::OverlayQuad quad;  // Quad: the quad; Text: rect x, y, size; Sprite and Panel: rect and colour
    bool visible = false;
    overlay::TextStyle style;
    std::uint32_t id = 0;          // sprite or panel id
    float scale = 0;               // panel border scale
    std::uint32_t text_start = 0;  // Text: range in `text`
    std::uint32_t text_length = 0;
  };
  std::vector<Call> calls;
  std::string text;

  void clear() {
    calls.clear();
    text.clear();
  }
};
// This thread's drawings append their calls to `recording` from now on; none stops recording.
void set_recording(PushRecording* recording);
// Whether this thread's drawings are being recorded: a drawing that would skip overlay calls (by copying
// quads it pushed before) makes them all while a recording is on.
bool recording();
// Makes the recorded calls again on `list`.
void replay(const PushRecording& recording, overlay::QuadList& list);

}  // namespace ov_app::ui::draw
