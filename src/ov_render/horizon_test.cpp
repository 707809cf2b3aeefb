/*
 * Checks the ring spacing, the pseudo-angle and the two culling tests on fields whose slope is the
 * same everywhere. Lowering a single sector or ring in such a field shows which entries a test
 * reads: the answer changes only if the lowered one is among them.
 */
#include "ov_render/horizon.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_render::horizon {
namespace {

// A field from an eye at the origin where every direction rises at `slope` from ring 0 on.
Horizon flat_rise(float slope) {
  // With all rings of a direction alike, a result depends on the object's slope and span and not
  // on the ring chosen, unless a case lowers one.
  Horizon h;
  h.ready = true;
  h.eye = {0, 0, 0};
  for (std::size_t s = 0; s < kDirections; ++s) {
    h.rows[s].slopes.fill(slope);
    h.rows[s].sector = static_cast<std::uint16_t>(s);
  }
  return h;
}

TEST(Horizon, RingBoundariesAndPseudoAngles) {
  const Horizon h;
  EXPECT_EQ(h.boundaries[0], 0.0f);
  // The first boundary is 6000 × (1 / 128)², and 128² is 16384.
  EXPECT_FLOAT_EQ(h.boundaries[1], 6000.0f / 16384.0f);
  EXPECT_EQ(h.boundaries[128], 6000.0f);
  EXPECT_EQ(pseudo_angle(0, 0), 0.0f);
  EXPECT_EQ(pseudo_angle(1, 0), 0.0f);
  EXPECT_EQ(pseudo_angle(1, 1), 0.5f);
  EXPECT_EQ(pseudo_angle(0, 1), 1.0f);
  EXPECT_EQ(pseudo_angle(-1, 0), 2.0f);
  EXPECT_EQ(pseudo_angle(0, -1), 3.0f);
  EXPECT_EQ(pseudo_angle(1, -1), 3.5f);
}

TEST(Horizon, SphereHiddenCases) {
  struct Case {
    const char* name;
    Horizon horizon;
    Vec3 centre;
    float radius;
    bool hidden;
  };
  Horizon not_ready = flat_rise(0.1f);
  not_ready.ready = false;
  Horizon low_bin = flat_rise(0.1f);  // +x covers sectors 255 and 0: one low bin lets the sphere show
  low_bin.rows[255].slopes.fill(0.0f);
  Horizon low_other_bin = flat_rise(0.1f);
  // Sector 3 is outside the span 255 to 0 that the sphere covers, so lowering it must change
  // nothing.
  low_other_bin.rows[3].slopes.fill(0.0f);
  // b − r = 999 m: ring floor(128 √(999 / 6000)) − 1 = 51 is the one read.
  Horizon low_ring_51 = flat_rise(0.1f);
  Horizon low_ring_52 = flat_rise(0.1f);
  for (Row& row : low_ring_51.rows) row.slopes[51] = 0.0f;
  for (Row& row : low_ring_52.rows) row.slopes[52] = 0.0f;
  // The sphere 1000 m away has the slope 1.25 / 999 + 0.001, about 0.002, well under 0.1; raised
  // to 200 m it is about 0.2 and shows. The near limit for radius 0.1 is 2 × 0.1 + 1 = 1.2 m,
  // between 1.19 and 1.21. Radius 400 passes that limit but spans sectors −41 to 40, which is 82.
  // At 20000 m the ring is held at the last one, 127.
  const std::vector<Case> cases = {
      {"behind a rise", flat_rise(0.1f), {1000, 0, 0}, 1, true},
      {"not ready", not_ready, {1000, 0, 0}, 1, false},
      {"tall enough to show", flat_rise(0.1f), {1000, 200, 0}, 1, false},
      {"too near: 2r + 1 > b", flat_rise(10.0f), {1.19f, 0, 0}, 0.1f, false},
      {"just far enough", flat_rise(10.0f), {1.21f, 0, 0}, 0.1f, true},
      {"a low bin across the wrap", low_bin, {1000, 0, 0}, 1, false},
      {"a low bin elsewhere", low_other_bin, {1000, 0, 0}, 1, true},
      {"the ring read is low", low_ring_51, {1000, 0, 0}, 1, false},
      {"the ring past it is low", low_ring_52, {1000, 0, 0}, 1, true},
      {"wider than 48 bins", flat_rise(10.0f), {1000, 0, 0}, 400, false},
      {"beyond the field", flat_rise(0.1f), {-20000, 0, 0}, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sphere_hidden(c.horizon, c.centre[0], c.centre[1], c.centre[2], c.radius), c.hidden) << c.name;
  }
}

TEST(Horizon, RectBeyondCases) {
  struct Case {
    const char* name;
    Horizon horizon;
    float x0, z0;
    Vec3 far;
    bool beyond;
  };
  Horizon not_ready = flat_rise(0.1f);
  not_ready.ready = false;
  Horizon low_0 = flat_rise(0.1f);  // the box spans sectors 255 and 0
  low_0.rows[0].slopes.fill(0.0f);
  Horizon low_1 = flat_rise(0.1f);
  low_1.rows[1].slopes.fill(0.0f);
  // The box's near corners lie at pseudo-angles of about 3.995 and 0.005, hence sectors 255 and 0.
  // Its top at 1 m gives a slope of about 0.002, at 300 m about 0.3. A box 0.2 m away is inside
  // the first boundary of 0.37 m, so no ring lies in front of it. The wide box runs from 3.5 round
  // to 0.5, which is 64 sectors.
  const std::vector<Case> cases = {
      {"behind a rise", flat_rise(0.1f), 1000, -5, {1010, 1, 5}, true},
      {"not ready", not_ready, 1000, -5, {1010, 1, 5}, false},
      {"eye inside", flat_rise(0.1f), -5, -5, {5, 1, 5}, false},
      {"nearer than the first ring", flat_rise(10.0f), 0.2f, -1, {1, 0, 1}, false},
      {"top above the rise", flat_rise(0.1f), 1000, -5, {1010, 300, 5}, false},
      {"a low sector across the wrap", low_0, 1000, -5, {1010, 1, 5}, false},
      {"a low sector beside it", low_1, 1000, -5, {1010, 1, 5}, true},
      {"wider than 48 sectors", flat_rise(10.0f), 100, -100, {110, 1, 100}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(rect_beyond(c.horizon, c.x0, c.z0, c.far), c.beyond) << c.name;
}

}  // namespace
}  // namespace ov_render::horizon
