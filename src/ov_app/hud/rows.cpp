/*
 * Draws the HUD's rows of keys, words and bars, builds the pieces of the action prompt, and wraps
 * longer texts into lines. A prompt goes through two steps: its kind is turned into a list of
 * pieces, and the list is measured as a whole and then drawn from left to right about a centre.
 * For this the width of a piece when measured must equal the step taken when it is drawn. The
 * wrapped texts follow the same idea: counting and drawing share one line-breaking rule, so a box
 * sized by the count fits the lines drawn.
 */
#include "ov_app/hud/rows.hpp"

#include "ov_app/ui/kinds.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_rules/items.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace ov_app::play::hud {
namespace {

using ui::draw::rgba;
namespace overlay = ov_render::overlay;
namespace items = ov_rules::items;

constexpr std::size_t kKeyPanel = 8;

// Scales the atlas's metric_1 from the font's nominal size to the drawn size, text scale included.
// Any font number other than 1 is read as font 0, as in the wrapping code below.
float ascent_units(const HudCtx& ctx, float size) {
  const overlay::Font& f = ctx.ui.overlay.atlas_tables().fonts[ctx.ui.font == 1 ? 1 : 0];
  return f.metric_1 * size * ctx.ui.text_scale / f.nominal_size;
}

void row_solid(HudCtx& ctx, float x, float y, float w, float h, std::uint32_t colour) {
  // Written as "not greater than 0" so that a NaN size is turned away as well.
  if (!(w > 0.0f) || !(h > 0.0f)) return;
  ui::draw::push_solid(ctx.ui.overlay, ctx.ui.pixel_scale, x, y, w, h, colour);
}

// The width a piece takes in the row, which must match the steps of draw_piece_row, or the row is
// no longer centred. A key is its text plus 12, at least 1.4 f, and a gap of 6: at f = 18 even the
// narrowest key takes 25.2 + 6 = 31.2.
float piece_width(const HudCtx& ctx, const PromptPiece& piece, float f) {
  switch (piece.kind) {
    case PromptPiece::Kind::Key:
      return std::max(ui::draw::text_width(ctx.ui, ctx.ui.font, f, piece.text) + 12, 1.4f * f) + 6;
    case PromptPiece::Kind::Bar: return 100;
    default: return ui::draw::text_width(ctx.ui, ctx.ui.font, f, piece.text);
  }
}

std::uint32_t piece_colour(const PromptPiece& piece) {
  switch (piece.kind) {
    case PromptPiece::Kind::Accent: return rgba(0xF0C060FF);
    // The piece's colour has no alpha, so it is moved up a byte and made opaque: 0xF2CF4A becomes
    // 0xF2CF4AFF.
    case PromptPiece::Kind::Coloured: return rgba((piece.colour << 8) | 0xFFu);
    default: return rgba(0xE8DCC0FF);
  }
}

std::string_view door_word(bool hatch) { return hatch ? "the hatch" : "the door"; }

// Lines of the wrap as byte ranges with the advance sums of their glyphs, handed to `visit(start, end, sum)`;
// the same rule for the count and the drawing. `sum(piece, from)` goes on measuring from a sum and `scale`
// turns a sum into units. A line grows word by word, measured on from the sum of the line so far: the same
// sum, bit for bit, as measuring the whole line again for each word.
template <typename Sum, typename Visit>
void wrap_lines(std::string_view text, float max_width, float scale, const Sum& sum, const Visit& visit) {
  // The line so far is text[line_start, last_end), and line_sum belongs to exactly that range. The
  // three change together at each word.
  std::size_t line_start = 0, last_end = 0;
  float line_sum = 0;  // of text[line_start, last_end)
  bool holds_word = false;
  std::size_t word_start = 0;
  while (true) {
    const std::size_t space = text.find(' ', word_start);
    const std::size_t word_end = space == std::string_view::npos ? text.size() : space;
    // Measured from the end of the last word, so the space before the new word counts too.
    float longer = sum(text.substr(last_end, word_end - last_end), line_sum);
    // A line is broken only when it already holds a word. A single word wider than the limit
    // therefore gets a line of its own, uncut, and no empty line is handed out before it.
    if (holds_word && longer * scale > max_width) {
      visit(line_start, last_end, line_sum);
      // The space at the break belongs to neither line. If "ab cd" only has room for "ab", the
      // ranges are 0 to 2 and 3 to 5. The new line's sum starts again from 0, as its word was
      // first measured behind the old line.
      line_start = word_start;
      longer = sum(text.substr(word_start, word_end - word_start), 0.0f);
    }
    line_sum = longer;
    last_end = word_end;
    holds_word = true;
    if (space == std::string_view::npos) break;
    word_start = space + 1;
  }
  // The last line is still open when the loop ends. This call is also made for an empty text,
  // which gives one empty line.
  visit(line_start, text.size(), line_sum);
}

}  // namespace

