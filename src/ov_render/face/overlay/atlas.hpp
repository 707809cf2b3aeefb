// This file defines the overlay atlas's tables: the two distance-field fonts (glyph rects, offsets and
// advances), the 39 sprites and 9 nine-slice panels packed into ui/atlas.png, parsed once from the carried
// atlas.txt, and the item icon table of items.png. `text_width` measures interface text as a plain sum of
// advances (no kerning, no shaping), a missing character counting as the font's "?".
#pragma once

#include "ov_render/face/overlay/advance.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_render::overlay {

// One glyph, in atlas pixels at the font's nominal size. The offset runs from the pen on the baseline to the
// rect's top left (negative y above the baseline); the rect includes the distance spread on each side.
struct Glyph {
  bool present = false;
  float x = 0, y = 0, w = 0, h = 0;
  float offset_x = 0, offset_y = 0;
  float advance = 0;
};

struct Font {
  std::array<Glyph, 128> ascii{};
  std::vector<std::pair<std::uint32_t, Glyph>> glyphs;  // code points above 127, sorted
  float nominal_size = 40;
  float spread = 6;
  float metric_1 = 0, metric_2 = 0;  // vertical metrics read by the interface layout

  // The glyph drawn for `c`: its own, else the font's "?", else none.
  const Glyph* lookup(char32_t c) const;
};

struct Sprite {
  float x = 0, y = 0, w = 0, h = 0, padding = 0;
};

struct Panel {
  float x = 0, y = 0, w = 0, h = 0;
  float left = 0, top = 0, right = 0, bottom = 0;
};

inline constexpr std::size_t kSpriteCount = 39;
inline constexpr std::size_t kPanelCount = 9;
// Sprite ids 0 to 38 and panel ids 0 to 8, by name.
extern const std::array<std::string_view, kSpriteCount> kSpriteNames;
extern const std::array<std::string_view, kPanelCount> kPanelNames;

struct Atlas {
  std::uint32_t width = 1, height = 1;
  std::array<Font, 2> fonts{};  // 0 regular, 1 bold
  std::array<Sprite, kSpriteCount> sprites{};
  std::array<Panel, kPanelCount> panels{};
};

// Parses an atlas text (grammar in atlas.cpp). A malformed text stops the program: "atlas.txt: a number",
// "atlas.txt: a character", or a font index out of range.
Atlas parse_atlas(std::string_view text);
// The carried atlas, parsed on first use.
const Atlas& atlas();
// The carried atlas text.
std::string_view atlas_text();

// The width of `text` (UTF-8; invalid bytes read as U+FFFD) in font 0 or 1 at `size` pixels, and the scale
// size / nominal size it was measured at.
std::pair<float, float> text_width(std::uint8_t font, float size, std::string_view text);
// The same against a given atlas (inline: the interface measures every line it centres).
inline std::pair<float, float> text_width(const Atlas& atlas, std::uint8_t font, float size, std::string_view text) {
  const float scale = size / atlas.fonts[font == 1 ? 1 : 0].nominal_size;
  return {advance_sum(atlas, font, text) * scale, scale};
}

// One item icon of items.png (1024 x 1024) as texture coordinates.
struct ItemIcon {
  std::string name;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};
// The item icon table, sorted by name byte-wise, built on first use.
const std::vector<ItemIcon>& item_icons();
// The icon named `name`, by binary search; nothing when absent.
std::optional<ItemIcon> item_icon(std::string_view name);
// The names of the 66 item icons in the table's (and items.png's) order.
extern const std::array<std::string_view, 66> kItemIconNames;

}  // namespace ov_render::overlay
