#include "ov_app/screens/map/draw.hpp"

#include "ov_app/ui/draw.hpp"
#include "ov_app/ui/palette.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/face/overlay.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::ui::screens::map::draw {

namespace {

using ov_app::ui::draw::rgba;

constexpr std::uint32_t kParchment = rgba(0xD6C498FF);
constexpr std::uint32_t kInk = rgba(0x3A2614FF);
constexpr std::uint32_t kDark = rgba(0x1E140AFF);
constexpr std::uint32_t kCream = rgba(0xF4E8C8FF);
constexpr std::uint32_t kHalo = rgba(0xF4E8C8D2);
constexpr std::uint32_t kWhite = rgba(0xFFFFFFFF);

constexpr std::size_t kHorseSprite = 20;
constexpr std::size_t kChevronUp = 24, kChevronDown = 25, kChevronLeft = 26, kChevronRight = 27;
constexpr std::size_t kMarkerSprite = 32;
// The icons of the two kind words the drawing treats apart: camps are tinted by tier, cities named larger.
constexpr std::uint32_t kCampIcon = 5, kCityIcon = 6;

// Rounded in floats: for a float the double's rounding gives the same whole number, and skips two conversions.
inline float nearest(float v) { return ov_base::round_half_away(v); }

struct Rect {
  float x, y, w, h;
};

// A rectangle in units to pixels by the snapping rule. Always inlined, as `push` is: the map calls both for
// every icon and box, and whether the compiler inlines them on its own turns on how large `draw_map` grows.
[[gnu::always_inline]] inline Rect snapped(float s, float x, float y, float w, float h) {
  const float x0 = nearest(x * s), y0 = nearest(y * s), x1 = nearest((x + w) * s), y1 = nearest((y + h) * s);
  return {x0, y0, std::max(x1 - x0, 1.0f), std::max(y1 - y0, 1.0f)};
}

[[gnu::always_inline]] inline void push(overlay::QuadList& list, overlay::QuadKind kind, const Rect& r,
                                        std::uint32_t fill, std::uint32_t edge, float border,
                                        std::array<float, 4> uv = {}, std::uint32_t layer = 0) {
  if (!(r.w > 0) || !(r.h > 0)) return;
  overlay::OverlayQuad quad;
  quad.rect = {r.x, r.y, r.w, r.h};
  quad.uv = uv;
  quad.color = fill;
  quad.color2 = edge;
  quad.kind = static_cast<std::uint32_t>(kind);
  quad.a = border;
  quad.layer = layer;
  overlay::push_quad(list, quad, (fill >> 24) != 0 || ((edge >> 24) != 0 && border > 0));
}

void box(overlay::QuadList& list, const Rect& r, std::uint32_t fill, std::uint32_t edge, float border) {
  push(list, overlay::QuadKind::Box, r, fill, edge, border);
}

void disc(overlay::QuadList& list, float s, float cx, float cy, float radius, std::uint32_t fill, std::uint32_t edge,
          float border) {
  push(list, overlay::QuadKind::Circle, {(cx - radius) * s, (cy - radius) * s, 2 * radius * s, 2 * radius * s}, fill,
       edge, border);
}

void picture(overlay::QuadList& list, const Rect& r, std::array<float, 4> uv, std::uint32_t layer, std::uint32_t tint) {
  push(list, overlay::QuadKind::Layer, r, tint, 0, 0, uv, layer);
}

void icon(overlay::QuadList& list, float s, float cx, float cy, std::uint32_t n, std::uint32_t tint) {
  picture(list, snapped(s, cx - 9, cy - 9, 18, 18), icon_rect(n), 1, tint);
}

// The texts and rings the last map drawings on this thread laid out, in the order they drew them, with the
// quads each pushed. A map drawn again over the same places at the same scale lays out the same glyphs and
// dots again, so a piece whose inputs are all as they were copies its quads instead (a block copy of plain
// records). A piece is kept once two drawings in a row laid it out alike: a map that moves changes every
// piece every frame, and copying pieces it will not see again would only add to its cost.
//
// A piece's key holds everything its drawing reads but the atlas and the text (kept beside it): for a text
// the scales, its place, size, colour and style, for a ring the scale, its centre, radius, seed and colour,
// and for both the clip; floats by their bits, since -0 and 0 can place a quad on other bytes and a NaN must
// equal itself. The atlas must be the carried one, which never changes once parsed: a caller's own tables
// could be changed in place under the same address, so a drawing on them lays out every piece, as does a
// drawing while a recording is on (it must see every text call).
class DrawMemo {
 public:
  using Key = std::array<std::uint32_t, 16>;

