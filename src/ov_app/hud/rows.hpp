// This file defines the HUD's drawing context and its prompt rows: a row of pieces (key caps, plain, accented
// and coloured texts, a small progress bar) laid side by side and centred; the action prompt, which words the
// player's current target as such a row; and the wrapped HUD text (`feed::wrapped_line_count`,
// `feed::draw_wrapped`), which the feed lines and the headline's subtitle share. All draw straight onto the
// overlay's quad list in HUD units (× the pixel scale p; texts × the HUD's text scale too).
//
//   hud::HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = list, .pixel_scale = p}, W, H};
//   std::vector<hud::PromptPiece> row;
//   hud::action_prompt_pieces(prompt, "E", row);
//   hud::draw_action_prompt(ctx, row, false);
//
// A piece owns its text; a row is a vector the caller keeps from frame to frame so its storage is reused.
#pragma once

#include "ov_app/ui/draw.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::play::hud {

// The HUD's drawing context: the interface's (text scale, font, the quad list, pixels per unit p) and the
// screen's size in units, W × H.
struct HudCtx {
  ui::draw::UiDrawCtx ui;
  float width = 1280;
  float height = 720;
};

// One piece of a prompt row.
struct PromptPiece {
  enum class Kind : std::uint8_t { Key, Text, Accent, Coloured, Bar };
  Kind kind = Kind::Text;
  std::string text{};
  std::uint32_t colour = 0;  // Coloured: 0xRRGGBB
  float value = 0;           // Bar: the fill, drawn within 0..1
};

PromptPiece key_piece(std::string_view text);
PromptPiece text_piece(std::string_view text);

// The width of a row of `pieces` at size factor `f` (units): key caps max(text + 12, 1.4 f) + 6, texts their
// width, bars 100.
float piece_row_width(const HudCtx& ctx, std::span<const PromptPiece> pieces, float f);
// Draws the row centred on `cx` in a line box of 1.2 f from `top`.
void draw_piece_row(HudCtx& ctx, std::span<const PromptPiece> pieces, float cx, float top, float f);

// What names an input in a key hint: a key cap with a name (keyboard and mouse), a pad button's glyph
// (gamepad: 4 and 5 the bumpers, 10 to 13 the D-pad up, down, left, right), a "Tap" pill (touch), or nothing.
struct KeyGlyph {
  enum class Kind : std::uint8_t { Key, Pad, Tap, None };
  Kind kind = Kind::None;
  std::string_view name{};  // Key: borrowed for the call
  std::uint8_t pad = 0;     // Pad: the button code
};
// The glyph's width at height `h` (units): a key max(name at 14 + 12, h); a pad button h, 1.3 h for the
// bumpers; the pill "Tap" at 14 + 12; none 0.
float key_glyph_width(const HudCtx& ctx, const KeyGlyph& glyph, float h);
// Draws the glyph with its top left at (x, y), `h` high; returns its width.
float draw_key_glyph(HudCtx& ctx, float x, float y, float h, const KeyGlyph& glyph);
// A key hint: the glyph (1.2 f high) and the label right after it (labels begin with a space or " · "), the
// pair centred on `cx` in a line box of 1.2 f from `top`; the label in A89878.
void draw_key_hint(HudCtx& ctx, float cx, float top, float f, const KeyGlyph& glyph, std::string_view label);

// The player's current action target.
struct ActionPrompt {
  enum class Kind : std::uint8_t {
    Mount, Dismount, RidingBehind, RideBehind, OpenDoor, ShutDoor, Locked, Barred, LookIn, PickUp, Pick, Trade,
    OpenChest, NoticeBoard, TalkTo, Revive, Scroll, OpenSack, TakeUpSack, Kiss, BoardBoat, GoAshore, NoShore,
  };
  Kind kind = Kind::Mount;
  std::string name{};     // RidingBehind, RideBehind, TalkTo, Revive, Scroll, Kiss: the person; LookIn: the container word
  bool flag = false;      // OpenDoor, ShutDoor: a hatch; Barred: can knock; Trade: ready; OpenChest: great; Scroll: reading
  bool has_scroll = false;  // Scroll
  std::uint32_t count = 0;  // PickUp
  std::uint8_t item = 0;    // PickUp, Pick: the item kind
  double progress = 0.0;    // Revive, Scroll
};

// The colour of an item label in a pick-up prompt (0xRRGGBB): gold coins F2CF4A; a trinket F0B050; else by
// `rarity` (the item's tier) held to 3: C8C2B4 common, 6FD06A fine, 5A9CF0 superior, B46CF0 masterwork.
std::uint32_t item_label_colour(std::uint8_t item, std::uint8_t rarity);
// The row for `prompt`, with `use_key` the use key's label, written into `out` (emptied first).
void action_prompt_pieces(const ActionPrompt& prompt, std::string_view use_key, std::vector<PromptPiece>& out);
// The row at size factor 18, its line box ending 92 units above the bottom, centred on W/2 (on (W − 134)/2
// with touch controls on a screen of 760 units or less).
void draw_action_prompt(HudCtx& ctx, std::span<const PromptPiece> pieces, bool touch);

// The text drawn left-aligned at `x` in a line box of `line` from `top`, `size` nominal; the shadow is black
// (or `shadow`) at rnd(min(0.07 size, shadow_most) p) pixels, none when `shadow_most` is 0. Returns the
// advance in units.
float hud_text(HudCtx& ctx, float x, float top, float line, float size, std::uint32_t fill, float shadow_most,
               std::uint32_t shadow, std::string_view text);

// Appends the decimal digits of `value` to `out`: the HUD's counts are written every frame, and need none of
// the formatting machinery.
void append_number(std::string& out, std::uint64_t value);

}  // namespace ov_app::play::hud

namespace ov_app::play::hud::feed {

// The wrap's style: outline width in units, outline colour, the largest shadow offset in units, its colour.
struct WrapStyle {
  float outline_width = 0;
  std::uint32_t outline_colour = 0;
  float shadow_most = 0;
  std::uint32_t shadow_colour = 0;
};

// The number of lines `text` wraps into at size s × f within `max_width` units (at least 1, also when empty).
// Words are what single spaces separate; a word is never split, a line holding one word may be wider.
std::uint64_t wrapped_line_count(std::string_view text, std::uint8_t font, float max_width, float f, float s);
// Draws the first 6 lines of the wrap, each centred on `cx`, line k's box at top + 1.2 f k; returns the y below
// the last line drawn (`top` when none).
float draw_wrapped(HudCtx& ctx, float cx, float max_width, float top, float f, std::uint32_t colour,
                   const WrapStyle& style, std::string_view text);

// Draws the first `most` lines of the wrap left-aligned at `x`, line k's box of height `line` at top + line k.
void draw_wrapped_left(HudCtx& ctx, float x, float max_width, float top, float f, float line, std::size_t most,
                       std::uint32_t colour, const WrapStyle& style, std::string_view text);

}  // namespace ov_app::play::hud::feed
