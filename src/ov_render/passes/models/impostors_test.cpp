/*
 * Checks what impostor_measure derives from a part's vertex positions: the padded radius, the
 * atlas's cell and band sizes, and the uniform block that goes with them. One test follows a plain
 * part through every number; the other runs a table of empty, flat, non-finite and very wide
 * inputs, where sizes must stay finite and small.
 */
#include "ov_render/passes/models/impostors.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace ov_render::models::impostors_test {
namespace {

TEST(ImpostorMeasure, APartOfOneByTenMetresFillsAnAtlasOf128Squared) {
  // A ring of radius 1 at heights 0 and 10.
  std::vector<std::array<float, 3>> positions;
  for (int k = 0; k < 16; ++k) {
    const double a = k * 2.0 * 3.14159265358979 / 16.0;
    for (const float y : {0.0f, 10.0f}) {
      positions.push_back({static_cast<float>(std::cos(a)), y, static_cast<float>(std::sin(a))});
    }
  }
  const ImpostorMeasure m = impostor_measure(positions);
  // The reach of 1 is widened by 8 percent. At 6 texels a metre the cell spans 2 * 1.08 * 6 =
  // 12.96 texels, which becomes the next multiple of 8, 16; the height of 10 gives 60 and becomes
  // 64.
  EXPECT_FLOAT_EQ(m.radius, 1.08f);
  EXPECT_FLOAT_EQ(m.density, 6.0f);
  EXPECT_EQ(m.cell_width, 16u);
  EXPECT_EQ(m.side_height, 64u);
  // At a tilt of 0.7 the part covers 10 * cos(0.7) + 2 * 1.08 * sin(0.7) = 9.04 metres, so 54.2
  // texels and a band of 56. With the side band and 8 texels between them that makes 64 + 8 + 56 =
  // 128, hence the band edges 64/128 and 72/128 below.
  EXPECT_EQ(m.tilted_height, 56u);
  EXPECT_EQ(m.width, 128u);
  EXPECT_EQ(m.height, 128u);
  EXPECT_FLOAT_EQ(m.block.t[0], 0.5f);
  EXPECT_FLOAT_EQ(m.block.t[1], 0.5625f);
  EXPECT_NEAR(m.block.t[2], -0.696f, 1e-3f);
  EXPECT_NEAR(m.block.t[3], 8.344f, 1e-3f);
  EXPECT_EQ(m.block.m, (Vec4{1.08f, 0.0f, 10.0f, 8.0f}));
  // The card's overhang for the tilted views: 1.08 * tan(0.7) = 0.910 below the part and above it.
  EXPECT_NEAR(m.bottom, -0.910f, 1e-3f);
  EXPECT_NEAR(m.top, 10.910f, 1e-3f);
}

TEST(ImpostorMeasure, DegenerateAndDamagedMeshesStillGiveSmallFiniteAtlases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<std::array<float, 3>> positions;
    float radius, low, high;
    std::uint32_t width, height;
  };
  // A mesh of one height expects the range 0 to 0.1, like an empty one, even though its vertices
  // lie at 2. The wide row's cell of 144 texels over 216 metres gives 0.667 texels a metre, so its
  // tilted band needs 94.3 texels and gets 96.
  const std::vector<Case> cases = {
      {"no positions", {}, 0.054f, 0.0f, 0.1f, 64, 24},
      {"one height", {{0.5f, 2.0f, 0.0f}, {-0.5f, 2.0f, 0.0f}}, 0.54f, 0.0f, 0.1f, 64, 24},
      // Non-finite positions are left out; what remains is measured as usual.
      {"non-finite", {{nan, 1.0f, 0.0f}, {inf, 0.0f, 0.0f}, {0.0f, inf, 0.0f}, {0.02f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
       0.054f, 0.0f, 1.0f, 64, 24},
      // A tiny reach counts as 0.05; a wide part is held to 144 texels a cell.
      {"wide", {{100.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 0.0f}}, 108.0f, 0.0f, 3.0f, 1152, 8 + 8 + 96},
  };
  for (const Case& c : cases) {
    const ImpostorMeasure m = impostor_measure(c.positions);
    EXPECT_FLOAT_EQ(m.radius, c.radius) << c.name;
    EXPECT_FLOAT_EQ(m.low, c.low) << c.name;
    EXPECT_FLOAT_EQ(m.high, c.high) << c.name;
    EXPECT_EQ(m.width, c.width) << c.name;
    EXPECT_EQ(m.height, c.height) << c.name;
    EXPECT_EQ(m.cell_width % 8, 0u) << c.name;
    // These two bound the tilted band, and the shaders divide by their difference, so a NaN here
    // would spoil every tilted view.
    EXPECT_TRUE(std::isfinite(m.block.t[2]) && std::isfinite(m.block.t[3])) << c.name;
  }
}

}  // namespace
}  // namespace ov_render::models::impostors_test
