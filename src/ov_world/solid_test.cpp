#include "ov_world/solid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace ov_world::solid {
namespace {

constexpr Colour kBase{0.5f, 0.4f, 0.3f};
constexpr Colour kWhite{1, 1, 1};

void expect_near(const Colour& got, const Colour& want, float tolerance, const char* name) {
  for (int n = 0; n < 3; ++n) EXPECT_NEAR(got[n], want[n], tolerance) << name << ", channel " << n;
}

TEST(VertexColour, MatchesValuesWorkedOutSeparately) {
  // Worked out in double precision from the hash, noise and blend as written; f32 keeps about 6 digits.
  expect_near(vertex_colour(kBase, 0x00, -13.25f, 7.5f, 101.75f, 8), {0.46097646f, 0.36878117f, 0.27658588f}, 2e-6f,
              "plain");
  expect_near(vertex_colour(kBase, 0x21, -13.25f, 7.5f, 101.75f, 8), {0.22770065f, 0.23186643f, 0.12085998f}, 2e-6f,
              "shaded and part mossy");
}

TEST(VertexColour, ShadeLevelsScaleAndKindsZeroAndThreeTakeNoMoss) {
  for (float x = -200; x < 200; x += 37.3f) {
    const Colour plain = vertex_colour(kWhite, 0, x, 3, -x, 100);
    // The brightness lies between 0.7 and 1.1.
    EXPECT_GE(plain[0], 0.7f);
    EXPECT_LE(plain[0], 1.1f);
    const Colour level3 = vertex_colour(kWhite, 0x18, x, 3, -x, 100);  // kind 0, level 3
    EXPECT_FLOAT_EQ(level3[1], plain[1] * 0.64f);
    // Kinds 0 and 3 at ground level take no moss.
    EXPECT_EQ(vertex_colour(kWhite, 3, x, 3, -x, 3), vertex_colour(kWhite, 0, x, 3, -x, 3));
  }
}

TEST(VertexColour, MossCoversVerticesNearTheGroundOnly) {
  for (float x = -50; x < 50; x += 7.7f) {
    const Colour plain = vertex_colour(kWhite, 0, x, 10, x, 10.3f);
    // At or above 0.3 m below the reference: the full weight, between 0.45 and 0.75 of the green.
    for (const float y : {9.7f, 10.0f, 12.0f}) {
      const Colour mossy = vertex_colour(kWhite, 1, x, y, x, 10.0f);
      const Colour bare = vertex_colour(kWhite, 0, x, y, x, 10.0f);
      const float weight = (bare[0] - mossy[0]) / (bare[0] - 0.16f);
      EXPECT_GE(weight, 0.45f - 1e-5f) << x << ", " << y;
      EXPECT_LE(weight, 0.75f + 1e-5f) << x << ", " << y;
      EXPECT_NEAR(mossy[2], bare[2] * (1 - weight) + 0.07f * weight, 1e-5f);
    }
    // 1.6 m or more below: none.
    EXPECT_EQ(vertex_colour(kWhite, 1, x, 10, x, 11.6f), vertex_colour(kWhite, 0, x, 10, x, 11.6f));
    EXPECT_EQ(vertex_colour(kWhite, 2, x, 10, x, 20), vertex_colour(kWhite, 0, x, 10, x, 20));
    EXPECT_NE(vertex_colour(kWhite, 1, x, 10, x, 10.3f), plain);
  }
}

TEST(VertexColour, HugeAndNotANumberPositionsGiveAColour) {
  const float inf = INFINITY;
  for (const float v : {NAN, inf, -inf, 3e38f, -3e38f}) {
    const Colour c = vertex_colour(kBase, 0x09, v, v, v, v);
    (void)c;  // no index or integer conversion may go wrong (the sanitizers watch)
  }
}

TEST(LatticeNoise, ReadsTheLatticeAndBlendsBetweenIt) {
  constexpr std::uint32_t kSalt = 0x5E71E8C0;
  // Lattice values worked out separately from the hash.
  EXPECT_EQ(lattice_noise(0, 0, kSalt), 0.1326031752396375);
  EXPECT_EQ(lattice_noise(1, 0, kSalt), 0.5896211182698607);
  EXPECT_EQ(lattice_noise(-1, 2, kSalt), 0.052437227219343185);
  // Halfway the smoothstep weight is one half.
  EXPECT_DOUBLE_EQ(lattice_noise(0.5, 0, kSalt), 0.3611121467547491);
  // Continuous across a lattice line, and inside [0, 1) everywhere.
  EXPECT_NEAR(lattice_noise(1 - 1e-9, 0.25, kSalt), lattice_noise(1, 0.25, kSalt), 1e-8);
  for (double u = -3; u < 3; u += 0.37) {
    for (double v = -3; v < 3; v += 0.41) {
      const double n = lattice_noise(u, v, kSalt);
      EXPECT_GE(n, 0.0);
      EXPECT_LT(n, 1.0);
    }
  }
  // Coordinates past i32 saturate onto the lattice's last points instead of overflowing.
  EXPECT_EQ(lattice_noise(3e9, -3e9, kSalt), lattice_noise(2147483647, -2147483648.0, kSalt));
}

}  // namespace
}  // namespace ov_world::solid
