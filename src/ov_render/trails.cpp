/*
 * Decides what each frame draws into the wrapped trail picture. `follow` starts the frame's list
 * afresh with clear strips and then the fade, `stamp` adds footprints behind them, and
 * `plan_trail_pass` turns the run lengths into record ranges. That order matters, since the ranges
 * are found by counting from the front of the list. `marked` and `reset` carry over between
 * frames: an unmarked picture needs neither strips nor fade, and a pending whole clear makes both
 * pointless.
 */
#include "ov_render/trails.hpp"

#include <algorithm>
#include <cmath>

namespace ov_render {
namespace {

double trail_wrap(double v) { return v - std::floor(v); }

TrailQuad flat_quad(double x0, double y0, double x1, double y1, float value) {
  TrailQuad q;
  q.rect = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1)};
  q.shape = {0.0f, value, 0.0f, 0.0f};
  return q;
}

}  // namespace

bool TrailWindow::append(const TrailQuad& quad) {
  if (quads.size() >= kTrailQuads) return false;
  quads.push_back(quad);
  return true;
}

void TrailWindow::follow(double x, double z, float fade, bool active) {
  quads.clear();
  strips = 0;
  faded = 0;
  if (!active) {
    if (marked) {
      marked = false;
      reset = true;
    }
    fade_store = 0.0f;
    return;
  }
  std::array<double, 2> next = origin;
  if (std::isfinite(x) && std::isfinite(z)) {
    // A focus at x = 30 gives floor(6 / 4) × 4 = 4, which puts it 26 m from the low edge.
    next = {std::floor((x - 24.0) / 4.0) * 4.0, std::floor((z - 24.0) / 4.0) * 4.0};
  }
  if (placed && marked && !reset && next != origin) {
    const double dx = next[0] - origin[0];
    const double dz = next[1] - origin[1];
    // After a move of a full span nothing of the old square remains in view, so one whole clear
    // replaces the strips.
    if (std::abs(dx) >= kTrailSpan || std::abs(dz) >= kTrailSpan) {
      reset = true;
    } else {
      // Moving up, the new band starts at the old high edge; moving down, at the new low edge.
      if (dx != 0.0) clear_strip(dx > 0.0 ? origin[0] + kTrailSpan : next[0], std::abs(dx), TrailAxis::X);
      if (dz != 0.0) clear_strip(dz > 0.0 ? origin[1] + kTrailSpan : next[1], std::abs(dz), TrailAxis::Z);
    }
  }
  placed = true;
  origin = next;
  if (marked && !reset) {
    // NaN and negative amounts owe nothing.
    fade_store += fade > 0.0f ? fade : 0.0f;
    // Only whole steps of 1/255 are drawn and the rest stays owed: 0.01 is 2.55 steps, so 2 are
    // drawn and about 0.0022 is kept.
    const float steps = std::floor(fade_store * 255.0f) / 255.0f;
    if (steps > 0.0f && append(flat_quad(0.0, 0.0, 1.0, 1.0, steps))) {
      fade_store -= steps;
      faded = 1;
    }
  }
}

void TrailWindow::clear_strip(double start, double width, TrailAxis axis) {
  const double u0 = trail_wrap(start / kTrailSpan);
  const double u1 = u0 + width / kTrailSpan;
  const auto band = [&](double a, double b) {
    const bool added = axis == TrailAxis::X ? append(flat_quad(a, 0.0, b, 1.0, 0.0f)) : append(flat_quad(0.0, a, 1.0, b, 0.0f));
    if (added) ++strips;
  };
  // A band that crosses the picture's edge is drawn twice, one picture apart. Start 92 m and width
  // 8 m give 0.917 to 1.083, and the second copy, -0.083 to 0.083, covers the part that wrapped.
  if (u1 > 0.0 && u0 < 0.9999999701976776) band(u0, u1);
  if (u1 - 1.0 > 0.0) band(u0 - 1.0, u1 - 1.0);
}

void TrailWindow::stamp(const TrailStamp& s) {
  if (!placed) return;
  const double rx = s.x - origin[0];
  const double rz = s.z - origin[1];
  // Written as a negated test so that a NaN position is turned away too.
  if (!(rx >= 0.0 && rx < kTrailSpan && rz >= 0.0 && rz < kTrailSpan)) return;
  const double cx = trail_wrap(s.x / kTrailSpan);
  const double cz = trail_wrap(s.z / kTrailSpan);
  const double r = std::max(s.along, s.across) / kTrailSpan;
  // A footprint reaching past the low edge needs a copy one picture up, past the high edge one
  // down. With c = 0.02 and r = 0.04 the copy sits at 1.02. Near a corner this makes four records.
  const auto side = [r](double c) { return r > c ? 1 : c + r > 1.0 ? -1 : 0; };
  const int ox = side(cx);
  const int oz = side(cz);
  const auto add = [&](int dx, int dz) {
    const double x = cx + dx;
    const double z = cz + dz;
    TrailQuad q;
    q.rect = {static_cast<float>(x - r), static_cast<float>(z - r), static_cast<float>(x + r), static_cast<float>(z + r)};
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

TrailPassPlan plan_trail_pass(TrailWindow& window) {
  TrailPassPlan plan;
  plan.clear = window.reset;
  // The request is consumed here, so a second call in the same frame would plan no clear.
  window.reset = false;
  plan.count = static_cast<std::uint32_t>(window.quads.size());
  plan.strip_end = std::min(window.strips, plan.count);
  plan.fill_end = std::min(plan.strip_end + window.faded, plan.count);
  plan.pass = plan.clear || plan.count > 0;
  return plan;
}

}  // namespace ov_render
