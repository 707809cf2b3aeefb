// This file defines `hsl_to_rgb`, the conversion from hue, saturation and lightness that the figure code
// uses to vary skin, hair and cloth colours and to mute the knight's kit. It knows no gamma: each caller
// decides whether the channels are linear or encoded.
#pragma once

namespace ov_assets {

struct Rgb {
  double r;
  double g;
  double b;
};

// Hue in turns (wraps: 1.25 and -0.75 act as 0.25); saturation and lightness clamped to 0..1. Channels 0..1.
Rgb hsl_to_rgb(double hue, double saturation, double lightness);

}  // namespace ov_assets
