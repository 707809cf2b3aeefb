// This file defines the trail window: the processor side of the snow trails, plain data that the trails
// presenter stamps and the trails pass draws (`trails.hpp`). The trail picture covers a 48 m square around
// the viewer and wraps in both directions (a world point lands on ((x / 48) mod 1, (z / 48) mod 1)), so
// following the viewer never moves a texel; each frame `TrailWindow` decides what to draw into it, as a list
// of 48-byte `TrailQuad` records in three runs:
//
//   [0, strips)                clear strips: bands that just entered the square, reset to 0
//   [strips, strips + faded)   the fill record: the whole picture lowered by a multiple of 1/255
//   [strips + faded, count)    footprints
//
//   window.follow(focus_x, focus_z, fade, active);   // once a frame, before any stamp
//   window.stamp({x, z, along, across, {dx, dz}, depth});
//   const TrailPassPlan plan = plan_trail_pass(window);   // what the "snow trails" pass draws
#pragma once

#include "ov_render/face/renderer/shader_blocks.hpp"

#include <emmintrin.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace ov_render {

inline constexpr double kTrailSpan = 48.0;         // metres across the picture
inline constexpr std::size_t kTrailQuads = 1024;   // records a frame at most
inline constexpr std::uint32_t kTrailPictureSize = 1024;

// The shader's record. Coordinates are picture units (0 to 1 across the square; wrapped copies run past).
struct TrailQuad {
  Vec4 rect{};    // x0, y0, x1, y1
  Vec4 middle{};  // a footprint's centre xy; zw its half sizes along and across its direction
  Vec4 shape{};   // x < 0.5 flat record, ≥ 0.5 footprint; y the flat value or the depth; zw the unit direction
  friend bool operator==(const TrailQuad&, const TrailQuad&) = default;
};
static_assert(sizeof(TrailQuad) == 48);

struct TrailStamp {
  double x = 0.0, z = 0.0;                 // world position
  float along = 0.0f, across = 0.0f;       // half sizes in metres
  std::array<float, 2> direction{1, 0};    // unit xz
  float depth = 0.0f;
};

enum class TrailAxis : std::uint8_t { X, Z };

// A frame's records, at most `kTrailQuads`, kept in place: appending checks that one limit and nothing else.
class TrailQuadList {
 public:
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const TrailQuad* data() const { return items_.data(); }
  const TrailQuad* begin() const { return items_.data(); }
  const TrailQuad* end() const { return items_.data() + count_; }
  const TrailQuad& operator[](std::size_t i) const { return items_[i]; }
  void clear() { count_ = 0; }
  // Appends the record unless the list is full; says whether it did.
  bool push_back(const TrailQuad& quad) {
    if (count_ >= kTrailQuads) [[unlikely]] {
      return false;
    }
    items_[count_++] = quad;
    return true;
  }

 private:
  std::array<TrailQuad, kTrailQuads> items_{};
  std::size_t count_ = 0;
};

struct TrailWindow {
  bool placed = false;
  std::array<double, 2> origin{};  // world x, z of the low corner, a multiple of 4 m
  TrailQuadList quads;
  std::uint32_t strips = 0;
  std::uint32_t faded = 0;
  float fade_store = 0.0f;  // fade owed, below 1/255
  bool marked = false;      // the picture holds marks
  bool reset = true;        // the picture must be cleared whole first
  bool active = false;      // the last `follow` had trails on

  // Moves the square to the focus (snapped to 4 m, the focus 24 to 28 m from its low edges), clearing the
  // bands that enter it, and adds the fade owed. An inactive frame asks for one whole clear when the picture
  // holds marks. A focus that is not finite leaves the square where it was.
  void follow(double x, double z, float fade, bool on);
  // Appends the records that reset a band of the picture to 0: `start` and `width` in metres along `axis`.
  void clear_strip(double start, double width, TrailAxis axis);
  // Appends one footprint, with its copies across the picture's edges; nothing outside the square. Inline:
  // a walker's every foot calls it. A footprint clear of the edges (nearly all) is placed here in packed
  // form; the rest go to `stamp_wrapped`.
  void stamp(const TrailStamp& stamp);
  // `stamp` step by step, for any footprint: its copies, and coordinates too large for the packed form.
  void stamp_wrapped(const TrailStamp& stamp) {
    stamp_wrapped(stamp.x, stamp.z, stamp.along, stamp.across, stamp.direction[0], stamp.direction[1], stamp.depth);
  }

 private:
  // What `stamp` compares a footprint with, per axis: the square's low edge and the least coordinate past
  // it (NaN until the window is placed, the past edge +∞ when too far out to find); f = floor(origin / 48),
  // then the least coordinates whose quotient by 48 reaches f + 1 and f + 2 (NaN when too large to count on
  // in doubles).
  enum Step : std::size_t { kLow, kHigh, kFloor, kStep1, kStep2 };
  static constexpr std::array<double, 2> kNoStep{std::numeric_limits<double>::quiet_NaN(),
                                                 std::numeric_limits<double>::quiet_NaN()};
  std::array<std::array<double, 2>, 5> steps_{kNoStep, kNoStep, kNoStep, kNoStep, kNoStep};

