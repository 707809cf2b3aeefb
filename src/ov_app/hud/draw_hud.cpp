/*
 * Draws one frame of the HUD as quads and text appended to the overlay list, from the lasting
 * `HudState` and the per-frame `HudFrame`. `draw_hud` runs the passes in a fixed order, back to
 * front, and lets one central display at most through. Most passes lay out in HUD units and turn
 * them into whole pixels through `snap`, while the touch controls and quads built by hand work in
 * pixels from the start. Texts are built in the shared `HudScratch`, so each must be drawn before
 * the next one overwrites it.
 */
#include "ov_app/hud/draw_hud.hpp"

#include "ov_app/hud/atlas_ids.hpp"
#include "ov_app/hud/law.hpp"
#include "ov_app/hud/pause.hpp"
#include "ov_app/hud/tags_draw.hpp"

#include "ov_app/ui/kinds.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/face/overlay.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string_view>
#include <utility>
#include <string>

namespace ov_app::play::hud {
namespace {

namespace overlay = ov_render::overlay;
namespace kinds = ui::draw::kinds;
using ui::draw::rnd;

// Red takes the lowest byte and alpha the highest, so opaque black is 0xFF000000. Nothing masks
// the channels: a value above 255 would spill into the next one, which is why callers clamp
// beforehand.
constexpr std::uint32_t col(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
  return r | (g << 8) | (b << 16) | (a << 24);
}
std::uint32_t alpha(double f) { return kinds::unit_alpha(static_cast<float>(f)); }
constexpr std::uint32_t kBlack = col(0, 0, 0);

// A whole number in decimal into `out`, in place.
void number_into(std::string& out, std::uint64_t value) {
  // Clearing keeps the string's storage, so the numbers of a frame reuse one buffer instead of
  // allocating each time.
  out.clear();
  append_number(out, value);
}

// A number that is no number draws as 0.
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// Seconds rounded up and held within 0..2³² − 1; NaN 0.
std::uint32_t whole_seconds_up(double seconds) {
  // NaN has to leave first, as `clamp` would pass it through and converting it to an integer is
  // undefined. Rounding up suits countdowns: 2.1 shows as 3, and 0 appears only once the time is
  // up.
  if (std::isnan(seconds)) return 0;
  return static_cast<std::uint32_t>(std::clamp(std::ceil(seconds), 0.0, 4294967295.0));
}
// The same guards with rounding down, for elapsed time: 59.9 gives 59 and −0.5 gives 0.
std::uint32_t whole_seconds_down(double seconds) {
  if (std::isnan(seconds)) return 0;
  return static_cast<std::uint32_t>(std::clamp(std::floor(seconds), 0.0, 4294967295.0));
}

// A rectangle already in pixels; passing one in HUD units to `box_px` or `panel` would skip the
// scale.
struct Snapped {
  float x, y, w, h;
};
// Turns HUD units into pixels at scale `p`. Sizes never fall below one pixel, so a thin piece
// can't vanish: a width of 0.2 at scale 1.5 is 0.3, rounds to 0 and becomes 1. A caller that needs
// an empty box to disappear has to test for it before the call.
Snapped snap(float p, float x, float y, float w, float h) {
  return {rnd(x * p), rnd(y * p), std::max(rnd(w * p), 1.0f), std::max(rnd(h * p), 1.0f)};
}

// A box quad of pixels: fill, edge, edge width and corner radius in pixels.
void box_px(HudCtx& ctx, Snapped r, std::uint32_t fill, std::uint32_t edge = 0, float edge_width = 0,
            float radius = 0) {
  // A box is dropped only when fill and edge are both transparent; a clear fill with a visible
  // edge is a wanted case, the inner frame of a skill row.
  if (ui::draw::alpha_of(fill) == 0 && ui::draw::alpha_of(edge) == 0) return;
  overlay::OverlayQuad q;
  q.rect = {r.x, r.y, r.w, r.h};
  q.color = fill;
  // Without an edge width the second colour repeats the fill, so the rim can't show a different
  // one.
  q.color2 = edge_width > 0 ? edge : fill;
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Box);
  q.a = edge_width;
  q.b = radius;
  kinds::quad(ctx.ui.overlay, q, true);
}
void solid(HudCtx& ctx, float x, float y, float w, float h, std::uint32_t colour) {
  box_px(ctx, snap(ctx.ui.pixel_scale, x, y, w, h), colour);
}
void panel(HudCtx& ctx, std::size_t id, Snapped r, std::uint32_t colour = col(255, 255, 255)) {
  if (ui::draw::alpha_of(colour) == 0) return;
  kinds::panel(ctx.ui.overlay, id, r.x, r.y, r.w, r.h, ctx.ui.pixel_scale, colour);
}
float width_of(const HudCtx& ctx, float size, std::string_view text) {
  return ui::draw::text_width(ctx.ui, ctx.ui.font, size, text);
}
// Left-aligned text in a line box of 1.2 × size from `top`.
float text_at(HudCtx& ctx, float x, float top, float size, std::uint32_t fill, float shadow_most,
              std::uint32_t shadow, std::string_view text) {
  return hud_text(ctx, x, top, 1.2f * size, size, fill, shadow_most, shadow, text);
}
float centred_at(HudCtx& ctx, float cx, float top, float size, std::uint32_t fill, float shadow_most,
                 std::uint32_t shadow, std::string_view text) {
  return text_at(ctx, cx - width_of(ctx, size, text) / 2, top, size, fill, shadow_most, shadow, text);
}

// 1: the damage vignette over the whole screen.
void draw_vignette(HudCtx& ctx, const HudState& hud, std::array<float, 2> screen) {
  const float strength = vignette_strength(hud.vignette_time, hud.hurt.hit_flash);
  // The comparisons are negated so that NaN, which compares false with everything, leaves here
  // too.
  if (!(strength > 0.0f) || !(screen[0] > 0.0f) || !(screen[1] > 0.0f)) return;
  overlay::OverlayQuad q;
  q.rect = {0, 0, screen[0], screen[1]};
  q.uv = {0, 0, 1, 1};
  q.color = q.color2 = col(160, 0, 0);
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Vignette);
  q.a = strength;
  kinds::quad(ctx.ui.overlay, q, true);
}

// 2: the message line.
void draw_message(HudCtx& ctx, const HudFrame& frame) {
  // The time value doubles as the opacity: at 0.5 the text and its shadow are at half and the
  // outline at 0.8 × 0.5 = 0.4, so the line fades out as the time runs down.
  const double t = finite_or_zero(frame.message_time);
  if (!(t > 0.0)) return;
  const float w = width_of(ctx, 15, frame.message_text);
  overlay::TextStyle style = kinds::plain(ctx.ui.font);
  style.outline_width = 0.6f;
  style.outline_color = col(0, 0, 0, alpha(0.8 * t));
  style.shadow_offset = 1;
  style.shadow_color = col(0, 0, 0, alpha(t));
  const float y = ui::draw::baseline(ctx.ui, ctx.ui.font, ctx.height - 28 - 18, 18, 15);
  ui::draw::draw_text_at(ctx.ui, ctx.width / 2 - w / 2, y, 15, col(242, 230, 204, alpha(t)), style,
                         frame.message_text);
}

// 3: the touch controls. A disc of radius `r` pixels about (cx, cy), its edge `border` pixels wide.
void touch_disc(HudCtx& ctx, float cx, float cy, float r, std::uint32_t fill, std::uint32_t edge, float border) {
  // Negated so that a NaN radius is dropped along with zero and negative ones.
  if (!(2 * r > 0)) return;
  overlay::OverlayQuad q;
  q.rect = {cx - r, cy - r, 2 * r, 2 * r};
  q.color = fill;
  q.color2 = edge;
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Circle);
  q.a = border;
  kinds::quad(ctx.ui.overlay, q, true);
}

