// atlas.txt grammar: lines end at line feeds (a carriage return before one is dropped); a line starting with
// "#" is a comment; words are parted by white space; empty lines and unknown first words are ignored.
//   atlas W H                   the atlas size (numbers read as floats, converted with saturation)
//   font F NAME S D M1 M2       font 0 or 1: nominal size, distance spread, vertical metrics
//   g F C X Y W H OX OY A       a glyph: code point, rect, offset, advance
//   icon NAME X Y W H P         a sprite of the 39 names (others ignored), with its padding
//   panel NAME X Y W H L T R B  a panel of the 9 names (others ignored), with its borders
// A number that does not parse, or a recognised line too short for its form, stops the program.
#include "ov_render/face/overlay/advance.hpp"
#include "ov_render/face/overlay/atlas.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/utf8.hpp"

#include <algorithm>

namespace ov_render::overlay {
namespace {

// The carried texts, each one raw string literal written by scripts/ui_bake.
constexpr char kCarried[] =
#include "ov_render/passes/overlay/atlas_txt.inc"
    ;

constexpr char kItemTable[] =
#include "ov_render/passes/overlay/items_txt.inc"
    ;

// Splits on spaces and tabs; runs of them give no empty words. The views point into `line`, so the
// text behind it must outlive the result.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

float number(std::string_view word) {
  const std::optional<float> v = ov_base::parse_f32(word);
  if (!v) ov_base::fatal("atlas.txt: a number");
  return *v;
}

// Must run before a line's words are indexed, as `operator[]` does not check the range. Extra
// words are accepted.
void need(const std::vector<std::string_view>& words, std::size_t n) {
  if (words.size() < n) ov_base::fatal("atlas.txt: a line too short for its form");
}

// Compares the parsed float exactly, so "1" and "1.0" both name font 1, while 0.5 or NaN stops the
// program.
Font& font_of(Atlas& a, std::string_view word) {
  const float f = number(word);
  if (f == 0.0f) return a.fonts[0];
  if (f == 1.0f) return a.fonts[1];
  ov_base::fatal("atlas.txt: a font index out of range");
}

// A linear search that returns the position of a name, which the parser uses as the index into the
// atlas arrays.
template <std::size_t N>
std::optional<std::size_t> id_of(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}

}  // namespace

// A name's position is its index in `Atlas::sprites`, so reordering this list changes which sprite
// an index yields. An extra name fails to compile, but a missing one would leave an empty name at
// the end.
const std::array<std::string_view, kSpriteCount> kSpriteNames = {
    "sword",       "bow",         "fire",        "ice",          "lightning", "mend",     "wind",
    "brambles",    "block",       "jump",        "dodge",        "pause",     "chat",     "bag",
    "map",         "sheet",       "quick",       "weapon",       "spur",      "crouch",   "horse",
    "view",        "emote",       "interact",    "chevron_up",   "chevron_down", "chevron_left",
    "chevron_right", "check",     "cross",       "lock",         "coin",      "marker",   "eye_shut",
    "pad_trigger", "pad_dpad",    "pad_start",   "pad_view",     "mic",
};

// Indexes `Atlas::panels` in the same way as the sprite names.
const std::array<std::string_view, kPanelCount> kPanelNames = {
    "bar", "bar_short", "slot_quick", "slot", "slot_on", "slot_sheathed", "bar_healed", "button", "key",
};

const std::array<std::string_view, 66> kItemIconNames = {
    "gold",         "healthPotion", "manaPotion",   "tonic",         "meatSmall",   "meatLarge",
    "oldSword",     "woodenShield", "shortBow",     "apprenticeFocus", "paddedMail", "sword1",
    "sword2",       "sword3",       "shield1",      "shield2",       "shield3",     "bow1",
    "bow2",         "bow3",         "focus1",       "focus2",        "focus3",      "armor1",
    "armor2",       "armor3",       "ringVigour",   "amuletMending", "emberCharm",  "frostCharm",
    "huntersCharm", "swiftfootBand", "brownCap",    "redCap",        "glowCap",     "bread",
    "cheese",       "ale",          "stew",         "apples",        "smokedFish",  "herbs",
    "cloth",        "wool",         "pots",         "tools",         "hides",       "salt",
    "candles",      "flour",        "pageFire",     "pageIce",       "pageLightning", "pageMend",
    "pageWind",     "pageBrambles", "primer",       "book4",         "book5",       "book6",
    "scrollRevive", "lantern",      "sack",         "letter",        "pack16",      "pack20",
};

// Takes ASCII from a direct table and finds other characters by binary search, which needs
// `glyphs` sorted by code point. A character without a glyph falls back to "?", and the result is
// null only when the font lacks that too.
const Glyph* Font::lookup(char32_t c) const {
  if (c < 128) {
    if (ascii[c].present) return &ascii[c];
  } else {
    const auto it = std::lower_bound(glyphs.begin(), glyphs.end(), static_cast<std::uint32_t>(c),
                                     [](const auto& g, std::uint32_t code) { return g.first < code; });
    if (it != glyphs.end() && it->first == c) return &it->second;
  }
  return ascii['?'].present ? &ascii['?'] : nullptr;
}

// Reads the text line by line and dispatches on the first word. When atlas, font, icon, panel or
// ASCII glyph lines repeat, the last one wins; for other glyphs the first wins, because duplicates
// stay in the list and the search finds the earliest.
Atlas parse_atlas(std::string_view text) {
  Atlas a;
  std::size_t pos = 0;
  // The loop also runs once at `pos == text.size()`, where it sees an empty line and moves `pos`
  // past the end, so empty text and a closing line feed both end cleanly.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string_view> w = words_of(line);
    if (w.empty()) continue;
    if (w[0] == "atlas") {
      need(w, 3);
      a.width = ov_base::saturating_cast<std::uint32_t>(number(w[1]));
      a.height = ov_base::saturating_cast<std::uint32_t>(number(w[2]));
    } else if (w[0] == "font") {
      // The count of 7 includes the font's name, which must be there but is not stored.
      need(w, 7);
      Font& f = font_of(a, w[1]);
      f.nominal_size = number(w[3]);
      f.spread = number(w[4]);
      f.metric_1 = number(w[5]);
      f.metric_2 = number(w[6]);
    } else if (w[0] == "g") {
      need(w, 10);
      Font& f = font_of(a, w[1]);
      // The code point is read as a float, which is exact for whole numbers up to 2^24 and so for
      // all of Unicode.
      const double code = static_cast<double>(number(w[2]));
      // The negated range test also rejects NaN, for which both comparisons are false. Surrogates,
      // 0xD800 to 0xDFFF, are not characters and stop the program too.
      if (!(code >= 0.0 && code <= 0x10FFFF) || (code >= 0xD800 && code <= 0xDFFF)) {
        ov_base::fatal("atlas.txt: a character");
      }
      const auto c = static_cast<std::uint32_t>(code);
      const Glyph g{true, number(w[3]), number(w[4]), number(w[5]), number(w[6]),
                    number(w[7]), number(w[8]), number(w[9])};
      // The limit of 128 must agree with the one in `Font::lookup`, or glyphs would be stored
      // where the lookup does not search.
      if (c < 128) {
        f.ascii[c] = g;
      } else {
        f.glyphs.emplace_back(c, g);
      }
    } else if (w[0] == "icon") {
      need(w, 7);
      // The numbers are parsed before the name is looked up, so a bad number stops the program
      // even on an icon whose name is ignored.
      const Sprite s{number(w[2]), number(w[3]), number(w[4]), number(w[5]), number(w[6])};
      if (const auto id = id_of(kSpriteNames, w[1])) a.sprites[*id] = s;
    } else if (w[0] == "panel") {
      need(w, 10);
      const Panel p{number(w[2]), number(w[3]), number(w[4]), number(w[5]),
                    number(w[6]), number(w[7]), number(w[8]), number(w[9])};
      if (const auto id = id_of(kPanelNames, w[1])) a.panels[*id] = p;
    }
  }
  // Sorting waits until all lines are read, so glyph lines may come in any order. It must happen
  // before any `lookup`.
  for (Font& f : a.fonts) {
    std::stable_sort(f.glyphs.begin(), f.glyphs.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
  }
  return a;
}

// The array ends with the literal's terminating null, which the length leaves out.
std::string_view atlas_text() { return {kCarried, sizeof(kCarried) - 1}; }

const Atlas& atlas() {
  // Parsed on the first call and shared afterwards; initialisation of a local static is
  // thread-safe in C++.
  static const Atlas parsed = parse_atlas(atlas_text());
  return parsed;
}

// Adds glyph advances to `from`. Passing one call's result into the next gives the same rounding
// as a single pass, provided the text is not split inside a UTF-8 sequence. Any font number but 1
// means font 0.
float advance_sum(const Atlas& a, std::uint8_t font, std::string_view text, float from) {
  const Font& f = a.fonts[font == 1 ? 1 : 0];
  float sum = from;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      // ASCII, the common case, straight from the table.
      const Glyph* g = f.ascii[byte].present ? &f.ascii[byte] : f.lookup(byte);
      if (g != nullptr) sum += g->advance;
      ++i;
      continue;
    }
    // Stays at the replacement character when decoding fails, so invalid bytes are measured as
    // that glyph, or as "?" if the font has none.
    char32_t c = 0xFFFD;
    if (const auto d = ov_base::decode_utf8_char(text.substr(i))) {
      c = d->code_point;
      i += d->length;
    } else {
      // One replacement for the maximal invalid subpart, as lossy decoding reads it.
      const auto fault = ov_base::first_utf8_fault(text.substr(i));
      // Without a positive error length, the rest of the text counts as one replacement. Either
      // way `i` advances, so the loop ends.
      i += (fault && fault->error_len > 0) ? fault->error_len : text.size() - i;
    }
    if (const Glyph* g = f.lookup(c)) sum += g->advance;
  }
  return sum;
}