  // Writes a text's key into `k`, or a ring's: word by word, in place (see `piece`).
  static void text_key(Key& k, const ov_app::ui::draw::UiDrawCtx& ctx, float x, float y, float size,
                       std::uint32_t colour, const overlay::TextStyle& style) {
    k[0] = kText;
    k[1] = bits(ctx.pixel_scale);
    k[2] = bits(ctx.text_scale);
    k[3] = bits(x);
    k[4] = bits(y);
    k[5] = bits(size);
    k[6] = colour;
    k[7] = bits(style.outline_width);
    k[8] = style.outline_color;
    k[9] = bits(style.shadow_offset);
    k[10] = style.shadow_color;
    k[11] = style.font;
    clip_key(k, ctx.overlay.clip);
  }
  static void ring_key(Key& k, float s, const std::array<float, 4>& clip, float cx, float cy, float radius,
                       std::uint32_t seed, std::uint32_t colour) {
    k[0] = kRing;
    k[1] = bits(s);
    k[2] = bits(cx);
    k[3] = bits(cy);
    k[4] = bits(radius);
    k[5] = seed;
    k[6] = colour;
    for (std::size_t w = 7; w < 12; ++w) k[w] = 0;
    clip_key(k, clip);
  }

  // Starts a drawing: its first piece is compared with the last drawing's first.
  void begin() { next_ = 0; }
  // Forgets the pieces past the last one of the drawing that ends.
  void end() {
    forget_kept_from(next_);
    entries_.resize(next_);
  }
  void clear() {
    next_ = 0;
    end();
  }

  // The piece `draw` lays out onto `out` (returning its advance) under the key `write_key` writes and
  // `text`: its quads copied and its advance given back when it is kept, else `draw` run. A changed key is
  // written again where it is kept rather than copied there: the copy would read the key just written word by
  // word back in wider pieces, and wait for the writes to land.
  template <class WriteKey, class Draw>
  float piece(std::vector<overlay::OverlayQuad>& out, WriteKey&& write_key, std::string_view text, Draw&& draw) {
    const std::size_t i = next_++;
    if (i == entries_.size()) {
      entries_.emplace_back().text.assign(text);
      write_key(entries_.back().key);
      return draw();
    }
    Entry& e = entries_[i];
    Key key;
    write_key(key);
    const bool same_text = equal(e.text, text);
    if (same_text && equal(e.key, key)) {
      if (i < kept_) {
        const auto from = quads_.begin() + static_cast<std::ptrdiff_t>(e.first);
        out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(e.count));
        return e.advance;
      }
      const std::size_t before = out.size();
      e.advance = draw();
      if (i == kept_) {  // the kept pieces stay one run, in drawing order
        e.first = quads_.size();
        e.count = out.size() - before;
        quads_.insert(quads_.end(), out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
        ++kept_;
      }
      return e.advance;
    }
    // Not as the last drawing had it: drawn, and noted for the next drawing to compare (a moving map keeps
    // its texts and changes their keys only).
    forget_kept_from(i);
    write_key(e.key);
    if (!same_text) e.text.assign(text);
    return draw();
  }

 private:
  static constexpr std::uint32_t kText = 1, kRing = 2;

  struct Entry {
    Key key{};
    std::string text;                  // the text's bytes; empty for a ring
    std::size_t first = 0, count = 0;  // in `quads_`, once kept
    float advance = 0;                 // pixels, once drawn
  };

