/*
 * Draws the law's share of the HUD: the watched line and standing, the bounties, the chest notice,
 * the hunt, the body and lock prompts, the cell and the dialog of the watch. draw_law runs these
 * in a fixed order and carries a `y` down the screen, so a block may depend on what was drawn
 * above it. The dialog's geometry comes from choice_layout, which both the drawing and the status
 * line's placing use and which therefore has to agree with draw_dialog. Text is built in a shared
 * LawScratch whose strings are overwritten from block to block.
 */
#include "ov_app/hud/law.hpp"

#include "ov_app/ui/kinds.hpp"
#include "ov_app/ui/palette.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/float_text.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_sim/tick.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

namespace ov_app::play::hud::law {
namespace {

namespace overlay = ov_render::overlay;
namespace kinds = ui::draw::kinds;
using ui::draw::rgba;
using ui::draw::rnd;
using ui::draw::with_alpha;

// The atlas sprites of the watch's status.
constexpr std::size_t kViewSprite = 21, kEyeShutSprite = 33;

constexpr std::uint32_t kBlack = rgba(0x000000FF);
constexpr std::uint32_t kRed = rgba(0xFF8A6AFF);
constexpr std::uint32_t kDim = rgba(0xC8B890FF);
constexpr std::uint32_t kPale = rgba(0xE8D8B0FF);
constexpr std::uint32_t kStanding = rgba(0xE8D8B0BF);
constexpr std::uint32_t kHint = rgba(0xA89878FF);

// Holds a signed count at 0 from below, because casting -1 straight to unsigned would show
// 4294967295.
std::uint32_t count(std::int32_t v) { return v > 0 ? static_cast<std::uint32_t>(v) : 0; }

float width_of(const HudCtx& ctx, float size, std::string_view text) {
  return ui::draw::text_width(ctx.ui, ctx.ui.font, size, text);
}

// A box whose corner and sides are each × p and rounded, the sides at least a pixel.
void box(HudCtx& ctx, float x, float y, float w, float h, std::uint32_t fill, std::uint32_t edge, float border) {
  const float p = ctx.ui.pixel_scale;
  overlay::OverlayQuad q;
  q.rect = {rnd(x * p), rnd(y * p), std::max(rnd(w * p), 1.0f), std::max(rnd(h * p), 1.0f)};
  q.color = fill;
  q.color2 = edge;
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Box);
  // The border isn't scaled here as the sides are, so callers hand it over in pixels, as
  // draw_dialog does with rnd(2 * p).
  q.a = border;
  kinds::quad(ctx.ui.overlay, q, true);
}
void solid(HudCtx& ctx, float x, float y, float w, float h, std::uint32_t colour) {
  // The packed colour has its alpha in the top byte; a fully clear one adds no quad.
  if ((colour >> 24) == 0) return;
  box(ctx, x, y, w, h, colour, colour, 0);
}

// One text of a run.
struct Piece {
  std::string_view text;
  std::uint32_t colour;
};
// The pieces side by side from `x` in a line box (top, line) at `size`; returns the x after the last.
float run_at(HudCtx& ctx, float x, float top, float line, float size, std::initializer_list<Piece> pieces,
             float shadow_most = 2, std::uint32_t shadow = kBlack) {
  // hud_text gives the width to move on by, so the pieces join without being measured first.
  for (const Piece& piece : pieces)
    x += hud_text(ctx, x, top, line, size, piece.colour, shadow_most, shadow, piece.text);
  return x;
}
// The pieces centred on `cx`.
void run_centred(HudCtx& ctx, float cx, float top, float line, float size, std::initializer_list<Piece> pieces,
                 float shadow_most = 2, std::uint32_t shadow = kBlack) {
  // Centring needs the total width before the first piece is drawn, so the pieces are measured at
  // the same size they are then drawn with. A total of 100 about 400 starts at 350.
  float total = 0;
  for (const Piece& piece : pieces) total += width_of(ctx, size, piece.text);
  run_at(ctx, cx - total / 2, top, line, size, pieces, shadow_most, shadow);
}
void centred(HudCtx& ctx, float cx, float top, float size, std::uint32_t colour, std::string_view text) {
  run_centred(ctx, cx, top, 1.2f * size, size, {{text, colour}});
}

// The key glyph of the hints by input kind: the first key's cap, the D-pad up, or none on touch.
KeyGlyph hint_glyph(const HudInput& input) {
  if (input.input_kind == 1) return {KeyGlyph::Kind::Pad, {}, 10};
  if (input.input_kind == 2) return {};
  return {KeyGlyph::Kind::Key, input.keys[0], 0};
}

// 12: the cell's lines, or the sleeping notice.
void draw_cell(HudCtx& ctx, const HudInput& input, LawScratch& scratch) {
  const LawView& v = input.view;
  const float W = ctx.width, H = ctx.height;
  // Sleeping replaces the cell's lines altogether: a nearly opaque black over the whole screen,
  // then the notice and the key hint.
  if (v.cell_asleep) {
    solid(ctx, 0, 0, W, H, rgba(0x000000E6));
    const float Z = std::clamp(0.026f * W, 20.0f, 32.0f);
    centred(ctx, W / 2, H / 2 - Z, Z, kHint, "Asleep on the straw\u2026");
    std::string& label = scratch.line;
    // cell_time appends, so the label has to be begun with an assign that drops the text of the
    // block before.
    label.assign(" \u00b7 ");
    cell_time(v.cell_hours_left, true, label);
    label.append(" left \u00b7 or move to wake");
    draw_key_hint(ctx, W / 2, H / 2 - Z + 1.2f * Z + 8, std::clamp(0.014f * W, 13.0f, 17.0f), hint_glyph(input), label);
    return;
  }
  // Reading the label without a check relies on draw_law calling this only when a cell label is
  // present.
  const std::string& town = *v.cell_label;
  std::string& title = scratch.line;
  std::string& subtitle = scratch.second;
  title.clear();
  subtitle.clear();
  bool hint = false;
  // The escort has three cases: not set means the player is already in the cell, set but empty
  // means there is no guard to name, and a name tells whom to follow.
  if (v.cell_escort) {
    fmt::format_to(std::back_inserter(title), "To the cell, {}", town);
    if (v.cell_escort->empty()) {
      subtitle.assign("Walk into the cell.");
    } else {
      fmt::format_to(std::back_inserter(subtitle), "Follow {} of the watch, and walk in.", *v.cell_escort);
    }
  } else {
    fmt::format_to(std::back_inserter(title), "The cell, {}", town);
    if (v.cell_door_open) {
      // Hours of 0, below 0 or NaN fail this comparison and fall through to the served text.
      subtitle.assign("The door stands open.");
    } else if (v.cell_hours_left > 0) {
      cell_time(v.cell_hours_left, false, subtitle);
      fmt::format_to(std::back_inserter(subtitle), " of {} behind the bars.", ov_base::format_f64(v.cell_sentence_hours));
      // The sleep and lock hint goes with a shut door and time left to serve; in the other cases
      // the flag stays false.
      hint = true;
    } else {
      subtitle.assign("Your time is served. The watch is coming to let you out.");
    }
  }
  // Sizes follow the window's width within limits: a width of 1000 gives a title of 30 and a
  // subtitle of 16, and from about 1267 the title stays at 38.
  const float T = std::clamp(0.03f * W, 22.0f, 38.0f), U = std::clamp(0.016f * W, 14.0f, 20.0f);
  const float top = 0.13f * H;
  centred(ctx, W / 2, top, T, kDim, title);
  const float sub = top + 1.2f * T + 6;
  centred(ctx, W / 2, sub, U, kHint, subtitle);
  if (hint) {
    draw_key_hint(ctx, W / 2, sub + 1.2f * U + 6, U, hint_glyph(input),
                  " Sleep on the straw \u00b7 hold Use at the door to work its lock");
  }
}

// 13: the choice dialog.
void draw_dialog(HudCtx& ctx, const HudInput& input, const ChoiceLayout& layout, LawScratch& scratch) {
  const LawView& v = input.view;
  const float p = ctx.ui.pixel_scale;
  const auto [px, py, pw, ph] = layout.panel;
  box(ctx, px, py, pw, ph, rgba(0x140E0ADB), rgba(0x6A5030FF), rnd(2 * p));
  std::string& title = scratch.line;
  // The name is present because draw_law draws the dialog only when `demand_by` is set.
  title.assign(*v.demand_by);
  title.append(" of the watch");
  hud_text(ctx, px + 16, py + 12, 15.6f, 13, kDim, 2, kBlack, title);
  choice_prompt(v, scratch.prompt);
  // The prompt starts at 31.6, which is the 12 above the name, its 15.6 line and a gap of 4.
  // choice_layout counts the same distances and the same wrap width, so a change here has to be
  // made there too or the text will run into the buttons.
  feed::draw_wrapped_left(ctx, px + 16, layout.wrap_width, py + 31.6f, 18, 21.6f, 4, kPale, {0, 0, 1, kBlack},
                          scratch.prompt);
  static constexpr std::uint8_t kPad[4] = {10, 13, 11, 12};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto [bx, by, bw, bh] = layout.buttons[i];
    // Only the first choice, paying, is dimmed when the gold is short, to 0x66 of 0xFF or 40 %; it
    // is still drawn and keeps its place.
    const std::uint32_t a = i == 0 && !v.demand_affordable ? 0x66 : 0xFF;
    box(ctx, bx, by, bw, bh, with_alpha(rgba(0x2E2218FF), a), with_alpha(rgba(0x7A6040FF), a), std::max(rnd(p), 1.0f));
    float x = bx + 8;
    const float top = by + (bh - 18) / 2;
    // Touch has no key to show, so its label starts at the button's padding.
    if (input.input_kind != 2) {
      const KeyGlyph glyph = input.input_kind == 1 ? KeyGlyph{KeyGlyph::Kind::Pad, {}, kPad[i]}
                                                   : KeyGlyph{KeyGlyph::Kind::Key, input.keys[i], 0};
      x += draw_key_glyph(ctx, x, top, 18, glyph) + 6;
    }
    choice_label(i, v.demand_fine, scratch.label);
    hud_text(ctx, x, top, 18, 15, with_alpha(kPale, a), 1, kBlack, scratch.label);
  }
  // The bar stands for 25 seconds: with 10 left it is 0.4 of the width, with more than 25 it stays
  // full, and past the deadline it is held at 0.
  const double remaining = std::max(static_cast<double>(v.demand_until - input.tick) / ov_sim::kTicksPerSecond, 0.0);
  const auto fraction = static_cast<float>(std::min(remaining / 25.0, 1.0));
  solid(ctx, px + 16, py + ph - 13, layout.wrap_width * fraction, 3, ui::palette::kGold);
}

}  // namespace

