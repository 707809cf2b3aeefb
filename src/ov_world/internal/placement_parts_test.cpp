#include "ov_world/internal/placement_parts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ov_world::internal {
namespace {

// The rotation as the format's tools write it out: the stored components placed by index around the
// omitted one, their squares summed in component order, then the four normalised.
std::array<float, 4> by_index(std::uint8_t omitted, const std::array<std::int16_t, 3>& stored) {
  std::array<float, 4> q{};
  float sum = 0;
  std::size_t k = 0;
  for (std::size_t c = 0; c < 4; ++c) {
    if (c == omitted) continue;
    q[c] = static_cast<float>(stored[k++]) / 32767.0f * 0.70710677f;
    sum += q[c] * q[c];
  }
  q[omitted] = std::sqrt(std::max(0.0f, 1.0f - sum));
  const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (float& v : q) v /= length;
  return q;
}

// For every omitted component, the extremes and zeros of the stored values and many random ones (among them
// triples whose squares pass 1, which leave the omitted one 0): the same bits as the formula by index.
TEST(RebuildRotation, GivesTheFormulasBitsForEveryOmittedComponent) {
  const std::int16_t edges[] = {0, 1, -1, 32767, -32767, -32768, 23170, -23170, 16384};
  std::uint32_t seed = 4242;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::int16_t>(seed >> 16);
  };
  int checked = 0;
  for (std::uint8_t omitted = 0; omitted < 4; ++omitted) {
    std::vector<std::array<std::int16_t, 3>> triples;
    for (std::int16_t a : edges) {
      for (std::int16_t b : edges) {
        for (std::int16_t c : edges) triples.push_back({a, b, c});
      }
    }
    for (int k = 0; k < 5000; ++k) triples.push_back({next(), next(), next()});
    for (const auto& stored : triples) {
      const std::array<float, 4> got = rebuild_rotation(omitted, stored);
      const std::array<float, 4> want = by_index(omitted, stored);
      for (std::size_t c = 0; c < 4; ++c) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(got[c]), std::bit_cast<std::uint32_t>(want[c]))
            << "omitted " << int{omitted} << ", stored " << stored[0] << " " << stored[1] << " " << stored[2]
            << ", component " << c;
      }
      ++checked;
    }
  }
  EXPECT_EQ(checked, 4 * (9 * 9 * 9 + 5000));
}

}  // namespace
}  // namespace ov_world::internal
