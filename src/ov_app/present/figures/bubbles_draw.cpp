/*
 * Lays out the speech bubbles and turns them into overlay quads in three passes. The first finds
 * each speaker's head, moves the line-of-sight fade and collects the bubbles that are on screen
 * and in range. The second goes from nearest to farthest and gives each a rectangle, and the third
 * draws them in the opposite order. `scratch.visible` and `scratch.placed` share their indices in
 * the last two passes, so sorting has to come before placing. Line widths were measured at size 1
 * when the text was broken and are only scaled here.
 */
#include "ov_app/present/figures/bubbles_draw.hpp"

#include "ov_app/ui/draw.hpp"
#include "ov_app/ui/kinds.hpp"
#include "ov_app/ui/text.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/sorting.hpp"
#include "ov_render/face/overlay.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace ov_app::bubbles {
namespace {

namespace overlay = ov_render::overlay;
using ui::draw::rgba;

float rnd(float v) { return ov_base::round_half_away(v); }

// Puts the alpha below the colour, as 0xRRGGBBAA, before packing: 0x0A0806 with alpha 0xFF becomes
// 0x0A0806FF.
std::uint32_t colour(std::uint32_t rgb, std::uint32_t alpha) { return rgba((rgb << 8) | (alpha & 0xFFu)); }

void push_box(overlay::QuadList& list, float x, float y, float w, float h, std::uint32_t fill, std::uint32_t edge,
              float border, float radius) {
  overlay::OverlayQuad q{};
  q.rect = {x, y, w, h};
  q.color = fill;
  q.color2 = edge;
  q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Box);
  q.a = border;
  q.b = radius;
  // The last argument is true when something would show: a fill with some alpha, or an edge that
  // has both width and alpha.
  overlay::push_quad(list, q, (fill >> 24) != 0 || (border > 0.0f && (edge >> 24) != 0));
}

float text_width_of(const Bubble& b) {
  // `lines` has room for four entries, so a larger count would read past its end here and in
  // `draw_one`.
  if (b.line_count > kMaxLines) ov_base::fatal("a bubble of more than four lines");
  float widest = 0.0f;
  for (std::uint64_t i = 0; i < b.line_count; ++i) widest = ov_base::max_num(widest, std::max(b.lines[i].width, 0.0f));
  return widest;
}

// The ranges are byte offsets into UTF-8 text, so they have to match the current `text`; changing
// it without breaking the lines again can cut through a character and ends in the fatal error.
std::string_view line_text(const Bubble& b, const BubbleLine& line) {
  const std::string_view text = b.text;
  if (line.start > line.end || line.end > text.size() || !ui::text::is_boundary(text, line.start) ||
      !ui::text::is_boundary(text, line.end)) {
    ov_base::fatal("a bubble's line off the text's character boundaries");
  }
  return text.substr(line.start, line.end - line.start);
}