// Leaves the text empty when there is no place name, or when the standing is 0 and prices are less
// than 5 % up. A NaN factor fails the comparison and counts as no price rise.
void standing_text(const LawView& view, std::string& out) {
  out.clear();
  if (!view.here_name) return;
  const double standing = view.here_standing, factor = view.price_factor;
  const bool prices = factor >= 1.05;
  if (standing == 0 && !prices) return;
  out.assign(*view.here_name);
  // Only a positive standing gets a plus written here; a standing of 0 appears as such when the
  // prices alone call for the line.
  out.append(standing > 0 ? ": standing +" : ": standing ");
  out.append(ov_base::format_f64(standing));
  if (prices) {
    out.append(" \u00b7 prices \u00d7");
    // Remembering where the number starts keeps the trimming below within it. 1.50 becomes 1.5 and
    // 10.00 becomes 10, since the first loop stops at the point and so spares the zeros before it.
    const std::size_t number = out.size();
    fmt::format_to(std::back_inserter(out), "{:.2f}", std::min(factor, 1e9));
    while (out.size() > number && out.back() == '0') out.pop_back();
    while (out.size() > number && out.back() == '.') out.pop_back();
  }
}

// The forms that return a string build a new one; those with `out` refill the caller's, so its
// storage can be reused from frame to frame.
std::string standing_text(const LawView& view) {
  std::string out;
  standing_text(view, out);
  return out;
}

