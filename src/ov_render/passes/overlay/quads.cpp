/*
 * Turns text, sprites, panels and plain rectangles into `OverlayQuad` records at the end of a
 * `QuadList`, in the order of the calls, so later quads lie on top. Sprites, panels and rectangles
 * go through `push_quad`, which drops what cannot show inside the list's current clip and stamps
 * that clip on the rest; `push_glyphs` does the same for text by itself. `append_quads` copies
 * finished quads without either step. Text, sprites and visible panels read the atlas tables, so
 * the list needs them set first.
 */
#include "ov_render/face/overlay/quads.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/utf8.hpp"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>

namespace ov_render::overlay {
namespace {

// Alpha is the top byte: 0x01000000 is the smallest colour that counts, and 0x00FFFFFF does not.
constexpr bool has_alpha(std::uint32_t color) { return color >= 0x1000000u; }

// Whether a quad at this place shows inside `clip`. Every test is written so that NaN fails it, and widths and
// heights must be finite, so a quad placed from a broken layout value is dropped rather than drawn over the
// whole screen.
bool shows(float x, float y, float w, float h, const std::array<float, 4>& clip) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The comparisons are strict, so a quad that only touches an edge is dropped: x = 90 with w = 10
  // gives 100 > 100 against a clip starting at 100.
  return w > 0.0f && h > 0.0f && w < kInf && h < kInf && x < clip[2] && y < clip[3] && x + w > clip[0] &&
         y + h > clip[1];
}

bool shows(const std::array<float, 4>& r, const std::array<float, 4>& clip) { return shows(r[0], r[1], r[2], r[3], clip); }

// The next code point of `text` from `i`, moving `i` past it; bytes that are not UTF-8 read as one U+FFFD
// for each maximal invalid part.
char32_t next_char(std::string_view text, std::size_t& i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x80) {
    ++i;
    return byte;
  }
  if (const auto d = ov_base::decode_utf8_char(text.substr(i))) {
    i += d->length;
    return d->code_point;
  }
  const auto fault = ov_base::first_utf8_fault(text.substr(i));
  // Without a fault length, as for a sequence cut off by the end of the text, the whole rest is
  // taken. Either way `i` moves on, which the loop in `push_glyphs` needs in order to end.
  i += (fault && fault->error_len > 0) ? fault->error_len : text.size() - i;
  return 0xFFFD;
}

const Glyph* glyph_of(const Font& f, char32_t c) {
  if (c < 128 && f.ascii[c].present) return &f.ascii[c];
  return f.lookup(c);
}

// Lays out one line from the pen `x` and returns its advance, whether or not anything is drawn, so
// transparent text can serve to measure.
float push_glyphs(QuadList& list, float x, float y, float size, std::uint32_t fill, std::uint32_t outline,
                  float outline_width, std::uint8_t font, std::string_view text) {
  const Atlas& a = list.atlas_tables();
  const Font& f = a.fonts[font == 1 ? 1 : 0];
  const float scale = size / f.nominal_size;
  const bool visible = has_alpha(fill) || has_alpha(outline);
  const float inv_w = 1.0f / static_cast<float>(a.width), inv_h = 1.0f / static_cast<float>(a.height);
  // The distance field's spread on both sides, in screen pixels: size 20 on a nominal 40 with
  // spread 6 gives 0.5 × 2 × 6 = 6.
  const float sharpness = scale * 2.0f * f.spread;
  const std::array<float, 4> clip = list.clip;
  const auto kind = static_cast<std::uint32_t>(QuadKind::Text);
  float pen = x;
  std::size_t i = 0;
  while (i < text.size()) {
    const Glyph* g = glyph_of(f, next_char(text, i));
    if (g == nullptr) continue;
    // A glyph without width, such as the space, only moves the pen.
    if (visible && g->w > 0.0f) {
      const float qx = pen + scale * g->offset_x, qy = y + scale * g->offset_y;
      const float qw = scale * g->w, qh = scale * g->h;
      if (shows(qx, qy, qw, qh, clip)) {
        list.quads.push_back(OverlayQuad{{qx, qy, qw, qh},
                                         {g->x * inv_w, g->y * inv_h, (g->x + g->w) * inv_w, (g->y + g->h) * inv_h},
                                         fill,
                                         outline,
                                         kind,
                                         sharpness,
                                         outline_width,
                                         0,
                                         clip});
      }
    }
    pen += scale * g->advance;
  }
  return pen - x;
}

}  // namespace

// The atlas tables stay set, so the list can be filled again at once.
void QuadList::reset() {
  quads.clear();
  clip = kNoClip;
}