void draw_one(overlay::QuadList& list, const Bubble& b, const PlacedBubble& r, const VisibleBubble& v, float u) {
  const float alpha = bubble_fade(v.distance, b.age, b.lifetime) * b.visibility;
  // Written as a negation so that a NaN alpha is turned away as well.
  if (!(alpha > 0.0f)) return;
  const float size = bubble_size(v.distance);
  // Padding, corners and tail are given for size 15 and shrink with the text: at size 10, `k` is
  // 2/3.
  const float k = size / 15.0f;
  const float x = rnd(r.left * u), y = rnd(r.top * u);
  const float w = std::max(rnd(r.width * u), 1.0f), h = std::max(rnd(r.height * u), 1.0f);
  const float b1 = std::max(rnd(1.5f * u), 1.0f);
  const float b2 = std::max(rnd(u), 1.0f);
  const float radius = 3.0f * k * u;
  // `A` is for the dark surfaces, at nine tenths of the bubble's alpha, and `B` for edge and text:
  // an alpha of 0.5 gives 115 and 128.
  const auto A = static_cast<std::uint32_t>(
      ov_base::clamp(rnd(ov_base::min_num(0.9f * alpha, 1.0f) * 255.0f), 0.0f, 255.0f));
  const auto B = static_cast<std::uint32_t>(ov_base::clamp(rnd(ov_base::min_num(alpha, 1.0f) * 255.0f), 0.0f, 255.0f));
  const std::uint32_t dark = colour(0x0A0806, A);
  const std::uint32_t body = colour(0x1A1410, A);
  // The outline is a larger dark box under the body, `b1` wider on each side; its radius grows by
  // the same amount so that the corners stay concentric.
  if (A > 0) push_box(list, x - b1, y - b1, w + 2.0f * b1, h + 2.0f * b1, dark, dark, 0.0f, radius + b1);
  if (A > 0 || B > 0) push_box(list, x, y, w, h, body, colour(0x3A2C1E, B), b2, radius);
  if (A > 0) {
    // The tail points at the speaker even when the bubble was pushed sideways by the screen's
    // edge, but stays 6 units (× `k`) inside the bubble's ends. The inner maximum keeps the upper
    // bound from dropping below the lower.
    const float tail_x = ov_base::clamp(v.anchor[0], r.left + 6.0f * k, std::max(r.left + r.width - 6.0f * k, r.left + 6.0f * k));
    const float row_h = std::max(2.0f * k, 1.0f);
    constexpr std::array<float, 3> kHalf = {4.8f, 3.2f, 1.6f};
    for (std::size_t i = 0; i < kHalf.size(); ++i) {
      const float half = kHalf[i] * k;
      // Each row starts `b2` higher than its place, covering the body's bottom edge or the dark
      // rim of the row above, so that body and tail read as one shape.
      const float row_top = rnd((r.top + r.height + static_cast<float>(i) * row_h) * u) - b2;
      const float row_left = rnd((tail_x - half) * u);
      const float row_w = std::max(rnd(2.0f * half * u), 1.0f);
      const float row_px = rnd(row_h * u);
      overlay::push_rect(list, row_left - b1, row_top, row_w + 2.0f * b1, b1 + row_px + b2, dark);
      overlay::push_rect(list, row_left, row_top, row_w, row_px + b2, body);
    }
  }
  const overlay::Atlas& atlas = list.atlas_tables();
  const overlay::Font& font = atlas.fonts[0];
  // The factor must equal `kTextSize`, at which the widths were measured; otherwise `line.width *
  // size` would no longer be the drawn width and the lines would sit off centre.
  const float glyph = 1.18f * size;
  const float ascent = font.metric_1 * glyph / font.nominal_size;
  const float descent = font.metric_2 * glyph / font.nominal_size;
  // Centres the glyphs' height in the line pitch of 1.2 × `size`: at size 15 the pitch is 18, so
  // an ascent and descent of 16 together leave 1 above.
  const float offset = (1.2f * size - ascent - descent) / 2.0f;
  const std::uint32_t fill = b.gold ? colour(0xF0C060, B) : colour(0xE8DCC0, B);
  const overlay::TextStyle style{.outline_width = 0.0f, .outline_color = 0, .shadow_offset = b2,
                                 .shadow_color = colour(0x000000, B), .font = 0};
  for (std::uint64_t i = 0; i < b.line_count; ++i) {
    const BubbleLine& line = b.lines[i];
    const std::string_view text = line_text(b, line);
    const float lx = rnd((r.left + (r.width - line.width * size) / 2.0f) * u);
    const float ly = rnd((r.top + 4.0f * k + static_cast<float>(i) * 1.2f * size + offset + ascent) * u);
    // Through the drawing layer, so that a recording of the frame holds the bubbles' words too.
    const float advance = ui::draw::kinds::text(list, lx, ly, glyph * u, fill, style, text);
    // The ellipsis is not part of `text`, so it is drawn where the last line ended. That line's
    // width already includes it, so both are centred together.
    if (b.truncated && i + 1 == b.line_count) {
      ui::draw::kinds::text(list, lx + advance, ly, glyph * u, fill, style, ui::text::kEllipsis);
    }
  }
}

}  // namespace

float bubble_size(double distance) {
  const double d = ov_base::max_num(distance, 0.1);
  // The text keeps its full size up to 5 m and reaches the smallest at 11.25 m.
  return ov_base::clamp(static_cast<float>(std::sqrt(5.0 / d) * 15.0), 10.0f, 15.0f);
}

float bubble_fade(double distance, float age, float life) {
  const float far = static_cast<float>(std::min(1.0, std::max(0.0, (kFarLimit - distance) / kFadeBand)));
  // The smaller of the two ramps counts: at age 3.8 of 4 s the fade-out gives 0.2 / 0.4 = 0.5.
  const float aged = ov_base::clamp(ov_base::min_num(age / kFadeIn, (life - age) / kFadeOut), 0.0f, 1.0f);
  return far * aged;
}