  static std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
  static void clip_key(Key& k, const std::array<float, 4>& clip) {
    k[12] = bits(clip[0]);
    k[13] = bits(clip[1]);
    k[14] = bits(clip[2]);
    k[15] = bits(clip[3]);
  }
  // Compared word by word and byte by byte: the pieces are many and their texts short, where a call to the
  // library's comparison costs more than the comparing. A key just made is read back word by word as it was
  // written (a wider read of words stored one at a time waits for the stores to land).
  static bool equal(const Key& a, const Key& b) {
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (a[k] != b[k]) return false;
    }
    return true;
  }
  static bool equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (a[k] != b[k]) return false;
    }
    return true;
  }

  // Entries from `n` on are no longer kept (their keys stay, for the next drawing to compare).
  void forget_kept_from(std::size_t n) {
    if (n >= kept_) return;
    quads_.resize(entries_[n].first);
    kept_ = n;
  }

  std::vector<Entry> entries_;
  std::vector<overlay::OverlayQuad> quads_;  // the kept entries' quads, one after another
  std::size_t kept_ = 0;                     // entries below this have their quads in `quads_`
  std::size_t next_ = 0;                     // the entry the drawing's next piece is compared with
};

// This thread's: each thread's drawings compare with its own last one, and need no lock.
thread_local DrawMemo t_memo;

struct Texts {
  ov_app::ui::draw::UiDrawCtx ctx;
  float s;
  DrawMemo* memo = nullptr;  // none: every text and ring laid out
  float space = 0;  // the width of " " at the marked labels' size, measured once a drawing

  // A map text's style: its outline `outline` units wide (pixels times the scale: `draw_text_at` scales it).
  overlay::TextStyle style(float outline, std::uint32_t colour) const {
    return {.outline_width = outline, .outline_color = colour, .shadow_offset = 0, .shadow_color = 0, .font = ctx.font};
  }
  float width(float size, std::string_view text) {
    return ov_app::ui::draw::text_width(ctx, ctx.font, size, text);
  }
  // Text of nominal `size` from x in a line box of `line` units whose top is `top`; returns its advance in units.
  float at(float x, float top, float line, float size, std::uint32_t colour, const overlay::TextStyle& st,
           std::string_view text) {
    return on(x, ov_app::ui::draw::baseline(ctx, ctx.font, top, line, size), size, colour, st, text);
  }
  // The same on a baseline found before, for the pieces of one line.
  float on(float x, float base, float size, std::uint32_t colour, const overlay::TextStyle& st, std::string_view text) {
    const auto draw = [&] { return ov_app::ui::draw::draw_text_at(ctx, x, base, size, colour, st, text); };
    if (memo == nullptr) return draw() / s;
    const auto key = [&](DrawMemo::Key& k) { DrawMemo::text_key(k, ctx, x, base, size, colour, st); };
    return memo->piece(ctx.overlay.quads, key, text, draw) / s;
  }
  float centred(float x, float top, float line, float size, std::uint32_t colour, const overlay::TextStyle& st,
                std::string_view text) {
    return at(x - width(size, text) / 2, top, line, size, colour, st, text);
  }
};

// A short text after a one-character mark, centred on (x, y). The mark's width (`mark_w`) and the space's
// are the same for every label of a drawing: measured once.
void marked_label(Texts& t, float x, float y, std::uint32_t colour, std::string_view mark, float mark_w,
                  std::string_view text) {
  const float space = t.space, text_w = t.width(14, text);
  const float left = x - (mark_w + space + text_w) / 2;
  const auto st = t.style(1.2f, kDark);
  const float advance = t.at(left, y - 8.4f, 16.8f, 14, colour, st, mark);
  t.at(left + advance + space, y - 8.4f, 16.8f, 14, colour, st, text);
}

// `sketch_ring` through the memo when there is one. Out of line: `draw_map` is long already, and with this
// inlined into it the compiler stopped inlining its small helpers (measured slower).
[[gnu::noinline]] void memo_ring(DrawMemo* memo, overlay::QuadList& list, float s, float cx, float cy, float radius,
                                 std::uint32_t seed, std::uint32_t colour) {
  const auto draw = [&] {
    sketch_ring(list, s, cx, cy, radius, seed, colour);
    return 0.0f;
  };
  if (memo == nullptr) {
    draw();
  } else {
    const auto key = [&](DrawMemo::Key& k) { DrawMemo::ring_key(k, s, list.clip, cx, cy, radius, seed, colour); };
    memo->piece(list.quads, key, {}, draw);
  }
}

