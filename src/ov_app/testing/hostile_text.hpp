// This file defines the texts a hostile host or member gives the game to draw (names in the roster, the world's
// holder, chat lines, board rows) and the same texts as the interface's font draws them: a character it has no
// glyph for is drawn as its "?" and measured as one, whatever the character does in a terminal or to the order
// of what follows it. A test draws a screen once with a hostile text and once with `as_drawn` of it and finds
// the same quads: the text broke nothing of the layout around it.
#pragma once

#include "ov_base/utf8.hpp"
#include "ov_render/face/overlay.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace ov_app::testing {

// Names made to break what is drawn around them: a line feed and a return, a terminal's escape sequences with
// their bell, NUL, DEL, a C1 control introducer, the right-to-left override, an isolate and a line separator.
inline const std::vector<std::string> kHostileNames = {
    "Bo\nrs\rX",
    "\x1b[2J\x1b]0;title\x07Ev",
    std::string("Ni\0ne\x7f", 6),
    "Cy\xc2\x9b" "31m",
    "\xe2\x80\xae" "Dan" "\xe2\x81\xa6" "x" "\xe2\x80\xa8" "y",
};

// `text` with each control character (C0, DEL, C1), bidirectional formatting character and line or paragraph
// separator replaced by "?", as the font draws it.
inline std::string as_drawn(std::string_view text) {
  std::string out;
  for (std::string_view rest = text; !rest.empty();) {
    const auto c = ov_base::decode_utf8_char(rest);
    const std::size_t length = c ? c->length : 1;
    const char32_t p = c ? c->code_point : U'\uFFFD';
    const bool marked = p < 0x20 || (p >= 0x7F && p <= 0x9F) || p == 0x061C || p == 0x200E || p == 0x200F ||
                        (p >= 0x202A && p <= 0x202E) || (p >= 0x2066 && p <= 0x2069) || p == 0x2028 || p == 0x2029;
    if (marked) {
      out += '?';
    } else {
      out += rest.substr(0, length);
    }
    rest.remove_prefix(length);
  }
  return out;
}

// Whether two quad lists hold the same quads, field for field, in the same order.
inline bool same_quads(const std::vector<ov_render::overlay::OverlayQuad>& a,
                       const std::vector<ov_render::overlay::OverlayQuad>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto& x = a[i];
    const auto& y = b[i];
    if (x.rect != y.rect || x.uv != y.uv || x.color != y.color || x.color2 != y.color2 || x.kind != y.kind ||
        x.a != y.a || x.b != y.b || x.layer != y.layer || x.clip != y.clip) {
      return false;
    }
  }
  return true;
}

}  // namespace ov_app::testing
