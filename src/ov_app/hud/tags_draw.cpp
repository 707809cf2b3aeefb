/*
 * Draws foe plates and knight tags as text and quads in the overlay. Layout is worked out in HUD
 * units: incoming anchors are divided by the pixel scale `p`, and quads are multiplied by it again
 * and snapped to whole pixels. Plates arrive in no needed order, so `draw_plates` picks the
 * nearest itself; `draw_tags` instead relies on its list being sorted farthest first. Tags are
 * placed in one pass, nearest first, and drawn in a second, farthest first, so nearer tags keep
 * their spot and also end up on top.
 */
#include "ov_app/hud/tags_draw.hpp"

#include "ov_app/ui/draw.hpp"
#include "ov_app/ui/kinds.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/sorting.hpp"
#include "ov_render/face/overlay.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace ov_app::play::hud {
namespace {

namespace overlay = ov_render::overlay;

// Takes 0xRRGGBB and an alpha of 0 to 255 and packs them as 0xRRGGBBAA for `rgba`. The result
// carries alpha in its top byte, which is why the code here tests `c >> 24`.
std::uint32_t colour(std::uint32_t rgb, std::uint32_t alpha) { return ui::draw::rgba((rgb << 8) | (alpha & 0xFFu)); }
std::uint32_t alpha_of_fraction(double f) {
  // NaN has to be caught first, since converting it to an unsigned integer is undefined. Otherwise
  // 0.5 gives 127.5, which rounds to 128.
  if (std::isnan(f)) return 0;
  return static_cast<std::uint32_t>(ov_base::round_half_away(255.0 * ov_base::clamp(f, 0.0, 1.0)));
}
float tag_round(float v) { return ov_base::round_half_away(v); }

// A solid quad over a rectangle in pixels, pushed through the drawing layer (so a recording holds it too).
void rect_px(HudCtx& ctx, float x, float y, float w, float h, std::uint32_t c) {
  overlay::OverlayQuad q;
  q.rect = {x, y, w, h};
  q.color = c;
  q.color2 = c;
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Box);
  ui::draw::kinds::quad(ctx.ui.overlay, q, (c >> 24) != 0);
}

// A snapped solid quad over a rectangle in units.
void tag_solid(HudCtx& ctx, float x, float y, float w, float h, std::uint32_t c) {
  if ((c >> 24) == 0) return;
  const float p = ctx.ui.pixel_scale;
  // The size is kept to at least one pixel, so a thin bar does not vanish when its height rounds
  // to 0.
  rect_px(ctx, tag_round(x * p), tag_round(y * p), std::max(tag_round(w * p), 1.0f), std::max(tag_round(h * p), 1.0f), c);
}

// Text with its left end at `x` in a line box of `line` from `top`, outlined 1 pixel-unit in black.
float outlined(HudCtx& ctx, float x, float top, float line, float size, std::uint32_t fill, std::uint32_t alpha,
               std::string_view text) {
  overlay::TextStyle style{};
  style.font = ctx.ui.font;
  style.outline_width = 1.0f;
  style.outline_color = colour(0x000000, alpha);
  const float y = ui::draw::baseline(ctx.ui, ctx.ui.font, top, line, size);
  // The drawn width is turned back into units, so a caller can add it to `x` to place the text
  // that follows.
  return ui::draw::draw_text_at(ctx.ui, x, y, size, fill, style, text) / ctx.ui.pixel_scale;
}

struct Box {
  float x = 0, y = 0, w = 0, h = 0;
};

// A tag's measured texts, kept from placing it to drawing it: name, state suffix and title widths.
struct TagWidths {
  float name = 0, suffix = 0, title = 0;
};

}  // namespace

std::uint32_t plate_level_colour(std::uint32_t level, std::uint32_t player_level) {
  // Subtracted as doubles because unsigned values would wrap for a lower foe. Level 5 against 10
  // gives -5 and the last colour, while level 6 gives -4 and the one before it.
  const double d = static_cast<double>(level) - static_cast<double>(player_level);
  if (d >= 6.0) return 0xFF5A48;
  if (d >= 3.0) return 0xFFD84A;
  if (d > -5.0) return 0xF4F0E6;
  return 0xA8A8A0;
}

std::string_view tag_state_suffix(std::uint8_t state) {
  switch (state) {
    case tags::kDown: return " \xC2\xB7 down";
    case tags::kFallen: return " \xC2\xB7 fallen";
    case tags::kReconnecting: return " \xC2\xB7 reconnecting";
    default: return "";
  }
}