bool overlaps_area(const MapScreen& map, float cx, float cy, float r) {
  const float ax = map.area_origin[0], ay = map.area_origin[1];
  return cx + r > ax && cx - r < ax + map.area_size[0] && cy + r > ay && cy - r < ay + map.area_size[1];
}

std::uint32_t camp_tint(std::int32_t tier) {
  switch (std::clamp(tier, 0, 3)) {
    case 1: return rgba(0xE07A30FF);
    case 3: return rgba(0x8A2A50FF);
    default: return rgba(0xD04030FF);
  }
}

void scale_bar(const MapScreen& map, overlay::QuadList& list, Texts& t, float s) {
  const math::ScaleBar bar = math::scale_bar(map.zoom);
  const auto length = static_cast<float>(bar.units);
  const float x = map.area_origin[0] + 52, y = map.area_origin[1] + map.area_size[1] - 20;
  box(list, snapped(s, x, y, length, 5), kInk, 0, 0);
  const float x1 = x + nearest(length / 2);
  box(list, snapped(s, x + 1.5f, y + 1.5f, x1 - (x + 1.5f), 2), kCream, 0, 0);
  const auto st = t.style(1.2f, kHalo);
  const std::string number = fmt::format("{}", bar.number);
  const float advance = t.at(x + length + 8, y + 2.5f - 7.8f, 15.6f, 13, kInk, st, number);
  t.at(x + length + 8 + advance, y + 2.5f - 7.8f, 15.6f, 13, kInk, st, bar.unit);
}

// The side tree over the map, and with a realm the marker on its centre button: gold while the view follows
// the player.
void draw_side(const MapScreen& map, overlay::QuadList& list, float s) {
  ui::draw::draw_tree(map.side_tree, list, s);
  if (!map.realm) return;
  const std::optional<std::uint32_t> button = map.side_tree.find(map.centre_button);
  if (!button) return;
  const auto& rect = map.side_tree.node(*button).rect;
  overlay::push_sprite(list, kMarkerSprite, (rect[0] + rect[2] / 2) * s, (rect[1] + rect[3] / 2) * s,
                       0.55f * rect[3] * s, map.following ? rgba(0xF0C060FF) : rgba(0xE8DCC0FF));
}

}  // namespace

std::array<float, 4> icon_rect(std::uint32_t n) {
  const float x0 = 32.0f * static_cast<float>(n % 8) / 1024, y0 = 32.0f * static_cast<float>((n / 8) % 4) / 1024;
  return {x0, y0, x0 + 32.0f / 1024, y0 + 32.0f / 1024};
}

std::optional<std::uint32_t> icon_of(std::string_view kind) {
  // Each word's bytes packed into one number, the first byte lowest: a word is found by comparing numbers
  // and lengths, which the map does for every icon it draws. No word is longer than 8 bytes.
  static constexpr std::size_t kLongest = 8;
  static constexpr auto pack = [](std::string_view word) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < word.size(); ++i) v |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
    return v;
  };
  static constexpr std::array<std::string_view, 19> kKinds = {
      "shrine", "village", "cave", "arch", "landmark", "camp", "city",  "town",   "hamlet",  "fort",
      "ruin",   "falls",   "pass", "bridge", "ford",   "ferry", "mill", "quarry", "waystone"};
  static_assert(std::ranges::all_of(kKinds, [](std::string_view word) { return word.size() <= kLongest; }));
  static constexpr std::array<std::uint64_t, 19> kPacked = [] {
    std::array<std::uint64_t, 19> packed{};
    for (std::size_t n = 0; n < kKinds.size(); ++n) packed[n] = pack(kKinds[n]);
    return packed;
  }();
  if (kind.size() > kLongest) return std::nullopt;
  const std::uint64_t packed = pack(kind);
  for (std::uint32_t n = 0; n < kKinds.size(); ++n) {
    if (kPacked[n] == packed && kKinds[n].size() == kind.size()) return n;
  }
  return std::nullopt;
}

void forget_laid_out_pieces() { t_memo.clear(); }