// A colour's alpha times `z`, rounded and held to a byte.
std::uint32_t faded_alpha(std::uint32_t colour, float z) {
  // Only the top byte changes and the colour bits stay. An alpha of 46 at z = 0.55 is 25.3 and
  // becomes 25.
  const float a = std::clamp(rnd(static_cast<float>(colour >> 24) * z), 0.0f, 255.0f);
  return (colour & 0xFFFFFFu) | (static_cast<std::uint32_t>(a) << 24);
}

// `s` turns the touch layout's units straight into pixels, so nothing here goes through `snap`.
// The buttons come first, then the stick in its order of ring, knob shadow and knob.
void draw_touch(HudCtx& ctx, const HudFrame& frame, float screen_height, float s) {
  for (const hud_layout::TouchButton& b : frame.touch_buttons) {
    const float cx = b.x * s, cy = b.y * s, R = b.radius * s, d = 2 * R;
    const bool pressed = b.lit != 0;
    const std::uint32_t fill = pressed ? col(240, 192, 96, 115) : col(20, 16, 12, 115);
    const std::uint32_t edge = pressed ? col(240, 192, 96) : col(232, 220, 192, 89);
    const auto kind = static_cast<std::uint8_t>(b.id);
    if (d > 0) {
      // Ids up to 8 are round buttons and the higher ones rounded boxes; the same number picks the
      // icon in `touch_icon`, so renumbering the ids changes both shape and picture.
      if (kind <= 8) {
        touch_disc(ctx, cx, cy, R, fill, edge, 3 * s);
      } else {
        box_px(ctx, {cx - R, cy - R, d, d}, fill, edge, 3 * s, 8 * s);
      }
    }
    kinds::sprite(ctx.ui.overlay, touch_icon(kind), cx, cy, 0.44f * d, col(240, 225, 190, 230));
  }
  const TouchStick& stick = frame.stick;
  const float r = stick.radius;
  std::array<float, 2> B{}, K{};
  std::uint32_t tint = col(232, 220, 192, 64);
  float z = 1.0f;
  // State 2 is the stick at rest, drawn faint in its standard place. In the other states the knob
  // is an offset from the base, and bit 0 picks the bright ring.
  if (stick.state != 2) {
    B = {stick.base[0] * s, stick.base[1] * s};
    K = {B[0] + stick.knob[0] * s, B[1] + stick.knob[1] * s};
    if ((stick.state & 1) != 0) tint = col(240, 192, 96);
  } else {
    // The resting place grows with the radius: 56 gives k = 1 and a centre 110 from the left and
    // 130 above the foot, while 28 gives 55 and 65.
    const float k = r / 56.0f;
    B = {110 * k * s, screen_height - 130 * k * s};
    K = B;
    z = 0.55f;
  }
  // A position that isn't finite drops the whole stick; the buttons are already in the list and
  // stay.
  if (!std::isfinite(B[0]) || !std::isfinite(B[1]) || !std::isfinite(K[0]) || !std::isfinite(K[1])) return;
  const float R = r * s;
  const std::uint32_t ring_fill = faded_alpha(col(0, 0, 0, 46), z), ring_edge = faded_alpha(tint, z);
  if ((ring_fill >> 24) != 0 || (ring_edge >> 24) != 0) touch_disc(ctx, B[0], B[1], R, ring_fill, ring_edge, 3 * s);
  const std::uint32_t shadow = faded_alpha(col(0, 0, 0, 102), z), knob = faded_alpha(col(232, 220, 192, 140), z);
  // The shadow reaches 2 units beyond the knob and is queued first, so only its rim shows around
  // the knob.
  if ((shadow >> 24) != 0) touch_disc(ctx, K[0], K[1], 0.46f * R + 2 * s, shadow, 0, 0);
  if ((knob >> 24) != 0) touch_disc(ctx, K[0], K[1], 0.46f * R, knob, 0, 0);
}

// 7: the crosshair, or the hit marker while it shows.
void draw_aim(HudCtx& ctx, const HudState& hud) {
  const float p = ctx.ui.pixel_scale;
  const float cx = ctx.width / 2, cy = ctx.height / 2;
  // The hit marker takes the crosshair's place while its time runs, and a NaN time counts as run
  // out.
  if (!(hud.hurt.hit_time > 0.0)) {
    solid(ctx, cx - 3, cy - 3, 6, 6, col(0, 0, 0, 128));
    solid(ctx, cx - 2, cy - 2, 4, 4, col(240, 225, 190, 204));
    return;
  }
  const bool kill = hud.hurt.hit_mark != 0;
  const float size = (kill ? 18.0f : 14.0f) * p;
  // Half the diagonal of a square with side `size`, plus a pixel of margin, so the quad encloses
  // the square turned on its corner: 14 pixels give 0.7071 × 14 + 1, about 10.9.
  const float half = 0.7071f * size + 1;
  overlay::OverlayQuad q;
  q.rect = {cx * p - half, cy * p - half, 2 * half, 2 * half};
  // For a diamond `uv` carries the side length in pixels instead of an atlas rectangle, and `a`
  // below is the thickness of its ring.
  q.uv = {size, 0, 0, 0};
  q.color = q.color2 = kill ? col(255, 154, 106) : col(255, 230, 168);
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Diamond);
  q.a = 2 * p;
  kinds::quad(ctx.ui.overlay, q, true);
}

// A fill split into a top band of 0.4 (or `share`) of its height and the rest below, at a snapped corner.
void split_fill(HudCtx& ctx, float x, float y, float w, float h, float share, std::uint32_t top,
                std::uint32_t bottom) {
  const float p = ctx.ui.pixel_scale;
  const Snapped at = snap(p, x, y, w, h);
  // Only the top band is rounded and the rest is taken by subtraction, so the two meet without a
  // gap or overlap. A height of 14 at share 0.4 splits into 6 and 8, one of 8 into 3 and 5.
  const float band = rnd(share * at.h);
  if (band > 0) box_px(ctx, {at.x, at.y, at.w, band}, top);
  if (at.h - band > 0) box_px(ctx, {at.x, at.y + band, at.w, at.h - band}, bottom);
}