  [[gnu::cold]] void stamp_wrapped(double x, double z, float along, float across, float dx, float dz, float depth);

  bool append(const TrailQuad& quad) { return quads.push_back(quad); }
};

// v − floor(v): where a world coordinate in picture units lands in the wrapped picture, in [0, 1).
inline double trail_wrap(double v) { return v - std::floor(v); }

// Pairs of constants in the form `stamp` loads them whole. The ones are defined out of line, so that the
// compiler takes them straight from memory where they are compared, instead of widening a single value.
alignas(16) inline constexpr std::array<double, 2> kTrailSpanPair{kTrailSpan, kTrailSpan};
alignas(16) extern const std::array<double, 2> kTrailOnePair;
alignas(16) extern const std::array<double, 2> kTrailMinusOnePair;

inline void TrailWindow::stamp(const TrailStamp& s) {
  // x and z side by side: every step of a footprint that crosses no edge is the same for both, and each
  // packed operation rounds as its scalar form does, so the record's bytes are `stamp_wrapped`'s. Each
  // field is read on its own: a caller has just written them one by one, and a wider read across two such
  // writes waits for both to reach the cache.
  const __m128d span = _mm_load_pd(kTrailSpanPair.data());
  const __m128d at = _mm_setr_pd(s.x, s.z);
  // Inside the square: at − origin in [0, 48), read as at ≥ origin and at below the least coordinate whose
  // difference reaches 48 (NaN before the window is placed: nothing is inside; +∞ for a window too far out
  // to search, and its floor is NaN).
  if (_mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(at, _mm_loadu_pd(steps_[kLow].data())),
                                 _mm_cmplt_pd(at, _mm_loadu_pd(steps_[kHigh].data())))) != 3) [[unlikely]] {
    return;
  }
  const __m128d v = _mm_div_pd(at, span);
  // Inside the square v lies in [f, f + 3) for f = floor(origin / 48), so floor(v) is f plus one for each
  // of f + 1 and f + 2 it reaches: exact, without a conversion to integers and back, and read off the
  // coordinate itself (against the least coordinates that reach them) while the division runs. f is NaN for
  // a window too far out to count in doubles; c is NaN then, and the edge test below sends it on.
  // c = v + (−steps − f) is v − floor(v) rounded once, and +0 where that is zero (also for v = −0), as the
  // scalar difference gives it.
  const __m128d less = _mm_load_pd(kTrailMinusOnePair.data());
  const __m128d down = _mm_sub_pd(_mm_add_pd(_mm_and_pd(_mm_cmpge_pd(at, _mm_loadu_pd(steps_[kStep1].data())), less),
                                             _mm_and_pd(_mm_cmpge_pd(at, _mm_loadu_pd(steps_[kStep2].data())), less)),
                                  _mm_loadu_pd(steps_[kFloor].data()));
  const __m128d c = _mm_add_pd(v, down);
  const __m128d one = _mm_load_pd(kTrailOnePair.data());
  const __m128d sizes = _mm_div_pd(_mm_setr_pd(s.along, s.across), span);
  // max(along, across) / 48 is the larger of the two quotients; max_sd(b, a) is (b > a ? b : a), as std::max(a, b).
  const __m128d r1 = _mm_max_sd(_mm_unpackhi_pd(sizes, sizes), sizes);
  const __m128d r = _mm_unpacklo_pd(r1, r1);
  // A footprint within r of an edge has copies across it (the negated tests also catch NaN).
  if (_mm_movemask_pd(_mm_or_pd(_mm_cmpnge_pd(c, r), _mm_cmpnle_pd(_mm_add_pd(c, r), one))) != 0) [[unlikely]] {
    return stamp_wrapped(s.x, s.z, s.along, s.across, s.direction[0], s.direction[1], s.depth);
  }
  marked = true;
  TrailQuad q;
  _mm_storeu_ps(q.rect.data(), _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(c, r)), _mm_cvtpd_ps(_mm_add_pd(c, r))));
  _mm_storeu_ps(q.middle.data(), _mm_movelh_ps(_mm_cvtpd_ps(c), _mm_cvtpd_ps(sizes)));
  q.shape = {1.0f, s.depth, s.direction[0], s.direction[1]};
  quads.push_back(q);
}

// The view's `trail` value: (origin x mod 48, origin z mod 48, 1/48, 1) for the render origin, both
// remainders non-negative, while the window is placed and its last frame had trails on; else
// (0, 0, 1/48, 0), which the shaders read as no trails.
Vec4 view_trail(const TrailWindow& window, const std::array<double, 3>& render_origin);

// What the "snow trails" pass records this frame: nothing, or a pass (clearing the picture first when
// `clear`) drawing the three runs of records with their own blending.
struct TrailPassPlan {
  bool pass = false;
  bool clear = false;
  std::uint32_t strip_end = 0;  // records [0, strip_end) replace
  std::uint32_t fill_end = 0;   // [strip_end, fill_end) subtract
  std::uint32_t count = 0;      // [fill_end, count) keep the deeper value
};

// Takes the window's reset request (clearing it) and plans the pass.
TrailPassPlan plan_trail_pass(TrailWindow& window);

}  // namespace ov_render