PromptPiece key_piece(std::string_view text) { return {PromptPiece::Kind::Key, std::string(text), 0, 0}; }
PromptPiece text_piece(std::string_view text) { return {PromptPiece::Kind::Text, std::string(text), 0, 0}; }

// Returns the advance in units, divided back from the pixels that draw_text_at gives, so a caller
// can add it straight to its x.
float hud_text(HudCtx& ctx, float x, float top, float line, float size, std::uint32_t fill, float shadow_most,
               std::uint32_t shadow, std::string_view text) {
  overlay::TextStyle style = ui::draw::kinds::plain(ctx.ui.font);
  if (shadow_most > 0) {
    style.shadow_offset = shadow_most;
    style.shadow_color = shadow;
  }
  const float y = ui::draw::baseline(ctx.ui, ctx.ui.font, top, line, size);
  return ui::draw::draw_text_at(ctx.ui, x, y, size, fill, style, text) / ctx.ui.pixel_scale;
}

void append_number(std::string& out, std::uint64_t value) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits, so to_chars cannot run out of
  // room and its error code needs no check.
  std::array<char, 20> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), written.ptr);
}

// Key names and "Tap" are measured at size 14 whatever `h` is. A key is never narrower than it is
// high, and pads 4 and 5 are 1.3 times as wide as high.
float key_glyph_width(const HudCtx& ctx, const KeyGlyph& glyph, float h) {
  switch (glyph.kind) {
    case KeyGlyph::Kind::Key: return std::max(ui::draw::text_width(ctx.ui, ctx.ui.font, 14, glyph.name) + 12, h);
    case KeyGlyph::Kind::Pad: return glyph.pad == 4 || glyph.pad == 5 ? 1.3f * h : h;
    case KeyGlyph::Kind::Tap: return ui::draw::text_width(ctx.ui, ctx.ui.font, 14, "Tap") + 12;
    case KeyGlyph::Kind::None: return 0;
  }
  return 0;
}

// Takes its width from key_glyph_width and returns it, so a caller that measured first can step on
// by the same amount.
float draw_key_glyph(HudCtx& ctx, float x, float y, float h, const KeyGlyph& glyph) {
  const float w = key_glyph_width(ctx, glyph, h);
  const float p = ctx.ui.pixel_scale;
  switch (glyph.kind) {
    case KeyGlyph::Kind::Key: ui::draw::draw_key_cap(ctx.ui, {x, y, w, h}, glyph.name); break;
    case KeyGlyph::Kind::Pad: ui::draw::draw_pad_glyph(ctx.ui, {x, y, w, h}, glyph.pad); break;
    case KeyGlyph::Kind::Tap: {
      // A pill whose edges are each rounded to whole pixels.
      const float left = ui::draw::rnd(x * p), top = ui::draw::rnd(y * p);
      overlay::OverlayQuad q;
      // The width is the distance between the two rounded edges, not a rounded width, so the right
      // edge lands where x + w itself rounds to. At least one pixel remains.
      q.rect = {left, top, std::max(ui::draw::rnd((x + w) * p) - left, 1.0f),
                std::max(ui::draw::rnd((y + h) * p) - top, 1.0f)};
      q.color = rgba(0x1A1410FF);
      q.color2 = rgba(0xE8DCC0FF);
      q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Box);
      q.a = 2 * p;
      q.b = h * p / 2;
      ui::draw::kinds::quad(ctx.ui.overlay, q, true);
      const float tw = ui::draw::text_width(ctx.ui, ctx.ui.font, 14, "Tap");
      // 16.8 is the line height for size 14, 1.2 × 14, centred in the height of the pill.
      const float base = ui::draw::baseline(ctx.ui, ctx.ui.font, y + (h - 16.8f) / 2, 16.8f, 14);
      ui::draw::draw_text_at(ctx.ui, x + (w - tw) / 2, base, 14, q.color2, ui::draw::kinds::plain(ctx.ui.font), "Tap");
      break;
    }
    case KeyGlyph::Kind::None: break;
  }
  return w;
}