void choice_prompt(const LawView& view, std::string& out) {
  // A count of 0 or less leaves the stolen things out of the sentence, 1 takes the singular
  // wording and more are written as a number.
  const std::uint32_t stolen = count(view.demand_stolen);
  out.assign("You owe ");
  append_number(out, view.demand_fine);
  out.append(" gold to ");
  out.append(view.demand_town_name);
  if (stolen == 1) out.append(", and 1 stolen thing back");
  if (stolen > 1) {
    out.append(", and ");
    append_number(out, stolen);
    out.append(" stolen things back");
  }
  out.push_back('.');
}

std::string choice_prompt(const LawView& view) {
  std::string out;
  choice_prompt(view, out);
  return out;
}

// The index is the button's place, so its order must match the pad glyphs and `input.keys` in
// draw_dialog. An index past 3 is a caller's mistake and ends in fatal.
void choice_label(std::size_t index, std::uint32_t fine, std::string& out) {
  out.clear();
  switch (index) {
    case 0:
      out.assign("Pay ");
      append_number(out, fine);
      out.append(" gold");
      return;
    case 1:
      out.assign("Go to the cell");
      return;
    case 2:
      out.assign("Run");
      return;
    case 3:
      out.assign("Fight");
      return;
    default:
      ov_base::fatal("a law choice beyond the four");
  }
}