// 8: health and stamina bars and the heal numbers.
void draw_bars(HudCtx& ctx, const HudState& hud, const HudFrame& frame, HudScratch& scratch) {
  using namespace atlas_ids;
  const float p = ctx.ui.pixel_scale;
  const float W = ctx.width, H = ctx.height;
  // Both widths include the frame, 3 units a side, which is why the fills below use L1 − 6 and L2
  // − 6.
  const auto [L1, L2] = bar_widths(W);
  float x1 = 24, x2 = 24, base = H - 24;
  // On a screen up to 480 high the bars move 12 units nearer the foot, and with touch controls
  // they are also centred.
  if (H <= 480) {
    base = H - 12;
    if (frame.touch) x1 = (W - L1) / 2, x2 = (W - L2) / 2;
  }
  const float y = base - 40;
  panel(ctx, hud.hurt.amount_time > 0.3 ? kBarHealed : kBar, snap(p, x1, y, L1, 20));
  // The trail: at least a one-pixel sliver.
  const double trail = std::clamp(finite_or_zero(hud.hurt.trail), 0.0, 1.0);
  // The zero width is a placeholder: only the corner and the height are taken from here, and the
  // width comes from the trail. The trail is queued before the health fill, so just the part
  // beyond the current health stays visible.
  const Snapped corner = snap(p, x1 + 3, y + 3, 0, 14);
  box_px(ctx, {corner.x, corner.y, std::max(1.0f, rnd(static_cast<float>(trail) * (L1 - 6) * p)), corner.h},
         col(232, 208, 160));
  // The share of a maximum, within 0..1. Values that aren't finite become 0, and a maximum of zero
  // or less gives an empty bar instead of a division by zero.
  const auto fraction = [](double v, double most) {
    v = finite_or_zero(v), most = finite_or_zero(most);
    return most > 0 ? std::clamp(v / most, 0.0, 1.0) : 0.0;
  };
  const float fh = static_cast<float>(fraction(frame.health, frame.max_health)) * (L1 - 6);
  // The test is needed because `snap` would widen an empty fill to one pixel; at zero health only
  // the trail's sliver is left.
  if (fh > 0) split_fill(ctx, x1 + 3, y + 3, fh, 14, 0.4f, col(216, 72, 58), col(168, 40, 30));
  for (const auto& [age, amount] : hud.hurt.amounts) {
    // A heal number lives for 1.2 of its age. It fades in over the first 0.15 of that span, fades
    // out along the whole of it and climbs 28 units: at age 0.6, t is 0.5, the opacity 0.5 and the
    // rise 14.
    const double t = age / 1.2;
    const double fade = std::clamp((1 - t) * std::min(t / 0.15, 1.0), 0.0, 1.0);
    scratch.text = heal_text(amount);
    text_at(ctx, x1 + L1 + 8, y + 2 - 28 * static_cast<float>(t), 18, col(154, 238, 122, alpha(fade)), 2,
            col(0, 0, 0, alpha(fade)), scratch.text);
  }
  panel(ctx, kBar, snap(p, x2, y + 26, L2, 14));
  const float fs = static_cast<float>(fraction(frame.stamina, frame.max_stamina)) * (L2 - 6);
  if (fs > 0) split_fill(ctx, x2 + 3, y + 29, fs, 8, 0.4f, col(90, 168, 240), col(42, 106, 200));
}

// 9: the action bar, the coin purse and the quick item.
void draw_action_bar(HudCtx& ctx, const HudFrame& frame, HudScratch& scratch) {
  using namespace atlas_ids;
  const float p = ctx.ui.pixel_scale;
  const float W = ctx.width, H = ctx.height;
  const bool narrow = W <= 520;
  const float g = narrow ? 2 : 3, s = narrow ? 36 : 46, spacing = narrow ? 4 : 6, icon = narrow ? 20 : 24,
              label = narrow ? 10 : 12, pitch = narrow ? 40 : 52;
  const std::size_t n = frame.slots.size();
  // This guard also keeps `n - 1` below from wrapping round, since `n` is unsigned.
  if (n > 0) {
    const float k = frame.touch ? 0.8f : 1.0f;
    // `q` is a whole slot with its frame: 2 × 3 + 46 = 52 units, 40 on a narrow screen, and 0.8 of
    // that with touch. Eight wide slots and seven gaps of 6 make a row of 458.
    const float q = k * (2 * g + s), z = k * spacing;
    const float row = static_cast<float>(n) * q + static_cast<float>(n - 1) * z;
    const float x0 = (W - row) / 2;
    const float y = frame.touch ? 70 + 0.1f * (2 * g + s) : H - 20 - q;
    for (std::size_t i = 0; i < n; ++i) {
      const ActionSlot& slot = frame.slots[i];
      const float x = x0 + static_cast<float>(i) * (q + z);
      const bool selected = slot.key == frame.selected_slot;
      panel(ctx, selected ? (frame.sheathed ? kSlotSheathed : kSlotOn) : kSlot, snap(p, x, y, q, q));
      // Kinds 0 to 5 use consecutive sprites from `kFire`, so kind 3 is sprite 5; kind 7 is the
      // bow and whatever remains gets the sword. Reordering those atlas sprites would mix up the
      // icons.
      const std::size_t sprite = slot.kind < 6 ? kFire + slot.kind : slot.kind == 7 ? kBow : kSword;
      kinds::sprite(ctx.ui.overlay, sprite, (x + q / 2) * p, (y + q / 2) * p, k * icon * p,
                    slot_icon_colour(slot, selected, frame.sheathed, frame.stamina));
      if (!frame.touch) {
        // Keys count from 0 and the label from 1.
        number_into(scratch.text, static_cast<unsigned>(slot.key) + 1);
        const float size = k * label;
        text_at(ctx, x + g * k + 4, y + g * k + 1, size, selected ? col(255, 230, 168, 204) : col(232, 220, 192, 112),
                0, 0, scratch.text);
      }
      if (slot.cost > 0) {
        // The test above has already turned away NaN and costs of zero or less. The cap at 1e9
        // comes before the conversion, so a huge or infinite cost still fits the integer.
        number_into(scratch.text, static_cast<std::uint64_t>(std::round(std::min(slot.cost, 1e9))));
        const float size = (label - 1) * k;
        const overlay::Font& font = ctx.ui.overlay.atlas_tables().fonts[ctx.ui.font == 1 ? 1 : 0];
        // The cost stands in the lower right corner: its baseline is raised by the font's descent
        // at the drawn size, so that tails of letters keep inside the frame, and its start is
        // moved left by the measured width.
        const float descent = font.metric_2 * size * ctx.ui.text_scale / font.nominal_size;
        const float w = width_of(ctx, size, scratch.text);
        ui::draw::draw_text_at(ctx.ui, x + q - g * k - 3 - w, y + q - g * k - 1 - descent, size, col(142, 196, 255),
                               kinds::plain(ctx.ui.font), scratch.text);
      }
    }
  }
  // An absent value hides the purse, whereas a purse of 0 coins is drawn as "0".
  if (frame.coins) {
    const Snapped at = snap(p, 24, H - 118, 22, 22);
    ui::draw::draw_item_icon(ctx.ui.overlay, 0, {at.x, at.y, at.w, at.h}, 1);
    number_into(scratch.text, *frame.coins);
    hud_text(ctx, 52, H - 118 + (22 - 21.6f) / 2, 21.6f, 18, col(242, 210, 122), 2, kBlack, scratch.text);
  }
  if (!frame.touch) {
    const float fn = static_cast<float>(n);
    // The quick slot follows the right end of the action row, with the row's width worked out
    // again from `pitch` and `spacing`. Eight wide slots give 458 / 2 + 15, so 244 right of the
    // centre. The `max` keeps an empty row from counting a negative gap. A change to the slot
    // sizes above has to be made in `pitch` too.
    const float x = W / 2 + (fn * pitch + std::max(fn - 1, 0.0f) * spacing) / 2 + 15, y = H - 72;
    const bool held = frame.quick_item != kNoItem;
    // An empty quick slot stays visible but dimmed, and its key label is dimmed with it to 0.64 ×
    // 0.45 = 0.288.
    const float f = held ? 1.0f : 0.45f;
    panel(ctx, kSlotQuick, snap(p, x, y, 52, 52), col(255, 255, 255, alpha(f)));
    if (held) {
      const Snapped at = snap(p, x + 13, y + 13, 26, 26);
      ui::draw::draw_item_icon(ctx.ui.overlay, frame.quick_item, {at.x, at.y, at.w, at.h}, 1);
    }
    hud_text(ctx, x + 7, y + 4, 14.4f, 12, col(232, 220, 192, alpha(std::min(1.0f, 0.64f * f))), 0, 0,
             frame.quick_label);
    // A single item shows no number; counts start at 2.
    if (held && frame.quick_count >= 2) {
      number_into(scratch.text, frame.quick_count);
      const float w = width_of(ctx, 12, scratch.text);
      hud_text(ctx, x + 46 - w, y + 52 - 3 - 14.4f, 14.4f, 12, col(255, 230, 168), 2, kBlack, scratch.text);
    }
  }
}

