/*
 * Builds small draw lists and a settle record from plain sizes. Matrices are row-major 3×4, with
 * the translation in entries 3, 7 and 11. The `add_` functions append to the caller's list, and
 * their shapes all use transform 0.
 */
#include "ov_buildings/sample/kit_fixtures.hpp"

#include "ov_base/math.hpp"

#include <cmath>
#include <numbers>

namespace ov_buildings::sample {
namespace {

// Adds nothing when the list has transforms already, so several buildings share one entry; a
// caller that brings its own transforms decides what entry 0 does to them.
void ensure_identity_transform(draws::KitDraws& list) {
  if (list.transforms.empty()) list.transforms.push_back(translation(0, 0, 0));
}

draws::KitDraw draw_of(std::uint32_t frame, std::uint8_t surface, draws::KitShape shape) {
  draws::KitDraw draw;
  draw.frame = frame;
  draw.surface = surface;
  draw.factors = {1, 1, 1};
  draw.shape = std::move(shape);
  return draw;
}

}  // namespace

draws::Matrix translation(float x, float y, float z) { return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z}; }

draws::Matrix turned(float degrees, float x, float y, float z) {
  const double radians = static_cast<double>(degrees) * std::numbers::pi / 180.0;
  const auto c = static_cast<float>(ov_base::cos(radians));
  const auto s = static_cast<float>(ov_base::sin(radians));
  // At 90 degrees c is about 0 and s is 1, so the building point (1, 0, 0) lands at about (0, 0,
  // -1) before the move.
  return {c, 0, s, x, 0, 1, 0, y, -s, 0, c, z};
}

void add_house(draws::KitDraws& list, std::uint32_t frame, const House& h) {
  ensure_identity_transform(list);
  const float l = h.length, w = h.width, wh = h.wall_height, top = h.wall_height + h.roof_rise;
  auto quad = [&](draws::Point a, draws::Point b, draws::Point c, draws::Point d) {
    list.draws.push_back(draw_of(frame, h.wall_surface, draws::Quad{0, {a, b, c, d}, false}));
  };
  quad({0, 0, 0}, {0, wh, 0}, {l, wh, 0}, {l, 0, 0});
  quad({l, 0, w}, {l, wh, w}, {0, wh, w}, {0, 0, w});
  quad({0, 0, w}, {0, wh, w}, {0, wh, 0}, {0, 0, 0});
  quad({l, 0, 0}, {l, wh, 0}, {l, wh, w}, {l, 0, w});
  list.draws.push_back(draw_of(frame, h.roof_surface,
                               draws::Strip{0, {{l, wh, w}, {0, wh, w}, {0, top, w / 2}, {l, top, w / 2}}, 0.1f}));
  // The planner takes the ridge axis from a plane's first two points, so the eave edge comes
  // first, running towards +x. At the default sizes the roof rises 3 over a run of 3; its normal's
  // y is about 0.707, within the 0.15 to 0.985 that makes a strip a roof plane.
  list.draws.push_back(draw_of(frame, h.roof_surface,
                               draws::Strip{0, {{0, wh, 0}, {l, wh, 0}, {l, top, w / 2}, {0, top, w / 2}}, 0.1f}));
}

void add_box(draws::KitDraws& list, std::uint32_t frame, const draws::Box& box, std::uint8_t surface) {
  ensure_identity_transform(list);
  list.draws.push_back(draw_of(frame, surface, draws::Template{std::nullopt, box, std::nullopt, 0}));
}

settle::BuildingSettle still_settle(const draws::Matrix& frame, settle::SettleStyle style) {
  settle::BuildingSettle r;
  const double a = frame[0], b = frame[1], c = frame[2];
  const double d = frame[4], e = frame[5], f = frame[6];
  const double g = frame[8], h = frame[9], i = frame[10];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  r.frame = frame;
  r.placement.linear = {a, b, c, d, e, f, g, h, i};
  r.placement.translation = {frame[3], frame[7], frame[11]};
  // The adjugate divided by the determinant, so the frame must be invertible: a determinant of 0
  // would fill the inverse with infinities or NaN.
  r.inverse = {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
               (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
               (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
  r.centre = {0, 0};
  r.axis = {1, 0};
  r.min = {-10, -10, 0};
  r.max = {10, 10, 6};
  r.eave = 3;
  r.ridge = 6;
  r.half_length = 4;
  r.half_width = 3;
  // Agrees with the planner's rule for a half width of 3: the larger of 0.6 * 3 = 1.8 and 3 - 0.4
  // = 2.6.
  r.wall_line = 2.6;
  r.style = style;
  return r;
}

}  // namespace ov_buildings::sample