void draw_key_hint(HudCtx& ctx, float cx, float top, float f, const KeyGlyph& glyph, std::string_view label) {
  const float h = 1.2f * f;
  const float gw = key_glyph_width(ctx, glyph, h);
  // Glyph and label are centred as one. The label follows the glyph's width with no gap added, and
  // without a glyph the width is 0 and the label is centred alone.
  float x = cx - (gw + ui::draw::text_width(ctx.ui, ctx.ui.font, f, label)) / 2;
  if (glyph.kind != KeyGlyph::Kind::None) x += draw_key_glyph(ctx, x, top, h, glyph);
  hud_text(ctx, x, top, h, f, rgba(0xA89878FF), 2, rgba(0x000000FF), label);
}

// The gap of 6 after a key is counted even when the key comes last.
float piece_row_width(const HudCtx& ctx, std::span<const PromptPiece> pieces, float f) {
  float sum = 0;
  for (const PromptPiece& piece : pieces) sum += piece_width(ctx, piece, f);
  return sum;
}

void draw_piece_row(HudCtx& ctx, std::span<const PromptPiece> pieces, float cx, float top, float f) {
  const float p = ctx.ui.pixel_scale;
  const float line = 1.2f * f;
  const float base = ui::draw::baseline(ctx.ui, ctx.ui.font, top, line, f);
  const float ascent = ascent_units(ctx, f);
  // The whole row is measured before the first piece is drawn, since the start depends on all the
  // widths.
  float x = cx - piece_row_width(ctx, pieces, f) / 2;
  for (const PromptPiece& piece : pieces) {
    switch (piece.kind) {
      case PromptPiece::Kind::Key: {
        const float tw = ui::draw::text_width(ctx.ui, ctx.ui.font, f, piece.text);
        const float cw = std::max(tw + 12, 1.4f * f);
        // The cap is set from the baseline, not from the line's top: it begins one unit above the
        // ascent and is 3 units higher than the line, so it encloses the letters.
        const ui::draw::PixelRect px = ui::draw::to_pixels(p, {x, base - ascent - 1, cw, line + 3});
        ui::draw::kinds::panel(ctx.ui.overlay, kKeyPanel, px.x, px.y, px.w, px.h, p, rgba(0xFFFFFFFF));
        ui::draw::draw_text_at(ctx.ui, x + (cw - tw) / 2, base, f, rgba(0x1A1410FF), ui::draw::kinds::plain(ctx.ui.font),
                               piece.text);
        x += cw + 6;
        break;
      }
      case PromptPiece::Kind::Bar: {
        // The bar is 12 high, so this puts its middle at half the ascent above the baseline, level
        // with the words beside it.
        const float b = base - ascent / 2 - 6;
        row_solid(ctx, x + 10, b, 94, 12, rgba(0x1A140EFF));
        row_solid(ctx, x + 12, b + 2, 90, 8, rgba(0x00000099));
        // A NaN would pass through std::clamp, so it is shown as an empty bar.
        const float v = std::isnan(piece.value) ? 0.0f : std::clamp(piece.value, 0.0f, 1.0f);
        // A bar at 0 still shows a one-pixel sliver.
        const ui::draw::PixelRect px = ui::draw::to_pixels(p, {x + 12, b + 2, v * 90, 8});
        overlay::OverlayQuad q;
        q.rect = {px.x, px.y, px.w, px.h};
        q.color = q.color2 = rgba(0x7AD06AFF);
        ui::draw::kinds::quad(ctx.ui.overlay, q, true);
        // The same 100 as in piece_width.
        x += 100;
        break;
      }
      // Text, Accent and Coloured pieces differ in colour only.
      default: {
        overlay::TextStyle style = ui::draw::kinds::shadowed(ctx.ui.font, 2);
        x += ui::draw::draw_text_at(ctx.ui, x, base, f, piece_colour(piece), style, piece.text) / p;
        break;
      }
    }
  }
}