std::string choice_label(std::size_t index, std::uint32_t fine) {
  std::string out;
  choice_label(index, fine, out);
  return out;
}

ChoiceLayout choice_layout(const HudCtx& ctx, const LawView& view, bool touch) {
  LawScratch scratch;
  return choice_layout(ctx, view, touch, scratch);
}

// Works out the panel from the inside: the prompt's width sets the panel's, the wrap width sets
// the line count, and that sets the height from which the position follows. Without a demand the
// result keeps its defaults, so callers look at `present` first. It overwrites the scratch's
// prompt and label.
ChoiceLayout choice_layout(const HudCtx& ctx, const LawView& view, bool touch, LawScratch& scratch) {
  ChoiceLayout out;
  if (!view.demand_by) return out;
  out.present = true;
  const float W = ctx.width, H = ctx.height;
  std::string& prompt = scratch.prompt;
  choice_prompt(view, prompt);
  const float tw = width_of(ctx, 18, prompt);
  const float h = touch ? W - 276 : W - 56;
  // The upper limit is never below 340, because std::clamp needs its bounds in order. On a touch
  // window 390 wide `h` is just 114; the clamp then gives 340 and the outer minimum brings the
  // panel down to 240.
  const float o = touch ? std::max(h, 340.0f) : 460.0f;
  const float PW = std::min(std::clamp(tw + 32, 340.0f, o), std::max(h, 240.0f));
  out.wrap_width = PW - 32;
  out.lines = feed::wrapped_line_count(prompt, ctx.ui.font, out.wrap_width, 18, ctx.ui.text_scale);
  const float N = static_cast<float>(out.lines) * 18 * 1.2f;
  // The height above the buttons: 12 of padding, the name's 15.6, a gap of 4, the prompt and a gap
  // of 10. One line of prompt makes 63.2.
  const float M = 12 + 15.6f + 4 + N + 10;
  float x = 0, y = 0;
  int columns = 2;
  if (!touch) {
    x = W - 28 - PW;
    // 87 is two rows of 30 with 6 between them plus the 21 at the foot, so the panel's lower edge
    // lies 110 above the bottom of the window.
    y = H - 110 - (M + 87);
  } else {
    // Centres the panel in the width less 260, but never nearer than 8 to the left edge.
    x = std::max((W - 260 - PW) / 2, 8.0f);
    const float B1 = std::clamp(0.22f * W, 160.0f, 300.0f) + 6, B2 = std::clamp(0.18f * W, 130.0f, 240.0f) + 6;
    float limit = H - 24 - 40, left1 = 24, left2 = 24;
    if (H <= 480) limit = H - 12 - 40, left1 = (W - B1) / 2, left2 = (W - B2) / 2;
    const float band_left = std::min(left1, left2), band_right = std::max(left1 + B1, left2 + B2);
    // The panel has to end above `limit` only where it overlaps the band sideways; clear of it,
    // the whole height is free.
    const float bottom = x < band_right && band_left < x + PW ? limit : H;
    // Four buttons in a row have three gaps of 6 between them, hence the 18.
    const float quarter = (out.wrap_width - 18) / 4;
    bool fits = true;
    for (std::size_t i = 0; i < 4 && fits; ++i) {
      choice_label(i, view.demand_fine, scratch.label);
      fits = width_of(ctx, 15, scratch.label) + 16 <= quarter;
    }
    // Two rows are used when such a panel fits between 143 and 8 above `bottom`, or when a label
    // is too wide for a quarter. Otherwise the four go in one row to save 36 of height.
    columns = bottom - 8 - 143 >= M + 87 || !fits ? 2 : 4;
    const float rows = columns == 2 ? 2.0f : 1.0f;
    const float PH = rows * 30 + (rows - 1) * 6 + M + 8 + 3 + 10;
    // The panel sits at 143 if it can and moves up at most to 121. With `bottom` at 268 and two
    // lines of prompt in one row the height is 135.8, so it starts at 124.2, and draw_law then
    // leaves out the status line.
    y = std::max(std::min(bottom - 8 - PH, 143.0f), 121.0f);
  }
  const float rows = columns == 2 ? 2.0f : 1.0f;
  const float bw = (out.wrap_width - static_cast<float>(columns - 1) * 6) / static_cast<float>(columns);
  const float first = y + 12 + 15.6f + 4 + N + 10;
  for (int i = 0; i < 4; ++i) {
    const float column = static_cast<float>(i % columns), row = static_cast<float>(i / columns);
    // The choices run left to right and then down, so with two columns 2 and 3 are in the lower
    // row. The step of 36 is a height of 30 and a gap of 6.
    out.buttons[static_cast<std::size_t>(i)] = {x + 16 + column * (bw + 6), first + row * 36, bw, 30};
  }
  out.panel = {x, y, PW, rows * 30 + (rows - 1) * 6 + M + 21};
  return out;
}

