/*
 * Turns an offset into a sector by measuring its angle clockwise from up in eighths of a turn and
 * rounding to the nearest, halves going clockwise.
 */
#include "ov_rules/wheel.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"

#include <cmath>
#include <numbers>

namespace ov_rules::wheel {

std::optional<std::uint8_t> wheel_sector(double x, double y, double r) {
  if (std::hypot(x, y) < 0.3 * r) return std::nullopt;
  const double g = ov_base::atan2(x, -y) / (std::numbers::pi / 4.0);
  if (std::isnan(g)) return std::uint8_t{0};
  const double down = std::floor(g);
  const double nearest = g - down >= 0.5 ? down + 1.0 : down;
  const std::int64_t sector = ov_base::saturating_cast<std::int64_t>(nearest);
  // The remainder keeps its sign: left is -2 eighths, which becomes 6.
  return static_cast<std::uint8_t>(((sector % 8) + 8) % 8);
}

}  // namespace ov_rules::wheel
