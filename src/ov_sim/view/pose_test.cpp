#include "ov_sim/view/pose.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

namespace ov_sim::view {
namespace {

constexpr double kQuarter = std::numbers::pi / 2.0;

struct PoseCase {
  std::string_view name;
  Pose pose;
  Point3 offset;
  Point3 expected;
};

TEST(PosedPoint, TurnsOffsetsByRollThenPitchThenHeadingAndMovesThemToThePosition) {
  const std::vector<PoseCase> cases = {
      {"unturned: the half turn maps +z to -z", {}, {0, 0, 1}, {0, 0, -1}},
      {"unturned, moved", {.pos = {10, 2, -3}}, {1, 0.5, 1}, {9, 2.5, -4}},
      {"heading a quarter turn faces -x", {.heading = kQuarter}, {0, 0, 1}, {-1, 0, 0}},
      {"pitch a quarter turn raises the bow", {.pitch = kQuarter}, {0, 0, 1}, {0, 1, 0}},
      {"roll a quarter turn lifts +x", {.roll = kQuarter}, {1, 0, 0}, {0, 1, 0}},
      // Roll first: +x goes up, then pitch lays up onto the stern, then the half turn brings it to +z.
      // The other order would leave it pointing up.
      {"roll before pitch", {.pitch = kQuarter, .roll = kQuarter}, {1, 0, 0}, {0, 0, 1}},
      // Pitch first: the bow goes up and the heading cannot move it.
      {"pitch before heading", {.heading = kQuarter, .pitch = kQuarter}, {0, 0, 1}, {0, 1, 0}},
  };
  for (const PoseCase& c : cases) {
    const Point3 p = posed_point(c.pose, c.offset);
    EXPECT_NEAR(p.x, c.expected.x, 1e-12) << c.name;
    EXPECT_NEAR(p.y, c.expected.y, 1e-12) << c.name;
    EXPECT_NEAR(p.z, c.expected.z, 1e-12) << c.name;
  }
}

TEST(PosedPoint, KeepsTheOffsetsLength) {
  const Pose pose{.pos = {0, 0, 0}, .heading = 2.3, .pitch = -0.4, .roll = 0.9};
  const Point3 p = posed_point(pose, {1.5, -2.0, 0.75});
  EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), std::sqrt(1.5 * 1.5 + 2.0 * 2.0 + 0.75 * 0.75), 1e-12);
}

}  // namespace
}  // namespace ov_sim::view