// 10: the skill rows (the experience bars).
void draw_skill_rows(HudCtx& ctx, const HudState& hud, const HudFrame& frame, HudScratch& scratch) {
  static constexpr std::string_view kSkills[4] = {"Melee", "Ranged", "Nature Magic", "Combat Magic"};
  const float p = ctx.ui.pixel_scale;
  const float W = ctx.width, H = ctx.height;
  const bool compact = H <= 480 || W <= 520;
  const float n = compact ? 12 : 14, P = compact ? 150 : 190, a = compact ? 3 : 5, b = compact ? 6 : 8;
  // The height of a row: padding above and below, one text line, and 15 for the two borders of 2,
  // the gap of 3, the track of 7 and one unit to spare. At full size that is 10 + 16.8 + 15 =
  // 41.8.
  const float R = 2 * a + 1.2f * n + 15;
  float y = frame.touch ? 12 : compact ? 70 : 0.38f * H;
  for (const xp::XpBar& bar : hud.xp.bars) {
    const float appear = std::isnan(bar.alpha) ? 0.0f : std::clamp(bar.alpha, 0.0f, 1.0f);
    // Eases out: the row moves fast at first and settles slowly. An `appear` of 0.5 gives 1 −
    // 0.125 = 0.875, leaving an eighth of the way to slide.
    const float e = 1 - (1 - appear) * (1 - appear) * (1 - appear);
    // The slide covers the row's width plus 24, so at e = 0 the row lies wholly off the screen,
    // beyond the left side with touch and beyond the right side otherwise.
    const float x = frame.touch ? 12 - (1 - e) * (P + 24) : W - 14 - P + (1 - e) * (P + 24);
    const std::uint32_t ea = alpha(e);
    if (bar.flash > 0) {
      const float t = bar.flash / 1.2f;
      // As `flash` runs from 1.2 down to 0, the glow rises quickly to its peak at t = 0.7, which
      // is a flash of 0.84, and then dies away more slowly.
      const float pulse = t > 0.7f ? (1 - t) / 0.3f : t / 0.7f;
      box_px(ctx, snap(p, x - 5, y - 5, P + 10, R + 10), col(255, 220, 120, alpha(0.35 * 0.8 * pulse * e)), 0, 0,
             6 * p);
    }
    box_px(ctx, snap(p, x, y, P, R), col(26, 20, 16, alpha(0.82 * e)), col(10, 8, 6, ea), rnd(2 * p));
    // A clear fill with an edge draws a second, inner frame over the box just queued.
    box_px(ctx, snap(p, x + 2, y + 2, P - 4, R - 4), 0, col(240, 192, 96, ea), std::max(1.0f, rnd(p)));
    const float top = y + 2 + a;
    // A skill number beyond the table falls back to the first name instead of reading past the
    // end.
    const std::string_view name = kSkills[bar.skill < 4 ? bar.skill : 0];
    const float nw = text_at(ctx, x + 2 + b, top, n, col(232, 220, 192, ea), 1, col(0, 0, 0, ea), name);
    number_into(scratch.text, bar.level);
    text_at(ctx, x + 2 + b + nw + 6, top, n, col(255, 230, 168, ea), 1, col(0, 0, 0, ea), scratch.text);
    scratch.text = gain_text(bar.gained);
    const float gw = width_of(ctx, n - 1, scratch.text);
    hud_text(ctx, x + P - 2 - b - gw, top, 1.2f * n, n - 1, col(184, 224, 138, ea), 1, col(0, 0, 0, ea),
             scratch.text);
    if (ea > 0) {
      const float by = top + 1.2f * n + 3, bx = x + 2 + b, B = P - 4 - 2 * b;
      const Snapped track = snap(p, bx, by, B, 7);
      box_px(ctx, track, col(10, 8, 6, ea));
      const float v = std::isnan(bar.shown) ? 0.0f : std::clamp(bar.shown, 0.0f, 1.0f);
      if (v > 0) {
        // The bands are cut from the snapped track and not snapped again, so they fill its height
        // exactly: 7 pixels split into 3 and 4. Any progress above zero shows at least one pixel.
        const float band = rnd(0.45f * track.h);
        const float fw = std::max(1.0f, rnd(v * B * p));
        box_px(ctx, {track.x, track.y, fw, band}, col(240, 208, 112, ea));
        box_px(ctx, {track.x, track.y + band, fw, track.h - band}, col(200, 144, 48, ea));
      }
    }
    // The step down doesn't depend on the opacity, so a row that is fading keeps its place and the
    // ones below don't jump.
    y += R + 6;
  }
}

// The outcome banner at the end of a waves run: "Victory" or "Defeated", the summary, the restart countdown.
void draw_outcome(HudCtx& ctx, const WavesRun& run, HudScratch& scratch) {
  const float W = ctx.width, H = ctx.height;
  const float S = std::min(72.0f, std::max(32.0f, 0.06f * W));
  // The caller holds back outcome 2, a run still undecided, so bit 0 is enough to tell victory
  // from defeat.
  const bool victory = (run.outcome & 1) != 0;
  const float top = 0.3f * H;
  centred_at(ctx, W / 2, top, S, victory ? col(232, 216, 176) : col(216, 128, 112), rnd(0.06f * S),
             col(42, 8, 6), victory ? "Victory" : "Defeated");
  // The lines below scale with the width as well: 1000 units give a heading of 60 and a summary of
  // 22, both held within their limits.
  const float s2 = std::min(26.0f, std::max(16.0f, 0.022f * W));
  outcome_summary(run, scratch.text);
  centred_at(ctx, W / 2, top + 1.3f * S, s2, col(200, 184, 144), 2, kBlack, scratch.text);
  if (run.restart_pending) {
    scratch.text.assign("A new run begins in ");
    append_number(scratch.text, whole_seconds_up(run.restart_countdown));
    scratch.text.append(" s");
    centred_at(ctx, W / 2, top + 1.3f * S + 1.5f * s2, s2, col(200, 184, 144), 2, kBlack, scratch.text);
  }
}

