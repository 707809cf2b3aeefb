/*
 * Builds the overlay card as plain data: atlas tables, the atlas texels they point into, a layer
 * gradient and the quad list that draws from them. Tables and texels are written separately and
 * must agree on each cell's place and size, so moving a glyph, sprite or panel means changing
 * both. Uploading and drawing are left to the caller.
 */
#include "ov_render/passes/overlay/card.hpp"

#include <algorithm>
#include <cmath>

namespace ov_render::overlay {

// A ring glyph "O" at (0, 0, 40, 40), a diamond sprite at (64, 0, 48, 48) with padding 6 and a 12-texel panel
// with borders of 4 at (0, 48); the pictures below hold their fields and colours.
const Atlas& card_atlas() {
  // Both fonts send "O" to the same 40 × 40 cell, so one picture serves them. The object is static
  // because card_quads keeps its address in the list.
  static const Atlas a = parse_atlas(
      "atlas 128 64\n"
      "font 0 regular 40 6 40.64 13.799999\n"
      "font 1 bold 40 6 40.64 13.799999\n"
      "g 0 32 0 0 0 0 0 0 10\n"
      "g 0 79 0 0 40 40 -2 -34 36\n"
      "g 1 79 0 0 40 40 -2 -34 36\n"
      "icon sword 64 0 48 48 6\n"
      "panel bar 0 48 12 12 4 4 4 4\n");
  return a;
}

std::vector<std::byte> card_atlas_pixels() {
  std::vector<std::byte> px(std::size_t{kAtlasW} * kAtlasH * 4, std::byte{0});
  auto put = [&](std::uint32_t x, std::uint32_t y, int r, int g, int b, int a) {
    std::byte* p = &px[(std::size_t{y} * kAtlasW + x) * 4];
    p[0] = std::byte(r), p[1] = std::byte(g), p[2] = std::byte(b), p[3] = std::byte(a);
  };
  // Alpha runs from 255 at 6 texels inside an edge to 0 at 6 outside; 12 is twice the spread of 6
  // in the font lines. An edge itself gives 0.5, stored as 128, the level the shader takes as the
  // outline.
  const auto field = [](float distance) {
    return static_cast<int>(std::lround(std::clamp(0.5f - distance / 12.0f, 0.0f, 1.0f) * 255.0f));
  };
  for (std::uint32_t y = 0; y < 40; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      // The + 0.5 measures from texel centres. The ring reaches 4 texels to each side of radius
      // 11, so it covers radius 7 to 15.
      const float r = std::hypot(static_cast<float>(x) + 0.5f - 20, static_cast<float>(y) + 0.5f - 20);
      put(x, y, 255, 255, 255, field(std::fabs(r - 11) - 4));
    }
  }
  for (std::uint32_t y = 0; y < 48; ++y) {
    for (std::uint32_t x = 0; x < 48; ++x) {
      // Adding the two axis distances makes a diamond whose corners lie 14 texels from the centre.
      const float d = std::fabs(static_cast<float>(x) + 0.5f - 24) + std::fabs(static_cast<float>(y) + 0.5f - 24);
      put(64 + x, y, 255, 255, 255, field(d - 14));
    }
  }
  for (std::uint32_t y = 0; y < 12; ++y) {
    for (std::uint32_t x = 0; x < 12; ++x) {
      const bool edge_x = x < 4 || x >= 8, edge_y = y < 4 || y >= 8;
      if (edge_x && edge_y) {
        put(x, 48 + y, 220, 40, 40, 255);
      } else if (edge_x || edge_y) {
        put(x, 48 + y, 40, 200, 60, 255);
      } else {
        put(x, 48 + y, 40, 60, 220, 160);
      }
    }
  }
  return px;
}

std::vector<std::byte> card_layer_pixels() {
  constexpr std::uint32_t side = 32;
  std::vector<std::byte> px(std::size_t{side} * side * 4);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      std::byte* p = &px[(std::size_t{y} * side + x) * 4];
      // With a side of 32 no byte wraps: x * 8 ends at 248 and alpha falls only to 131.
      p[0] = std::byte(x * 8), p[1] = std::byte(y * 8), p[2] = std::byte(128), p[3] = std::byte(255 - x * 4);
    }
  }
  return px;
}

namespace {

// The meaning of a and b follows the kind: border and corner radius for a box, border alone for a
// circle, ring width for a diamond (its side length travels in uv[0]), strength for a vignette.
OverlayQuad shape_quad(QuadKind kind, std::array<float, 4> rect, std::uint32_t color, std::uint32_t color2, float a,
                       float b, std::array<float, 4> uv = {0, 0, 1, 1}) {
  OverlayQuad q;
  q.rect = rect;
  q.uv = uv;
  q.color = color;
  q.color2 = color2;
  q.kind = static_cast<std::uint32_t>(kind);
  q.a = a;
  q.b = b;
  return q;
}

}  // namespace

// Every kind: a bordered rounded box, a circle, a diamond ring, a vignette, a layer picture, shadowed
// outlined text at two sizes, a sprite, nine-slice panels at 2 and 0.1, and a rectangle and text cut by a
// clip rectangle.
QuadList card_quads() {
  QuadList list;
  list.tables = &card_atlas();
  push_quad(list, shape_quad(QuadKind::Box, {8, 8, 60, 30}, 0xE0C08040, 0xFF202020, 2.5f, 7), true);
  push_quad(list, shape_quad(QuadKind::Circle, {76, 8, 30, 30}, 0xFF3090E0, 0xFFF0F0F0, 3, 0), true);
  // A square of side 22 turned by 45 degrees reaches about 15.6 pixels from its centre, inside the
  // rectangle's 17.
  push_quad(list, shape_quad(QuadKind::Diamond, {112, 6, 34, 34}, 0xFF40E0E0, 0, 3, 0, {22, 0, 0, 0}), true);
  push_quad(list, shape_quad(QuadKind::Vignette, {154, 6, 94, 56}, 0xC0000000, 0, 1.2f, 0), true);
  OverlayQuad layer = shape_quad(QuadKind::Layer, {214, 120, 32, 32}, 0xFFFFFFFF, 0, 0, 0,
                                 {0, 0, 32.0f / 1024, 32.0f / 1024});
  layer.layer = kCardLayer;
  push_quad(list, layer, true);
  const TextStyle style{2.0f, 0xFF101010, 3.0f, 0xA0000000, 0};
  push_text(list, 10, 90, 40, 0xFFF0D060, style, "O O");
  push_text(list, 120, 100, 20, 0xFFFFFFFF, {1.0f, 0xFF8000FF, 0, 0, 1}, "OO");
  push_sprite(list, 0, 190, 90, 36, 0xFF60F080);
  push_panel(list, 0, 10, 110, 60, 40, 2, 0xFFFFFFFF);
  push_panel(list, 0, 80, 120, 20, 20, 0.1f, 0xFFFFFFFF);
  // Left, top, right, bottom: the rectangle pushed next spans 100 to 180 by 105 to 155 and keeps
  // 110 to 150 by 112 to 140.
  list.clip = {110, 112, 150, 140};
  push_rect(list, 100, 105, 80, 50, 0x80FF4040);
  push_text(list, 120, 150, 40, 0xFFFFFFFF, {}, "O");
  list.clip = kNoClip;
  return list;
}

}  // namespace ov_render::overlay
