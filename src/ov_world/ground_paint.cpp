#include "ov_world/ground_paint.hpp"

#include "ov_base/fatal.hpp"

#include <algorithm>

namespace ov_world::ground_paint {
namespace {

// The blend (1 - t) a + t b, which gives a at t = 0 and b at t = 1 exactly, so that lattice points and the
// far chunk edge read their records unchanged.
double lerp(double a, double b, double t) { return (1.0 - t) * a + t * b; }

PaintCell lerp(const PaintCell& a, const PaintCell& b, double t) {
  return {lerp(a.moss, b.moss, t),        lerp(a.berries, b.berries, t),
          lerp(a.heath, b.heath, t),      lerp(a.litter, b.litter, t),
          lerp(a.mound, b.mound, t),      lerp(a.juniper, b.juniper, t),
          lerp(a.campion, b.campion, t),  lerp(a.heath_cover, b.heath_cover, t),
          lerp(a.sphagnum, b.sphagnum, t)};
}

}  // namespace

const PaintCell& PaintGrid::paint_cell(std::uint32_t a, std::uint32_t b) {
  if (a > 8 || b > 8) ov_base::fatal("paint cell ({}, {}) outside the 9 x 9 lattice", a, b);
  Slot& slot = slots_[b * 9 + a];
  if (!slot.ready) {
    slot.cell = compute_(a, b);
    slot.ready = true;
  }
  return slot.cell;
}

PaintCell sample_paint(PaintGrid& grid, std::uint32_t x, std::uint32_t z) {
  if (x > 64 || z > 64) ov_base::fatal("paint sample ({}, {}) outside the chunk", x, z);
  const std::uint32_t a = std::min(x / 8, 7u);
  const std::uint32_t b = std::min(z / 8, 7u);
  const double fx = x / 8.0 - a;
  const double fz = z / 8.0 - b;
  const PaintCell& c00 = grid.paint_cell(a, b);
  const PaintCell& c10 = grid.paint_cell(a + 1, b);
  const PaintCell& c01 = grid.paint_cell(a, b + 1);
  const PaintCell& c11 = grid.paint_cell(a + 1, b + 1);
  return lerp(lerp(c00, c10, fx), lerp(c01, c11, fx), fz);
}

}  // namespace ov_world::ground_paint