// 11: the run line, the region banner, the headline and the feed lines.
void draw_feed(HudCtx& ctx, const HudState& hud, const HudFrame& frame, HudScratch& scratch) {
  const float W = ctx.width, H = ctx.height;
  const feed::Feed& fd = hud.feed;
  const float run_size = std::clamp(0.02f * W, 16.0f, 24.0f);
  // With touch on a narrower screen the line is centred in what remains left of a strip of 290
  // units: a width of 800 puts it at 255.
  const float run_cx = frame.touch && W <= 900 ? (W - 290) / 2 : W / 2;
  float run_top = 16;
  const std::uint8_t phase = hud.status.waves_phase;
  // The run line belongs to phases 0 and 1 and the camps line to phases up to 2, so both can show;
  // `run_top` then moves the second one below the first.
  if (phase == 0 || phase == 1) {
    run_line(hud.waves, phase, scratch.text);
    centred_at(ctx, run_cx, run_top, run_size, col(240, 192, 96), 2, kBlack, scratch.text);
    run_top += 1.2f * run_size;
    if (hud.waves.outcome != 2) draw_outcome(ctx, hud.waves, scratch);
  }
  if (phase <= 2 && hud.status.camps_present != 0) {
    scratch.text.assign("Camps cleared ");
    append_number(scratch.text, hud.status.camps_cleared);
    scratch.text.append(" \u00b7 Enemies killed ");
    append_number(scratch.text, hud.status.enemies_killed);
    centred_at(ctx, run_cx, run_top, run_size, col(240, 192, 96), 2, kBlack, scratch.text);
  }
  if (fd.danger_shown && !fd.danger_word.empty()) {
    // Fully opaque until age 4.1, then gone in a straight fade by 4.5.
    const float v = std::clamp((4.5f - fd.danger_age) / 0.4f, 0.0f, 1.0f);
    const float n = frame.touch ? 13.0f : W > 700 ? 17.0f : 14.0f;
    const float top = frame.touch ? 58.0f : 92.0f;
    // The word's first character upper-cased (the words are ASCII).
    scratch.text.assign(fd.danger_word);
    // The cast to `unsigned char` is needed because `toupper` is undefined for negative
    // characters. The emptiness test above makes index 0 valid.
    scratch.text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(scratch.text[0])));
    scratch.text += " country";
    std::string& second = scratch.second;
    second.assign(" \u00b7 foes here are about level ");
    append_number(second, fd.danger_level);
    second.append(", well above you");
    // Both halves are measured before either is drawn, so that they are centred as one line
    // despite their different colours. That is why the second half needs a scratch string of its
    // own.
    const float w1 = width_of(ctx, n, scratch.text), w2 = width_of(ctx, n, second);
    const auto& c = fd.danger_colour;
    // The danger colour brings its own alpha, which is scaled by the fade and held to a byte; the
    // second half uses the fade alone.
    const auto a1 = static_cast<std::uint32_t>(ov_base::saturating_cast<std::uint8_t>(rnd(c[3] * v)));
    const float x = W / 2 - (w1 + w2) / 2;
    const float adv = text_at(ctx, x, top, n, col(c[0], c[1], c[2], a1), 2, col(0, 0, 0, alpha(v)), scratch.text);
    text_at(ctx, x + adv, top, n, col(232, 220, 192, alpha(v)), 2, col(0, 0, 0, alpha(v)), second);
  }
  const float cx = frame.touch ? (W - 134) / 2 : W / 2;
  // With touch the text column runs from 66 units on the left to 200 short of the right side, as
  // centre and width together show: (W − 134) / 2 ± (W − 266) / 2.
  const float ww = frame.touch ? W - 266 : std::min(W - 48, 760.0f);
  // The height above which feed lines may not reach; a banner moves it down to below its own text.
  float limit = frame.touch ? 124.0f : 0.0f;
  if (fd.banner) {
    float u = 15, T = frame.touch ? 24.0f : 28.0f, top = frame.touch ? 124.0f : 0.2f * H;
    if (H > 480) u = std::clamp(0.02f * W, 16.0f, 24.0f), T = std::clamp(0.07f * W, 40.0f, 88.0f), top = 0.28f * H;
    // The banner is opaque until age 2.0 and has faded out at 2.6.
    const float v = std::clamp((2.6f - fd.banner->age) / 0.6f, 0.0f, 1.0f);
    const float shadow = std::min(rnd(0.06f * T), 0.07f * T);
    centred_at(ctx, cx, top, T, col(232, 216, 176, alpha(v)), shadow, col(42, 8, 6, alpha(v)), fd.banner->title);
    const feed::WrapStyle style{0, 0, std::max(1.0f, rnd(0.06f * u)), col(42, 8, 6, alpha(v))};
    limit = feed::draw_wrapped(ctx, cx, ww, top + 1.2f * T, u, col(200, 184, 144, alpha(v)), style, fd.banner->sub) + 6;
  }
  const float n = frame.touch ? 16.0f : 18.0f;
  float y = frame.touch ? H - 150 : H - 122;
  // The curtain's line (the "Loading…" caption of a game coming in, seen while it fades) lies where the
  // stack's foot lies on a screen about 720 units high: while it shows, the stack stands above its letters.
  if (frame.curtain && curtain_shown(*frame.curtain)) {
    y = std::min(y, kCurtainLine * H - kCurtainSize * ctx.ui.text_scale - 6);
  }
  // The stack is built upwards from its foot, beginning with the last line of the list, so when
  // room runs out it is the lines earliest in the list that go undrawn.
  for (auto it = fd.lines.rbegin(); it != fd.lines.rend(); ++it) {
    const bool important = it->highlighted();
    const float life = important ? 4.5f : 3.0f, fade = important ? 0.5f : 0.4f;
    // The fraction starts well above 1, at 3 / 0.4 = 7.5 for a fresh ordinary line, so a line
    // keeps full strength for most of its life and fades only at the end: age 2.8 gives 0.5.
    const std::uint32_t a = alpha((life - it->age) / fade);
    const std::uint32_t colour = important ? col(232, 216, 176, a) : col(232, 220, 192, a);
    if (it->count > 1) {
      scratch.text.assign(it->text);
      scratch.text.append(" \u00d7");
      append_number(scratch.text, it->count);
    } else {
      scratch.text.assign(it->text);
    }
    // The line count has to come first, because `y` is the top of the block and must rise by its
    // whole height. Width, size and scale must match those of the drawing call, or neighbouring
    // entries would overlap.
    const auto k = feed::wrapped_line_count(scratch.text, ctx.ui.font, ww, n, ctx.ui.text_scale);
    y -= 1.2f * n * static_cast<float>(k);
    // An entry that doesn't fit as a whole is left out, never cut; the negated test also stops at
    // a NaN height.
    if (!(y >= limit)) break;
    feed::draw_wrapped(ctx, cx, ww, y, n, colour, {0, 0, 2, col(0, 0, 0, a)}, scratch.text);
    y -= 4;
  }
}

// 13: the party rows.
void draw_party(HudCtx& ctx, const HudState& hud, const HudFrame& frame) {
  const float p = ctx.ui.pixel_scale;
  float y = frame.touch ? 12.0f : 36.0f;
  // The count is held to the rows that exist, so a larger one can't read past them.
  const std::size_t count = std::min(hud.roster.count, hud.roster.rows.size());
  for (std::size_t i = 0; i < count; ++i) {
    const party::RosterRow& row = hud.roster.rows[i];
    const float f = row.state == 3 ? 0.6f : 1.0f;
    const auto a = static_cast<std::uint32_t>(255 * f);
    // A member who is down or fallen gets the warning colour, and the bar shows the progress of
    // the revival instead of health.
    const bool hurt = row.state == 1 || row.state == 2;
    float x = 12;
    if (row.leader) {
      // A filled diamond: its ring as thick as its size.
      const float size = 6.272f * p;
      const float half = 0.7071f * size + 1;
      overlay::OverlayQuad q;
      q.rect = {16.48f * p - half, (y + 8.68f) * p - half, 2 * half, 2 * half};
      q.uv = {size, 0, 0, 0};
      q.color = q.color2 = col(240, 192, 96, a);
      q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Diamond);
      q.a = size;
      kinds::quad(ctx.ui.overlay, q, true);
      x = 25.96f;
    }
    overlay::TextStyle outlined = kinds::plain(ctx.ui.font);
    outlined.outline_width = 1;
    outlined.outline_color = kBlack;
    const float base = ui::draw::baseline(ctx.ui, ctx.ui.font, y, 16.8f, 14);
    // `draw_text_at` gives the advance in pixels, so it is divided by the scale before it is used
    // as an offset in HUD units.
    const float nw = ui::draw::draw_text_at(ctx.ui, x, base, 14, hurt ? col(255, 122, 90, a) : col(232, 220, 192, a),
                                            outlined, row.name) / p;
    const std::string_view well = row.paused ? std::string_view("paused") : std::string_view(row.activity);
    // A state word outranks "paused", which in turn outranks the activity; an empty activity
    // leaves only the name.
    const std::string_view word = row.state == 1   ? "down"
                                  : row.state == 2 ? "fallen"
                                  : row.state == 3 ? "reconnecting"
                                                   : well;
    if (!word.empty()) {
      ui::draw::draw_text_at(ctx.ui, x + nw + 6, base, 11, hurt ? col(255, 122, 90, a) : col(184, 168, 136, a),
                             kinds::shadowed(ctx.ui.font, 1), word);
    }
    const float yb = y + 18.8f;
    solid(ctx, 12, yb, 122, 7, col(10, 8, 6, alpha(0.75 * f)));
    const float v = hurt ? row.revive : row.health;
    if (a > 0) {
      const Snapped at = snap(p, 13, yb + 1, 0, 5);
      const float w = std::max(1.0f, rnd((std::isnan(v) ? 0.0f : v) * 120 * p));
      box_px(ctx, {at.x, at.y, w, at.h}, hurt ? col(122, 208, 106, a) : col(200, 64, 44, a));
    }
    y = yb + 15;
  }
}

