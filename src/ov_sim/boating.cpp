#include "ov_sim/boating.hpp"

#include <limits>
#include <utility>

namespace ov_sim::boating {

WaterBody WaterBody::from_outline(std::vector<Xz> outline, double level) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  WaterBody body{.outline = std::move(outline), .min = {kInf, kInf}, .max = {-kInf, -kInf}, .level = level};
  for (const Xz& p : body.outline) {
    // Plain comparisons: a NaN coordinate widens nothing.
    if (p[0] < body.min[0]) body.min[0] = p[0];
    if (p[1] < body.min[1]) body.min[1] = p[1];
    if (p[0] > body.max[0]) body.max[0] = p[0];
    if (p[1] > body.max[1]) body.max[1] = p[1];
  }
  return body;
}

}  // namespace ov_sim::boating
