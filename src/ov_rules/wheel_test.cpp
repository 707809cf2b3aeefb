/*
 * Checks the wheel's sectors with one table of offsets, for a stick of radius 1 and a pointer of
 * radius 90.
 */
#include "ov_rules/wheel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>

namespace ov_rules::wheel {
namespace {

TEST(WheelSector, PicksTheSectorTheOffsetPointsAt) {
  struct Case {
    std::string_view name;
    double x, y, r;
    std::optional<std::uint8_t> sector;
  };
  // The borders matter most: exactly 0.3 r still picks a sector, since only shorter offsets are
  // refused, and half way between two sectors goes to the clockwise one. Just left of up is a
  // small negative angle that must round to 0, not wrap to 7.
  const Case cases[] = {
      {"up", 0.0, -1.0, 1.0, 0},
      {"right", 1.0, 0.0, 1.0, 2},
      {"left", -1.0, 0.0, 1.0, 6},
      {"down", 0.0, 1.0, 1.0, 4},
      {"down right", 0.7071, 0.7071, 1.0, 3},
      {"up left", -0.7071, -0.7071, 1.0, 7},
      {"just left of up", -0.1, -1.0, 1.0, 0},
      {"half way between up and up-right rounds up", std::sin(std::numbers::pi / 8), -std::cos(std::numbers::pi / 8),
       1.0, 1},
      {"too short", 0.2, 0.0, 1.0, std::nullopt},
      {"at 0.3 r", 27.0, 0.0, 90.0, 2},
      {"mouse inside the dead zone", 26.9, 0.0, 90.0, std::nullopt},
      {"mouse up-right", 60.0, -60.0, 90.0, 1},
      {"not a number", NAN, 0.0, 1.0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(wheel_sector(c.x, c.y, c.r), c.sector) << c.name;
}

}  // namespace
}  // namespace ov_rules::wheel