// 14: the fallen screen.
void draw_fallen(HudCtx& ctx, const HudFrame& frame, HudScratch& scratch) {
  const float W = ctx.width, H = ctx.height;
  const float p = ctx.ui.pixel_scale;
  const float T = frame.touch ? 30.0f : std::clamp(0.05f * W, 28.0f, 52.0f);
  const float B = frame.touch ? 12.0f : 15.0f, K = frame.touch ? 17.0f : 20.0f, M = frame.touch ? 96.0f : 150.0f;
  // The screen is laid out from the foot upwards: the body box, the button above it, then the
  // title. Without touch the box is 24 high and starts at H − 174, and the button, 40 high, starts
  // 10 above it at H − 224.
  const float hx = 1.2f * B + 6, yb = H - M - hx;
  const float hb = 1.2f * K + 16, yk = yb - 10 - hb;
  centred_at(ctx, W / 2, yk - 10 - 1.2f * T, T, col(200, 64, 44), 2, kBlack, "You have fallen");
  const std::string wake = wake_label(frame.wake_place);
  const float kw = width_of(ctx, K, frame.use_label), lw = width_of(ctx, K, wake);
  // The button's width is reckoned before its content is drawn: the key cap, at least 1.4 text
  // sizes wide, a gap of 6, the label and the padding. It must keep step with the way
  // `draw_piece_row` spaces its pieces.
  const float bw = std::max(kw + 12, 1.4f * K) + 6 + lw + 28 + 4;
  panel(ctx, atlas_ids::kButton, snap(p, W / 2 - bw / 2, yk, bw, hb));
  scratch.pieces.clear();
  scratch.pieces.push_back(key_piece(frame.use_label));
  scratch.pieces.push_back({PromptPiece::Kind::Accent, wake, 0, 0});
  draw_piece_row(ctx, scratch.pieces, W / 2, yk + 8, K);
  scratch.text = fallen_body(frame.pack);
  const float wb = width_of(ctx, B, scratch.text);
  box_px(ctx, snap(p, W / 2 - (wb + 24) / 2, yb, wb + 24, hx), col(10, 8, 6, 115));
  text_at(ctx, W / 2 - wb / 2, yb + 3, B, col(232, 220, 192), 2, kBlack, scratch.text);
}

// 14: the channel display, while a timed activity runs.
void draw_channel(HudCtx& ctx, const ChannelDisplay& channel, const HudFrame& frame) {
  const float W = ctx.width, H = ctx.height;
  const float p = ctx.ui.pixel_scale;
  const float T = frame.touch ? 30.0f : std::clamp(0.05f * W, 28.0f, 52.0f);
  const float K = frame.touch ? 15.0f : 18.0f, M = frame.touch ? 96.0f : 150.0f;
  const bool bar = channel.progress_shown != 0;
  // With a bar, 20 more units are kept free under the hint: 8 for the gap and 12 for the framed
  // track.
  const float yh = H - M - (bar ? 20.0f : 0.0f) - 1.2f * K;
  centred_at(ctx, W / 2, yh - 1.2f * T, T, channel.warning ? col(200, 64, 44) : col(240, 192, 96), 2, kBlack,
             channel.title);
  draw_piece_row(ctx, channel.hint, W / 2, yh, K);
  if (!bar) return;
  const float yp = yh + 1.2f * K + 8, xp = W / 2 - 110;
  box_px(ctx, snap(p, xp - 2, yp - 2, 224, 12), col(26, 20, 14));
  const Snapped track = snap(p, xp, yp, 220, 8);
  box_px(ctx, track, col(0, 0, 0, 153));
  const float v = std::isnan(channel.progress) ? 0.0f : std::clamp(channel.progress, -1e6f, 1e6f);
  box_px(ctx, {track.x, track.y, std::max(1.0f, rnd(v * 220 * p)), track.h}, col(122, 208, 106));
}

// 14: the emote or call wheel.
void draw_wheel(HudCtx& ctx, const Wheel& wheel, HudScratch& scratch) {
  const float p = ctx.ui.pixel_scale;
  const float W = ctx.width, H = ctx.height;
  const float cx = W / 2, cy = H / 2;
  const float D = wheel_diameter(W, H);
  const bool call = wheel.kind == 1;
  // Three discs of shrinking size lie over one another, so the backdrop darkens towards the middle
  // by steps.
  for (const auto& [share, a] : {std::pair{0.73f, 56u}, std::pair{0.64f, 77u}, std::pair{0.56f, 77u}}) {
    const float r = share * D / 2 * p;
    overlay::OverlayQuad q;
    q.rect = {cx * p - r, cy * p - r, 2 * r, 2 * r};
    q.color = col(10, 8, 6, a);
    q.color2 = 0;
    q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Circle);
    kinds::quad(ctx.ui.overlay, q, true);
  }
  const float radius = (call ? 0.38f : 0.37f) * D;
  const float w = std::max(70.0f, D * (call ? 0.27f : 0.22f));
  const bool tall = H > 430;
  const float h = tall ? 36.0f : 30.0f, n = tall ? 14.0f : 11.0f;
  const bool chosen_any = wheel.open == 1;
  for (std::size_t i = 0; i < 8; ++i) {
    // Only emotes can be barred by riding; calls stay at full strength.
    const float m = !call && wheel.mounted && !emote_allowed_mounted(i) ? 0.4f : 1.0f;
    const std::uint32_t am = alpha(m);
    const bool chosen = chosen_any && wheel.chosen == i;
    // Entries are 45 degrees apart, clockwise from the top. Entry 2 is at 90 degrees, where the
    // sine is 1, so it lies to the right; the cosine is subtracted because y grows downwards.
    const double angle = static_cast<double>(i) * std::numbers::pi / 4;
    const float ix = cx + radius * static_cast<float>(std::sin(angle)),
                iy = cy - radius * static_cast<float>(std::cos(angle));
    const float grow = chosen ? 1.12f : 1.0f;
    // The chosen entry grows about its own centre, so its neighbours needn't move.
    const float bw = w * grow, bh = h * grow, bx = ix - bw / 2, by = iy - bh / 2;
    const std::array<std::uint32_t, 4> fill = chosen ? std::array<std::uint32_t, 4>{70, 50, 22, 242}
                                                     : std::array<std::uint32_t, 4>{24, 18, 12, 235};
    const std::uint32_t edge = chosen ? col(240, 192, 96, am) : col(138, 106, 58, am);
    const std::uint32_t text = chosen ? col(255, 230, 168, am) : col(255, 242, 208, am);
    const float size = chosen ? 1.08f * n : n;
    box_px(ctx, snap(p, bx, by, bw, bh),
           col(fill[0], fill[1], fill[2], static_cast<std::uint32_t>(rnd(static_cast<float>(fill[3]) * m))), edge,
           rnd(2 * p));
    const std::string_view label = wheel_label(wheel.kind, i);
    centred_at(ctx, ix, iy - 0.6f * size, size, text, 1, kBlack, label);
    // The digits are shown for input kind 0 only, the one whose hint in the middle speaks of the
    // mouse.
    if (wheel.input_kind == 0) {
      number_into(scratch.text, i + 1);
      const float dw = std::max(13.2f, width_of(ctx, 11, scratch.text) + 4);
      box_px(ctx, snap(p, bx + 3, by + 2, dw, 13.2f), col(240, 192, 96, am));
      hud_text(ctx, bx + 3 + (dw - width_of(ctx, 11, scratch.text)) / 2, by + 2, 13.2f, 11, col(26, 20, 16, am), 0, 0,
               scratch.text);
    }
  }
  std::string_view centre;
  float size = 13;
  std::uint32_t colour = col(255, 242, 208, 204);
  if (chosen_any) {
    // The choice is held to the last entry before it serves as an index.
    const std::size_t i = static_cast<std::size_t>(std::min<std::uint64_t>(wheel.chosen, 7));
    // The middle names the reason when the chosen emote can't be used in the saddle, in place of
    // its label.
    if (!call && wheel.mounted && !emote_allowed_mounted(i)) {
      centre = "Not on horseback";
    } else {
      centre = wheel_label(wheel.kind, i);
      size = tall ? 20.0f : 16.0f;
      colour = col(255, 242, 208);
    }
  } else if (wheel.input_kind == 2) {
    centre = "Tap one";
  } else if (wheel.input_kind == 1) {
    centre = call ? "Point the stick, let go of View" : "Point the right stick, let go of LB";
  } else {
    centre = "Move the mouse, let go to choose";
  }
  // Counting the wrapped lines first allows centring by height: two lines of size 13 start 0.6 ×
  // 13 × 2 = 15.6 above the middle.
  const auto k = feed::wrapped_line_count(centre, ctx.ui.font, 0.38f * D, size, ctx.ui.text_scale);
  feed::draw_wrapped(ctx, cx, 0.38f * D, cy - 0.6f * size * static_cast<float>(k), size, colour,
                     {0, 0, 1, col(0, 0, 0)}, centre);
}