// Item 0 stands for gold coins and trinkets have a colour of their own, so rarity counts only for
// the rest. The kind is checked before item_def is asked about it, because the number may be no
// known item.
std::uint32_t item_label_colour(std::uint8_t item, std::uint8_t rarity) {
  if (item == 0) return 0xF2CF4A;
  if (items::is_item_kind(static_cast<items::ItemKind>(item)) &&
      items::item_def(static_cast<items::ItemKind>(item)).category == items::ItemCategory::Trinket) {
    return 0xF0B050;
  }
  static constexpr std::uint32_t kRarity[4] = {0xC8C2B4, 0x6FD06A, 0x5A9CF0, 0xB46CF0};
  // A rarity above 3 takes the last colour instead of reading past the table.
  return kRarity[std::min<std::uint8_t>(rarity, 3)];
}

// Rebuilds `out` from nothing, so the caller can keep one vector from frame to frame. The
// comma-joined calls below run from left to right, which is the order of the pieces on the screen.
// A prompt without a key piece only informs: there is nothing to press.
void action_prompt_pieces(const ActionPrompt& prompt, std::string_view use_key, std::vector<PromptPiece>& out) {
  using K = ActionPrompt::Kind;
  using P = PromptPiece::Kind;
  out.clear();
  const auto key = [&] { out.push_back(key_piece(use_key)); };
  const auto text = [&](std::string t) { out.push_back({P::Text, std::move(t), 0, 0}); };
  const auto accent = [&](std::string t) { out.push_back({P::Accent, std::move(t), 0, 0}); };
  const auto bar = [&](double v) { out.push_back({P::Bar, {}, 0, static_cast<float>(v)}); };
  const auto item_name = [&](std::uint8_t item) -> std::string_view {
    const auto kind = static_cast<items::ItemKind>(item);
    // An unknown item number still gives a readable prompt, "Pick up something".
    return items::is_item_kind(kind) ? items::item_def(kind).name : std::string_view("something");
  };
  switch (prompt.kind) {
    case K::Mount: key(), text("Mount"); break;
    case K::Dismount: key(), text("Dismount"); break;
    case K::RidingBehind:
      accent(fmt::format("Riding behind {}", prompt.name)), text(" \u00b7 "), key(), text("Get off");
      break;
    case K::RideBehind: key(), text(fmt::format("Ride behind {}", prompt.name)); break;
    case K::OpenDoor: key(), text(fmt::format("Open {}", door_word(prompt.flag))); break;
    case K::ShutDoor: key(), text(fmt::format("Shut {}", door_word(prompt.flag))); break;
    case K::Locked: text("Locked"); break;
    case K::Barred:
      if (prompt.flag) {
        text("Barred for the night \u00b7 "), key(), text("Knock");
      } else {
        text("Barred for the night");
      }
      break;
    case K::LookIn: key(), text(fmt::format("Look in the {}", prompt.name)); break;
    case K::PickUp: {
      key(), text("Pick up ");
      const auto kind = static_cast<items::ItemKind>(prompt.item);
      // The item's tier serves as its rarity for the label's colour, and an unknown kind counts as
      // tier 0.
      const std::uint8_t tier = items::is_item_kind(kind) ? items::item_def(kind).tier : 0;
      // Item 0 reads as its count, "25 gold". Other items show a count only above 1, so three of a
      // kind end in "×3" and a single one is just its name.
      std::string label = prompt.item == 0 ? fmt::format("{} gold", prompt.count)
                          : prompt.count > 1 ? fmt::format("{} \u00d7{}", item_name(prompt.item), prompt.count)
                                             : std::string(item_name(prompt.item));
      out.push_back({P::Coloured, std::move(label), item_label_colour(prompt.item, tier), 0});
      break;
    }
    case K::Pick: {
      key(), text("Pick ");
      const auto kind = static_cast<items::ItemKind>(prompt.item);
      // An unknown kind falls back to the colour of plain text.
      const std::uint32_t colour = items::is_item_kind(kind) ? items::item_def(kind).colour : 0xE8DCC0;
      out.push_back({P::Coloured, std::string(item_name(prompt.item)), colour, 0});
      break;
    }
    case K::Trade:
      if (prompt.flag) {
        key(), text("Trade");
      } else {
        text("The trader waits out the fight");
      }
      break;
    case K::OpenChest: key(), text(prompt.flag ? "Open the great chest" : "Open the chest"); break;
    case K::NoticeBoard: key(), text("Read the notice board"); break;
    case K::TalkTo: key(), text(fmt::format("Talk to {}", prompt.name)); break;
    case K::Revive:
      key(), text(fmt::format("Hold to revive {}", prompt.name));
      // The bar appears only once the revive has begun, so the row grows wider and is centred anew
      // at that moment.
      if (prompt.progress > 0) bar(prompt.progress);
      break;
    case K::Scroll:
      // Three cases: the scroll is being read, with its bar from the very start; the player has a
      // scroll and is offered the key; or there is none and the line only says what would help.
      if (prompt.flag) {
        text(fmt::format("Reading the Scroll of Resuscitation over {}", prompt.name)), bar(prompt.progress);
      } else if (prompt.has_scroll) {
        key(), text(fmt::format("Read a Scroll of Resuscitation over {}", prompt.name));
      } else {
        accent(fmt::format("{} has fallen: a Scroll of Resuscitation would raise them", prompt.name));
      }
      break;
    case K::OpenSack: key(), text("Open your sack"); break;
    case K::TakeUpSack: key(), text("Take up the sack, to carry it to its owner"); break;
    case K::Kiss: key(), text(fmt::format("Kiss {}", prompt.name)); break;
    case K::BoardBoat: key(), text("Get in the boat"); break;
    case K::GoAshore: key(), text("Go ashore"); break;
    case K::NoShore: text("No shore near"); break;
  }
}

