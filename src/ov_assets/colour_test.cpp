/*
 * Checks hsl_to_rgb against a table of expected colours, including saturations and lightnesses
 * beyond 0..1, and then checks that hues whole turns apart give the same colour.
 */
#include "ov_assets/colour.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_assets {
namespace {

TEST(HslToRgb, GivesTheCirclesColoursAndWrapsHues) {
  struct Case {
    double h, s, l;
    Rgb rgb;
  };
  const std::vector<Case> cases = {
      {0.0, 1.0, 0.5, {1, 0, 0}},
      {1.0 / 3.0, 1.0, 0.5, {0, 1, 0}},
      {2.0 / 3.0, 1.0, 0.5, {0, 0, 1}},
      {0.5, 1.0, 0.5, {0, 1, 1}},
      {0.25, 0.0, 0.3, {0.3, 0.3, 0.3}},
      {0.0, 2.0, 0.5, {1, 0, 0}},      // saturation 2 acts as 1
      {0.0, 1.0, -1.0, {0, 0, 0}},     // lightness -1 acts as 0
      {0.0, 1.0, 1.5, {1, 1, 1}},
      {0.0, 0.5, 0.75, {0.875, 0.625, 0.625}},  // l above one half: q = l + s - l·s
  };
  for (const Case& c : cases) {
    const Rgb got = hsl_to_rgb(c.h, c.s, c.l);
    EXPECT_NEAR(got.r, c.rgb.r, 1e-12) << c.h << " " << c.s << " " << c.l;
    EXPECT_NEAR(got.g, c.rgb.g, 1e-12) << c.h << " " << c.s << " " << c.l;
    EXPECT_NEAR(got.b, c.rgb.b, 1e-12) << c.h << " " << c.s << " " << c.l;
  }
  // These hues are exact in binary, so dropping the whole turns leaves exactly 0.25 (-0.75 becomes
  // -0.75 + 1). That is why the channels are compared as doubles here rather than within 1e-12.
  for (const double hue : {1.25, -0.75, 3.25}) {
    const Rgb a = hsl_to_rgb(hue, 0.7, 0.4);
    const Rgb b = hsl_to_rgb(0.25, 0.7, 0.4);
    EXPECT_DOUBLE_EQ(a.r, b.r) << hue;
    EXPECT_DOUBLE_EQ(a.g, b.g) << hue;
    EXPECT_DOUBLE_EQ(a.b, b.b) << hue;
  }
}

}  // namespace
}  // namespace ov_assets