// 15: the info lines and the voice mark.
void draw_info(HudCtx& ctx, const HudState& hud, const HudFrame& frame) {
  const float p = ctx.ui.pixel_scale;
  float y = 10;
  if (frame.info_lines && !hud.info_line1.empty()) {
    text_at(ctx, 12, y, 14, col(184, 240, 160), 2, kBlack, hud.info_line1);
    // The second line moves down only when the first is drawn; otherwise it takes the top place at
    // 10.
    y = 28;
  }
  if (!hud.info_line2.empty()) text_at(ctx, 12, y, 14, col(232, 216, 176), 2, kBlack, hud.info_line2);
  if (!hud.top_notice.empty()) centred_at(ctx, ctx.width / 2, 64, 16, col(240, 192, 96), 2, kBlack, hud.top_notice);
  if (hud.voice_active) {
    const float r = 12.4f * p, cx = 26 * p, cy = (ctx.height - 164) * p;
    overlay::OverlayQuad q;
    q.rect = {cx - r, cy - r, 2 * r, 2 * r};
    q.color = q.color2 = col(0, 0, 0, 140);
    q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Circle);
    kinds::quad(ctx.ui.overlay, q, true);
    kinds::sprite(ctx.ui.overlay, atlas_ids::kMic, cx, cy, 20 * p, col(240, 192, 96));
  }
}

}  // namespace

float vignette_strength(double vignette_time, double hurt_flash) {
  // While the timer runs it decides alone and the hit flash is ignored. A time of 1 gives 0.7, and
  // the cap of 0.8 is reached from 1.25 on.
  if (vignette_time > 0) return static_cast<float>(std::min(0.4 * vignette_time + 0.3, 0.8));
  return std::isnan(hurt_flash) ? 0.0f : static_cast<float>(hurt_flash);
}

std::array<float, 2> bar_widths(float width) {
  // A share of the screen's width within fixed limits, plus 6 for the frame: 1000 units give 226
  // for health and 186 for stamina.
  return {std::clamp(0.22f * width, 160.0f, 300.0f) + 6, std::clamp(0.18f * width, 130.0f, 240.0f) + 6};
}

std::uint32_t slot_icon_colour(const ActionSlot& slot, bool selected, bool sheathed, double stamina) {
  static constexpr std::uint8_t kSpell[6][3] = {{216, 138, 90},  {138, 184, 216}, {216, 204, 112},
                                                {136, 192, 136}, {176, 216, 168}, {122, 160, 96}};
  std::uint32_t r = 0, g = 0, b = 0, a = 255;
  if (slot.kind < 6) {
    const auto lift = [&](std::uint8_t c) {
      // Brightens a channel by 1.35 and stops at 255, so the result still fits `col`: 90 becomes
      // 121, while 216 would be 291.6 and becomes 255.
      return selected ? static_cast<std::uint32_t>(std::min(c * 1.35, 255.0)) : std::uint32_t{c};
    };
    r = lift(kSpell[slot.kind][0]), g = lift(kSpell[slot.kind][1]), b = lift(kSpell[slot.kind][2]);
  } else if (selected) {
    r = 255, g = 230, b = 168;
  } else {
    r = 232, g = 220, b = 192, a = 140;
  }
  // The sheathed look is tested first, so a selected slot with the weapon put away isn't dimmed
  // further for lack of stamina. Elsewhere a cost above the stamina leaves 0.35 of the alpha: 255
  // becomes 89 and 140 becomes 49.
  if (selected && sheathed) {
    a = 115;
  } else if (slot.cost > stamina) {
    a = static_cast<std::uint32_t>(rnd(static_cast<float>(a) * 0.35f));
  }
  return col(r, g, b, a);
}

namespace {

// "+" and a whole number.
std::string plus_whole(std::int64_t value) {
  std::array<char, 24> text{};
  text[0] = '+';
  const auto written = std::to_chars(text.data() + 1, text.data() + text.size(), value);
  // `to_chars` writes no terminator, so the string's end is taken from the pointer it returns. The
  // longest 64-bit number has 20 characters with its sign and fits behind the plus.
  return std::string(text.data(), written.ptr);
}

// "+" and `value` with one decimal: the exact value rounded, halves to even, as printf's "%.1f" (and {fmt}'s
// "{:.1f}", the same bytes) rounds. Written without the formatting machinery: it was the dearest text of
// the HUD's frame.
std::string plus_one_decimal(double value) {
  std::array<char, 32> text{};
  text[0] = '+';
  const auto written =
      std::to_chars(text.data() + 1, text.data() + text.size(), value, std::chars_format::fixed, 1);
  return std::string(text.data(), written.ptr);
}

}  // namespace

std::string heal_text(double amount) {
  // Rounding and clamping come before the conversion to an integer, which would be undefined for a
  // value out of range; one that isn't finite reads as "+0".
  const double v = std::isfinite(amount) ? std::clamp(std::round(amount), -1e9, 1e9) : 0.0;
  return plus_whole(static_cast<std::int64_t>(v));
}

std::string gain_text(double gain) {
  if (!std::isfinite(gain)) gain = 0.0;
  gain = std::clamp(gain, -1e9, 1e9);
  // Small gains keep a decimal and larger ones don't: 4.25 gives "+4.2" and 12.4 gives "+12". The
  // choice falls before the rounding, so 9.96 reads "+10.0".
  if (gain < 10) return plus_one_decimal(gain);
  return plus_whole(static_cast<std::int64_t>(std::round(gain)));
}

