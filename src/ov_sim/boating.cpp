/*
 * Finds the rectangle around a water body's outline and hands the simulation's waves over in the
 * form the wave sampling reads.
 */
#include "ov_sim/boating.hpp"

#include <limits>
#include <utility>

namespace ov_sim::boating {

WaterBody WaterBody::from_outline(std::vector<Xz> outline, double level) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The bounds start inside out, so the first ordinary point sets all four.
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

ov_world::waves::WaveState wave_state(const WaterWaves& waves, std::vector<ov_world::waves::Lake>& lakes) {
  // The caller's buffer may hold an earlier answer's lakes; refilling it in body order keeps lake
  // i beside height i.
  lakes.clear();
  for (const WaterBody& body : waves.bodies) {
    lakes.push_back({body.min[0], body.min[1], body.max[0], body.max[1], body.level});
  }
  return {
      .lakes = lakes,
      .lake_heights = waves.heights,
      .direction = waves.direction,
      .wind = waves.strength,
      .time = waves.stamp,
  };
}

}  // namespace ov_sim::boating
