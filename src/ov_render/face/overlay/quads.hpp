// This file defines the interface's quad list: the 72-byte `OverlayQuad` records the overlay pass draws, one
// instance each, and the operations that append them: text, sprites, nine-slice panels and plain rectangles.
// Every quad copies the list's current clip rectangle; a quad that could not show (no alpha, no area, wholly
// outside the clip rectangle, or a place that is not a finite number) is left out.
#pragma once

#include "ov_render/face/overlay/atlas.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ov_render::overlay {

// What the fragment shader draws for a quad.
enum class QuadKind : std::uint32_t {
  Box = 0,      // rounded box: radius b, border a in color2
  Circle = 1,   // circle of radius half the width, border a
  Text = 2,     // distance-field picture of the atlas: sharpness a, outline width b in color2
  Sprite = 3,   // atlas picture times color
  Diamond = 4,  // diamond ring of size uv[0], ring width a
  Vignette = 5, // soft vignette of strength a (every kind not named here draws it)
  Layer = 6,    // overlay layer `layer` times color
};

// One instance of the overlay pass; the attribute locations follow the field order.
struct OverlayQuad {
  std::array<float, 4> rect{};  // x, y, width, height in pixels, origin top left
  std::array<float, 4> uv{};    // u0, v0, u1, v1
  std::uint32_t color = 0;      // packed, red in the low byte, alpha in the top byte
  std::uint32_t color2 = 0;     // edge or outline colour
  std::uint32_t kind = 0;
  float a = 0, b = 0;
  std::uint32_t layer = 0;
  std::array<float, 4> clip{};  // x0, y0, x1, y1 in pixels
};
static_assert(sizeof(OverlayQuad) == 72);

inline constexpr std::array<float, 4> kNoClip = {-1e9f, -1e9f, 1e9f, 1e9f};

// The frame's quads. The frame sync empties it (`reset`) before the HUD and screens push.
struct QuadList {
  std::vector<OverlayQuad> quads;
  std::array<float, 4> clip = kNoClip;
  std::size_t drawn = 0;  // the count the last draw drew
  // The atlas whose tables text, sprites and panels read: the carried one unless a caller gives its own.
  const Atlas* tables = nullptr;

  const Atlas& atlas_tables() const { return tables != nullptr ? *tables : atlas(); }
  // Empties the list, keeping its storage, and opens the clip rectangle.
  void reset();
};

struct TextStyle {
  float outline_width = 0;
  std::uint32_t outline_color = 0;
  float shadow_offset = 0;  // 0 or less: no shadow
  std::uint32_t shadow_color = 0;
  std::uint8_t font = 0;
};

// Appends `quad` with the list's clip rectangle unless it could not show. `visible` is whether any of its
// colours has alpha.
void push_quad(QuadList& list, const OverlayQuad& quad, bool visible);

// Appends `quads` as they are, their clip rectangles too, in one block (they may be the list's own). A quad's
// fields have defaults, so the library's range insert copied it quad by quad, and the compiler could make each
// 72-byte copy a string move whose start cost more than the copy.
void append_quads(QuadList& list, std::span<const OverlayQuad> quads);

// Text of UTF-8 `text` with the pen starting at x on baseline y, `size` pixels tall; returns its advance, also
// when nothing showed. Bytes that are not UTF-8 draw U+FFFD, which the fonts show as their "?".
float push_text(QuadList& list, float x, float y, float size, std::uint32_t fill, const TextStyle& style,
                std::string_view text);
// The sprite `sprite` (an id below kSpriteCount) as a square centred on (cx, cy), its picture `size` pixels
// across without the padding.
void push_sprite(QuadList& list, std::size_t sprite, float cx, float cy, float size, std::uint32_t color);
// The panel `panel` (an id below kPanelCount) cut in nine over the rectangle, its borders `scale` times their
// atlas size (at least one pixel); corners keep their size, edges and middle stretch.
void push_panel(QuadList& list, std::size_t panel, float x, float y, float w, float h, float scale,
                std::uint32_t color);
// A solid rectangle.
void push_rect(QuadList& list, float x, float y, float w, float h, std::uint32_t color);

}  // namespace ov_render::overlay