void run_line(const WavesRun& run, std::uint8_t phase, std::string& out) {
  out.assign("Wave ");
  append_number(out, run.wave);
  // A total of 0 means no known end, so "of" and the number are left out.
  if (run.total != 0) {
    out.append(" of ");
    append_number(out, run.total);
  }
  if (phase == 0) {
    out.append(" \u00b7 ");
    append_number(out, run.foes_left);
    out.append(run.foes_left == 1 ? " foe left" : " foes left");
    return;
  }
  const std::uint32_t c = whole_seconds_up(run.countdown);
  if (run.before_first) {
    // `assign` throws away the "Wave …" text begun above, as no wave has been cleared yet.
    out.assign("First wave in ");
    append_number(out, c);
    out.append(" s");
    return;
  }
  out.append(" cleared \u00b7 next in ");
  append_number(out, c);
  out.append(" s");
}

void outcome_summary(const WavesRun& run, std::string& out) {
  const double t = std::isnan(run.run_time) ? 0.0 : run.run_time;
  out.assign("Wave ");
  append_number(out, run.final_wave);
  out.append(" \u00b7 ");
  append_number(out, run.killed);
  out.append(" killed \u00b7 ");
  // Minutes and seconds are both rounded down, so they can't disagree: 125.9 gives 2 and 5 and
  // reads "2:05". Rounding up could show 60 seconds.
  append_number(out, whole_seconds_down(t / 60));
  out.push_back(':');
  const std::uint32_t seconds = whole_seconds_down(std::fmod(t, 60.0));
  if (seconds < 10) out.push_back('0');  // two digits at least
  append_number(out, seconds);
}

// The wheel fits the shorter side with a margin: 400 × 800 gives 344. The limit of 400 applies
// once both sides exceed about 465.
float wheel_diameter(float width, float height) { return std::min({0.86f * height, 0.86f * width, 400.0f}); }

std::string_view wheel_label(std::uint8_t kind, std::size_t index) {
  static constexpr std::string_view kEmotes[8] = {"Wave", "Cheer", "Point", "Salute", "Sit", "Dance", "Laugh", "Bow"};
  static constexpr std::string_view kCalls[8] = {"Help!",       "On my way", "Follow me",   "Enemies here",
                                                 "Wait for me", "Thanks!",   "Well played", "Sorry!"};
  // An index past the end gets the last label, and any kind other than 1 is taken for an emote.
  const std::size_t i = std::min<std::size_t>(index, 7);
  return kind == 1 ? kCalls[i] : kEmotes[i];
}

std::size_t touch_icon(std::uint8_t kind) {
  // sword, block, jump, dodge, interact, weapon, crouch, spur, horse; pause, chat, bag, quick, map, sheet, view,
  // emote, mic.
  static constexpr std::size_t kIcons[18] = {0, 8, 9, 10, 23, 17, 19, 18, 20, 11, 12, 13, 16, 14, 15, 21, 22, 38};
  // The table is in the order of the button ids, so a new button needs its entry at the matching
  // place; ids past the end get the last icon.
  return kIcons[std::min<std::size_t>(kind, 17)];
}

// The numbers are positions in `kEmotes`: Sit, Dance and Bow. Reordering that table means changing
// them here.
bool emote_allowed_mounted(std::size_t index) { return index != 4 && index != 5 && index != 7; }

std::string wake_label(const std::optional<std::string>& place) {
  if (!place) return "Wake";
  // This place carries its own article and takes "at"; other names are put after "in".
  if (*place == "the shrine") return "Wake at the shrine";
  return fmt::format("Wake in {}", *place);
}

std::string fallen_body(const std::optional<std::string>& pack) {
  if (!pack) return "What you wear stays with you.";
  // "nothing" is compared as a word, so the code that fills `pack` has to use exactly this text
  // for an empty one.
  if (*pack == "nothing") return "You carry nothing that would stay behind. What you wear stays with you.";
  return fmt::format("Your pack ({}) stays here in a sack, marked on your map. What you wear stays with you.", *pack);
}

namespace {

// The carried atlas named on the list while the HUD draws (when the list names none), and the list's own
// setting put back after: every text line of the HUD looks its font up in the list's atlas, and finding the
// carried one is a call of its own each time.
class AtlasNamed {
 public:
  explicit AtlasNamed(overlay::QuadList& list) : list_(list), kept_(list.tables) {
    if (kept_ == nullptr) list_.tables = &overlay::atlas();
  }
  ~AtlasNamed() { list_.tables = kept_; }
  // A copy would put the list's setting back a second time, at the end of its own life, so copying
  // is ruled out.
  AtlasNamed(const AtlasNamed&) = delete;
  AtlasNamed& operator=(const AtlasNamed&) = delete;

 private:
  overlay::QuadList& list_;  // borrowed for the drawing
  const overlay::Atlas* kept_;
};

}  // namespace

void draw_hud(HudCtx& ctx, const HudState& hud, const HudFrame& frame, std::array<float, 2> screen,
              HudScratch& scratch, float touch_scale) {
  // Held by name so that it lives until the function ends; a temporary would put the list's atlas
  // back at once. The early return below restores it as well.
  const AtlasNamed named(ctx.ui.overlay);
  draw_vignette(ctx, hud, screen);
  // In mode 1 only the vignette and the message line are drawn.
  if (frame.mode == 1) {
    draw_message(ctx, frame);
    return;
  }
  if (frame.touch && !frame.hidden) draw_touch(ctx, frame, screen[1], touch_scale);
  draw_plates(ctx, frame.plates, frame.player_level);
  draw_tags(ctx, hud.tags);
  // Shared by both branches below, so the law display is drawn whether or not the chat covers the
  // rest.
  const auto draw_law = [&] {
    if (!hud.status.law) return;
    law::draw_law(ctx, {*hud.status.law, frame.choice_labels, frame.tick, frame.input_kind}, frame.touch,
                  scratch.law);
  };
  if (frame.chat_on_touch) {
    // The chat over the touch controls hides the rest, not a guard's demand or the hunt.
    draw_law();
  } else {
    if (!frame.fallen && !frame.aim_hidden) draw_aim(ctx, hud);
    draw_bars(ctx, hud, frame, scratch);
    draw_action_bar(ctx, frame, scratch);
    draw_skill_rows(ctx, hud, frame, scratch);
    draw_feed(ctx, hud, frame, scratch);
    draw_law();
    draw_party(ctx, hud, frame);
  }
  // At most one display takes the centre, in the order fallen screen, timed activity, wheel,
  // prompt. 255 stands for no activity and 2 for a closed wheel. A suppressed fallen screen
  // doesn't end the chain: a running activity can still show in its place.
  if (frame.fallen && !frame.fallen_suppressed) {
    draw_fallen(ctx, frame, scratch);
  } else if (hud.channel.activity != 255) {
    draw_channel(ctx, hud.channel, frame);
  } else if (!frame.hidden && hud.wheel.open != 2) {
    draw_wheel(ctx, hud.wheel, scratch);
  } else if (!frame.hidden && frame.prompt) {
    action_prompt_pieces(*frame.prompt, frame.use_label, scratch.pieces);
    draw_action_prompt(ctx, scratch.pieces, frame.touch);
  }
  // Comes last, and outside the tests for `hidden`, so the info lines and the voice mark lie over
  // the other passes even then.
  draw_info(ctx, hud, frame);
}

}  // namespace ov_app::play::hud
