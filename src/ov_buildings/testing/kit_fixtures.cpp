/*
 * Builds small draw lists for tests: houses, boxes and the matrices that place them. The add
 * functions append to the caller's list and first give it an identity transform if it has none.
 * Each draw goes through one helper, which sets its frame, surface and white factors.
 */
#include "ov_buildings/testing/kit_fixtures.hpp"

#include <cmath>
#include <numbers>

namespace ov_buildings::testing {
namespace {

void ensure_identity_transform(draws::KitDraws& list) {
  // Transforms already in the list stay as they are, so a caller can put its own in first.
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
  const auto c = static_cast<float>(std::cos(radians));
  const auto s = static_cast<float>(std::sin(radians));
  // Rows of three with the shift as the fourth entry. At 90 degrees c is about 0 and s is 1, so +x
  // turns to -z.
  return {c, 0, s, x, 0, 1, 0, y, -s, 0, c, z};
}

void add_house(draws::KitDraws& list, std::uint32_t frame, const House& h) {
  ensure_identity_transform(list);
  const float l = h.length, w = h.width, wh = h.wall_height, top = h.wall_height + h.roof_rise;
  auto quad = [&](draws::Point a, draws::Point b, draws::Point c, draws::Point d) {
    list.draws.push_back(draw_of(frame, h.wall_surface, draws::Quad{0, {a, b, c, d}, false}));
  };
  quad({0, 0, 0}, {l, 0, 0}, {l, wh, 0}, {0, wh, 0});
  quad({l, 0, w}, {0, 0, w}, {0, wh, w}, {l, wh, w});
  quad({0, 0, w}, {0, 0, 0}, {0, wh, 0}, {0, wh, w});
  quad({l, 0, 0}, {l, 0, w}, {l, wh, w}, {l, wh, 0});
  // Both slopes meet over the middle of the width: length 8, width 6, walls 3 and rise 2 put the
  // ridge at height 5, z 3.
  list.draws.push_back(draw_of(
      frame, h.roof_surface, draws::Strip{0, {{l, wh, w}, {0, wh, w}, {0, top, w / 2}, {l, top, w / 2}}, 0.1f}));
  list.draws.push_back(draw_of(
      frame, h.roof_surface, draws::Strip{0, {{0, wh, 0}, {l, wh, 0}, {l, top, w / 2}, {0, top, w / 2}}, 0.1f}));
}

void add_box(draws::KitDraws& list, std::uint32_t frame, const draws::Box& box, std::uint8_t surface) {
  ensure_identity_transform(list);
  list.draws.push_back(draw_of(frame, surface, draws::Template{std::nullopt, box, std::nullopt, 0}));
}

}  // namespace ov_buildings::testing