void draw_action_prompt(HudCtx& ctx, std::span<const PromptPiece> pieces, bool touch) {
  const float W = ctx.width;
  // On a touch screen up to 760 wide the prompt is centred in what is left beside 134 units on the
  // right: at W = 700 the centre is 283 instead of 350.
  const float cx = touch && W <= 760 ? (W - 134) / 2 : W / 2;
  // 21.6 is the line height for size 18, so the row ends 92 units above the bottom edge. On a
  // screen 720 high its top is at 606.4.
  draw_piece_row(ctx, pieces, cx, ctx.height - 92 - 21.6f, 18);
}

}  // namespace ov_app::play::hud

namespace ov_app::play::hud::feed {

// Needs no HUD context: it reads the shared atlas and takes the text scale as `s`. For the count
// to match draw_wrapped, font, width, size and text scale must be the same as there. It counts all
// lines, also those beyond the number a drawing function would show, and an empty text counts as
// one line.
std::uint64_t wrapped_line_count(std::string_view text, std::uint8_t font, float max_width, float f, float s) {
  const overlay::Atlas& tables = overlay::atlas();
  const float scale = s * f / tables.fonts[font == 1 ? 1 : 0].nominal_size;
  std::uint64_t lines = 0;
  wrap_lines(
      text, max_width, scale,
      [&](std::string_view piece, float from) { return overlay::advance_sum(tables, font, piece, from); },
      [&](std::size_t, std::size_t, float) { ++lines; });
  return std::max<std::uint64_t>(lines, 1);
}

namespace {

// The plain text style of `font` with the wrapped text's outline and shadow.
overlay::TextStyle wrap_text_style(std::uint8_t font, const WrapStyle& style) {
  overlay::TextStyle drawn = ui::draw::kinds::plain(font);
  drawn.outline_width = style.outline_width;
  drawn.outline_color = style.outline_colour;
  drawn.shadow_offset = style.shadow_most;
  drawn.shadow_color = style.shadow_colour;
  return drawn;
}

}  // namespace

float draw_wrapped(HudCtx& ctx, float cx, float max_width, float top, float f, std::uint32_t colour,
                   const WrapStyle& style, std::string_view text) {
  // An empty text takes no height here, although wrapped_line_count gives 1 for it.
  if (text.empty()) return top;
  const overlay::Atlas& tables = ctx.ui.overlay.atlas_tables();
  const std::uint8_t font = ctx.ui.font;
  // The text scale enters the measuring here, while draw_text_at is handed the plain f together
  // with ctx.ui.
  const float size = f * ctx.ui.text_scale;
  const overlay::TextStyle drawn = wrap_text_style(font, style);
  const float scale = size / tables.fonts[font == 1 ? 1 : 0].nominal_size;
  int k = 0;
  wrap_lines(
      text, max_width, scale,
      [&](std::string_view piece, float from) { return overlay::advance_sum(tables, font, piece, from); },
      [&](std::size_t start, std::size_t end, float sum) {
        // At most six lines are drawn. The wrap runs on to the end of the text, but k stands
        // still, so the returned height covers the drawn lines only.
        if (k >= 6) return;
        const std::string_view line = text.substr(start, end - start);
        // The wrap has already summed the advances of this line, so centring it needs no second
        // measuring.
        const float w = sum * scale;
        const float y = ui::draw::baseline(ctx.ui, font, top + static_cast<float>(k) * 1.2f * f, 1.2f * f, f);
        ui::draw::draw_text_at(ctx.ui, cx - w / 2, y, f, colour, drawn, line);
        ++k;
      });
  // The y just below the last drawn line, where a caller can go on: eight lines at f = 10 from top
  // 100 give 100 + 6 × 12 = 172.
  return top + static_cast<float>(k) * 1.2f * f;
}

// Unlike draw_wrapped, the caller sets the line height and the greatest number of lines, and no
// height is returned. Lines start at `x`, so the sum handed over by the wrap is not needed. With
// `most` at 0 nothing is drawn.
void draw_wrapped_left(HudCtx& ctx, float x, float max_width, float top, float f, float line, std::size_t most,
                       std::uint32_t colour, const WrapStyle& style, std::string_view text) {
  if (text.empty()) return;
  const overlay::Atlas& tables = ctx.ui.overlay.atlas_tables();
  const std::uint8_t font = ctx.ui.font;
  const float size = f * ctx.ui.text_scale;
  const overlay::TextStyle drawn = wrap_text_style(font, style);
  const float scale = size / tables.fonts[font == 1 ? 1 : 0].nominal_size;
  std::size_t k = 0;
  wrap_lines(
      text, max_width, scale,
      [&](std::string_view piece, float from) { return overlay::advance_sum(tables, font, piece, from); },
      [&](std::size_t start, std::size_t end, float) {
        if (k >= most) return;
        const float y = ui::draw::baseline(ctx.ui, font, top + static_cast<float>(k) * line, line, f);
        ui::draw::draw_text_at(ctx.ui, x, y, f, colour, drawn, text.substr(start, end - start));
        ++k;
      });
}

}  // namespace ov_app::play::hud::feed