void sketch_ring(overlay::QuadList& list, float s, float cx, float cy, float radius, std::uint32_t seed,
                 std::uint32_t colour) {
  // The 88 angles' sines and cosines (θ, 3θ, 7θ) once; the seed's phase enters by the angle-sum rule, so a
  // ring costs four sines instead of five a dot.
  struct Angles {
    std::array<float, 88> c1, s1, c3, s3, c7, s7;
  };
  static const Angles angles = [] {
    Angles a{};
    for (int pass = 0; pass < 2; ++pass) {
      for (int k = 0; k < 44; ++k) {
        const float theta = static_cast<float>(k) / 44 * 2 * std::numbers::pi_v<float> + (pass == 1 ? 0.07f : 0.0f);
        const int i = pass * 44 + k;
        a.c1[i] = std::cos(theta);
        a.s1[i] = std::sin(theta);
        a.c3[i] = std::cos(3 * theta);
        a.s3[i] = std::sin(3 * theta);
        a.c7[i] = std::cos(7 * theta);
        a.s7[i] = std::sin(7 * theta);
      }
    }
    return a;
  }();
  if ((colour >> 24) == 0) return;  // no dot would show
  const auto fs = static_cast<float>(seed);
  const float sa = std::sin(fs), ca = std::cos(fs), sb = std::sin(2.3f * fs), cb = std::cos(2.3f * fs);
  // A ring well inside the clip: every dot shows (a dot's centre lies at most 1.11 radii out), so the dots go
  // straight into the list, each as `push` would make it; the ring's one test stands for the dots' own. A ring
  // near an edge, or placed from values that are no numbers, takes the dots' tests one by one.
  const float reach = (std::abs(radius) * 1.12f + 1.3f) * s + 1.0f;  // pixels from the centre past any dot
  const float px = cx * s, py = cy * s;
  const std::array<float, 4> clip = list.clip;
  const bool inside = s > 0 && s < 1e6f && px - reach > clip[0] && px + reach < clip[2] && py - reach > clip[1] &&
                      py + reach < clip[3];
  const auto dot_at = [&](int i) {
    const float u = 1 + 0.05f * (angles.s3[i] * ca + angles.c3[i] * sa) + 0.03f * (angles.s7[i] * cb + angles.c7[i] * sb) +
                    (i >= 44 ? 0.03f : 0.0f);
    const float x = cx + radius * u * angles.c1[i], y = cy + radius * u * angles.s1[i];
    return Rect{x * s - 1.3f * s, y * s - 1.3f * s, 2.6f * s, 2.6f * s};
  };
  if (!inside) {
    for (int i = 0; i < 88; ++i) push(list, overlay::QuadKind::Circle, dot_at(i), colour, 0, 0);
    return;
  }
  // The places first, then each dot filled in where it lies. A quad put together on the stack and copied
  // stalls the copy (it reads what was just written in smaller pieces), and filling in dots that the list
  // holds already lets the compiler walk the 88 quads once a field.
  std::array<std::array<float, 4>, 88> places;
  for (int i = 0; i < 88; ++i) {
    const Rect r = dot_at(i);
    places[i] = {r.x, r.y, r.w, r.h};
  }
  for (const std::array<float, 4>& place : places) {
    overlay::OverlayQuad& dot = list.quads.emplace_back();
    dot.rect = place;
    dot.color = colour;
    dot.kind = static_cast<std::uint32_t>(overlay::QuadKind::Circle);
    dot.clip = clip;
  }
}

