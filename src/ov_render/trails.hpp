// This file defines the trail window: the processor side of the snow trails. The trail picture covers a
// 48 m square around the viewer and wraps in both directions (a world point lands on ((x / 48) mod 1,
// (z / 48) mod 1)), so following the viewer never moves a texel; each frame `TrailWindow` decides what to
// draw into it, as a list of 48-byte `TrailQuad` records in three runs:
//
//   [0, strips)                clear strips: bands that just entered the square, reset to 0
//   [strips, strips + faded)   the fill record: the whole picture lowered by a multiple of 1/255
//   [strips + faded, count)    footprints
//
//   window.follow(focus_x, focus_z, fade, active);   // once a frame, before any stamp
//   window.stamp({x, z, along, across, {dx, dz}, depth});
//   const TrailPassPlan plan = plan_trail_pass(window);   // what the "snow trails" pass draws
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/shader_blocks.hpp"
#include "ov_render/timing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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

struct TrailWindow {
  bool placed = false;
  std::array<double, 2> origin{};  // world x, z of the low corner, a multiple of 4 m
  std::vector<TrailQuad> quads;
  std::uint32_t strips = 0;
  std::uint32_t faded = 0;
  float fade_store = 0.0f;  // fade owed, below 1/255
  bool marked = false;      // the picture holds marks
  bool reset = true;        // the picture must be cleared whole first
  bool active = false;      // the last `follow` had trails on

  TrailWindow() { quads.reserve(kTrailQuads); }

  // Moves the square to the focus (snapped to 4 m, the focus 24 to 28 m from its low edges), clearing the
  // bands that enter it, and adds the fade owed. An inactive frame asks for one whole clear when the picture
  // holds marks. A focus that is not finite leaves the square where it was.
  void follow(double x, double z, float fade, bool on);
  // Appends the records that reset a band of the picture to 0: `start` and `width` in metres along `axis`.
  void clear_strip(double start, double width, TrailAxis axis);
  // Appends one footprint, with its copies across the picture's edges; nothing outside the square. Inline:
  // a walker's every foot calls it, and most of its cost was the call itself.
  void stamp(const TrailStamp& stamp);

 private:
  bool append(const TrailQuad& quad) {
    if (quads.size() >= kTrailQuads) return false;
    quads.push_back(quad);
    return true;
  }
};

// v − floor(v): where a world coordinate in picture units lands in the wrapped picture, in [0, 1).
inline double trail_wrap(double v) { return v - std::floor(v); }

inline void TrailWindow::stamp(const TrailStamp& s) {
  if (!placed) return;
  const double rx = s.x - origin[0];
  const double rz = s.z - origin[1];
  if (!(rx >= 0.0 && rx < kTrailSpan && rz >= 0.0 && rz < kTrailSpan)) return;
  const double cx = trail_wrap(s.x / kTrailSpan);
  const double cz = trail_wrap(s.z / kTrailSpan);
  const double r = std::max(s.along, s.across) / kTrailSpan;
  const auto side = [r](double c) { return r > c ? 1 : c + r > 1.0 ? -1 : 0; };
  const int ox = side(cx);
  const int oz = side(cz);
  const auto add = [&](int dx, int dz) {
    const double x = cx + dx;
    const double z = cz + dz;
    TrailQuad q;
    q.rect = {static_cast<float>(x - r), static_cast<float>(z - r), static_cast<float>(x + r),
              static_cast<float>(z + r)};
    q.middle = {static_cast<float>(x), static_cast<float>(z), static_cast<float>(s.along / kTrailSpan),
                static_cast<float>(s.across / kTrailSpan)};
    q.shape = {1.0f, s.depth, s.direction[0], s.direction[1]};
    append(q);
  };
  add(0, 0);
  if (ox != 0) add(ox, 0);
  if (oz != 0) add(0, oz);
  if (ox != 0 && oz != 0) add(ox, oz);
  marked = true;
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

namespace ov_render {

// The trail picture and what draws into it: the 1024 × 1024 r8unorm "snow trails" texture the scene
// samples at binding 11, the quad buffer, and the three pipelines of the record runs ("snow trails clear"
// replaces, "snow trails fill" subtracts, "snow trails stamp" keeps the larger value).
struct TrailsPass {
  ov_gpu::Texture texture;
  ov_gpu::TextureView view;
  ov_gpu::Buffer quads;  // room for 1024 records
  ov_gpu::BindGroupLayout layout;
  ov_gpu::BindGroup group;
  ov_gpu::RenderPipeline clear, fill, stamp;
};

TrailsPass trails_pass(const ov_gpu::Device& device);

// The shader text of the three pipelines (no prelude).
std::string_view trails_text();

// Records the "snow trails" pass the window asks for this frame (none when it asks for nothing); clears
// the window's reset request.
void record_trails(TrailsPass& pass, TrailWindow& window, const ov_gpu::Queue& queue, ov_gpu::CommandEncoder& encoder,
                   timing::GpuTimer* timer);

}  // namespace ov_render
