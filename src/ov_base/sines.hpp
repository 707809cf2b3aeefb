// This file defines `sin_each`, the sines of many angles at once, for a loop that needs several sines in a
// row (the lamps' flicker takes two per lamp). Each result has the bits `ov_base::sin` gives its angle
// (math.hpp); two angles share one pass through the processor's vector lanes where both take the plain path,
// which leaves no branch on the angle's quadrant to mispredict. For one angle, call `sin`.
#pragma once

#include <span>

namespace ov_base {

// out[k] = sin(x[k]) for every k, to the bit. `out` holds as many values as `x` (else the program stops);
// the two may not overlap.
void sin_each(std::span<const double> x, std::span<double> out);

}  // namespace ov_base
