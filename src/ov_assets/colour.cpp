#include "ov_assets/colour.hpp"

#include "ov_base/numeric.hpp"

#include <cmath>

namespace ov_assets {

namespace {

// One channel from its hue t, brought back into 0..1 by adding or subtracting one turn once.
double channel(double p, double q, double t) {
  if (t < 0.0) t += 1.0;
  if (t > 1.0) t -= 1.0;
  if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
  if (t < 1.0 / 2.0) return q;
  if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
  return p;
}

}  // namespace

Rgb hsl_to_rgb(double hue, double saturation, double lightness) {
  double h = std::fmod(hue, 1.0);  // truncating remainder: negative for negative hues
  if (h < 0.0) h += 1.0;
  const double s = ov_base::clamp(saturation, 0.0, 1.0);
  const double l = ov_base::clamp(lightness, 0.0, 1.0);
  if (s == 0.0) return {l, l, l};
  const double q = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
  const double p = 2.0 * l - q;
  return {channel(p, q, h + 1.0 / 3.0), channel(p, q, h), channel(p, q, h - 1.0 / 3.0)};
}

}  // namespace ov_assets
