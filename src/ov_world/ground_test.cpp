#include "ov_world/ground.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ov_world::ground {
namespace {

const Tint kNone = {1.0, 1.0, 1.0};

TEST(CompassTint, SmallWorldsAndNotANumberScaleAreNeverTinted) {
  for (double s : {0.0, 3999.0, std::nan("")}) {
    for (double x : {-5000.0, 0.0, 3999.0, 1e9}) {
      EXPECT_EQ(compass_tint(s, x, x * 0.5), kNone) << s << " " << x;
    }
  }
}

TEST(CompassTint, InnerLandsAreNeverTintedWhateverTheNoise) {
  // m below 0.275 keeps the strength at 0 for any noise value.
  for (double s : {4000.0, 10000.0}) {
    for (double t = -0.27; t <= 0.27; t += 0.0135) {
      EXPECT_EQ(compass_tint(s, t * s, 0.3 * t * s), kNone) << s << " " << t;
      EXPECT_EQ(compass_tint(s, -0.7 * t * s, t * s), kNone) << s << " " << t;
    }
  }
}

TEST(CompassTint, OuterLandsOnAnAxisGetTheirSideColourExactly) {
  const double s = 8000.0;
  struct Case {
    const char* side;
    double u, v;
    Tint tint;
  };
  const Case cases[] = {
      {"+x", 0.875, 0.0, {1.12, 1.07, 0.96}}, {"+x far", 3.0, 0.0, {1.12, 1.07, 0.96}},
      {"+z", 0.0, 0.9, {1.08, 0.9, 0.78}},    {"-x", -1.0, 0.0, {0.9, 0.96, 0.88}},
      {"-z", 0.0, -0.875, {0.58, 0.6, 0.66}},
  };
  for (const Case& c : cases) EXPECT_EQ(compass_tint(s, c.u * s, c.v * s), c.tint) << c.side;
}

TEST(CompassTint, DiagonalsBlendTheTwoSidesAndTheBoundaryWanders) {
  const double s = 8000.0;
  // On the +x/+z diagonal both side weights are 0: the corner keeps its full strength but no side colour.
  EXPECT_EQ(compass_tint(s, 0.9 * s, 0.9 * s), kNone);
  // Near the +x side, a little towards +z: between the +x colour and no tint, red above 1.
  const Tint t = compass_tint(s, 0.95 * s, 0.8 * s);
  EXPECT_GT(t[0], 1.0);
  EXPECT_LT(t[0], 1.12);
  // In the band where the noise decides, the strength varies along the band and stays within [0, 1].
  bool partial = false;
  for (double z = -0.1 * s; z <= 0.1 * s; z += 50.0) {
    const Tint b = compass_tint(s, 0.5 * s, z);
    EXPECT_GE(b[0], 1.0);
    EXPECT_LE(b[0], 1.12);
    if (b[0] > 1.0 && b[0] < 1.12) partial = true;
  }
  EXPECT_TRUE(partial);
}

TEST(CompassTint, MatchesIndependentlyComputedValuesInTheNoiseBand) {
  // Computed apart from this code, from the hash, noise and blend as written.
  struct Case {
    double s, x, z;
    Tint tint;
  };
  const Case cases[] = {
      {8000, 4000, 300, {1.0338286371402847, 1.0197333716651662, 0.9887237876199051}},
      {8000, -3500, -2900, {0.999992259803083, 0.9999969039212332, 0.9999907117636997}},
      {12000, -1000, -6000, {0.7846924845883986, 0.7949452234175225, 0.8257034399048941}},
  };
  for (const Case& c : cases) {
    const Tint t = compass_tint(c.s, c.x, c.z);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(t[k], c.tint[k], 1e-15) << c.x << " " << c.z << " channel " << k;
  }
}

TEST(CompassTint, ExtremeCoordinatesStayFinite) {
  for (double x : {1e300, -1e300, std::numeric_limits<double>::infinity()}) {
    const Tint t = compass_tint(4000.0, x, 0.0);
    for (double c : t) EXPECT_FALSE(std::isnan(c)) << x;
  }
  EXPECT_EQ(compass_tint(4000.0, std::nan(""), 0.0), kNone);
}

}  // namespace
}  // namespace ov_world::ground