void append_quads(QuadList& list, std::span<const OverlayQuad> quads) {
  static_assert(std::is_trivially_copyable_v<OverlayQuad>);
  if (quads.empty()) return;
  const std::size_t at = list.quads.size();
  // Quads of the list itself are found again by their place once the resize may have moved them.
  const std::less<const OverlayQuad*> before;
  const OverlayQuad* held = list.quads.data();
  const bool own = !before(quads.data(), held) && before(quads.data(), held + at);
  const std::size_t from = own ? static_cast<std::size_t>(quads.data() - held) : 0;
  list.quads.resize(at + quads.size());
  const OverlayQuad* source = own ? list.quads.data() + from : quads.data();
  // Own quads lie wholly before `at`, so source and destination cannot overlap, as `memcpy`
  // demands.
  std::memcpy(list.quads.data() + at, source, quads.size() * sizeof(OverlayQuad));
}

void push_quad(QuadList& list, const OverlayQuad& quad, bool visible) {
  if (!visible || !shows(quad.rect, list.clip)) return;
  list.quads.push_back(quad);
  // Replaces whatever clip the caller's quad carried.
  list.quads.back().clip = list.clip;
}

float push_text(QuadList& list, float x, float y, float size, std::uint32_t fill, const TextStyle& style,
                std::string_view text) {
  // The shadow goes in first so that the text covers it. It uses one colour for fill and outline
  // and keeps the outline's width, and its advance is ignored.
  if (style.shadow_offset > 0.0f) {
    push_glyphs(list, x + style.shadow_offset, y + style.shadow_offset, size, style.shadow_color,
                style.shadow_color, style.outline_width, style.font, text);
  }
  return push_glyphs(list, x, y, size, fill, style.outline_color, style.outline_width, style.font, text);
}

void push_sprite(QuadList& list, std::size_t sprite, float cx, float cy, float size, std::uint32_t color) {
  if (sprite >= kSpriteCount) ov_base::fatal("sprite {} of {}", sprite, kSpriteCount);
  const Atlas& a = list.atlas_tables();
  const Sprite& s = a.sprites[sprite];
  // `size` measures the picture without its padding, while the quad includes it: w = 60, padding 6
  // and size 48 give scale 1 and a side of 60.
  const float scale = size / (s.w - 2.0f * s.padding);
  const float side = s.w * scale;
  const float aw = static_cast<float>(a.width), ah = static_cast<float>(a.height);
  OverlayQuad q;
  q.rect = {cx - side * 0.5f, cy - side * 0.5f, side, side};
  q.uv = {s.x / aw, s.y / ah, (s.x + s.w) / aw, (s.y + s.h) / ah};
  q.color = color;
  q.color2 = color;
  // Sprites take the glyphs' kind, with a sharpness from the regular font's spread and an outline
  // width of 0.
  q.kind = static_cast<std::uint32_t>(QuadKind::Text);
  q.a = scale * 2.0f * a.fonts[0].spread;
  q.b = 0.0f;
  push_quad(list, q, has_alpha(color));
}

void push_panel(QuadList& list, std::size_t panel, float x, float y, float w, float h, float scale,
                std::uint32_t color) {
  // Tested before the colour, so a wrong index stops the program even for an invisible panel.
  if (panel >= kPanelCount) ov_base::fatal("panel {} of {}", panel, kPanelCount);
  if (!has_alpha(color)) return;
  const Atlas& a = list.atlas_tables();
  const Panel& p = a.panels[panel];
  // Screen borders in whole pixels (halves away from zero), never thinner than one; fmax drops a NaN scale.
  const auto border = [scale](float atlas_px) { return std::fmax(std::round(scale * atlas_px), 1.0f); };
  const float L = border(p.left), T = border(p.top), R = border(p.right), B = border(p.bottom);
  // If the panel is narrower than its two borders the middle column gets a negative width and
  // `push_quad` drops it: w = 6 with borders of 4 gives 0, 4, 2, 6, so the two sides overlap.
  const std::array<float, 4> xs = {x, x + L, x + w - R, x + w};
  const std::array<float, 4> ys = {y, y + T, y + h - B, y + h};
  const float aw = static_cast<float>(a.width), ah = static_cast<float>(a.height);
  // The texture is cut at the atlas's own borders, unscaled, so corners keep their whole picture
  // at each scale.
  const std::array<float, 4> us = {p.x / aw, (p.x + p.left) / aw, (p.x + p.w - p.right) / aw, (p.x + p.w) / aw};
  const std::array<float, 4> vs = {p.y / ah, (p.y + p.top) / ah, (p.y + p.h - p.bottom) / ah, (p.y + p.h) / ah};
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t col = 0; col < 3; ++col) {
      OverlayQuad q;
      q.rect = {xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
      q.uv = {us[col], vs[row], us[col + 1], vs[row + 1]};
      q.color = color;
      q.color2 = color;
      q.kind = static_cast<std::uint32_t>(QuadKind::Sprite);
      push_quad(list, q, true);
    }
  }
}

void push_rect(QuadList& list, float x, float y, float w, float h, std::uint32_t color) {
  OverlayQuad q;
  q.rect = {x, y, w, h};
  q.color = color;
  q.color2 = color;
  q.kind = static_cast<std::uint32_t>(QuadKind::Box);
  push_quad(list, q, has_alpha(color));
}

}  // namespace ov_render::overlay
