// This file declares `advance_sum`, the plain sum of a text's glyph advances that `text_width`
// ("ov_render/face/overlay/atlas.hpp") scales to a width. Use it where a text is measured piece by piece, as a wrap
// measures a line growing word by word; use `text_width` for a width.
#pragma once

#include <cstdint>
#include <string_view>

namespace ov_render::overlay {

struct Atlas;

// The sum of the advances of `text`'s glyphs (UTF-8; invalid bytes read as U+FFFD) in font 0 or 1 at the
// font's nominal size, added to `from` glyph by glyph. Going on from the sum of a text's first part gives the
// whole text's sum bit for bit; `text_width` is this sum times size / nominal size.
float advance_sum(const Atlas& atlas, std::uint8_t font, std::string_view text, float from = 0);

}  // namespace ov_render::overlay