// Appends to `out` without clearing it, since callers put words before the time. NaN counts as 0.
void cell_time(double hours_left, bool sleeping, std::string& out) {
  if (std::isnan(hours_left)) hours_left = 0;
  const double n = std::ceil(hours_left);
  // Asleep the rounded hours are tested and awake the exact ones: half an hour left reads "1 hour"
  // asleep and "less than an hour" awake.
  if (sleeping ? n < 1 : hours_left < 1) {
    out.append("less than an hour");
    return;
  }
  // The clamp comes before the cast because converting a double outside the target's range is
  // undefined.
  const auto whole = static_cast<std::uint32_t>(std::clamp(n, 0.0, 4294967295.0));
  fmt::format_to(std::back_inserter(out), "{} {}", whole, whole == 1 ? "hour" : "hours");
}

std::string cell_time(double hours_left, bool sleeping) {
  std::string out;
  cell_time(hours_left, sleeping, out);
  return out;
}

void draw_law(HudCtx& ctx, const HudInput& input, bool touch) {
  LawScratch scratch;
  draw_law(ctx, input, touch, scratch);
}

// On touch `y` flows through the wanted list, the chest, the hunt and the flash, while otherwise
// several blocks have a fixed top or a least one. A block added in between has to move `y` on by
// its own height.
void draw_law(HudCtx& ctx, const HudInput& input, bool touch, LawScratch& scratch) {
  const LawView& v = input.view;
  const float W = ctx.width, H = ctx.height;
  const bool cell = v.cell_label.has_value();
  const bool dialog = v.demand_by.has_value();
  // 1, 2: the standing text; whether a touch dialog rises high enough to hide the status line.
  standing_text(v, scratch.standing);
  // This reference stays good through the blocks below because they write to other strings of the
  // scratch, choice_layout included.
  const std::string& standing = scratch.standing;
  bool high = false;
  if (touch) {
    const ChoiceLayout layout = choice_layout(ctx, v, true, scratch);
    // 143 is the lowest top that choice_layout gives a touch dialog, so anything less means it was
    // pushed up into the line at 121.
    high = layout.present && layout.panel[1] < 143;
  }
  // 3: the status line; in a cell there is none.
  const std::uint8_t status = cell || !v.watched ? 2 : *v.watched ? 1 : 0;
  // Status 1 is watched, 0 unseen and 2 no line at all; the label and icon chosen for 2 are not
  // drawn.
  const std::string_view label = status == 1 ? "Watched" : "Unseen";
  const std::uint32_t label_colour = status == 1 ? rgba(0xE8D8B0E6) : rgba(0xE8D8B099);
  const std::uint32_t icon_colour = status == 1 ? rgba(0xE8D8B0E6) : rgba(0x9A908099);
  const std::size_t icon = status == 1 ? kViewSprite : kEyeShutSprite;
  const float p = ctx.ui.pixel_scale;
  float y = 121;
  if (!touch) {
    if (status != 2) {
      // The label ends 22 from the right edge. The icon is 26 wide and placed by its centre, so
      // its x is the label's left less a gap of 6 and half the icon, 13.
      const float lw = width_of(ctx, 14, label);
      hud_text(ctx, W - 22 - lw, 18, 16.8f, 14, label_colour, 2, kBlack, label);
      kinds::sprite(ctx.ui.overlay, icon, (W - 22 - lw - 6 - 13) * p, 26.4f * p, 26 * p, icon_colour);
    }
    if (!standing.empty())
      hud_text(ctx, W - 22 - width_of(ctx, 12, standing), 40, 14.4f, 12, kStanding, 2, kBlack, standing);
    y = 74;
  } else {
    const bool labelled = status != 2;
    // Adds up just the parts that will be drawn, so it has to follow the branches below. The 28 is
    // the icon's 22 and a gap of 6.
    const float width = (labelled ? width_of(ctx, 13, label) + 28 : 0.0f) +
                        (labelled && !standing.empty() ? width_of(ctx, 13, " \u00b7 ") : 0.0f) +
                        (standing.empty() ? 0.0f : width_of(ctx, 13, standing));
    if (width > 0 && !high) {
      const float x = W / 2 - width / 2;
      if (labelled) {
        kinds::sprite(ctx.ui.overlay, icon, (x + 11) * p, 128.8f * p, 22 * p, icon_colour);
        if (standing.empty()) {
          run_at(ctx, x + 28, 121, 15.6f, 13, {{label, label_colour}});
        } else {
          run_at(ctx, x + 28, 121, 15.6f, 13, {{label, label_colour}, {" \u00b7 ", kStanding}, {standing, kStanding}});
        }
      } else {
        run_at(ctx, x, 121, 15.6f, 13, {{standing, kStanding}});
      }
      y = 138.6f;
    }
  }
  // 4, 5: the centre of the lines below and which blocks follow.
  const float cx = !touch || W > 760 ? W / 2 : (W - 254) / 2;
  // In a cell the wanted list and the hunt are dropped but the chest notice stays. On touch an
  // open dialog hides the list and the notice, but not the hunt.
  const bool wanted = !cell && (!touch || !dialog);
  const bool chest = !touch ? true : !dialog;
  const bool hunt = !cell;
  // 6: the wanted list.
  if (wanted) {
    const float f = touch ? 13.0f : std::clamp(0.014f * W, 13.0f, 17.0f);
    for (const auto& town : v.wanted) {
      std::string& first = scratch.line;
      std::string& second = scratch.second;
      first.assign("Wanted in ");
      first.append(town.name);
      first.append(" \u00b7 ");
      second.assign(ov_base::format_f64(town.bounty));
      second.append(" gold");
      run_centred(ctx, cx, y, 1.2f * f, f, {{first, kRed}, {second, ui::palette::kDeepGold}});
      y += 1.2f * f;
    }
    y += 2;
  }
  // 7: the chest notice.
  if (chest && v.kept_town_name) {
    const std::uint32_t things = count(v.kept_things), gold = count(v.kept_gold);
    std::string& text = scratch.line;
    text.assign("The watch in ");
    text.append(*v.kept_town_name);
    text.append(" keeps your things in its chest (");
    append_number(text, things);
    text.append(things == 1 ? " thing" : " things");
    if (gold != 0) {
      text.append(", ");
      append_number(text, gold);
      text.append(" gold");
    }
    text.push_back(')');
    const float f = touch ? 13.0f : std::clamp(0.013f * W, 12.0f, 15.0f);
    // Outside a cell the notice goes below the wanted list but not above 96: an empty list leaves
    // `y` at 76, so 96 is used.
    const float top = touch ? y : cell ? 96.0f : std::max(y, 96.0f);
    centred(ctx, cx, top, f, rgba(0xC8B890FF), text);
    y = top + 1.2f * f + 2;
  }
  // 8: the hunt.
  if (hunt && v.hunt_town_name) {
    const float small = touch ? 13.0f : std::clamp(0.013f * W, 12.0f, 15.0f);
    const float big = touch ? 15.0f : std::clamp(0.018f * W, 15.0f, 22.0f);
    const float top = touch ? y : std::max(y, 150.0f);
    std::string& first = scratch.line;
    // After yielding there is one line and no word of who sees the player.
    if (v.hunt_yielded) {
      first.assign("You yield to the watch of ");
      first.append(*v.hunt_town_name);
      centred(ctx, cx, top, big, kRed, first);
    } else {
      first.assign(v.hunt_fighting ? "Fighting the watch" : "The watch is after you");
      first.append(" \u00b7 ");
      first.append(*v.hunt_town_name);
      centred(ctx, cx, top, big, kRed, first);
      std::string& second = scratch.second;
      second.clear();
      if (v.hunt_seen_now) {
        append_number(second, v.hunt_seers);
        second.append(v.hunt_seers == 1 ? " has you in sight" : " have you in sight");
      } else {
        second.assign("Out of their sight");
      }
      if (v.hunt_fighting) {
        second += input.input_kind == 1   ? " \u00b7 X (sheathe) to yield"
                  : input.input_kind == 2 ? " \u00b7 tap here to yield"
                                          : " \u00b7 Y or sheathe to yield";
      }
      centred(ctx, cx, top + 1.2f * big + 4, small, kDim, second);
    }
    // Touch moves on by two lines even when yielding drew one. Without touch the flash below has
    // its own place, so `y` is left alone.
    if (touch) y += 1.2f * big + 4 + 1.2f * small + 4;
  }
  // 9: the "Seen!" flash, full for 1.5 s and fading over the next second.
  if (v.seen_tick > 0) {
    const double t = static_cast<double>(input.tick - v.seen_tick) / ov_sim::kTicksPerSecond;
    if (t >= 0 && t < 2.5) {
      // Two seconds after the sighting 0.5 is left, so the text and its shadow are drawn at half
      // alpha.
      const std::uint32_t a = kinds::unit_alpha(static_cast<float>(std::min(2.5 - t, 1.0)));
      const float size = std::clamp(0.036f * W, 26.0f, 44.0f);
      run_centred(ctx, cx, touch ? y : 112.0f, 1.2f * size, size, {{"Seen!", with_alpha(rgba(0xFF5A3AFF), a)}}, 2,
                  with_alpha(kBlack, a));
    }
  }
  // 10: the body to search.
  if (!cell && v.body_name) {
    std::string& name = scratch.line;
    name.assign("The body of ");
    name.append(*v.body_name);
    // With the flag set the name stands alone, without the words on searching.
    if (v.body_flag) {
      run_centred(ctx, W / 2, 0.6f * H, 16.8f, 14, {{name, kDim}});
    } else {
      run_centred(
          ctx, W / 2, 0.6f * H, 16.8f, 14,
          {{name, kDim},
           {" \u00b7 ", kDim},
           {input.input_kind == 1 ? "Y" : "Use", ui::palette::kGold},
           {" to search it", kDim}});
    }
  }
  // 11: the lock being worked, with a bar that keeps a sliver at 0.
  if (v.lock_progress) {
    const float top = 0.58f * H;
    run_centred(ctx, W / 2, top, 15.6f, 13, {{"Working the lock\u2026", kPale}});
    // NaN is caught before the clamp, which would hand it through because its comparisons are
    // false.
    const double progress = std::isnan(*v.lock_progress) ? 0.0 : std::clamp(*v.lock_progress, 0.0, 1.0);
    solid(ctx, W / 2 - 90, top + 15.6f + 4, 180, 5, rgba(0x3A2C20FF));
    // At 0 the width is still one pixel, because box holds its sides to at least that.
    solid(ctx, W / 2 - 90, top + 15.6f + 4, static_cast<float>(progress) * 180, 5, ui::palette::kGold);
  }
  // 12, 13: the cell and the dialog.
  if (cell) draw_cell(ctx, input, scratch);
  if (dialog) draw_dialog(ctx, input, choice_layout(ctx, v, touch, scratch), scratch);
}

}  // namespace ov_app::play::hud::law