std::pair<float, float> text_width(std::uint8_t font, float size, std::string_view text) {
  return text_width(atlas(), font, size, text);
}

// Builds the table once, on first use. Unlike `parse_atlas`, it skips lines that are too short or
// hold a bad number instead of stopping the program.
const std::vector<ItemIcon>& item_icons() {
  static const std::vector<ItemIcon> table = [] {
    std::vector<ItemIcon> out;
    const std::string_view all(kItemTable, sizeof(kItemTable) - 1);
    std::size_t pos = 0;
    while (pos < all.size()) {
      std::size_t end = all.find('\n', pos);
      if (end == std::string_view::npos) end = all.size();
      const std::vector<std::string_view> w = words_of(all.substr(pos, end - pos));
      pos = end + 1;
      if (w.size() < 6 || w[0] != "icon") continue;
      const auto x = ov_base::parse_f32(w[2]), y = ov_base::parse_f32(w[3]);
      const auto wd = ov_base::parse_f32(w[4]), ht = ov_base::parse_f32(w[5]);
      if (!x || !y || !wd || !ht) continue;
      // Turns position and size into two opposite corners, divided by 1024: x 512 with width 256
      // gives 0.5 and 0.75.
      out.push_back({std::string(w[1]), *x / 1024.0f, *y / 1024.0f, (*x + *wd) / 1024.0f, (*y + *ht) / 1024.0f});
    }
    // `item_icon` searches by bisection and needs this order. The stable sort keeps equal names in
    // text order, so the first of them is found.
    std::stable_sort(out.begin(), out.end(), [](const ItemIcon& a, const ItemIcon& b) { return a.name < b.name; });
    return out;
  }();
  return table;
}

std::optional<ItemIcon> item_icon(std::string_view name) {
  const auto& t = item_icons();
  const auto it = std::lower_bound(t.begin(), t.end(), name,
                                   [](const ItemIcon& i, std::string_view n) { return i.name < n; });
  // `lower_bound` gives the first name not below the one sought, so equality must still be
  // checked.
  if (it == t.end() || it->name != name) return std::nullopt;
  return *it;
}

}  // namespace ov_render::overlay