void draw_map(const MapScreen& map, overlay::QuadList& list, float s) {
  if (!map.open) return;
  ui::draw::draw_tree(map.header_tree, list, s);
  const math::View view = view_of(map);
  auto at = [&](double x, double z) {
    const math::Point p = math::screen_point(view, x, z);
    return std::array<float, 2>{static_cast<float>(p.x), static_cast<float>(p.y)};
  };
  const float ax = map.area_origin[0], ay = map.area_origin[1], aw = map.area_size[0], ah = map.area_size[1];
  const Rect area = snapped(s, ax, ay, aw, ah);

  const std::array<float, 4> old_clip = list.clip;
  auto tighter = [](float old, float edge, bool low) {
    if (std::isnan(edge)) return old;
    return low ? std::max(old, edge) : std::min(old, edge);
  };
  list.clip = {tighter(old_clip[0], area.x, true), tighter(old_clip[1], area.y, true),
               tighter(old_clip[2], area.x + area.w, false), tighter(old_clip[3], area.y + area.h, false)};

  box(list, area, kParchment, kParchment, 0);
  for (const tiles::TileDraw& tile : map.tile_draws) {
    const auto a = at(tile.x0, tile.z0), b = at(tile.x1, tile.z1);
    picture(list, snapped(s, a[0], a[1], b[0] - a[0], b[1] - a[1]), {tile.tx0, tile.ty0, tile.tx1, tile.ty1},
            static_cast<std::uint32_t>(std::clamp(tile.page, 0, 4)), kWhite);
  }

  const Extent extent = world_extent(map);
  const auto e0 = at(extent.origin, extent.origin), e1 = at(extent.origin + extent.size, extent.origin + extent.size);
  if (!map.fog.shown) {
    box(list, snapped(s, e0[0], e0[1], e1[0] - e0[0], e1[1] - e0[1]), kParchment, kParchment, 0);
  } else {
    const fog::FogWindow w = *map.fog.shown;
    const double c = extent.size / std::max(map.fog.side, 1u);
    const auto w0 = at(extent.origin + w.x0 * c, extent.origin + w.y0 * c);
    const auto w1 = at(extent.origin + (w.x0 + w.span) * c, extent.origin + (w.y0 + w.span) * c);
    picture(list, {w0[0] * s, w0[1] * s, (w1[0] - w0[0]) * s, (w1[1] - w0[1]) * s}, {0, 0, 1, 1}, 3, kWhite);
    auto strip = [&](float x0, float y0, float x1, float y1) {
      if (x1 - x0 > 0.5f && y1 - y0 > 0.5f) box(list, snapped(s, x0, y0, x1 - x0, y1 - y0), kParchment, kParchment, 0);
    };
    strip(e0[0], e0[1], e1[0], w0[1]);
    strip(e0[0], w1[1], e1[0], e1[1]);
    strip(e0[0], w0[1], w0[0], w1[1]);
    strip(w1[0], w0[1], e1[0], w1[1]);
  }
  box(list, snapped(s, e0[0] - 2, e0[1] - 2, e1[0] - e0[0] + 4, e1[1] - e0[1] + 4), 0, kInk, std::max(2 * s, 1.0f));
  box(list, snapped(s, e0[0] - 8, e0[1] - 8, e1[0] - e0[0] + 16, e1[1] - e0[1] + 16), 0, kInk, std::max(s, 1.0f));

  if (!map.realm) {
    list.clip = old_clip;
    draw_side(map, list, s);
    return;
  }
  Texts texts{{.text_scale = map.text_scale, .font = map.font, .overlay = list, .pixel_scale = s}, s};
  if (&list.atlas_tables() == &overlay::atlas() && !ov_app::ui::draw::recording()) {
    texts.memo = &t_memo;
    texts.memo->begin();
  }
  texts.space = texts.width(14, " ");

  const float heard_mark = texts.width(14, "?");
  for (const std::uint32_t n : map.model.rumoured) {
    if (n >= map.places.size()) ov_base::fatal("the map's heard-of list names place {} of {}", n, map.places.size());
    const math::Circle circle = math::rumour_circle(n, map.places[n].x, map.places[n].z);
    const auto p = at(circle.x, circle.z);
    const float r = std::max(static_cast<float>(circle.radius * map.zoom), 10.0f);
    if (!overlaps_area(map, p[0], p[1], r)) continue;
    memo_ring(texts.memo, list, s, p[0], p[1], r, n, rgba(0x782814D9));
    marked_label(texts, p[0], p[1], rgba(0xFFE6A8FF), "?", heard_mark, map.places[n].name);
  }

  const float posting_mark = texts.width(14, "!");
  for (const model::PostingView& posting : map.model.postings) {
    double x = posting.x, z = posting.z, radius = posting.radius;
    const bool done = posting.stage == model::kDoneStage;
    if (done) {
      for (const math::MapPlace& place : map.places) {
        if (place.name == posting.paying_place) {
          x = place.x;
          z = place.z;
          radius = 60;
          break;
        }
      }
    }
    const auto p = at(x, z);
    const float r = std::max(static_cast<float>(radius * map.zoom), 12.0f);
    const std::uint32_t ring_colour = done ? rgba(0x286E28E6) : posting.bounty ? rgba(0x961E14E6) : rgba(0x1E3C82E6);
    const std::uint32_t label = done ? rgba(0xC8F0B0FF) : posting.bounty ? rgba(0xFFC0A8FF) : rgba(0xC8D8FFFF);
    if (!overlaps_area(map, p[0], p[1], r)) continue;
    memo_ring(texts.memo, list, s, p[0], p[1], r, posting.id % 997, ring_colour);
    marked_label(texts, p[0], p[1] - r - 8, label, "!", posting_mark, posting.title);
  }

  for (const math::MapMark& mark : map.marks) {
    if (mark.kind != math::MapMark::Icon) continue;
    if (mark.index >= map.places.size()) ov_base::fatal("a map mark names place {} of {}", mark.index, map.places.size());
    const math::MapPlace& place = map.places[mark.index];
    if (mark.ring == 2) {
      push(list, overlay::QuadKind::Circle, {mark.x * s - 14 * s, mark.y * s - 14 * s, 28 * s, 28 * s}, 0,
           rgba(0xFFF0B8FF), 2.5f * s);
    } else if (mark.ring == 1) {
      push(list, overlay::QuadKind::Circle, {mark.x * s - 13 * s, mark.y * s - 13 * s, 26 * s, 26 * s}, 0,
           rgba(0xFFE070BE), 1.5f * s);
    }
    const std::optional<std::uint32_t> own = icon_of(place.kind);
    std::optional<std::uint32_t> n = own;
    if (place.waystone && (*place.waystone >= map.model.found.size() || map.model.found[*place.waystone] == 0)) {
      n = kHiddenWaystoneIcon;
    }
    if (n) icon(list, s, mark.x, mark.y, *n, own == kCampIcon ? camp_tint(place.tier) : kWhite);
  }

  // The same for every name and every spot label of a drawing.
  const auto name_style = texts.style(1.2f, kDark);
  const float spot_size = map.zoom > 0.3 ? 16.0f : 14.0f;
  const float spacing = 0.14f * spot_size;
  const auto spot_style = texts.style(1.5f, kHalo);
  for (const math::MapMark& mark : map.marks) {
    if (mark.kind == math::MapMark::Name) {
      if (mark.index >= map.places.size())
        ov_base::fatal("a map mark names place {} of {}", mark.index, map.places.size());
      const math::MapPlace& place = map.places[mark.index];
      const std::optional<std::uint32_t> own = icon_of(place.kind);
      float size = 14;
      std::uint32_t colour = kCream;
      if (own == kCityIcon) {
        size = 19;
        colour = rgba(0xFFE6A8FF);
      } else if (own == kCampIcon) {
        colour = rgba(0xFFD8C8FF);
      }
      texts.at(mark.x, mark.y - 0.6f * size, 1.2f * size, size, colour, name_style, place.name);
    } else if (mark.kind == math::MapMark::Spot) {
      if (mark.index >= map.model.spot_labels.size()) ov_base::fatal("a map mark names spot label {}", mark.index);
      const math::MapLabel& label = map.model.spot_labels[mark.index];
      const float size = spot_size;
      const std::size_t count = math::characters(label.name);
      const float w = texts.width(size, label.name) + spacing * static_cast<float>(count > 0 ? count - 1 : 0);
      float x = mark.x - w / 2;
      // One line: its glyphs share the baseline.
      const float base = ov_app::ui::draw::baseline(texts.ctx, texts.ctx.font, mark.y - 0.6f * size, 1.2f * size, size);
      std::size_t start = 0;
      while (start < label.name.size()) {
        std::size_t end = start + 1;
        while (end < label.name.size() && (static_cast<unsigned char>(label.name[end]) & 0xC0) == 0x80) ++end;
        x += texts.on(x, base, size, rgba(0x4A3018FF), spot_style,
                      std::string_view(label.name).substr(start, end - start)) +
             spacing;
        start = end;
      }
      if (label.has_danger) {
        if (label.danger > 3) ov_base::fatal("a map label's danger {}", label.danger);
        const auto danger = static_cast<model::Danger>(label.danger);
        const auto c = model::danger_colour(danger);
        const std::uint32_t colour = c[0] | (c[1] << 8) | (c[2] << 16) | (std::uint32_t{c[3]} << 24);
        texts.centred(mark.x, mark.y + 0.6f * size, 14.4f, 12, colour, texts.style(1.0f, kDark),
                      model::danger_word(danger));
      }
    }
  }

  for (const MapSack& sack : map.sacks) {
    const auto p = at(sack.x, sack.z);
    if (!(p[0] > ax - 40 && p[0] < ax + aw + 40 && p[1] > ay - 40 && p[1] < ay + ah + 40)) continue;
    icon(list, s, p[0], p[1], kSackIcon, kWhite);
    texts.centred(p[0], p[1] - 18 - 8.4f, 16.8f, 14, rgba(0xFFE0A0FF), texts.style(1.2f, kDark),
                  sack.carried ? "Your sack (carried)" : "Your sack");
  }

  if (map.horse) {
    const auto p = at((*map.horse)[0], (*map.horse)[1]);
    if (p[0] > ax - 20 && p[0] < ax + aw + 20 && p[1] > ay - 20 && p[1] < ay + ah + 20) {
      disc(list, s, p[0], p[1], 10, rgba(0x1E140AC8), kCream, 1.5f * s);
      overlay::push_sprite(list, kHorseSprite, p[0] * s, p[1] * s, 14 * s, kCream);
    }
  }

  if (map.player) {
    const auto p = at(map.player->x, map.player->z);
    if (p[0] >= ax && p[0] < ax + aw && p[1] >= ay && p[1] < ay + ah) {
      const float pulse = 14 + 4 * (0.5f + 0.5f * std::sin(3 * map.clock));
      disc(list, s, p[0], p[1], pulse, 0, rgba(0xFFE0708C), 1.5f * s);
      disc(list, s, p[0], p[1], 8, ui::palette::kBrightGold, kDark, 2 * s);
      const auto h = static_cast<float>(map.player->heading);
      disc(list, s, p[0] - 8 * std::sin(h), p[1] - 8 * std::cos(h), 3.5f, kDark, 0, 0);
      disc(list, s, p[0] - 3.5f * std::sin(h), p[1] - 3.5f * std::cos(h), 1.8f, kDark, 0, 0);
    } else {
      const float dx = p[0] - (ax + aw / 2), dy = p[1] - (ay + ah / 2);
      const float f = std::min((aw / 2 - 16) / std::max(std::abs(dx), 1e-6f), (ah / 2 - 16) / std::max(std::abs(dy), 1e-6f));
      const float qx = ax + aw / 2 + dx * f, qy = ay + ah / 2 + dy * f;
      disc(list, s, qx, qy, 7, ui::palette::kBrightGold, kDark, 2 * s);
      const float len = std::max(std::hypot(dx, dy), 1e-6f);
      const std::size_t chevron =
          std::abs(dx) > std::abs(dy) ? (dx > 0 ? kChevronRight : kChevronLeft) : (dy > 0 ? kChevronDown : kChevronUp);
      overlay::push_sprite(list, chevron, (qx + 13 * dx / len) * s, (qy + 13 * dy / len) * s, 12 * s, kDark);
    }
  }

  const float mx = ax + 26, my = ay + ah - 40;
  disc(list, s, mx, my, 14, rgba(0xF4E8C8A0), kInk, 1.5f * s);
  overlay::push_sprite(list, kChevronUp, mx * s, (my - 5) * s, 14 * s, rgba(0xA03020FF));
  overlay::push_sprite(list, kChevronDown, mx * s, (my + 5) * s, 14 * s, kInk);
  texts.centred(mx, my - 14 - 16.8f, 16.8f, 14, kInk, texts.style(1.2f, kHalo), "N");

  scale_bar(map, list, texts, s);
  if (texts.memo != nullptr) texts.memo->end();
  list.clip = old_clip;
  draw_side(map, list, s);
}

}  // namespace ov_app::ui::screens::map::draw
