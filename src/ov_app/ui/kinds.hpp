// This file defines the drawing of each node kind that draw.cpp's walk hands on: controls (draw_controls.cpp),
// text fields (draw_field.cpp), item slots, list entries and pad glyphs (draw_items.cpp), and the helpers they
// share. Only the drawing files include it.
#pragma once

#include "ov_app/ui/draw.hpp"
#include "ov_app/ui/tree.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_app::ui::draw::kinds {

// The node alpha factor: 1 enabled, 0.55 disabled.
inline float node_alpha(const tree::UiNode& n) { return n.enabled() ? 1.0f : 0.55f; }
// rnd(clamp(f, 0, 1) × 255), NaN as 0.
inline std::uint32_t unit_alpha(float f) {
  if (f != f) return 0;
  return alpha_byte(ov_base::clamp(f, 0.0f, 1.0f) * 255.0f);
}
// `colour` (0xRRGGBB, opaque) at alpha rnd(clamp(f, 0, 1) × 255).
std::uint32_t faded(std::uint32_t rrggbb, float f);
// Whether an optional key holds `key`.
inline bool holds(const std::optional<std::uint64_t>& k, std::uint64_t key) { return k.has_value() && *k == key; }
inline bool holds(const std::optional<tree::TimedKey>& k, std::uint64_t key) { return k.has_value() && k->key == key; }
// A text style without outline or shadow in `font`.
inline overlay::TextStyle plain(std::uint8_t font) {
  overlay::TextStyle style;
  style.font = font;
  return style;
}
// A text style with a black shadow of `offset` (layout units, capped by draw_text_at) in `font`.
overlay::TextStyle shadowed(std::uint8_t font, float offset);
void draw_button(const tree::UiTree& t, UiDrawCtx& ctx, const tree::UiNode& n);
void draw_toggle(const tree::UiTree& t, UiDrawCtx& ctx, const tree::UiNode& n);
void draw_slider(const tree::UiTree& t, UiDrawCtx& ctx, const tree::UiNode& n);
void draw_option(const tree::UiTree& t, UiDrawCtx& ctx, const tree::UiNode& n);
void draw_row(const tree::UiTree& t, UiDrawCtx& ctx, const tree::UiNode& n);
void draw_bar(UiDrawCtx& ctx, const tree::UiNode& n);
void draw_swatch(UiDrawCtx& ctx, const tree::UiNode& n);
void draw_icon(UiDrawCtx& ctx, const tree::UiNode& n);
void draw_image(UiDrawCtx& ctx, const tree::UiNode& n);
void draw_field(const tree::UiTree& t, UiDrawCtx& ctx, const tree::UiNode& n);
void draw_slot(const tree::UiTree& t, UiDrawCtx& ctx, const tree::UiNode& n);
void draw_entry(const tree::UiTree& t, UiDrawCtx& ctx, const tree::UiNode& n);

// The overlay calls every drawing goes through: the overlay's own, also written to this thread's recording
// when one is set (draw.hpp, `set_recording`).
void quad(overlay::QuadList& list, const overlay::OverlayQuad& q, bool visible);
float text(overlay::QuadList& list, float x, float y, float size, std::uint32_t fill, const overlay::TextStyle& style,
           std::string_view text);
void sprite(overlay::QuadList& list, std::size_t id, float cx, float cy, float size, std::uint32_t colour);
void panel(overlay::QuadList& list, std::size_t id, float x, float y, float w, float h, float scale,
           std::uint32_t colour);

// The current clip cut to a layout rectangle's pixels; returns the clip it replaced.
std::array<float, 4> push_clip(UiDrawCtx& ctx, const Rect& r);
// Puts back the clip `push_clip` replaced.
void pop_clip(UiDrawCtx& ctx, const std::array<float, 4>& saved);

}  // namespace ov_app::ui::draw::kinds