void draw_plates(HudCtx& ctx, std::span<const FoePlate> plates, std::uint32_t player_level) {
  // The eight nearest in reach, as a stable sort of them all would order them, kept in a fixed array as the
  // plates go by (no allocation, however many foes are in reach): a plate goes in after every kept one that is
  // as near, and the ninth falls out.
  std::array<const FoePlate*, kDrawnPlates> near{};
  std::size_t count = 0;
  for (const FoePlate& plate : plates) {
    // A NaN distance fails this test as well, so it never reaches the ordering below.
    if (!(plate.distance <= kPlateReach)) continue;
    std::size_t at = count;
    while (at > 0 && ov_base::total_cmp(plate.distance, near[at - 1]->distance) < 0) --at;
    // `at` is 8 only when eight plates are kept and none of them is farther than this one.
    if (at == near.size()) continue;
    if (count < near.size()) ++count;
    // Shifts from the back so that no kept plate is overwritten before it is copied. With
    // distances 3 and 5 kept and 4 coming in, `at` is 1 and the 5 moves to slot 2. When the array
    // is full, the last plate is lost here.
    for (std::size_t k = count - 1; k > at; --k) near[k] = near[k - 1];
    near[at] = &plate;
  }
  const float p = ctx.ui.pixel_scale;
  const float n = ctx.width <= 700.0f ? 11.0f : 14.0f;
  const float bar = ctx.width <= 700.0f ? 34.0f : 44.0f;
  for (std::size_t k = count; k-- > 0;) {
    const FoePlate& plate = *near[k];
    // Fades over the last 5 m of the reach: 1 up to 21 m, 0.5 at 23.5 m and 0 at 26 m.
    const double f = std::min((kPlateReach - plate.distance) / 5.0, 1.0);
    const std::uint32_t a = alpha_of_fraction(f);
    // The margin of 0.01 keeps a foe that is full but for a rounding error from showing a bar.
    const bool hurt = plate.health > 0.0 && plate.health < plate.max_health - 0.01;
    const float x = plate.x / p, y = plate.y / p;
    // The 6 units of lift make room for the bar: it starts 2 below the label, at y - 4, and its
    // height of 4 ends it on the anchor.
    const float top = hurt ? y - n - 6.0f : y - n;
    std::array<char, 16> digits{'L', 'v', ' '};
    // Thirteen characters remain after "Lv ", enough for a level of ten digits. `to_chars` adds no
    // terminator, so the label's length comes from the returned pointer.
    const auto written = std::to_chars(digits.data() + 3, digits.data() + digits.size(), plate.level);
    const std::string_view label(digits.data(), static_cast<std::size_t>(written.ptr - digits.data()));
    const float w = ui::draw::text_width(ctx.ui, ctx.ui.font, n, label);
    outlined(ctx, x - w / 2.0f, top, n, n, colour(plate_level_colour(plate.level, player_level), a), a, label);
    if (!hurt) continue;
    const float bx = x - bar / 2.0f, by = top + n + 2.0f;
    tag_solid(ctx, bx - 1.0f, by - 1.0f, bar + 2.0f, 6.0f, colour(0x000000, alpha_of_fraction(0.5 * f)));
    tag_solid(ctx, bx, by, bar, 4.0f, colour(0x000000, alpha_of_fraction(0.65 * f)));
    // The fill is at least one pixel wide, so a plate faded to nothing must stop before it is
    // pushed.
    if (a == 0) continue;
    // `hurt` guarantees that max_health is above zero here, so the division is sound.
    const double share = ov_base::clamp(plate.health / plate.max_health, 0.0, 1.0);
    const float fill = std::max(1.0f, tag_round(static_cast<float>(share) * bar * p));
    rect_px(ctx, tag_round(bx * p), tag_round(by * p), fill, std::max(tag_round(4.0f * p), 1.0f), colour(0xD8433A, a));
  }
}

