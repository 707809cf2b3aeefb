/*
 * Checks the byte layout of a packed ground vertex and the shared index list of a chunk, without a
 * device. Each packing test fills a float attribute array, sends it through `packed` and compares
 * single bytes or 16-bit codes with worked values. Attribute order differs from byte order, so the
 * expected offsets pin down the mapping as well as the rounding and clamping.
 */
#include "ov_render/passes/ground/terrain.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace ov_render::terrain {
namespace {

// Low byte first, whatever the byte order of the host.
std::uint16_t u16_at(const PackedVertex& v, std::size_t at) {
  return static_cast<std::uint16_t>(v[at] | (v[at + 1] << 8));
}

PackedVertex packed(const VertexAttributes& f) {
  PackedVertex v{};
  // A non-zero fill shows which bytes `pack_vertex` leaves alone; zeros would look like packed
  // zeros.
  v.fill(0xAB);
  pack_vertex(f, v);
  return v;
}

TEST(PackVertex, WritesOnlyCanopyAndBytes12To35) {
  const PackedVertex v = packed({});
  for (std::size_t i : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 36, 37, 38, 39}) EXPECT_EQ(v[i], 0xAB) << i;
  EXPECT_EQ(v[7], 0);
  // A zero cobble group packs as its mid codes: (0 + 2) / 4 and (0 + 1) / 2 round to 128.
  EXPECT_EQ(v[28], 128);
  EXPECT_EQ(v[29], 128);
  EXPECT_EQ(v[30], 128);
  EXPECT_EQ(v[31], 0);
}

TEST(PackVertex, CanopySnormClampsBothWays) {
  VertexAttributes f{};
  f[20] = 1.5f;
  EXPECT_EQ(static_cast<std::int8_t>(packed(f)[7]), 127);
  // The lower clamp is -127, not -128, so both signs share one scale.
  f[20] = -3.0f;
  EXPECT_EQ(static_cast<std::int8_t>(packed(f)[7]), -127);
  f[20] = 0.5f;
  EXPECT_EQ(static_cast<std::int8_t>(packed(f)[7]), 64);
}

TEST(PackVertex, FloorCobbleAndTintCodes) {
  VertexAttributes f{};
  f[0] = 1.0f, f[1] = 0.5f, f[2] = 0.0f, f[3] = 2.0f;
  const PackedVertex floor = packed(f);
  EXPECT_EQ(floor[24], 255);
  EXPECT_EQ(floor[25], 128);
  EXPECT_EQ(floor[26], 0);
  EXPECT_EQ(floor[27], 255);
  f[3] = 1.0f;  // the mode is halved: 0.5 rounds up to 128
  EXPECT_EQ(packed(f)[27], 128);

  f = {};
  f[4] = -2.0f, f[5] = -1.0f, f[6] = -1.0f, f[7] = 0.0f;
  const PackedVertex low = packed(f);
  for (std::size_t i = 28; i < 32; ++i) EXPECT_EQ(low[i], 0) << i;
  f[4] = 2.0f, f[5] = 1.0f, f[6] = 1.0f, f[7] = 5.0f;
  const PackedVertex high = packed(f);
  for (std::size_t i = 28; i < 32; ++i) EXPECT_EQ(high[i], 255) << i;

  f = {};
  f[14] = 8.0f, f[15] = 4.0f, f[16] = 20.0f, f[17] = -1.0f;
  const PackedVertex tint = packed(f);
  EXPECT_EQ(u16_at(tint, 12), 65535);
  // Half of the range 0 to 8: 0.5 * 65535 = 32767.5, rounded up.
  EXPECT_EQ(u16_at(tint, 14), 32768);
  EXPECT_EQ(u16_at(tint, 16), 65535);
  EXPECT_EQ(u16_at(tint, 18), 0);
}

TEST(PackVertex, AttrsAndMaterialsOrder) {
  VertexAttributes f{};
  f[18] = 1.0f;   // bare
  f[19] = 0.2f;   // trail
  f[12] = 3.0f;   // leaf litter, above 1
  // NaN must pack as 0; converting it straight to an integer is undefined in C++.
  f[13] = std::numeric_limits<float>::quiet_NaN();
  f[8] = 0.1f, f[9] = 0.2f, f[10] = 0.3f, f[11] = 0.4f;
  const PackedVertex v = packed(f);
  EXPECT_EQ(v[20], 255);
  EXPECT_EQ(v[21], 51);
  EXPECT_EQ(v[22], 255);
  EXPECT_EQ(v[23], 0);
  EXPECT_EQ(v[32], 26);
  EXPECT_EQ(v[33], 51);
  EXPECT_EQ(v[34], 77);
  EXPECT_EQ(v[35], 102);
}

TEST(GridIndices, QuadsRowByRowWithTheirSixCorners) {
  const auto list = grid_indices();
  ASSERT_EQ(list.size(), 24576u);
  const std::array<std::uint16_t, 6> first{0, 65, 1, 1, 65, 66};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(list[i], first[i]);
  // Quad (qc 3, qr 2): v = 133, the 131st quad.
  const std::size_t q = (2 * 64 + 3) * 6;
  // Rows hold 65 vertices for 64 quads: 2 * 65 + 3 = 133, and the opposite corner is 66 further
  // on.
  EXPECT_EQ(list[q], 133);
  EXPECT_EQ(list[q + 5], 199);
  EXPECT_EQ(list.back(), 4224);
}

}  // namespace
}  // namespace ov_render::terrain