PlacedBubble place_bubble(std::vector<PlacedBubble>& placed, double distance, float text_width,
                          std::uint64_t line_count, std::array<float, 2> anchor, float width) {
  const float size = bubble_size(distance);
  const float k = size / 15.0f;
  PlacedBubble r;
  r.width = 14.0f * k + text_width * size;
  r.height = 8.0f * k + static_cast<float>(line_count) * size * 1.2f;
  // On a screen too narrow for the bubble the upper bound would fall below the left margin; the
  // maximum then pins the bubble to that margin.
  const float high = std::max(width - r.width - 4.0f, 4.0f);
  r.left = ov_base::clamp(anchor[0] - r.width / 2.0f, 4.0f, high);
  // The gap of 6 × `k` above the anchor is the height of the tail's three rows.
  r.top = anchor[1] - 6.0f * k - r.height;
  // Each move may land on another bubble, so the search starts afresh. After the third move the
  // bubble stays where it is, even if it still overlaps.
  for (int moves = 0; moves < 3;) {
    const auto hit = std::find_if(placed.begin(), placed.end(), [&](const PlacedBubble& p) {
      return r.left + r.width > p.left && p.left + p.width > r.left && r.top + r.height > p.top &&
             p.top + p.height > r.top;
    });
    if (hit == placed.end()) break;
    r.top = hit->top - r.height - 3.0f;
    ++moves;
  }
  placed.push_back(r);
  return r;
}

void draw_bubbles(Bubbles& bubbles, const BubbleFrame& frame, const SpeakerHeads& heads,
                  const ov_sim::ground::WorldAccess& world, const ov_sim::ground::OpenDoors& open_doors,
                  overlay::QuadList& overlay, BubbleScratch& scratch) {
  if (std::none_of(bubbles.slots.begin(), bubbles.slots.end(), [](const Bubble& b) { return b.in_use(); })) return;
  scratch.visible.clear();
  scratch.placed.clear();
  const float u = frame.pixel_scale;
  for (std::size_t i = 0; i < bubbles.slots.size(); ++i) {
    Bubble& b = bubbles.slots[i];
    if (!b.in_use()) continue;
    if (b.speaker_kind == kPlayerSpeaker && frame.left_out != 0 && b.speaker == frame.left_out) continue;
    const std::optional<std::array<double, 3>> head =
        b.speaker_kind == kPersonSpeaker ? heads.person(b.speaker) : heads.being(b.speaker);
    if (!head) {
      // Reset at once and not stepped down, so the bubble fades in from nothing when its speaker
      // is found again.
      b.visibility = 0.0f;
      continue;
    }
    const std::array<double, 3> anchor = {(*head)[0], (*head)[1] + kAnchorRaise, (*head)[2]};
    const std::optional<Projected> projected = project_anchor(frame.view, anchor);
    if (!projected) {
      b.visibility = 0.0f;
      continue;
    }
    const double d = distance_between(frame.view.camera, anchor);
    // Beyond the range the bubble is not drawn, but unlike above its visibility is kept.
    if (d > kFarLimit) continue;
    const std::array<float, 2> px = to_screen(frame.view, *projected);
    // The sight line ends at the head itself, while distance and screen position use the raised
    // anchor.
    const double clear = sight_fraction(world, open_doors, frame.view.camera, *head, scratch.sight);
    const float step = bubbles.dt * kSightRate;
    const float seen = ov_base::max_num(clear, 0.0) >= kClearSight ? b.visibility + step : b.visibility - step;
    b.visibility = ov_base::clamp(seen, 0.0f, 1.0f);
    // Added even at visibility 0: a hidden bubble keeps its place in the stack, so its neighbours
    // do not jump while it fades.
    scratch.visible.push_back({i, d, {px[0] / u, px[1] / u}});
  }
  // Nearest first, so that near bubbles keep their place and farther ones move up. Equal distances
  // keep the slot order, which stops two bubbles from swapping places between frames.
  ov_base::stable_sort_small(scratch.visible, [](const VisibleBubble& a, const VisibleBubble& b) {
    return ov_base::total_cmp(a.distance, b.distance) < 0;
  });
  for (const VisibleBubble& v : scratch.visible) {
    const Bubble& b = bubbles.slots[v.slot];
    place_bubble(scratch.placed, v.distance, text_width_of(b), b.line_count, v.anchor, frame.width);
  }
  // Drawn back to front, so where bubbles still overlap the nearest ends up on top.
  for (std::size_t n = scratch.visible.size(); n-- > 0;) {
    draw_one(overlay, bubbles.slots[scratch.visible[n].slot], scratch.placed[n], scratch.visible[n], u);
  }
}

}  // namespace ov_app::bubbles