void draw_tags(HudCtx& ctx, const tags::NameTags& tags) {
  const std::size_t shown = std::min(tags.count, tags::kDrawnTags);
  // With 20 tags in use, `first` is 4 and entries 4 to 19 are drawn.
  const std::size_t first = tags.count - shown;
  std::array<Box, tags::kDrawnTags> boxes{};
  std::array<Box, tags::kDrawnTags> placed{};
  std::array<TagWidths, tags::kDrawnTags> widths{};
  std::size_t placed_count = 0;
  const float p = ctx.ui.pixel_scale;
  for (std::size_t k = shown; k-- > 0;) {
    const tags::NameTag& tag = tags.list[first + k];
    const bool hurt = tag.state == tags::kDown || tag.state == tags::kFallen;
    const float s = hurt ? 16.0f : 15.0f;
    const float wn = ui::draw::text_width(ctx.ui, ctx.ui.font, s, tag.name);
    const float ws = ui::draw::text_width(ctx.ui, ctx.ui.font, s, tag_state_suffix(tag.state));
    const float w2 = tag.title ? ui::draw::text_width(ctx.ui, ctx.ui.font, 12.0f, *tag.title) : 0.0f;
    // Stored under the same `k` as the box, so the drawing pass need not measure the texts again.
    widths[k] = {wn, ws, w2};
    const float h2 = tag.title ? 14.4f : 0.0f;
    const bool with_bar = hurt && tag.progress > 0.0f;
    Box b;
    // 60 is the width of the revive bar, so the box covers the bar even under a short name.
    b.w = with_bar ? std::max({wn + ws, w2, 60.0f}) : std::max(wn + ws, w2);
    // The 7 units for the bar are a gap of 2 and its height of 5, as drawn below. A downed knight
    // with title and bar gets 19.2 + 7 + 14.4 = 40.6.
    b.h = 1.2f * s + (with_bar ? 7.0f : 0.0f) + h2;
    b.x = tag.x / p - b.w / 2.0f;
    b.y = tag.y / p - b.h;
    // Each hit lifts the box to 1 unit above the one it met, and the scan starts again because the
    // new spot may meet another. Moves only go up, so a box once cleared stays cleared.
    for (int moves = 0; moves < 16;) {
      const Box* hit = nullptr;
      for (std::size_t i = 0; i < placed_count; ++i) {
        const Box& o = placed[i];
        if (b.x + b.w > o.x && o.x + o.w > b.x && b.y + b.h > o.y && o.y + o.h > b.y) {
          hit = &o;
          break;
        }
      }
      if (hit == nullptr) break;
      b.y = hit->y - b.h - 1.0f;
      ++moves;
    }
    placed[placed_count++] = b;
    boxes[k] = b;
  }
  for (std::size_t k = 0; k < shown; ++k) {
    const tags::NameTag& tag = tags.list[first + k];
    // A tag skipped here still took its room in the placing pass.
    if (!(tag.visibility > 0.0f)) continue;
    const Box& b = boxes[k];
    const std::uint32_t a = alpha_of_fraction(std::min(tag.visibility, 1.0f));
    const bool hurt = tag.state == tags::kDown || tag.state == tags::kFallen;
    const float s = hurt ? 16.0f : 15.0f;
    const float cx = b.x + b.w / 2.0f;
    float y = b.y;
    if (tag.title) {
      outlined(ctx, cx - widths[k].title / 2.0f, y, 14.4f, 12.0f, colour(0xC8B890, a), a, *tag.title);
      y += 14.4f;
    }
    const std::string_view suffix = tag_state_suffix(tag.state);
    const float nx = cx - (widths[k].name + widths[k].suffix) / 2.0f;
    const std::uint32_t fill = colour(hurt ? 0xFF7A5A : 0xE8DCC0, a);
    // The suffix follows at the width actually drawn, while the pair is centred by the measured
    // widths.
    const float advance = outlined(ctx, nx, y, 1.2f * s, s, fill, a, tag.name);
    if (!suffix.empty()) outlined(ctx, nx + advance, y, 1.2f * s, s, fill, a, suffix);
    if (tag.speaking != 0) {
      const float base = ui::draw::baseline(ctx.ui, ctx.ui.font, y, 1.2f * s, s);
      // The disc and sprite are pushed straight to the overlay, so their position and size are in
      // pixels, unlike the arguments of `outlined`.
      const float mx = (nx - 0.75f * s) * p, my = (base - 0.36f * s) * p;
      const float d = 2.0f * 0.35f * s * 0.62f * p;
      overlay::OverlayQuad disc{};
      disc.rect = {mx - d / 2.0f, my - d / 2.0f, d, d};
      disc.color = colour(0x000000, alpha_of_fraction(0.55 * tag.visibility));
      disc.color2 = disc.color;
      disc.kind = static_cast<std::uint32_t>(overlay::QuadKind::Circle);
      ui::draw::kinds::quad(ctx.ui.overlay, disc, (disc.color >> 24) != 0);
      ui::draw::kinds::sprite(ctx.ui.overlay, 38, mx, my, 0.35f * s * p, colour(0xF0C060, a));
    }
    if (hurt && tag.progress > 0.0f) {
      // `y` is already below the title if there is one, so the bar sits under the name line in
      // both cases.
      const float bx = cx - 30.0f, by = y + 1.2f * s + 2.0f;
      tag_solid(ctx, bx, by, 60.0f, 5.0f, colour(0x000000, alpha_of_fraction(0.6 * tag.visibility)));
      if (a != 0) {
        // Progress 0.5 at a pixel scale of 2 fills 60 of 120 pixels; the least started revive
        // still shows one pixel.
        const float fill_w = std::max(1.0f, tag_round(tag.progress * 60.0f * p));
        rect_px(ctx, tag_round(bx * p), tag_round(by * p), fill_w, std::max(tag_round(5.0f * p), 1.0f), colour(0x7AD06A, a));
      }
    }
  }
}

}  // namespace ov_app::play::hud
